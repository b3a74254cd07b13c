/*
 * Turns a property-list dictionary into fonts and text colours that form controls look up by style
 * name. Reading resolves the "Colors" entries first, then builds "Fonts" entries that refer to
 * them by "ColorID", and keeps "ControlStyles" as it came. A lookup goes the other way: style name
 * to font identifier in controlStyles_, then identifier to attributes in fonts_, from which the
 * font and colour getters each take one value. Objects come from initWithRootDict, which
 * loadFromBundle also ends in, so the tables are filled before a caller gets the object.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"

#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<foundation::Bundle> viewControllersResourcesBundle() {
    auto bundle = foundation::Bundle::named("QMUIViewControllersResources");
    // The lookup runs again on each call, while the once flag limits the error to one log entry
    // per process. Callers still get null and have to handle it.
    if (!bundle) {
        static std::once_flag reported;
        std::call_once(reported, [] {
            qmcore::logError(
                "QMUIViewControllersResources.bundle is neither in the main bundle nor beside the libraries: "
                "the screens show without its images and descriptions");
        });
    }
    return bundle;
}

std::shared_ptr<QMUIVCFormStylingDefinition> QMUIVCFormStylingDefinition::initWithRootDict(
    const foundation::Value::Dictionary* rootDict) {
    // The null check comes before the main-thread check and before any object exists, so a missing
    // dictionary raises without leaving a half-built definition.
    if (!rootDict) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "'rootDict' must not be 'nil'!");
    }
    foundation::dispatchPreconditionOnMain("QMUIVCFormStylingDefinition");
    // The constructor is private, which std::make_shared cannot reach, hence the plain new inside
    // a member function.
    auto definition = std::shared_ptr<QMUIVCFormStylingDefinition>(new QMUIVCFormStylingDefinition());
    definition->processRootDict(*rootDict);
    return definition;
}

std::shared_ptr<QMUIVCFormStylingDefinition> QMUIVCFormStylingDefinition::loadFromBundle(
    const std::shared_ptr<foundation::Bundle>& bundle) {
    // A null bundle means the main bundle. The result is tested again because the main bundle
    // itself can be null.
    const auto& source = bundle ? bundle : foundation::Bundle::mainBundle();
    if (!source) return nullptr;
    auto path = source->pathForResource("FormStyling", qmcore::kQMCExtensionPlist);
    if (!path) return nullptr;
    auto root = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    // A file that cannot be parsed and one whose root is, say, an array end the same way: one log
    // entry and null. Past this test asDictionary() has a dictionary to give, so the exception in
    // initWithRootDict is not raised from here.
    if (!root.ok() || !root.value().isDictionary()) {
        qmcore::logError("FormStyling is no property-list dictionary: " + *path);
        return nullptr;
    }
    return initWithRootDict(root.value().asDictionary());
}

// As an example, "ControlStyles" {"Label": "F1"}, "Fonts" {"F1": {"Name": ..., "Size": 14,
// "ColorID": "C1"}} and "Colors" {"C1": {"name": "quelmoGrey90"}} give the style "Label" a 14
// point font in that grey. The key is "name" in a colour entry but "Name" in a font entry.
void QMUIVCFormStylingDefinition::processRootDict(const foundation::Value::Dictionary& rootDict) {
    fonts_.clear();
    // Needed just while reading: the font entries below copy the colours they use. It has to be
    // filled before "Fonts" is read, or no "ColorID" would resolve.
    std::map<std::string, uikit::UIColor, std::less<>> colors;
    if (const auto* colorEntries = rootDict["Colors"].asDictionary()) {
        for (const auto& entry : *colorEntries) {
            const auto* name = entry.value["name"].asString();
            if (!name) continue;
            // The names are those of the brand colour tokens ("quelmoGrey90"), from QMUIUtils' catalogue.
            auto color = qmuiutils::uiColorClassMethod(*name);
            if (color) {
                colors.emplace(entry.key, *color);
            } else {
                qmcore::logWarning("FormStyling names an unknown colour: " + *name);
            }
        }
    }
    if (const auto* fontEntries = rootDict["Fonts"].asDictionary()) {
        for (const auto& entry : *fontEntries) {
            foundation::NSAttributedStringAttributes attributes;
            const auto* name = entry.value["Name"].asString();
            auto size = entry.value["Size"].asDouble();
            // Both name and size are needed for a font. If either is missing the font is left out
            // without a warning, and the colour is still read.
            if (name && size) {
                if (auto font = uikit::UIFont::create(*name, *size)) {
                    attributes.emplace(std::string(uikit::NSFontAttributeName), font);
                } else {
                    qmcore::logWarning("FormStyling names a font that is not installed: " + *name);
                }
            }
            if (const auto* colorID = entry.value["ColorID"].asString()) {
                auto color = colors.find(*colorID);
                if (color != colors.end()) {
                    attributes.emplace(std::string(uikit::NSForegroundColorAttributeName), color->second);
                }
            }
            // The entry is stored even when nothing resolved, so its identifier stays known and a
            // lookup yields an empty attribute set instead of null.
            fonts_[entry.key] = std::move(attributes);
        }
    }
    if (const auto* styles = rootDict["ControlStyles"].asDictionary()) {
        controlStyles_ = *styles;
    } else {
        controlStyles_ = {};
    }
}

const foundation::NSAttributedStringAttributes* QMUIVCFormStylingDefinition::attributesForControlStyle(
    std::string_view controlStyle) const {
    const auto* identifier = controlStyles_[controlStyle].asString();
    if (!identifier) return nullptr;
    // The pointer returned leads into fonts_ itself. It stays good as long as this definition
    // lives and processRootDict is not called again, since that clears the map.
    auto found = fonts_.find(*identifier);
    return found == fonts_.end() ? nullptr : &found->second;
}

uikit::UIFontPtr QMUIVCFormStylingDefinition::fontForControlStyle(std::string_view controlStyle) const {
    const auto* attributes = attributesForControlStyle(controlStyle);
    if (!attributes) return nullptr;
    auto font = attributes->find(uikit::NSFontAttributeName);
    if (font == attributes->end()) return nullptr;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so an
    // attribute of another type counts as no font.
    const auto* value = std::any_cast<uikit::UIFontPtr>(&font->second);
    return value ? *value : nullptr;
}

std::optional<uikit::UIColor> QMUIVCFormStylingDefinition::textColorForControlStyle(
    std::string_view controlStyle) const {
    const auto* attributes = attributesForControlStyle(controlStyle);
    if (!attributes) return std::nullopt;
    auto color = attributes->find(uikit::NSForegroundColorAttributeName);
    if (color == attributes->end()) return std::nullopt;
    const auto* value = std::any_cast<uikit::UIColor>(&color->second);
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace qmuiviewcontrollers
