// The job file's text split into its job texts.
#pragma once

#include "app/job_refusal.hpp"

#include <string>
#include <vector>

// One job of the list: its text, and why it is not run (none when it is). For the
// refusals about the list's sections, `section` is the number of the job's own header
// ("2") and `header` the header the refusal names ("[3]": the one missing, the one found
// instead, the one expected); both are empty otherwise.
struct ListedJob {
    std::string text;
    Refusal refusal = Refusal::none;
    std::string section{};
    std::string header{};
    bool operator==(const ListedJob&) const = default;
};

// True when the line starts with a header "[n]": "[", decimal digits, "]". Such a line is
// never a job line, whatever follows the "]".
bool isHeaderLine(const std::string& line);

// The jobs of a job list (the first 3000 bytes of the job file without leading and
// trailing blanks), in file order; `cut` when the file is longer than that. Every job the
// list names but that must not run is listed with its refusal, so that a message can say
// which one and why.
// - no "[1]" anywhere: the whole list is one job text. It is refused as cut when the file
//   is longer and the text ends inside its four lines, and refused (headerInJob) when one
//   of its four lines is a header line: a file whose "[1]" section was deleted;
// - "[1]" at the very start: numbered sections. A header is a line that starts with "[n]";
//   a section's text runs from after its header line's end (CR LF, LF or CR) to the next
//   header line. Section k must bear the number k and be followed by the header k+1:
//   a section followed by another number (a gap, a doubled number) and every section
//   after it are refused. A section that holds its next header inside a line (a folder
//   "z1[2]x"), or whose header line holds more than "[n]", blanks and tabs, is refused.
//   The last header is the closing header; text after it is notes unless it has the shape
//   of a job (its first two lines hold text, and it has at most four lines that do): then
//   it is the last section, whose closing header is missing (refused as cut when the file
//   is longer);
// - "[1]" later in the list: one refusal (firstHeaderLater), no job runs.
std::vector<ListedJob> jobTexts(std::string cText, bool cut = false);
