#include "app/target_folders.hpp"

#include "app/backup_texts.hpp"
#include "app/job_text.hpp"
#include "runtime/runtime.hpp"

using namespace rt;

namespace {

bool folderThere(const std::string& path) {
    return FEXISTS(path, "D");
}

// Makes the folder through the command interpreter when it is not there; true when it is
// there afterwards (made by this run or, meanwhile, by another).
bool madeWhenMissing(const std::string& path) {
    if (!folderThere(path)) {
        RUNSHELL(folderCommand(path));
    }
    return folderThere(path);
}

} // namespace

std::string monthUnderWayName(const std::string& cMonat) {
    return cMonat + "-unvollstaendig";
}

TargetChoice chooseTarget(const std::string& root, const std::string& cMonat,
                          const std::string& cWochentag) {
    const std::string monthFolder = root + "\\" + cMonat;
    const std::string mark = root + "\\" + monthUnderWayName(cMonat);
    // A link in the month folder's place is the target, to be refused: taken as the
    // month made, it would leave the month's backup unmade without a word.
    if (FISLINK(monthFolder)) {
        return {"\\" + cMonat, true};
    }
    if (!folderThere(monthFolder)) {
        // The mark is there (made durable by the interpreter) before the month folder.
        if (madeWhenMissing(mark)) {
            RUNSHELL(folderCommand(monthFolder));
            return {"\\" + cMonat, true};
        }
        // No mark: unless another run of the job made the month meanwhile (and perhaps
        // completed it), the month cannot be begun.
        if (!folderThere(monthFolder)) {
            return {"\\" + cMonat, true, false};
        }
    }
    // A link there is no mark: no run could remove it.
    if (folderThere(mark) && !FISLINK(mark)) {
        return {"\\" + cMonat, true};
    }
    madeWhenMissing(root + "\\" + cWochentag);
    return {"\\" + cWochentag};
}

std::string targetProblem(const TargetChoice& target, const std::string& root,
                          const std::string& cMonat) {
    const BackupTexts& t = backupTexts();
    const std::string folder = root + target.cZiel;
    if (FISLINK(folder)) {
        return t.notRun + t.folder + folder + t.isLink;
    }
    if (!folderThere(root)) {
        return t.notRun + t.targetRoot + root + t.rootMissing;
    }
    if (!target.markMade) {
        return t.notRun + t.folder + root + "\\" + monthUnderWayName(cMonat) + t.notMade;
    }
    if (!folderThere(folder)) {
        return t.notRun + t.folder + folder + t.notMade;
    }
    return {};
}

void monthCompleted(const std::string& root, const std::string& cMonat) {
    RUNSHELL(removeFolderCommand(root + "\\" + monthUnderWayName(cMonat)));
}
