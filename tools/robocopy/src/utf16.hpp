// UTF-16LE text for /UNILOG logs, which readers open as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace rc {

// The byte-order mark a UTF-16LE file starts with.
inline constexpr std::string_view utf16Bom = "\xFF\xFE";

// "text" (UTF-8) as UTF-16LE bytes. A byte that is not part of valid UTF-8 (a
// Linux name may hold any bytes) becomes U+FFFD, so the log stays readable.
std::string toUtf16Le(std::string_view text);

} // namespace rc
