#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/PropertyList.hpp"

namespace quelmoapp {

namespace {

using ScaledFontStyleTable = std::map<std::string, ScaledFont::FontDescription, std::less<>>;

/// Every entry must carry a real "fontSize" and a text "fontName"; one that
/// does not makes the whole table unusable.
std::optional<ScaledFontStyleTable> decodeScaledFontStyleTable(const foundation::Value& root) {
    const auto* entries = root.asDictionary();
    if (!entries) return std::nullopt;
    ScaledFontStyleTable table;
    for (const auto& entry : *entries) {
        const auto* description = entry.value.asDictionary();
        if (!description) return std::nullopt;
        const auto* size = description->find("fontSize");
        const auto* name = description->find("fontName");
        if (!size || !size->isNumber() || !name || !name->asString()) return std::nullopt;
        table.emplace(entry.key, ScaledFont::FontDescription{*size->asDouble(), *name->asString()});
    }
    return table;
}

}  // namespace

const std::array<uikit::UIFontTextStyle, 11>& allTextStyles() {
    using S = uikit::UIFontTextStyle;
    static constexpr std::array<S, 11> styles{S::largeTitle, S::title1,   S::title2,   S::title3,
                                              S::headline,   S::subheadline, S::body,  S::callout,
                                              S::footnote,   S::caption1, S::caption2};
    return styles;
}

std::optional<uikit::UIFontTextStyle> textStyle(const uikit::UIFont& font) {
    const auto& attribute = font.textStyleAttribute();
    if (!attribute) return std::nullopt;
    for (auto style : allTextStyles()) {
        if (uikit::UIFontTextStyleRawValue(style) == *attribute) return style;
    }
    return std::nullopt;
}

ScaledFont::ScaledFont(std::string fontName, const std::shared_ptr<foundation::Bundle>& bundle) {
    const auto& source = bundle ? bundle : foundation::Bundle::mainBundle();
    if (!source) return;
    auto path = source->pathForResource(fontName, "plist");
    if (!path) return;
    auto data = foundation::Data::contentsOfFile(*path);
    if (!data) return;
    auto root = foundation::PropertyListSerialization::propertyList(data.value());
    if (!root) return;
    styleDictionary_ = decodeScaledFontStyleTable(root.value());
}

std::shared_ptr<ScaledFont> ScaledFont::defaultQMFont() { return std::make_shared<ScaledFont>("OpenSans"); }

std::optional<ScaledFont::FontDescription> ScaledFont::fontDescription(uikit::UIFontTextStyle textStyle) const {
    if (!styleDictionary_) return std::nullopt;
    auto found = styleDictionary_->find(uikit::UIFontTextStyleRawValue(textStyle));
    if (found == styleDictionary_->end()) return std::nullopt;
    return found->second;
}

uikit::UIFontPtr ScaledFont::font(uikit::UIFontTextStyle textStyle) const {
    if (auto description = fontDescription(textStyle)) {
        if (auto font = uikit::UIFont::create(description->fontName, description->fontSize)) {
            return uikit::UIFontMetrics(textStyle).scaledFontForFont(font);
        }
    }
    return uikit::UIFont::preferredFontForTextStyle(textStyle);
}

}  // namespace quelmoapp
