#include "QuelmoApp/Categories/UIViewController+ScrollEdgeColor.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

uikit::UIColor scrollEdgeColor(const uikit::UIViewController&) { return quelmoWhite(); }

void setScrollEdgeColor(uikit::UIViewController& controller, const uikit::UIColor& color) {
    foundation::dispatchPreconditionOnMain("UIViewController.scrollEdgeColor");
    auto navigation = controller.navigationController();
    if (!navigation) return;
    uikit::UINavigationBarAppearance look;
    // A font that is not installed leaves the platform's title font in place.
    if (auto font = uikit::UIFont::create("OpenSans", 20)) {
        look.titleTextAttributes[std::string(uikit::NSFontAttributeName)] = font;
    }
    if (auto font = uikit::UIFont::create("OpenSans-Bold", 33)) {
        look.largeTitleTextAttributes[std::string(uikit::NSFontAttributeName)] = font;
    }
    look.backgroundColor = color;
    auto bar = navigation->navigationBar();
    bar->setScrollEdgeAppearance(look);
    bar->setStandardAppearance(look);
}

}  // namespace quelmoapp
