#pragma once
// URLs written as text literals: "https://example.org/a"_url. A literal is
// code, so one that is no URL is a programming fault and stops the program.
// Texts put together at run time (the interpolated form) go through
// foundation::URL::create, which gives none for a text that is no URL.

#include <cstddef>
#include <string_view>

#include "Platform/Foundation/URL.hpp"

namespace groundwork {

/// The URL of `text` as parsed by foundation::URL::create; fatal when it is no URL.
foundation::URL urlFromLiteral(std::string_view text);

inline namespace literals {

inline foundation::URL operator""_url(const char* text, std::size_t length) {
    return urlFromLiteral(std::string_view(text, length));
}
/// A one-character literal.
inline foundation::URL operator""_url(char character) { return urlFromLiteral(std::string_view(&character, 1)); }

}  // namespace literals

}  // namespace groundwork
