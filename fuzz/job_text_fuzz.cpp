// One job text to its four lines and the command texts made from them.
#include "app/job_refusal.hpp"
#include "app/job_text.hpp"
#include "common/windows_command_line.hpp"
#include "fuzz/require.hpp"
#include "runtime/encoding.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// U+0080 to U+009F in UTF-8: 0xC2, then 0x80 to 0x9F.
bool holdsC1Control(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (static_cast<unsigned char>(text[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = jobLines(text);
    const bool anyLineEnd = text.find_first_of("\r\n") != std::string::npos;
    for (const auto& line : lines) {
        REQUIRE(line.isText() == anyLineEnd);
        if (line.isText()) {
            REQUIRE(text.find(line.text()) != std::string::npos);
        }
    }
    if (!anyLineEnd) {
        return 0;
    }
    // A job whose lines still hold a line end is refused before any command is made.
    const bool refused = lineEndInLines(lines);
    bool lineEndInside = false;
    for (const auto& line : lines) {
        lineEndInside = lineEndInside || line.text().find_first_of("\r\n") != std::string::npos;
    }
    REQUIRE(refused == lineEndInside);
    if (refusalOf(lines) != Refusal::none) {
        return 0;
    }
    // A job that runs has a first line, a target root that is more than blanks and tabs,
    // and no control character but the tab in any line.
    REQUIRE(!lines[0].text().empty());
    REQUIRE(lines[1].text().find_first_not_of(" \t") != std::string::npos);
    for (const auto& line : lines) {
        for (const char c : line.text()) {
            const auto byte = static_cast<unsigned char>(c);
            REQUIRE(c == '\t' || (byte >= 0x20 && byte != 0x7F));
        }
        // Nothing that a file in another code page becomes: UTF-8 without C1 controls.
        REQUIRE(rt::isUtf8(line.text()));
        REQUIRE(!holdsC1Control(line.text()));
    }
    // No quote in the folders or the selection: nothing can end a quoted word early.
    for (int i = 0; i < 3; ++i) {
        REQUIRE(lines[i].text().find('"') == std::string::npos);
    }
    const std::string& root = lines[1].text();
    const std::string folder = root + "\\202611";
    const std::string md = folderCommand(folder);
    const std::string rd = removeFolderCommand(folder);
    REQUIRE(md.rfind("/C MD ", 0) == 0);
    REQUIRE(rd.rfind("/C RD ", 0) == 0 && rd.substr(6) == md.substr(6));
    // No command text ever holds a line end or a NUL.
    const std::string copy =
        copyParameters(lines[0].text(), folder, lines[2].text(), lines[3].text());
    for (const std::string* command : {&md, &copy}) {
        REQUIRE(command->find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    }
    // A folder with blanks, tabs or the interpreter's special characters reaches it as
    // one quoted word.
    if (folder.find_first_of(" \t&|<>^()") != std::string::npos) {
        REQUIRE(md == "/C MD \"" + folder + "\"");
    }
    // The source and target folders always come back whole from the Windows splitting
    // rules: a blank or a tab never splits them.
    for (const std::string& path : {lines[0].text(), folder}) {
        if (path.find_first_of(" \t") != std::string::npos) {
            const auto words = wincmd::split(copyArgument(path));
            REQUIRE(words.size() == 1 && words[0] == path);
        }
    }
    return 0;
}
