/*
 * Makes the declarative colour tokens and resolves them. A token function just pairs an asset name
 * with the module bundle; the catalogue is read later, in resolved(), on each call.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/Bundle+ModuleInternal.hpp"

namespace qmuiutils {

namespace {
// moduleBundle() hands out the same shared pointer each time, so two colours made from one suffix
// compare equal, as AssetColor compares the name and the bundle pointer.
AssetColor quelmoAssetColor(std::string_view suffix) {
    return AssetColor("Quelmo" + std::string(suffix), Bundle::moduleBundle());
}
}  // namespace

uikit::UIColor AssetColor::resolved() const {
    // A missing asset yields a clear colour and the program goes on, unlike quelmoColorAsset,
    // which stops it. A mistyped suffix therefore shows up as something invisible, not as an
    // error.
    return uikit::UIColor::named(name_, bundle_).value_or(uikit::UIColor::clearColor());
}

// Each suffix has to match its catalogue asset after "Quelmo" is put in front: "Blue0" reads
// QuelmoBlue0. Keep colorTokenSuffixes in step when a token is added or removed.
AssetColor Color::quelmoBlue0() { return quelmoAssetColor("Blue0"); }
AssetColor Color::quelmoBlue20() { return quelmoAssetColor("Blue20"); }
AssetColor Color::quelmoBlue50() { return quelmoAssetColor("Blue50"); }
AssetColor Color::quelmoBlue60() { return quelmoAssetColor("Blue60"); }
AssetColor Color::quelmoBlue70() { return quelmoAssetColor("Blue70"); }
AssetColor Color::quelmoBlue90() { return quelmoAssetColor("Blue90"); }
AssetColor Color::quelmoGrey0() { return quelmoAssetColor("Grey0"); }
AssetColor Color::quelmoGrey10() { return quelmoAssetColor("Grey10"); }
AssetColor Color::quelmoGrey20() { return quelmoAssetColor("Grey20"); }
AssetColor Color::quelmoGrey40() { return quelmoAssetColor("Grey40"); }
AssetColor Color::quelmoGrey60() { return quelmoAssetColor("Grey60"); }
AssetColor Color::quelmoGrey90() { return quelmoAssetColor("Grey90"); }
AssetColor Color::quelmoWhite() { return quelmoAssetColor("White"); }
AssetColor Color::quelmoWhiteCTA() { return quelmoAssetColor("WhiteCTA"); }
AssetColor Color::quelmoWhiteCard() { return quelmoAssetColor("WhiteCard"); }
AssetColor Color::quelmoMagenta50() { return quelmoAssetColor("Magenta50"); }
AssetColor Color::quelmoMagenta50CTA() { return quelmoAssetColor("Magenta50CTA"); }
AssetColor Color::quelmoMagenta90() { return quelmoAssetColor("Magenta90"); }
AssetColor Color::quelmoOrange0() { return quelmoAssetColor("Orange0"); }
AssetColor Color::quelmoOrange60() { return quelmoAssetColor("Orange60"); }
AssetColor Color::quelmoOrange90() { return quelmoAssetColor("Orange90"); }
AssetColor Color::quelmoGreen0() { return quelmoAssetColor("Green0"); }
AssetColor Color::quelmoGreen60() { return quelmoAssetColor("Green60"); }
AssetColor Color::quelmoGreen90() { return quelmoAssetColor("Green90"); }

}  // namespace qmuiutils
