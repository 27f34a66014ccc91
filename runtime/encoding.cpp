/*
 * Brings file text to UTF-8. sequenceLength decides where a well-formed UTF-8 character starts and
 * ends; isUtf8 and withReplacementCharacters walk the bytes with it, one character at a time. Code
 * page 1252 and UTF-16 are decoded to code points and encoded with appendUtf8. textFromFile
 * chooses UTF-16 by a two-byte byte order mark and hands any other text to the platform.
 * utf8FromFileText keeps UTF-8 as it is and otherwise reads the bytes as code page 1252.
 */
#include "runtime/encoding.hpp"

#include "runtime/platform.hpp"

#include <array>
#include <cstdint>

namespace rt {

namespace {

// The characters of code page 1252 from 0x80 to 0x9F; from 0xA0 on the code page equals
// Unicode (Latin-1).
constexpr std::array<char32_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one code point in one to four bytes, chosen by its range. Example: U+00E9 gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9. Every caller here passes at most 0x10FFFF and no surrogate.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence that starts at bytes[i]: 0 when the bytes
// there are not one, -1 when they begin one that the end of the bytes cuts off. The
// allowed range of the second byte keeps out overlong forms, surrogates and code points
// above U+10FFFF.
int sequenceLength(std::string_view bytes, std::size_t i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
        return 1;
    }
    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms. A
    // continuation byte (0x80 to 0xBF) or 0xF5 and above as the first byte gives 0.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) {
            low = 0xA0;
        } else if (b == 0xED) {
            high = 0x9F;
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) {
            low = 0x90;
        } else if (b == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        // -1 is returned only when every byte up to the end fits. "\xE2\x82" at the end gives -1,
        // while "\xE2\x41" gives 0.
        if (i + k >= bytes.size()) {
            return -1;
        }
        const auto c = static_cast<std::uint8_t>(bytes[i + k]);
        const std::uint8_t lo = k == 1 ? low : 0x80;
        const std::uint8_t hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool isUtf8(std::string_view bytes, bool allowCutEnd) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = sequenceLength(bytes, i);
        if (length <= 0) {
            // -1 only arises at the very end, so a cut last character passes only when allowCutEnd
            // is set.
            return length < 0 && allowCutEnd;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string withReplacementCharacters(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = sequenceLength(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
        } else {
            // One replacement character for each byte that is not part of a character.
            appendUtf8(out, 0xFFFD);
            // A cut character at the end also becomes one U+FFFD per byte: "\xE2\x82" gives two.
            ++i;
        }
    }
    return out;
}

std::string utf8FromCodePage1252(std::string_view bytes) {
    std::string out;
    // The extra eighth is room for bytes of 0x80 and above, which grow to two or three bytes; it
    // is only a first guess.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (b < 0xA0) {
            appendUtf8(out, cp1252High[b - 0x80]);
        } else {
            // From 0xA0 on, the byte's value is its code point, written as two UTF-8 bytes.
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark) {
        bytes.remove_prefix(byteOrderMark.size());
    }
    return bytes;
}

std::string utf8FromFileText(std::string_view bytes) {
    bytes = withoutByteOrderMark(bytes);
    // Allowing a cut end keeps a text cut inside its last character as UTF-8, returned with those
    // bytes, rather than reading it as code page 1252.
    if (isUtf8(bytes, true)) {
        return std::string(bytes);
    }
    // Code page 1252 maps every byte, so this step never fails.
    return utf8FromCodePage1252(bytes);
}

std::string utf8FromUtf16(std::string_view bytes, bool bigEndian) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<std::uint8_t>(bytes[i]);
        const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    std::string out;
    out.reserve(bytes.size());
    // An odd last byte is dropped, which also keeps unit() from reading past the end.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t c = unit(2 * k);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate as the last unit is dropped, not replaced.
            if (k + 1 == units) {
                break; // the pair is cut off at the end
            }
            const char32_t low = unit(2 * (k + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
            // A high surrogate without a low one gives U+FFFD; the unit after it is read on its
            // own in the next round.
            appendUtf8(out, 0xFFFD);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string textFromFile(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        return utf8FromUtf16(bytes.substr(2), false);
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        return utf8FromUtf16(bytes.substr(2), true);
    }
    // The mark is removed before UTF-16 decoding; text without one goes to the platform's reader
    // as a std::string.
    return platform().textFromFile(std::string(bytes));
}

} // namespace rt
