/*
 * Returns palette colours by looking up a named colour first and falling back to a fixed value
 * when the lookup finds none. The lookup runs again on each call, as nothing is cached here.
 */
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

#include <string_view>

namespace quelmoapp {

namespace {
// Components run from 0 to 1, so the callers divide by 255.0. The decimal point matters: 95 /
// 255.0 is about 0.37, while 95 / 255 would be 0.
uikit::UIColor namedColorTokenOr(std::string_view name, uikit::UIColor brandValue) {
    return uikit::UIColor::named(name).value_or(brandValue);
}
}  // namespace

uikit::UIColor quelmoBlue0() { return namedColorTokenOr("QuelmoBlue0", {230 / 255.0, 240 / 255.0, 250 / 255.0, 1}); }
uikit::UIColor quelmoBlue60() { return namedColorTokenOr("QuelmoBlue60", {0, 95 / 255.0, 204 / 255.0, 1}); }
uikit::UIColor quelmoGrey0() { return namedColorTokenOr("QuelmoGrey0", {248 / 255.0, 249 / 255.0, 250 / 255.0, 1}); }
uikit::UIColor quelmoGrey40() { return namedColorTokenOr("QuelmoGrey40", {173 / 255.0, 181 / 255.0, 189 / 255.0, 1}); }
uikit::UIColor quelmoGrey60() { return namedColorTokenOr("QuelmoGrey60", {108 / 255.0, 117 / 255.0, 125 / 255.0, 1}); }
uikit::UIColor quelmoGrey90() { return namedColorTokenOr("QuelmoGrey90", {33 / 255.0, 37 / 255.0, 41 / 255.0, 1}); }
uikit::UIColor quelmoOrange60() {
    return namedColorTokenOr("QuelmoOrange60", {230 / 255.0, 90 / 255.0, 20 / 255.0, 1});
}
uikit::UIColor quelmoWhite() { return namedColorTokenOr("QuelmoWhite", {1, 1, 1, 1}); }

}  // namespace quelmoapp
