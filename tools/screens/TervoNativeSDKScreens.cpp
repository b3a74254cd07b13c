// The screens of TervoNativeSDK in the catalogue: the testers' settings
// screen as a host pushes it (share in the navigation bar) and presents it on
// its own (share button above the table), and the media group's opt-out page
// loaded from the listing service, as a host shows it.

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuViewController.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"
#include "TervoNativeSDK/Source/OptOut/TervoNativeWebViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace tervoscreens {

void debugMenuInNavigation(ScreenBuild& build) {
    build.showInNavigation(tervonativesdk::TervoNativeDebugViewHandler::createDebugMenuViewController());
}

void debugMenuAlone(ScreenBuild& build) {
    build.show(tervonativesdk::TervoNativeDebugViewHandler::createDebugMenuViewController());
}

void optOutPage(ScreenBuild& build) {
    auto url = foundation::URL::create(build.apiBaseUrl() + "/web/privacy/opt-out");
    if (!url) return build.fail("no page address");
    auto controller = tervonativesdk::TervoNativeWebViewController::create();
    controller->setTitle("Privacy");
    controller->webView()->load(foundation::URLRequest(*url));
    build.showInNavigation(controller);
    build.waitUntil([controller] { return controller->webView()->URL() && !controller->webView()->isLoading(); },
                    "the page to load");
}

}  // namespace tervoscreens

void addTervoNativeSDKScreens(ScreenCatalogue& catalogue) {
    using namespace tervoscreens;
    catalogue.add("debug-menu", "in-navigation",
                  "The testers' settings pushed by a host: switches and refresh, then the SDK's values.",
                  debugMenuInNavigation);
    catalogue.add("debug-menu", "alone", "The same screen shown on its own: a share button above the table.",
                  debugMenuAlone);
    catalogue.add("opt-out-page", "loaded", "The media group's opt-out page with its links.", optOutPage,
                  {.listingService = true});
}

}  // namespace quelmoscreens
