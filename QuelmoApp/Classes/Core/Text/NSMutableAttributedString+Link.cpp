#include "QuelmoApp/Classes/Core/Text/NSMutableAttributedString+Link.hpp"

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"

namespace quelmoapp {

bool markSubstringAsLink(foundation::NSMutableAttributedString& text, std::string_view keyword, std::string_view url,
                         const uikit::UIColor& foregroundColor, const uikit::UIFontPtr& font,
                         const foundation::NSAttributedStringAttributes& attributes) {
    if (keyword.empty()) return false;
    const auto address = foundation::URL::create(url);
    if (!address || address->scheme().value_or("").empty() || address->host().value_or("").empty()) return false;
    const std::string& string = text.string();
    const auto byte = string.find(keyword);
    if (byte == std::string::npos) return false;
    const foundation::NSRange range{foundation::utf16Offset(string, byte), foundation::utf16Length(keyword)};
    text.addAttributes(attributes, range);
    text.addAttribute(std::string(uikit::NSLinkAttributeName), *address, range);
    text.addAttribute(std::string(uikit::NSForegroundColorAttributeName), foregroundColor, range);
    if (font) text.addAttribute(std::string(uikit::NSFontAttributeName), font, range);
    return true;
}

}  // namespace quelmoapp
