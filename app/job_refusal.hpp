// Jobs that are not run, and the message that says why.
#pragma once

#include "runtime/value.hpp"

#include <array>

// Why a job is not run. Each reason stands for lines that could play a role nobody gave
// them: a folder cut short or shifted into another line, a copy with a wrong target.
enum class Refusal {
    none,
    lineEndInLine,    // a line still holds a line end (mixed line ends)
    controlCharacter, // a line holds a NUL or another control character but the tab
    emptyFirstLine,   // the first line is empty: every line would take the next one's role
    noTarget,         // the target root folder is empty or blanks and tabs only
    headerLine,       // the section's header line holds more than "[n]", blanks and tabs
    cut,              // the job is cut off by the 3000-byte limit of the job file
    quote,            // a folder line or the file selection holds a double quote
    encoding,         // a line holds what no folder name holds: a C1 control character or
                      // bytes that are not UTF-8 (a file saved in another code page)
    // About the job list's sections (see jobTexts):
    headerInJob,      // a line of a single job is a section header ("[1]" is missing)
    firstHeaderLater, // "[1]" stands in the list, but not at its start
    noNextHeader,     // the last section is not followed by its closing header
    wrongNextHeader,  // the section is followed by another number than the next one
    outOfOrder,       // the section's number is not the one its place calls for
    endInsideLine,    // the next section's header stands inside a line of this section
};

// The reason the job with these lines must not run; none when it may. Lines without
// values (a job text without any line end) give none: the run raises its error then.
Refusal refusalOf(const std::array<rt::Value, 4>& aText);

// Shows "Datensicherung von <Quelle>\<Auswahl> nicht gestartet: <why>!".
void refuseJob(const std::array<rt::Value, 4>& aText, Refusal reason);

struct ListedJob;

// The message for a job of the list that is not run: as refuseJob, with the section
// named ("... (Abschnitt [2]) nicht gestartet: ...") where the refusal is about the
// sections; a refusal about the whole list names no job.
void refuseListedJob(const ListedJob& job);
