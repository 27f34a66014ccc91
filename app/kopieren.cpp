// KOPIEREN: one backup job. Takes the job text apart, chooses the target subfolder by
// the month / weekday / Friday rotation, makes it when missing, asks, copies with
// ROBOCOPY.exe and reports. The month's backup counts as made only after a complete
// copy (target_folders.hpp).
#include "app/backup_texts.hpp"
#include "app/job_refusal.hpp"
#include "app/job_text.hpp"
#include "app/procedures.hpp"
#include "app/target_folders.hpp"
#include "runtime/runtime.hpp"

using namespace rt;

namespace {

// The copy program's exit status: 0 to 3 all copied (1 files copied, 2 extra files in the
// target), 4 to 7 mismatches (an entry that is a file in one tree and a folder in the
// other was not copied), 8 and up failures.
bool copyComplete(int status) {
    return status >= 0 && status <= 3;
}

bool copyWithMismatches(int status) {
    return status >= 4 && status <= 7;
}

} // namespace

Value KOPIEREN(const Value& cText, Loc loc) {
    Frame frame{"KOPIEREN", loc};
    const BackupTexts& t = backupTexts();
    const std::string CRLF = CHR(13) + CHR(10);

    const auto aText = jobLines(cText.isText() ? cText.text() : std::string());

    // Weekday folder: today's name, or yesterday's while Ctrl is held.
    const bool ctrl = APPKEYSTATE(KEY_CTRL) == 1;
    const Date today = DATE();
    const int d = DOW(today);
    std::string cWochentag = t.aWochentage[ctrl ? d - 1 : d];
    if (cWochentag == "Freitag") {
        const double nWo = INT(DAY(today) / 7.0) + 1;
        cWochentag += ALLTRIM(STR(nWo));
    }

    // Month folder: the year and the month before (January gives month 00).
    const std::string cMonat =
        SUBSTR(DTOS(today), 1, 4) + STRZERO(VAL(SUBSTR(DTOS(today), 5, 2)) - 1, 2, 0);

    // Line 2, a backslash and the month, joined left to right. A job text without line
    // ends has lines without values: the first join raises the runtime's argument error
    // (operands: the empty value and the backslash), and the error handling decides how
    // to go on.
    const Value monthFolder = traced(aText[1]) + Value("\\") + Value(cMonat);
    if (!monthFolder.isText()) {
        return true;
    }
    const std::string source = aText[0].text();
    const std::string root = aText[1].text();
    const std::string files = aText[2].text();
    const std::string arguments = aText[3].text();

    // Lines that may play a role nobody gave them (shifted, cut by a control character,
    // no target) make no folder and copy nothing.
    const Refusal refusal = refusalOf(aText);
    if (refusal != Refusal::none) {
        refuseJob(aText, refusal);
        return true;
    }

    const TargetChoice target = chooseTarget(root, cMonat, cWochentag);
    const std::string job = t.titleStart + source + "\\" + files + t.towards + root + target.cZiel;
    // The target is looked at before the question and again after it, where it is used:
    // the answer may take long, and the folder may be swapped meanwhile.
    const auto targetRefused = [&] {
        const std::string problem = targetProblem(target, root, cMonat);
        if (!problem.empty()) {
            MSGBOX(job + problem);
        }
        return !problem.empty();
    };
    if (targetRefused()) {
        return true;
    }
    const std::string title =
        t.titleStart + source + "\\" + files + CRLF + t.towards + root + target.cZiel;
    const int answer =
        CONFIRMBOX(APPDESKTOP(), t.confirmation, title, mb::YESNOCANCEL, 48 + mb::DEFBUTTON3);
    if (answer != mb::IDYES) {
        MSGBOX(t.cancelled);
        return true;
    }
    if (targetRefused()) {
        return true;
    }
    const std::string cRCText = copyParameters(source, root + target.cZiel, files, arguments);
    // Waited for as RUNSHELL(cRCText, "ROBOCOPY.exe", false) waits; the desktop shows the
    // copy's progress meanwhile, and the copy program's error lines come back. A copy the
    // person stopped is not complete, whatever its status.
    const CopyRun copy = RUNCOPY(cRCText, "ROBOCOPY.exe", job);
    const int status = copy.status;
    const std::string why = copy.report.empty() ? "" : CRLF + CRLF + copy.report;
    if (copyComplete(status) && !copy.stopped) {
        if (target.monthUnderWay) {
            monthCompleted(root, cMonat);
        }
        MSGBOX(job + t.done);
    } else if (copyWithMismatches(status) && !copy.stopped) {
        MSGBOX(job + t.incomplete + ALLTRIM(STR(status)) + ")" + why);
    } else if (status == -1) {
        MSGBOX(job + t.notStarted);
    } else {
        MSGBOX(job + t.failed + ALLTRIM(STR(status)) + ")" + why);
    }
    return true;
}
