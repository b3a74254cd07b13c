// The watchlist nudges as the application shows them over its tabs: the mail
// card after a contact form was sent and the phone card after a call.

#include <memory>
#include <string>

#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace {

/// The presenter of the state being drawn: the card holds it only weakly, as the detail page's does.
std::shared_ptr<quelmoapp::WatchlistNudgePresenter>& shownNudgePresenter() {
    static auto* presenter = new std::shared_ptr<quelmoapp::WatchlistNudgePresenter>();
    return *presenter;
}

/// The application's tabs with the nudge of `phone` presented from the selected tab's page, as after a
/// sent contact form (mail) or a started call (phone).
void nudgeOverTheTabs(ScreenBuild& build, bool phone) {
    quelmoapp::registerQMANavigationTabBarStoryboard();
    auto tabs = std::dynamic_pointer_cast<quelmoapp::QMANavigationTabBarController>(
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMANavigationTabBarStoryboardName), nullptr)
            ->instantiateInitialViewController());
    if (!tabs) return build.fail("the tab bar storyboard's initial controller is not the tab bar controller");
    build.show(tabs);
    // The page inside the selected tab's navigation controller, as a detail page pushed there.
    auto page = tabs->selectedViewController();
    if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(page))
        page = navigation->visibleViewController();
    if (!page) return build.fail("the tab bar shows no page");
    auto& presenter = shownNudgePresenter();
    presenter = quelmoapp::WatchlistNudgePresenter::create();
    if (phone) {
        presenter->presentPhoneNudgeIfNeededOn(page);
    } else {
        presenter->presentMailNudgeIfNeededOn(page);
    }
    build.settle();
    if (!std::dynamic_pointer_cast<quelmoapp::WatchlistNudgeViewController>(build.topViewController()))
        build.fail("the nudge card is not shown");
    if (!presenter->backgroundView()) build.fail("the tabs are not dimmed behind the card");
}

void mailNudge(ScreenBuild& build) { nudgeOverTheTabs(build, false); }
void phoneNudge(ScreenBuild& build) { nudgeOverTheTabs(build, true); }

}  // namespace

void addQuelmoAppWatchlistNudgeScreens(ScreenCatalogue& catalogue) {
    catalogue.add("watchlist-nudge", "mail", "After a sent contact form: the watchlist card over the dimmed tabs.",
                  mailNudge, {.shows = {{"Your enquiry has been sent", "Ihre Anfrage wurde gesendet"}, {"OK"}}});
    catalogue.add("watchlist-nudge", "phone", "After a started call: the phone card with the same two paragraphs.",
                  phoneNudge,
                  {.shows = {{"Did you reach the advertiser?", "Haben Sie den Inserenten erreicht?"},
                             {"Listings you contact stay in your watchlist, marked as contacted.",
                              "Kontaktierte Inserate bleiben in Ihrer Merkliste, als kontaktiert markiert."}}});
}

}  // namespace quelmoscreens
