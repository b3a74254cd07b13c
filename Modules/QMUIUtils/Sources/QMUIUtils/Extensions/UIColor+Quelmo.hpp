#pragma once
// The brand colours for UIKit code. Each reads the asset "Quelmo<suffix>" from
// the library's colour catalogue on every call; a missing asset is a packaging
// fault and stops the program. The older screens that reach colours by
// message name find the same colours through uiColorClassMethod.

#include <array>
#include <optional>
#include <string_view>

#include "Platform/UIKit/UIColor.hpp"

namespace qmuiutils {

uikit::UIColor quelmoBlue0();
uikit::UIColor quelmoBlue20();
uikit::UIColor quelmoBlue50();
uikit::UIColor quelmoBlue60();
uikit::UIColor quelmoBlue70();
uikit::UIColor quelmoBlue90();
uikit::UIColor quelmoGrey0();
uikit::UIColor quelmoGrey20();
uikit::UIColor quelmoGrey40();
uikit::UIColor quelmoGrey60();
uikit::UIColor quelmoGrey90();
uikit::UIColor quelmoWhite();
uikit::UIColor quelmoWhiteCTA();
uikit::UIColor quelmoWhiteCard();
uikit::UIColor quelmoMagenta50();
uikit::UIColor quelmoMagenta50CTA();
uikit::UIColor quelmoMagenta90();
uikit::UIColor quelmoOrange0();
uikit::UIColor quelmoOrange60();
uikit::UIColor quelmoOrange90();
uikit::UIColor quelmoGreen0();
uikit::UIColor quelmoGreen60();
uikit::UIColor quelmoGreen90();

/// The suffixes of the UIKit tokens (grey 10 exists for declarative views only).
inline constexpr std::array<std::string_view, 23> uiColorTokenSuffixes = {
    "Blue0",  "Blue20",    "Blue50",   "Blue60",    "Blue70",       "Blue90",    "Grey0",   "Grey20",
    "Grey40", "Grey60",    "Grey90",   "White",     "WhiteCTA",     "WhiteCard", "Magenta50", "Magenta50CTA",
    "Magenta90", "Orange0", "Orange60", "Orange90", "Green0",       "Green60",   "Green90"};

/// The UIKit token answering the class method `name` ("quelmoBlue60"), as a
/// message send by name reaches it; nothing for a name that is no token.
std::optional<uikit::UIColor> uiColorClassMethod(std::string_view name);

}  // namespace qmuiutils
