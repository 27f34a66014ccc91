// The job file's text to its jobs.
#include "app/job_list.hpp"
#include "app/job_text.hpp"
#include "fuzz/require.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A line of the list that starts with "[digits]".
struct Header {
    std::size_t start;     // its "["
    std::size_t bodyStart; // after its line end
    std::string number;
    bool clean; // only blanks and tabs after the "]"
};

// The header lines, found line by line (every CR LF, LF or CR ends a line).
std::vector<Header> headersOf(const std::string& list) {
    std::vector<Header> headers;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = at;
        while (end < list.size() && list[end] != '\r' && list[end] != '\n') {
            ++end;
        }
        const std::string line = list.substr(at, end - at);
        std::size_t digits = 1;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
            ++digits;
        }
        std::size_t next = end;
        if (next < list.size()) {
            next += list.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        }
        if (line.size() > 2 && line[0] == '[' && digits > 1 && digits < line.size() &&
            line[digits] == ']') {
            const bool clean = line.find_first_not_of(" \t", digits + 1) == std::string::npos;
            headers.push_back({at, next, line.substr(1, digits - 1), clean});
        }
        at = next;
    }
    return headers;
}

void check(const std::string& list, bool cut) {
    const auto jobs = jobTexts(list, cut);
    if (list.find("[1]") == std::string::npos) {
        // One job, refused when one of its lines is a header (its "[1]" was lost) or when
        // the limit cut it inside its four lines.
        REQUIRE(jobs.size() == 1 && jobs[0].text == list);
        bool headerLine = false;
        for (const auto& line : jobLines(list)) {
            headerLine = headerLine || (line.isText() && isHeaderLine(line.text()));
        }
        const bool cutInside = cut && endedLines(list) < 4;
        const Refusal expected = headerLine  ? Refusal::headerInJob
                                 : cutInside ? Refusal::cut
                                             : Refusal::none;
        REQUIRE(jobs[0].refusal == expected);
        return;
    }
    if (list.rfind("[1]", 0) != 0) {
        REQUIRE(jobs.size() == 1 && jobs[0].refusal == Refusal::firstHeaderLater);
        return;
    }
    // One job per header but the last (the closing header), and the last only when it is
    // refused. Each job is the text between its header line and the next header line; a
    // job runs only when every header up to the next is in order, its header line is
    // clean, and the next number stands nowhere inside its text: never half a job, never
    // a line that belongs to a header, never a section cut inside a line.
    const auto headers = headersOf(list);
    REQUIRE(!headers.empty() && headers[0].start == 0);
    REQUIRE(jobs.size() + 1 == headers.size() || jobs.size() == headers.size());
    bool inOrder = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const bool last = i + 1 == headers.size();
        const std::size_t end = last ? list.size() : headers[i + 1].start;
        const std::size_t from = std::min(headers[i].bodyStart, end);
        REQUIRE(jobs[i].text == list.substr(from, end - from));
        inOrder = inOrder && headers[i].number == std::to_string(i + 1);
        if (jobs[i].refusal == Refusal::none) {
            REQUIRE(!last && inOrder && headers[i].clean);
            REQUIRE(headers[i + 1].number == std::to_string(i + 2));
            REQUIRE(jobs[i].text.find("[" + std::to_string(i + 2) + "]") == std::string::npos);
        }
        if (last) {
            REQUIRE(jobs[i].refusal == (cut       ? Refusal::cut
                                        : inOrder ? Refusal::noNextHeader
                                                  : Refusal::outOfOrder));
        } else {
            REQUIRE(jobs[i].refusal != Refusal::cut && jobs[i].refusal != Refusal::noNextHeader);
        }
        if (!inOrder && !last) {
            REQUIRE(jobs[i].refusal == Refusal::outOfOrder);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    check(list, false);
    check(list, true);
    return 0;
}
