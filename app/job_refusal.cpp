/*
 * Decides whether a job may run and builds the message when it may not. refusalOf tests the four
 * job lines in a fixed order, and the first failing check gives the reason. refuseJob joins the
 * job's name with the reason text from why. refuseListedJob does the same for the entries that
 * jobTexts produces, and it also names the section and header where jobTexts left them set.
 */
#include "app/job_refusal.hpp"

#include "app/backup_texts.hpp"
#include "app/job_list.hpp"
#include "app/job_text.hpp"
#include "runtime/runtime.hpp"

using namespace rt;

namespace {

// An empty text also counts as blanks only, because find_first_not_of then gives npos.
bool blanksOnly(const Value& line) {
    return line.text().find_first_not_of(" \t") == std::string::npos;
}

// The folder lines and the file selection: a quote there would end a quoted word and
// give the rest of the line another role on the command line. Windows forbids it in names.
bool quoteInFolderOrSelection(const std::array<Value, 4>& aText) {
    // Only the two folder lines and the file selection are checked; the fourth line, the further
    // arguments, may hold quotes.
    for (int i = 0; i < 3; ++i) {
        if (aText[i].text().find('"') != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The cut text is returned after the switch for the two reasons that have no case of their own.
const std::string& why(Refusal reason) {
    const BackupTexts& t = backupTexts();
    switch (reason) {
    case Refusal::lineEndInLine:
        return t.mixedLineEnds;
    case Refusal::controlCharacter:
        return t.controlCharacter;
    case Refusal::emptyFirstLine:
        return t.emptyFirstLine;
    case Refusal::noTarget:
        return t.noTarget;
    case Refusal::headerLine:
        return t.headerLine;
    case Refusal::quote:
        return t.quote;
    case Refusal::encoding:
        return t.encoding;
    case Refusal::headerInJob:
        return t.headerInJob;
    case Refusal::firstHeaderLater:
        return t.firstHeaderLater;
    case Refusal::noNextHeader:
        return t.noNextHeader;
    case Refusal::wrongNextHeader:
        return t.wrongNextHeader;
    case Refusal::outOfOrder:
        return t.outOfOrder;
    case Refusal::endInsideLine:
        return t.endInsideLine;
    case Refusal::cut:
    case Refusal::none:
        break;
    }
    return t.cut;
}

// The text with its "%" replaced by the header.
std::string naming(const std::string& text, const std::string& header) {
    std::string result = text;
    // Only the first "%" is replaced, and a text without one comes back unchanged, whatever the
    // header is.
    if (const auto at = result.find('%'); at != std::string::npos) {
        result.replace(at, 1, header);
    }
    return result;
}

std::string jobName(const std::array<Value, 4>& aText) {
    // Shows the source folder and the file selection through shownLine, so control characters in a
    // refused line reach the message as "?".
    return backupTexts().titleStart + shownLine(aText[0]) + "\\" + shownLine(aText[2]);
}

} // namespace

Refusal refusalOf(const std::array<Value, 4>& aText) {
    // split gives text to all four lines as soon as the job text holds any line end, so a first
    // line without text means there was no line end at all; none is returned, and the join in
    // KOPIEREN raises the runtime's error.
    if (!aText[0].isText()) {
        return Refusal::none;
    }
    // The order matters: a stray CR or LF is not a control character to controlCharacterInLines,
    // and the empty-line and target checks only run on lines whose characters passed.
    if (lineEndInLines(aText)) {
        return Refusal::lineEndInLine;
    }
    if (controlCharacterInLines(aText)) {
        return Refusal::controlCharacter;
    }
    if (foreignCharacterInLines(aText)) {
        return Refusal::encoding;
    }
    if (quoteInFolderOrSelection(aText)) {
        return Refusal::quote;
    }
    // The first line must be empty to be refused here, whereas a target line of blanks or tabs
    // alone is already refused as noTarget.
    if (aText[0].text().empty()) {
        return Refusal::emptyFirstLine;
    }
    // Without a target root folder the month folder would land at the top of the drive.
    if (blanksOnly(aText[1])) {
        return Refusal::noTarget;
    }
    return Refusal::none;
}

void refuseJob(const std::array<Value, 4>& aText, Refusal reason) {
    MSGBOX(jobName(aText) + why(reason));
}

void refuseListedJob(const ListedJob& job) {
    // These two refusals name no job; headerInJob puts its header, for example "[3]", in place of
    // the "%", while firstHeaderLater holds no "%".
    if (job.refusal == Refusal::headerInJob || job.refusal == Refusal::firstHeaderLater) {
        MSGBOX(naming(why(job.refusal), job.header));
        return;
    }
    const auto aText = jobLines(job.text);
    // The section is empty for a single job's refusals and for the refusals that jobTexts strips
    // of their section (headerLine, cut).
    if (job.section.empty()) {
        refuseJob(aText, job.refusal);
        return;
    }
    MSGBOX(jobName(aText) + naming(backupTexts().inSection, "[" + job.section + "]") +
           naming(why(job.refusal), job.header));
}
