#pragma once
// The brand colours for declarative views: each token refers to the asset
// "Quelmo<suffix>" of the library's resource bundle. Making one checks
// nothing; the asset is read when the colour is drawn.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/DeclarativeUI/View.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIColor.hpp"

namespace qmuiutils {

/// A declarative colour by asset name and bundle.
class AssetColor {
public:
    AssetColor(std::string name, std::shared_ptr<foundation::Bundle> bundle)
        : name_(std::move(name)), bundle_(std::move(bundle)) {}
    const std::string& name() const { return name_; }
    const std::shared_ptr<foundation::Bundle>& bundle() const { return bundle_; }
    /// The asset's colour; clear when the catalogue lacks it, as a named colour draws then.
    uikit::UIColor resolved() const;
    operator uikit::UIColor() const { return resolved(); }  // NOLINT(implicit): used where views take a colour
    /// The colour as a view that fills its space.
    declarativeui::AnyView view() const { return declarativeui::Color(resolved()); }
    bool operator==(const AssetColor& other) const { return name_ == other.name_ && bundle_ == other.bundle_; }

private:
    std::string name_;
    std::shared_ptr<foundation::Bundle> bundle_;
};

struct Color {
    static AssetColor quelmoBlue0();
    static AssetColor quelmoBlue20();
    static AssetColor quelmoBlue50();
    static AssetColor quelmoBlue60();
    static AssetColor quelmoBlue70();
    static AssetColor quelmoBlue90();
    static AssetColor quelmoGrey0();
    static AssetColor quelmoGrey10();
    static AssetColor quelmoGrey20();
    static AssetColor quelmoGrey40();
    static AssetColor quelmoGrey60();
    static AssetColor quelmoGrey90();
    static AssetColor quelmoWhite();
    static AssetColor quelmoWhiteCTA();
    static AssetColor quelmoWhiteCard();
    static AssetColor quelmoMagenta50();
    static AssetColor quelmoMagenta50CTA();
    static AssetColor quelmoMagenta90();
    static AssetColor quelmoOrange0();
    static AssetColor quelmoOrange60();
    static AssetColor quelmoOrange90();
    static AssetColor quelmoGreen0();
    static AssetColor quelmoGreen60();
    static AssetColor quelmoGreen90();
};

/// The suffixes of the declarative tokens.
inline constexpr std::array<std::string_view, 24> colorTokenSuffixes = {
    "Blue0",     "Blue20",    "Blue50",    "Blue60",       "Blue70",    "Blue90",   "Grey0",    "Grey10",
    "Grey20",    "Grey40",    "Grey60",    "Grey90",       "White",     "WhiteCTA", "WhiteCard", "Magenta50",
    "Magenta50CTA", "Magenta90", "Orange0", "Orange60",    "Orange90",  "Green0",   "Green60",  "Green90"};

}  // namespace qmuiutils
