/*
 * Turns UTF-8 text into UTF-16LE bytes one code point at a time: decode reads one sequence and
 * checks it, and toUtf16Le writes one 16-bit unit (or a surrogate pair for code points from
 * U+10000 up) through put, which emits the low byte before the high one. A byte that does not
 * start a valid sequence is written as U+FFFD, and the scan moves on by that single byte, so the
 * next byte gets its own chance to start a sequence.
 */
#include "utf16.hpp"

#include <cstdint>

namespace rc {

namespace {

void put(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Decodes one UTF-8 sequence at "at"; returns its length, or 0 when it is not
// valid (overlong, a surrogate, beyond U+10FFFF or cut off).
std::size_t decode(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string toUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = decode(text, at, code);
        if (length == 0) {
            put(out, 0xFFFD);
            ++at;
            continue;
        }
        at += length;
        // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give the high unit
        // 0xD83D, and its low ten bits 0x200 give the low unit 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            put(out, 0xD800 + (code >> 10));
            put(out, 0xDC00 + (code & 0x3FF));
        } else {
            put(out, code);
        }
    }
    return out;
}

} // namespace rc
