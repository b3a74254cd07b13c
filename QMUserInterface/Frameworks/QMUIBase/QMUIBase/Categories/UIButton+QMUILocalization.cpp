/*
 * Both setters send the key through one lookup and write the resolved text to the normal and
 * highlighted states. The button keeps text and not the key, so the two getters return an empty
 * string whatever was set, and text from another strings table needs the setter called again.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"

#include "Platform/Foundation/Bundle.hpp"

namespace qmuibase {

namespace {

// An empty default value, so a key without an entry shows the key itself.
std::string localizedButtonTitleForKey(std::string_view key) {
    // Without a main bundle the key becomes the title.
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "", "") : std::string(key);
}

}  // namespace

std::string stringId(const uikit::UIButton&) { return {}; }

void setStringId(uikit::UIButton& button, std::string_view key) {
    const auto title = localizedButtonTitleForKey(key);
    button.setTitle(title, uikit::UIControlStateNormal);
    button.setTitle(title, uikit::UIControlStateHighlighted);
}

std::string attributedStringId(const uikit::UIButton&) { return {}; }

void setAttributedStringId(uikit::UIButton& button, std::string_view key) {
    const foundation::NSAttributedString title(localizedButtonTitleForKey(key));
    button.setAttributedTitle(title, uikit::UIControlStateNormal);
    button.setAttributedTitle(title, uikit::UIControlStateHighlighted);
}

}  // namespace qmuibase
