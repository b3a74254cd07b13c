// The screens of TervoNativeSDK in the catalogue: the media group's opt-out
// page in its web view controller, pushed in a navigation controller as a
// privacy settings screen would, before and after the page's opt-out link was
// used; and the testers' settings screen, presented in a navigation
// controller as the host's zig-zag callback does.

#include <memory>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/WebKit/WKWebView.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuViewController.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"
#include "TervoNativeSDK/Source/OptOut/TervoNativeWebViewController.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace tervonativescreens {

using tervonativesdk::TervoNative;
using tervonativesdk::TervoNativeWebViewController;

/// The opt-out page loaded in its controller, shown as the navigation's root; null when it does not load.
std::shared_ptr<TervoNativeWebViewController> showOptOutPage(ScreenBuild& build) {
    TervoNative::optIn();
    auto controller = TervoNativeWebViewController::create(nullptr, std::string("do-not-track"));
    controller->setTitle(foundation::NSLocalizedString("label.privacyPolicy"));
    build.showInNavigation(controller);
    auto address = foundation::URL::create(build.apiBaseUrl() + "/web/privacy/opt-out");
    if (!address) {
        build.fail("the opt-out page's address is not a URL");
        return nullptr;
    }
    auto webView = controller->webView();
    webView->load(foundation::URLRequest(*address));
    if (!build.waitUntil([&] { return !webView->isLoading(); }, "the opt-out page to load")) return nullptr;
    if (!webView->URL()) build.fail("the web view shows no page after loading the opt-out page");
    return controller;
}

void optOutPage(ScreenBuild& build) { showOptOutPage(build); }

void optOutConfirmed(ScreenBuild& build) {
    auto controller = showOptOutPage(build);
    if (!controller) return;
    // The page's script posts this message when its opt-out link is used.
    if (!controller->webView()->postScriptMessage(tervonativesdk::TervoNativeOptOutMessageHandlerName,
                                                  foundation::Value(std::string()))) {
        return build.fail("the page takes no opt-out message");
    }
    build.waitUntil(
        [&] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the confirmation");
    build.wait(1);
}

void debugMenu(ScreenBuild& build) {
    build.show(std::make_shared<uikit::UIViewController>());
    build.present(uikit::UINavigationController::create(
        tervonativesdk::TervoNativeDebugViewHandler::createDebugMenuViewController()));
}

void debugMenuAlone(ScreenBuild& build) {
    build.show(std::make_shared<uikit::UIViewController>());
    build.present(tervonativesdk::TervoNativeDebugViewHandler::createDebugMenuViewController());
}

}  // namespace tervonativescreens

void addTervoNativeSDKScreens(ScreenCatalogue& catalogue) {
    using namespace tervonativescreens;
    catalogue.add("opt-out", "page", "The media group's opt-out page in the app's web view, under a bar.", optOutPage,
                  {.listingService = true, .shows = {{"Opt out of tracking", "Tracking ablehnen"}}});
    catalogue.add("opt-out", "confirmed", "The page's opt-out link was used: the confirmation over the page.",
                  optOutConfirmed, {.listingService = true, .shows = {{"successfully opted out"}}});
    catalogue.add("debug-menu", "in-navigation",
                  "The testers' settings in a navigation controller: switches, refresh, information rows, share.",
                  debugMenu, {.shows = {{"SDK version · 1.6"}}});
    catalogue.add("debug-menu", "alone", "The testers' settings presented alone: a share button above the rows.",
                  debugMenuAlone, {.shows = {{"SDK version · 1.6"}}});
}

}  // namespace quelmoscreens
