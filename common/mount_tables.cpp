/*
 * Turns the text of mount tables into mount points: fieldsOfLines splits each line into
 * blank-separated fields, then fstabMountPoints takes the second field of fstab-style lines and
 * mountInfoEntries takes the device numbers, root and mount point of mountinfo-style lines. Both
 * decode octal escapes with unescaped before a path is kept. lexicallyNormal makes a path absolute
 * and tidy from its text alone, without looking at the disk or resolving links.
 */
#include "mount_tables.hpp"

#include <charconv>

namespace mounttables {

namespace {

// The fields of each line, split at blanks and tabs; blank lines and comments left out.
std::vector<std::vector<std::string_view>> fieldsOfLines(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a closing newline is still split, and the loop ends once the rest is
        // empty.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string_view> fields;
        constexpr std::string_view blanks = " \t\r\v\f";
        for (std::size_t at = line.find_first_not_of(blanks); at != std::string_view::npos;
             at = line.find_first_not_of(blanks, at)) {
            const std::size_t stop = line.find_first_of(blanks, at);
            fields.push_back(line.substr(at, stop - at));
            at = stop == std::string_view::npos ? line.size() : stop;
        }
        // A comment is recognised only when the first field starts with '#', which may follow
        // leading blanks. A '#' later in a line stays part of an ordinary field.
        if (!fields.empty() && fields[0][0] != '#') {
            lines.push_back(std::move(fields));
        }
    }
    return lines;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// A decimal number that is the whole of "text".
bool parseNumber(std::string_view text, unsigned long& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "" and "8x" are rejected, while "8" gives 8.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with exactly three octal digits after it is decoded, so "\040" becomes
        // 4*8+0 = 32, a space. A backslash followed by fewer than three such digits is copied
        // unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string lexicallyNormal(std::string_view path, std::string_view currentFolder) {
    std::string full(path);
    // A relative path, or an empty one, is placed under currentFolder before its parts are sorted
    // out.
    if (path.empty() || path[0] != '/') {
        full = std::string(currentFolder) + "/" + full;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        // ".." drops the part before it, and it is ignored at the top. With currentFolder "/x",
        // "a/../../../b/./c" gives "/b/c".
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::vector<std::string> fstabMountPoints(std::string_view text) {
    std::vector<std::string> points;
    for (const auto& fields : fieldsOfLines(text)) {
        // Lines with fewer than two fields, or with "swap" as the third field, name no mount
        // point.
        if (fields.size() < 2 || (fields.size() >= 3 && fields[2] == "swap")) {
            continue;
        }
        std::string point = unescaped(fields[1]);
        // A second field that does not start with '/' after unescaping, such as "none", is left
        // out.
        if (!point.empty() && point[0] == '/') {
            points.push_back(std::move(point));
        }
    }
    return points;
}

std::vector<MountInfoEntry> mountInfoEntries(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    for (const auto& fields : fieldsOfLines(text)) {
        if (fields.size() < 5) {
            continue;
        }
        // The third field holds the device as "major:minor", for example "8:1". A line whose
        // device lacks a colon or has a half that is not a number is skipped entirely.
        const std::string_view device = fields[2];
        const std::size_t colon = device.find(':');
        MountInfoEntry entry;
        if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major) ||
            !parseNumber(device.substr(colon + 1), entry.minor)) {
            continue;
        }
        entry.root = unescaped(fields[3]);
        entry.point = unescaped(fields[4]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace mounttables
