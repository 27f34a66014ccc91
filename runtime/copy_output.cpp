#include "runtime/copy_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rt {

namespace {

// A line longer than this is cut: the output cannot make the memory grow.
constexpr std::size_t maxLine = 8192;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// "  5%", " 45.5%", "100%": a percentage and nothing else. -1 otherwise.
double percentOf(std::string_view text) {
    text = trimmed(text);
    if (text.size() < 2 || text.back() != '%') {
        return -1;
    }
    text.remove_suffix(1);
    const std::string number(text);
    std::size_t digits = 0, points = 0;
    for (const char c : number) {
        digits += digit(c) ? 1 : 0;
        points += c == '.' || c == ',' ? 1 : 0;
    }
    if (digits == 0 || digits + points != number.size() || points > 1 || !digit(number[0])) {
        return -1;
    }
    std::string dotted = number;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    const double value = std::strtod(dotted.c_str(), nullptr);
    return value <= 100 ? value : -1;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// A class tag of a file the copy program copies: capitalised ("New File", "Newer",
// "Older", "Changed", "Same" with /IS, "Tweaked", or a localized one) or none (/NC).
// Lower-case tags are skipped files (/V), "*EXTRA File" and "*MISMATCH" are only reports.
bool copiedTag(std::string_view tag) {
    if (tag.empty()) {
        return true;
    }
    const auto first = static_cast<unsigned char>(tag[0]);
    return first != '*' && !(first >= 'a' && first <= 'z');
}

// "…ERROR 32 (0x00000020) Copying File …" or "ERROR : Invalid Parameter …": where the
// word ERROR starts, npos when the line is no error line.
std::size_t errorStart(std::string_view text) {
    for (auto at = text.find("ERROR "); at != std::string_view::npos;
         at = text.find("ERROR ", at + 1)) {
        std::string_view rest = text.substr(at + 6);
        if (at == 0 && rest.substr(0, 2) == ": ") {
            return at;
        }
        std::size_t n = 0;
        while (n < rest.size() && digit(rest[n])) {
            ++n;
        }
        if (n > 0 && rest.substr(n, 4) == " (0x") {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

double parseCopySize(std::string_view text) {
    text = trimmed(text);
    double scale = 1;
    if (!text.empty()) {
        static constexpr std::string_view units = "kmgt";
        const auto unit = units.find(text.back());
        if (unit != std::string_view::npos) {
            scale = std::pow(1024.0, static_cast<double>(unit + 1));
            text = trimmed(text.substr(0, text.size() - 1));
        }
    }
    if (text.empty() || !digit(text[0])) {
        return -1;
    }
    std::string number;
    for (const char c : text) {
        if (digit(c)) {
            number.push_back(c);
        } else if ((c == '.' || c == ',') && scale > 1 && number.find('.') == std::string::npos) {
            number.push_back('.');
        } else {
            return -1;
        }
    }
    return std::strtod(number.c_str(), nullptr) * scale;
}

std::uint64_t CopyProgress::bytesCopied() const {
    if (filePercent <= 0) {
        return bytesDone;
    }
    return bytesDone + static_cast<std::uint64_t>(static_cast<double>(fileSize) *
                                                  std::min(filePercent, 100.0) / 100.0);
}

void CopyOutputReader::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            // CR LF ends one line; the CR already ended it.
            if (!(c == '\n' && lastWasCr_)) {
                segment(pending_);
            }
            pending_.clear();
            lastWasCr_ = c == '\r';
            continue;
        }
        lastWasCr_ = false;
        if (pending_.size() < maxLine) {
            pending_.push_back(c);
        }
        // A percentage counted up in place may stand without a line end until the next.
        if (c == '%' && fileOpen_) {
            if (const double percent = percentOf(pending_); percent >= 0) {
                progress_.filePercent = percent;
            }
        }
    }
}

void CopyOutputReader::finish() {
    if (!pending_.empty()) {
        segment(pending_);
        pending_.clear();
    }
    endFile();
}

std::string CopyOutputReader::errorText() const {
    std::string text;
    for (const std::string& errorLine : errorLines_) {
        text += errorLine + "\n";
    }
    if (errorsLeftOut_ > 0) {
        text += "… (" + std::to_string(errorsLeftOut_) + " weitere)\n";
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

// A piece of output up to a line end or carriage return: a percentage counted up in
// place, or a whole line.
void CopyOutputReader::segment(std::string_view text) {
    const double percent = percentOf(text);
    if (percent >= 0) {
        if (fileOpen_) {
            progress_.filePercent = percent;
        }
        return;
    }
    line(text);
}

void CopyOutputReader::line(std::string_view text) {
    if (trimmed(text).empty()) {
        return;
    }
    if (errorTextNext_) {
        // The system's text that follows an error line.
        errorTextNext_ = false;
        errorLines_.push_back(std::string(trimmed(text)));
        return;
    }
    if (const auto at = errorStart(text); at != std::string_view::npos) {
        ++progress_.errors;
        fileFailed_ = fileOpen_;
        // A retry repeats the same error (and text) with another time stamp.
        const std::string key(trimmed(text.substr(at)));
        if (std::find(errorKeys_.begin(), errorKeys_.end(), key) != errorKeys_.end()) {
            return;
        }
        if (errorKeys_.size() < maxErrors) {
            errorKeys_.push_back(key);
            errorLines_.push_back(std::string(trimmed(text)));
            // A usage error ("ERROR : ...") is followed by the usage, not by a reason.
            errorTextNext_ = text.substr(at, 7) != "ERROR :";
        } else {
            ++errorsLeftOut_;
        }
        return;
    }
    const std::vector<std::string_view> fields = fieldsOf(text);
    // A file line: tab, class, two tabs, size, tab, name (which may hold tabs itself).
    if (fields.size() >= 5 && trimmed(fields[0]).empty() && fields[2].empty() &&
        copiedTag(trimmed(fields[1]))) {
        const double size = parseCopySize(fields[3]);
        if (size < 0 && !trimmed(fields[3]).empty()) {
            return;
        }
        if (fileOpen_ && text == fileLine_) {
            // Named again: copied once more after an error.
            fileFailed_ = false;
            progress_.filePercent = -1;
            return;
        }
        endFile();
        const auto nameStart = static_cast<std::size_t>(fields[4].data() - text.data());
        progress_.file = std::string(text.substr(nameStart));
        progress_.fileSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        progress_.filePercent = -1;
        fileLine_ = std::string(text);
        fileOpen_ = true;
        fileFailed_ = false;
        return;
    }
    // A folder line: tab, class and file count, tab, path.
    if (fields.size() == 3 && trimmed(fields[0]).empty()) {
        const std::string_view count = trimmed(fields[1]);
        const auto digits = count.find_last_not_of("0123456789");
        if (!count.empty() && digit(count.back()) &&
            (digits == std::string_view::npos || count[digits] == '-' || count[digits] == ' ')) {
            endFile();
            progress_.folder = std::string(fields[2]);
        }
    }
}

void CopyOutputReader::endFile() {
    if (fileOpen_ && !fileFailed_) {
        ++progress_.filesDone;
        progress_.bytesDone += progress_.fileSize;
    }
    fileOpen_ = false;
    fileFailed_ = false;
    progress_.filePercent = -1;
}

} // namespace rt
