/*
 * Takes a job text apart into its four lines and builds the command texts for making and removing
 * folders and for copying. split picks one line end for the whole text, CR LF before CR before LF,
 * and cuts lines with the runtime's 1-based AT and SUBSTR. The checks look at the lines split
 * produced: a leftover CR or LF means the line ends were mixed, and other control bytes, C1 pairs
 * or invalid UTF-8 mark lines that must not run. shownLine turns the same characters into "?" for
 * messages. The command builders quote a path only when it holds a separator or special character
 * and no quote.
 */
#include "app/job_text.hpp"

#include "common/windows_command_line.hpp"
#include "runtime/encoding.hpp"
#include "runtime/text.hpp"

#include <algorithm>

using namespace rt;

namespace {

struct SplitText {
    // These lines stay without values when the text holds no line end, because split then returns
    // early.
    std::array<Value, 4> lines; // four lines without values
    int ended = 0;              // lines ended by a line end
};

SplitText split(const std::string& cText) {
    SplitText result;
    const std::string CRLF = CHR(13) + CHR(10);
    std::string separator;
    // AT gives 0 when the separator is missing, otherwise its 1-based position. CR LF wins even
    // when lone LFs appear: "a\r\nb\nc" splits at CR LF, and the second line "b\nc" keeps its LF
    // for lineEndInLines.
    if (AT(CRLF, cText) > 0) {
        separator = CRLF;
    } else if (AT(CHR(13), cText) > 0) {
        separator = CHR(13);
    } else if (AT(CHR(10), cText) > 0) {
        separator = CHR(10);
    } else {
        return result;
    }
    // This is the 1-based position where the current line starts.
    int start = 1;
    bool rest = false;
    for (auto& line : result.lines) {
        if (rest) {
            line = "";
            continue;
        }
        const int e = AT(separator, cText, start);
        // The last line has no separator after it and takes the rest of the text: "a\r\nb" gives
        // "a", "b", "", "" with ended 1.
        if (e == 0) {
            line = SUBSTR(cText, start);
            rest = true;
            continue;
        }
        // The separator itself is left out of the line. After the fourth separator the loop ends,
        // and any text behind it belongs to no line.
        line = SUBSTR(cText, start, e - start);
        start = e + LEN(separator);
        ++result.ended;
    }
    return result;
}

// A control character other than the tab and the line ends (which lineEndInLines sees).
bool isControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // DEL counts as a control character; the tab is allowed, and CR and LF are left to
    // lineEndInLines.
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
}

// A C1 control character in UTF-8: 0xC2 followed by 0x80 to 0x9F.
bool isC1At(const std::string& text, std::size_t i) {
    // The bounds test comes before the second byte is read, so a 0xC2 at the end of the text is
    // not taken as a C1 character.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool holdsC1(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isC1At(text, i)) {
            return true;
        }
    }
    return false;
}

// Blanks and tabs separate words for the command interpreter and by the Windows
// command-line rules alike.
bool holdsBlank(const std::string& text) {
    return text.find_first_of(" \t") != std::string::npos;
}

std::string interpreterCommand(const std::string& verb, const std::string& path) {
    // The path is quoted only when a blank, a tab or one of & | < > ^ ( ) is in it: "D:\Sicherung
    // 2\202400" gives /C MD "D:\Sicherung 2\202400". A path that already holds a quote goes out
    // unquoted.
    const bool risky = holdsBlank(path) || path.find_first_of("&|<>^()") != std::string::npos;
    const bool quoted = path.find('"') != std::string::npos;
    if (risky && !quoted) {
        return "/C " + verb + " \"" + path + "\"";
    }
    return "/C " + verb + " " + path;
}

} // namespace

std::array<Value, 4> jobLines(const std::string& cText) {
    return split(cText).lines;
}

int endedLines(const std::string& cText) {
    return split(cText).ended;
}

bool lineEndInLines(const std::array<Value, 4>& lines) {
    for (const auto& line : lines) {
        if (line.isText() && line.text().find_first_of("\r\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool controlCharacterInLines(const std::array<Value, 4>& lines) {
    for (const auto& line : lines) {
        if (line.isText() &&
            std::any_of(line.text().begin(), line.text().end(), isControlCharacter)) {
            return true;
        }
    }
    return false;
}

bool foreignCharacterInLines(const std::array<Value, 4>& lines) {
    for (const auto& line : lines) {
        if (line.isText() && (!isUtf8(line.text()) || holdsC1(line.text()))) {
            return true;
        }
    }
    return false;
}

std::string shownLine(const Value& line) {
    // A line without a value is shown as empty.
    const std::string text = line.isText() ? line.text() : std::string();
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isC1At(text, i)) {
            shown += '?';
            // The second byte of a C1 pair is skipped, so each pair becomes a single "?".
            ++i;
        } else {
            shown += isControlCharacter(text[i]) ? '?' : text[i];
        }
    }
    return shown;
}

std::string folderCommand(const std::string& path) {
    return interpreterCommand("MD", path);
}

std::string removeFolderCommand(const std::string& path) {
    return interpreterCommand("RD", path);
}

std::string copyArgument(const std::string& folder) {
    // The folder goes to wincmd::quote only when it has a blank or tab and no quote; any other
    // folder is used as it stands.
    if (holdsBlank(folder) && folder.find('"') == std::string::npos) {
        return wincmd::quote(folder);
    }
    return folder;
}

std::string copyParameters(const std::string& source, const std::string& target,
                           const std::string& files, const std::string& arguments) {
    // The file selection and the arguments are appended as written, so "/E /XO" stays two words
    // for the copy program.
    return copyArgument(source) + " " + copyArgument(target) + " " + files + " " + arguments;
}
