/*
 * Turns literal text into a URL or stops the program; the dereference relies on fatalError not
 * returning.
 */
#include "Modules/Groundwork/Sources/URL+Extensions.hpp"

#include <string>

#include "Platform/Foundation/Exception.hpp"

namespace groundwork {

foundation::URL urlFromLiteral(std::string_view text) {
    auto url = foundation::URL::create(text);
    if (!url) foundation::fatalError("Invalid URL literal \"" + std::string(text) + "\"");
    return *std::move(url);
}

}  // namespace groundwork
