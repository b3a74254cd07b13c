#pragma once
// UTF-8 to and from ICU's UTF-16 strings and ICU's time unit, for Foundation's
// ICU-backed sources only.
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace foundation {

/// ICU counts time in milliseconds (UDate).
inline constexpr double msPerSecond = 1000.0;

inline icu::UnicodeString icuString(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8String(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace foundation
