#pragma once
// Marks a keyword of a styled text as a link, as the privacy notice and the
// contact form show their addresses.

#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace quelmoapp {

/// Over the first literal occurrence of `keyword`: the extra attributes, then the link to `url`,
/// the colour and the font, which win over extras of the same name. False, with the text
/// unchanged, for an empty keyword, one that does not occur, or an address that is no URL
/// with a scheme and a host.
bool markSubstringAsLink(foundation::NSMutableAttributedString& text, std::string_view keyword, std::string_view url,
                         const uikit::UIColor& foregroundColor, const uikit::UIFontPtr& font,
                         const foundation::NSAttributedStringAttributes& attributes = {});

}  // namespace quelmoapp
