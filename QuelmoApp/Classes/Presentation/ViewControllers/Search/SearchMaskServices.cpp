/*
 * Carries out the work that the search mask hands to its two services at each life-cycle step. On
 * load the configuration service names the extended-search button, embeds the mode's header in the
 * table's header container, makes the mask its delegate and then sizes the container; later it
 * hides the navigation bar and blanks the back title. The tracking service acts once the mask has
 * appeared and sends the page event unless a shortcut start, a running deep link or a one-time
 * silence flag holds it back.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskServices.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/QMAShortcutItemHandler.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr searchMaskHeaderViewController(SearchMaskOperationalMode mode) {
    if (mode != SearchMaskOperationalMode::search) return nullptr;
    return maskHeaderStoryboard()->instantiateViewControllerWithIdentifier(std::string(searchMaskHeaderScene));
}

std::shared_ptr<uikit::UINavigationController> searchMaskBarNavigationController(const uikit::UIViewController& mask) {
    auto holder = mask.parent();
    // On a tablet the walk goes two steps further up. Each step keeps null once the chain has
    // ended, so a mask that sits less deep yields no navigation controller instead of a null
    // access.
    if (qmcore::isPad()) {
        holder = holder ? holder->parent() : nullptr;
        holder = holder ? holder->parent() : nullptr;
    }
    return holder ? holder->navigationController() : nullptr;
}

void SearchMaskConfigurationService::viewDidLoad() {
    auto mask = controller_.lock();
    if (!mask) return;
    if (auto button = mask->extendedSearchButton()) {
        // Both titles are set once, by control state. Later code just flips the button's selected
        // flag and the matching title shows.
        button->setTitle(foundation::NSLocalizedString("search.button.extendedSearch"), uikit::UIControlStateNormal);
        button->setTitle(foundation::NSLocalizedString("search.button.simpleSearch"), uikit::UIControlStateSelected);
    }
    if (isRunningUITests(foundation::ProcessInfo::processInfo())) mask->setSearchFlow(0);
    auto table = mask->tableView();
    if (table) table->setSeparatorInset({0, 17, 0, 0});
    auto header = searchMaskHeaderViewController(mask->operationalMode());
    const auto& container = mask->tableHeaderView();
    if (!header || !container) return;
    // The fit at the end finds the header through the mask's children, so it has to come after
    // this embedding.
    embed(*mask, header, container);
    if (auto search = std::dynamic_pointer_cast<SearchMaskHeaderViewController>(header)) {
        search->setDelegate(std::static_pointer_cast<MaskHeaderViewControllerDelegate>(mask));
    }
    fitSearchMaskHeaderHeight(*mask);
}

void fitSearchMaskHeaderHeight(SearchMaskViewController& mask) {
    const auto& container = mask.tableHeaderView();
    auto header = std::dynamic_pointer_cast<uikit::UIViewController>(mask.headerViewController());
    // A header whose view is not loaded yet is left alone, because asking for the view would load
    // it early.
    if (!container || !header || !header->isViewLoaded()) return;
    auto table = mask.tableView();
    auto frame = container->frame();
    // A table that has not been laid out has width 0; the container's own width then serves for
    // the measurement.
    if (table && table->bounds().width() > 0) frame.size.width = table->bounds().width();
    // The fitting height depends on the width, since wrapped text grows taller when narrow. With a
    // fitting height of 180 and a status bar offset of 20 the container becomes 180 + 10 = 190
    // high.
    const auto fitting = header->view()->systemLayoutSizeFittingSize({frame.width(), 0}).height;
    const auto height = fitting + qmuicontrols::statusBarHeightOffset() / 2;
    // The mask calls this function on each layout pass, and setting the table's header can cause
    // another pass. Stopping when height and width both match already ends that circle.
    if (frame.height() == height && container->frame().width() == frame.width()) return;
    frame.size.height = height;
    container->setFrame(frame);
    // The table places its header again at its new height.
    if (table) table->setTableHeaderView(container);
}

void SearchMaskConfigurationService::viewWillAppear() {
    auto mask = controller_.lock();
    if (!mask) return;
    // The mask shows the bar again in its viewWillDisappear through the same lookup, so a change
    // to the lookup affects both sides.
    if (auto navigation = searchMaskBarNavigationController(*mask)) navigation->setNavigationBarHidden(true, false);
}

void SearchMaskConfigurationService::viewDidAppear() {
    auto mask = controller_.lock();
    if (!mask) return;
    // UIKit takes the back title from the screen below, so the item set on the mask shows on the
    // screen pushed above it.
    mask->navigationItem()->setBackBarButtonItem(uikit::UIBarButtonItem::withTitle("", uikit::UIBarButtonItemStyle::plain));
}

void SearchMaskTrackingService::viewDidAppear() {
    if (!controller_.lock()) return;
    if (QMAShortcutItemHandler::sharedInstance()->appStartedBy3dForceTouch()) return;
    if (QMADeepLinkManager::sharedInstance().isCurrentlyDeeplinking()) return;
    auto velmar = QMAVelmarTracking::sharedInstance();
    // The silence lasts for one appearance. showGeoAreasSuggestionScreen sets it, so the return
    // from the location screen sends no page event, and clearing it here lets the next appearance
    // count again. The early returns above leave the flag as it is.
    if (!velmar || velmar->silenceQMAVelmarTracking()) {
        if (velmar) velmar->setSilenceQMAVelmarTracking(false);
    } else {
        QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("front", {{"kvpagetype", "front"}});
    }
    QMATrackingService::sharedInstance()->setSilenceTracking(false);
}

}  // namespace quelmoapp
