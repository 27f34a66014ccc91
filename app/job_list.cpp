#include "app/job_list.hpp"

#include "app/job_text.hpp"

#include <string_view>

namespace {

struct HeaderLine {
    std::size_t start = 0;     // where its "[" stands
    std::size_t bodyStart = 0; // after its line end: where the section's text starts
    std::string number;        // the digits between the brackets
    bool clean = false;        // nothing but blanks and tabs after the "]"
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of a header at `at` ("[" digits "]"), empty when none stands there.
std::string headerNumber(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '[') {
        return {};
    }
    std::size_t end = at + 1;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    if (end == at + 1 || end >= text.size() || text[end] != ']') {
        return {};
    }
    return std::string(text.substr(at + 1, end - at - 1));
}

// Every line of the list that starts with a header, in order.
std::vector<HeaderLine> headerLines(const std::string& list) {
    std::vector<HeaderLine> headers;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t lineEnd = list.find_first_of("\r\n", at);
        const std::size_t end = lineEnd == std::string::npos ? list.size() : lineEnd;
        HeaderLine header;
        header.number = headerNumber(list, at);
        if (!header.number.empty()) {
            header.start = at;
            const std::size_t rest = at + header.number.size() + 2;
            header.clean = list.find_first_not_of(" \t", rest) >= end;
            header.bodyStart = end;
            if (end < list.size()) {
                header.bodyStart += list.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            }
            headers.push_back(header);
        }
        at = end;
        if (at < list.size()) {
            at += list.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        }
    }
    return headers;
}

// The lines of a text, split at every line end.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        if (end == text.size()) {
            break;
        }
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool holdsText(std::string_view line) {
    return line.find_first_not_of(" \t") != std::string_view::npos;
}

// Text after the last header that looks like a job (a source and a target root on its
// first two lines, at most four lines with text) rather than notes.
bool hasTheShapeOfAJob(std::string_view text) {
    const auto lines = linesOf(text);
    if (lines.size() < 2 || !holdsText(lines[0]) || !holdsText(lines[1])) {
        return false;
    }
    int withText = 0;
    for (const auto line : lines) {
        withText += holdsText(line) ? 1 : 0;
    }
    return withText <= 4;
}

std::string bracketed(std::size_t number) {
    return "[" + std::to_string(number) + "]";
}

ListedJob singleJob(const std::string& cText, bool cut) {
    const auto lines = jobLines(cText);
    for (const auto& line : lines) {
        if (line.isText() && isHeaderLine(line.text())) {
            return {cText, Refusal::headerInJob, "", "[" + headerNumber(line.text(), 0) + "]"};
        }
    }
    // The 3000-byte limit cut the one job inside its lines: one of them is shortened.
    const bool whole = !cut || endedLines(cText) == 4;
    return {cText, whole ? Refusal::none : Refusal::cut};
}

} // namespace

bool isHeaderLine(const std::string& line) {
    return !headerNumber(line, 0).empty();
}

std::vector<ListedJob> jobTexts(std::string cText, bool cut) {
    const auto first = cText.find("[1]");
    if (first == std::string::npos) {
        return {singleJob(cText, cut)};
    }
    if (first > 0) {
        return {{"", Refusal::firstHeaderLater}};
    }
    const auto headers = headerLines(cText);
    std::vector<ListedJob> jobs;
    bool inOrder = true;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const HeaderLine& header = headers[i];
        const bool last = i + 1 == headers.size();
        const std::size_t end = last ? cText.size() : headers[i + 1].start;
        ListedJob job{cText.substr(header.bodyStart, end - std::min(end, header.bodyStart))};
        job.section = header.number;
        inOrder = inOrder && header.number == std::to_string(i + 1);
        const std::string next = bracketed(i + 2);
        if (last) {
            // The closing header, unless a job follows it.
            if (!hasTheShapeOfAJob(job.text)) {
                break;
            }
            job.refusal = cut       ? Refusal::cut
                          : inOrder ? Refusal::noNextHeader
                                    : Refusal::outOfOrder;
            job.header = inOrder ? next : bracketed(i + 1);
        } else if (!inOrder) {
            job.refusal = Refusal::outOfOrder;
            job.header = bracketed(i + 1);
        } else if (headers[i + 1].number != std::to_string(i + 2)) {
            job.refusal = Refusal::wrongNextHeader;
            job.header = "[" + headers[i + 1].number + "]";
        } else if (job.text.find(next) != std::string::npos) {
            // The old reading ended the section there, inside the line.
            job.refusal = Refusal::endInsideLine;
            job.header = next;
        } else if (!header.clean) {
            job.refusal = Refusal::headerLine;
        }
        if (job.refusal == Refusal::none || job.refusal == Refusal::headerLine ||
            job.refusal == Refusal::cut) {
            job.section.clear();
            job.header.clear();
        }
        jobs.push_back(job);
    }
    return jobs;
}
