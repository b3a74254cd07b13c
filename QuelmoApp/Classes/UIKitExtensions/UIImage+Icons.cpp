#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace quelmoapp::icons {

namespace {
uikit::UIImagePtr requiredIconSymbol(const std::string& name, uikit::UIImageSymbolWeight weight) {
    uikit::UIImageSymbolConfiguration configuration;
    configuration.weight = weight;
    auto image = uikit::UIImage::systemName(name, configuration);
    if (!image) foundation::fatalError("Missing system symbol " + name);
    return image;
}
constexpr auto kIconLight = uikit::UIImageSymbolWeight::light;
constexpr auto kIconRegular = uikit::UIImageSymbolWeight::regular;
}  // namespace

uikit::UIImagePtr trash() { return requiredIconSymbol("trash", kIconLight); }
uikit::UIImagePtr location() { return requiredIconSymbol("location", kIconRegular); }
uikit::UIImagePtr ellipsis() { return requiredIconSymbol("ellipsis", kIconRegular); }
uikit::UIImagePtr magnifyingglass() { return requiredIconSymbol("magnifyingglass", kIconRegular); }
uikit::UIImagePtr forwardApp() { return requiredIconSymbol("arrow.up.forward.app", kIconRegular); }
uikit::UIImagePtr exclamationMarkBubble() { return requiredIconSymbol("exclamationmark.bubble", kIconRegular); }
uikit::UIImagePtr message() { return requiredIconSymbol("message", kIconRegular); }
uikit::UIImagePtr doubleBed() { return requiredIconSymbol("bed.double", kIconRegular); }
uikit::UIImagePtr bell() { return requiredIconSymbol("bell", kIconLight); }
uikit::UIImagePtr dollarSign() { return requiredIconSymbol("dollarsign.circle", kIconRegular); }
uikit::UIImagePtr signature() { return requiredIconSymbol("signature", kIconRegular); }
uikit::UIImagePtr eye() { return requiredIconSymbol("eye", kIconRegular); }
uikit::UIImagePtr eyeGlasses() { return requiredIconSymbol("eyeglasses", kIconRegular); }
uikit::UIImagePtr xMark() { return requiredIconSymbol("xmark", kIconLight); }
uikit::UIImagePtr pencil() { return requiredIconSymbol("pencil", kIconRegular); }
uikit::UIImagePtr heartImage() { return requiredIconSymbol("heart", kIconLight); }
uikit::UIImagePtr squareAndArrowUpImage() { return requiredIconSymbol("square.and.arrow.up", kIconLight); }
uikit::UIImagePtr heartFillImage() { return requiredIconSymbol("heart.fill", kIconLight); }
std::string heartFillImageAccessibilityLabel() {
    return foundation::NSLocalizedString("account.registration.button.save.title");
}

}  // namespace quelmoapp::icons

namespace quelmoapp {

uikit::UIImagePtr aspectFitImage(const uikit::UIImage& image, uikit::CGSize size) {
    const auto original = image.size();
    if (original.width <= 0 || original.height <= 0) return nullptr;
    const double scale = std::min(size.width / original.width, size.height / original.height);
    const uikit::CGSize scaled{original.width * scale, original.height * scale};
    // An own bitmap rather than the image-context stack, so a logo may be fitted off the main thread.
    const auto screenScale = uikit::UIScreen::mainScreen().scale();
    auto context = coregraphics::CGContext::createBitmap(
        static_cast<std::size_t>(std::ceil(scaled.width * screenScale - 1e-9)),
        static_cast<std::size_t>(std::ceil(scaled.height * screenScale - 1e-9)), screenScale);
    if (!context) return nullptr;
    if (auto cgImage = image.cgImage()) context->draw(*cgImage, uikit::CGRect{0, 0, scaled.width, scaled.height});
    return uikit::UIImage::imageWithCGImage(context->makeImage(), screenScale);
}

}  // namespace quelmoapp
