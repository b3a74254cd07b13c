/*
 * Supplies the UIKit colour tokens by two routes that meet in quelmoColorAsset. Swift-like named
 * functions pass a fixed suffix, while uiColorClassMethod takes a name at run time and checks it
 * against uiColorTokenSuffixes first. Nothing is cached here, so each call looks the asset up
 * again.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"

#include <string>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/Bundle+ModuleInternal.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+QuelmoInternal.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace qmuiutils {

uikit::UIColor quelmoColorAsset(std::string_view suffix) {
    std::string asset = "Quelmo" + std::string(suffix);
    auto color = uikit::UIColor::named(asset, Bundle::moduleBundle());
    // This check has to come before the dereference below, as the lookup gives an empty optional
    // for an unknown asset. The message carries the full asset name, such as QuelmoBlue60.
    if (!color) foundation::fatalError("QMUIUtils: the colour catalogue has no asset named " + asset);
    return *color;
}

// A new token needs a function here, an asset in the catalogue and an entry in
// uiColorTokenSuffixes. Without the entry, lookup by name returns nothing although the function
// works.
uikit::UIColor quelmoBlue0() { return quelmoColorAsset("Blue0"); }
uikit::UIColor quelmoBlue20() { return quelmoColorAsset("Blue20"); }
uikit::UIColor quelmoBlue50() { return quelmoColorAsset("Blue50"); }
uikit::UIColor quelmoBlue60() { return quelmoColorAsset("Blue60"); }
uikit::UIColor quelmoBlue70() { return quelmoColorAsset("Blue70"); }
uikit::UIColor quelmoBlue90() { return quelmoColorAsset("Blue90"); }
uikit::UIColor quelmoGrey0() { return quelmoColorAsset("Grey0"); }
uikit::UIColor quelmoGrey20() { return quelmoColorAsset("Grey20"); }
uikit::UIColor quelmoGrey40() { return quelmoColorAsset("Grey40"); }
uikit::UIColor quelmoGrey60() { return quelmoColorAsset("Grey60"); }
uikit::UIColor quelmoGrey90() { return quelmoColorAsset("Grey90"); }
uikit::UIColor quelmoWhite() { return quelmoColorAsset("White"); }
uikit::UIColor quelmoWhiteCTA() { return quelmoColorAsset("WhiteCTA"); }
uikit::UIColor quelmoWhiteCard() { return quelmoColorAsset("WhiteCard"); }
uikit::UIColor quelmoMagenta50() { return quelmoColorAsset("Magenta50"); }
uikit::UIColor quelmoMagenta50CTA() { return quelmoColorAsset("Magenta50CTA"); }
uikit::UIColor quelmoMagenta90() { return quelmoColorAsset("Magenta90"); }
uikit::UIColor quelmoOrange0() { return quelmoColorAsset("Orange0"); }
uikit::UIColor quelmoOrange60() { return quelmoColorAsset("Orange60"); }
uikit::UIColor quelmoOrange90() { return quelmoColorAsset("Orange90"); }
uikit::UIColor quelmoGreen0() { return quelmoColorAsset("Green0"); }
uikit::UIColor quelmoGreen60() { return quelmoColorAsset("Green60"); }
uikit::UIColor quelmoGreen90() { return quelmoColorAsset("Green90"); }

std::optional<uikit::UIColor> uiColorClassMethod(std::string_view name) {
    constexpr std::string_view prefix = "quelmo";
    if (!name.starts_with(prefix)) return std::nullopt;
    auto suffix = name.substr(prefix.size());
    // Matching against the list first keeps an unknown name from reaching the fatal error in
    // quelmoColorAsset. "quelmoBlue60" leaves "Blue60", which is listed; "quelmoGrey10" leaves
    // "Grey10", which is not, so the caller gets nullopt. A bare "quelmo" leaves an empty suffix
    // and also ends in nullopt.
    for (auto known : uiColorTokenSuffixes) {
        if (known == suffix) return quelmoColorAsset(known);
    }
    return std::nullopt;
}

}  // namespace qmuiutils
