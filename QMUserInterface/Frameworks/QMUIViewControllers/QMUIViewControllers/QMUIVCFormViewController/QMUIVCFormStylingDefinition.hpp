#pragma once
// The fonts and text colours of the form controls, read from the application's
// "FormStyling" property list: control style -> font identifier -> font and colour.
// Colours are named colours of the view-controller library's resource bundle.
// Made and used on the main thread; immutable once read.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCFormControlStyleLabel = "Label";
inline constexpr std::string_view QMUIVCFormControlStyleValue = "Value";
inline constexpr std::string_view QMUIVCFormControlStyleButton = "Button";
inline constexpr std::string_view QMUIVCFormControlStyleSegmentedControl = "SegmentedControl";
inline constexpr std::string_view QMUIVCFormControlStyleTextField = "TextField";
inline constexpr std::string_view QMUIVCFormControlStyleValueField = "ValueField";
inline constexpr std::string_view QMUIVCFormControlStyleTextView = "TextView";
inline constexpr std::string_view QMUIVCFormControlStylePlaceholderView = "PlaceholderView";

/// The resource bundle of the view-controller library ("QMUIViewControllersResources.bundle"): in the
/// main bundle, else beside the libraries, where the build puts it; null (reported once) when neither
/// holds it.
std::shared_ptr<foundation::Bundle> viewControllersResourcesBundle();

class QMUIVCFormStylingDefinition {
public:
    /// Reads the root dictionary of "FormStyling"; without one it raises NSInvalidArgumentException
    /// ("'rootDict' must not be 'nil'!"), a caller's programming error.
    static std::shared_ptr<QMUIVCFormStylingDefinition> initWithRootDict(const foundation::Value::Dictionary* rootDict);
    /// The definition of "FormStyling.plist" in `bundle` (the main bundle when null); null when the
    /// file is missing or is no dictionary.
    static std::shared_ptr<QMUIVCFormStylingDefinition> loadFromBundle(
        const std::shared_ptr<foundation::Bundle>& bundle = nullptr);

    /// Font and colour of the style's font identifier; null when the style or the identifier is
    /// not defined. An entry whose font is not installed or whose colour is unknown holds only
    /// what resolved.
    const foundation::NSAttributedStringAttributes* attributesForControlStyle(std::string_view controlStyle) const;
    uikit::UIFontPtr fontForControlStyle(std::string_view controlStyle) const;
    std::optional<uikit::UIColor> textColorForControlStyle(std::string_view controlStyle) const;

    /// Replaces fonts and control styles with those of `rootDict`.
    void processRootDict(const foundation::Value::Dictionary& rootDict);

    const std::map<std::string, foundation::NSAttributedStringAttributes, std::less<>>& fonts() const { return fonts_; }
    const foundation::Value::Dictionary& controlStyles() const { return controlStyles_; }

private:
    QMUIVCFormStylingDefinition() = default;

    std::map<std::string, foundation::NSAttributedStringAttributes, std::less<>> fonts_;
    foundation::Value::Dictionary controlStyles_;
};

}  // namespace qmuiviewcontrollers
