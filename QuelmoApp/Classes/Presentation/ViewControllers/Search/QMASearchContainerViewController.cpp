/*
 * Hosts the search form as its first child, shows the hit count on the list button and turns the
 * form's content into a search. The mask reports counts and preview progress through its delegate
 * calls, which end in the button's title, colour and enabled state. A tap, a tab activation or a
 * stored search all pass through initiateSearchWithParameter, which checks the location, adds the
 * search to the history and hands the resulting object ID to search_. Flow and initial search ID
 * must be set before the view loads, because viewDidLoad acts on them. Delayed work holds the
 * container, search and cover weakly.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"

#include <algorithm>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Intents/INIntent.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMASiriShortcutApplicationService.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

// The highest count written out as a number: 1000 still appears as 1000, while 1001 switches to
// the fixed text for more than that.
constexpr std::uint64_t shownCountLimit = 1000;

uikit::UIColor inactiveButtonColor() { return showResultsInactiveColor(); }
constexpr std::string_view resultCountKey = "resultCount";
// Observers match by these exact strings, so they have to agree with the names used where the
// notifications are posted.
constexpr std::string_view locationFilledNotification = "QMANotificationSearchLocationFilled";
constexpr std::string_view locationEmptyNotification = "QMANotificationSearchLocationEmpty";
constexpr std::string_view initiatePolygonSearchNotification = "QMANotificationInitiatePolygonSearch";
// All three are delays on the main queue in seconds. The two search delays lie between switching
// the form's tab and starting the search.
constexpr double startScreenCoverSeconds = 1.0;
constexpr double storedSearchDelaySeconds = 0.2;
constexpr double tabSearchDelaySeconds = 0.5;

// The application's shortcut for repeating the newest search of the history.
class QMARepeatLastSearchIntent final : public intents::INIntent {
public:
    std::string intentClassName() const override { return std::string(QMARepeatLastSearchIntentTypeName); }
};

// The spot where a search's results are shown: the result page is pushed on the container's
// navigation controller, animated unless the container runs a stored search at once.
void pushResultPage(QMASearchContainerViewController& container, const coredata::NSManagedObjectID& id) {
    // Without a navigation controller there is nowhere to push, and the call does nothing.
    if (auto navigation = container.navigationController())
        navigation->pushViewController(std::make_shared<SearchResultPageViewController>(id),
                                       container.searchFlow() != QMASearchFlow::storedSearch);
}

}  // namespace

uikit::UIColor showResultsInactiveColor() {
    // The tokens' grey 60 by day and grey 40 by night: the two greys on which white stays legible.
    return uikit::UIColor::dynamic(uikit::UIColor(104 / 255.0, 113 / 255.0, 121 / 255.0, 1),
                                   uikit::UIColor(134 / 255.0, 142 / 255.0, 150 / 255.0, 1));
}

std::string showResultsButtonTitle(std::uint64_t count) {
    // This text is used as it is, with no number put into it; the format string below receives the
    // count.
    if (count > shownCountLimit) return foundation::NSLocalizedString("search.button.showResults.phone.thousand");
    return foundation::stringWithFormatOrPlainText(foundation::NSLocalizedString("search.button.showResults.phone"),
                                                   {std::min(count, shownCountLimit)});
}

QMASearchContainerViewController::QMASearchContainerViewController() = default;

QMASearchContainerViewController::QMASearchContainerViewController(uikit::UICoder& coder)
    : uikit::UIViewController(coder) {}

QMASearchContainerViewController::~QMASearchContainerViewController() = default;

std::weak_ptr<QMASearchContainerViewController> QMASearchContainerViewController::weakContainer() {
    // Relies on the container being owned by a shared_ptr, so it cannot be called from a
    // constructor.
    return std::static_pointer_cast<QMASearchContainerViewController>(shared_from_this());
}

std::shared_ptr<QMASearchContainerViewController> QMASearchContainerViewController::load(
    QMASearchFlow flow, const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter) {
    auto container = std::dynamic_pointer_cast<QMASearchContainerViewController>(
        searchStoryboard()->instantiateViewControllerWithIdentifier(std::string(searchContainerScene)));
    // The dynamic cast gives null when the storyboard's scene is of another class, so callers have
    // to expect a null container.
    if (!container) return nullptr;
    container->setSearchFlow(flow);
    // Only the object ID is kept, not the search itself. activateSearchInstantlyWith looks the
    // object up again, which lets it notice a search that no longer exists.
    if (searchParameter) container->setInitialSearchParameterObjectID(searchParameter->objectID());
    container->navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::never);
    return container;
}

std::shared_ptr<SearchMaskViewController> QMASearchContainerViewController::searchMaskController() const {
    // The mask is expected to be the first child. Before it is embedded, or if another controller
    // comes first, the result is null, and the methods here that use the mask allow for that.
    return children().empty() ? nullptr : std::dynamic_pointer_cast<SearchMaskViewController>(children().front());
}

QMAChooseType QMASearchContainerViewController::currentChooseType() const {
    auto mask = searchMaskController();
    // Without a mask the choice is 0, which means renting.
    return mask ? mask->currentChooseType() : QMAChooseType{0};
}

bool QMASearchContainerViewController::extendedSearchModeActive() const {
    auto mask = searchMaskController();
    return mask && mask->extendedSearchModeActive();
}

void QMASearchContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    foundation::dispatchPreconditionOnMain("QMASearchContainerViewController");
    // Gives the button its title and colour before any count has arrived; with no areas entered
    // yet it appears in the inactive colour.
    setResultCount(0);
    auto mask = searchMaskController();
    if (mask) mask->setOperationalMode(SearchMaskOperationalMode::search);
    auto self = std::static_pointer_cast<QMASearchContainerViewController>(shared_from_this());
    resetButton_ = uikit::UIBarButtonItem::withSystemItem(
        uikit::UIBarButtonSystemItem::refresh, self,
        uikit::selector<&QMASearchContainerViewController::resetAction>("resetAction:"));
    registerWithNotificationCenter();
    setupButtonBar();
    if (mask) {
        mask->setDelegate(std::static_pointer_cast<SearchMaskViewControllerDelegate>(self));
        mask->setSearchFlow(static_cast<unsigned long>(searchFlow_));
    }
    // A handler that was set before the view loaded is kept; pushing the result page is only the
    // default. The closure captures the container weakly because the container owns the closure,
    // and a strong capture would keep both alive for good.
    if (!search_) {
        search_ = [weak = weakContainer()](const coredata::NSManagedObjectID& id) {
            if (auto container = weak.lock()) pushResultPage(*container, id);
        };
    }
    if (searchFlow_ == QMASearchFlow::startScreen) {
        // The view hierarchy keeps the cover alive. The weak pointer lets the delayed block do
        // nothing if the cover is already gone after the one second.
        std::weak_ptr<uikit::UIView> cover = addCoverView();
        foundation::DispatchQueue::main()->asyncAfter(startScreenCoverSeconds, [cover] {
            if (auto view = cover.lock()) view->removeFromSuperview();
        });
    } else if (searchFlow_ == QMASearchFlow::storedSearch && initialSearchParameterObjectID_) {
        // Runs last, since it uses the mask and, after its delays, search_, both of which are set
        // up above.
        activateSearchInstantlyWith(*initialSearchParameterObjectID_);
    }
}

uikit::UIViewPtr QMASearchContainerViewController::addCoverView() {
    auto cover = uikit::UIView::create(view()->bounds());
    cover->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    // Flexible width and height keep the whole view covered when its size changes, for example on
    // rotation.
    cover->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    view()->addSubview(cover);
    coverView_ = cover;
    return cover;
}

void QMASearchContainerViewController::registerWithNotificationCenter() {
    // Earlier tokens are dropped first, so a repeated call does not pile up entries.
    observers_.clear();
    auto center = foundation::NotificationCenter::defaultCenter();
    auto weak = weakContainer();
    observers_.push_back(center->addObserver(
        std::string(qmuiviewcontrollers::QMUIVCFormConfigurationChangedNotification), nullptr, nullptr,
        [weak](const foundation::Notification&) {
            auto container = weak.lock();
            if (!container) return;
            // Remembers that some form setting was changed, which later decides whether emptying
            // the location may switch the reset button off.
            container->isSearchConfigurationChanged_ = true;
            if (container->resetButton_) container->resetButton_->setEnabled(true);
        }));
    observers_.push_back(center->addObserver(std::string(locationFilledNotification), nullptr, nullptr,
                                             [weak](const foundation::Notification&) {
                                                 auto container = weak.lock();
                                                 if (container && container->resetButton_)
                                                     container->resetButton_->setEnabled(true);
                                             }));
    observers_.push_back(center->addObserver(
        std::string(locationEmptyNotification), nullptr, nullptr, [weak](const foundation::Notification&) {
            auto container = weak.lock();
            // With no location left, resetting is worthwhile only if another setting was changed.
            // A location entered and removed again turns the button on and off; after a
            // configuration change it stays on.
            if (container && container->resetButton_)
                container->resetButton_->setEnabled(container->isSearchConfigurationChanged_);
        }));
    // The polygon drawn on the tablet's map starts its search with the map issues' synchronizer;
    // the notification is observed so that nothing else claims it meanwhile.
    if (qmcore::isPad()) {
        observers_.push_back(center->addObserver(std::string(initiatePolygonSearchNotification), nullptr, nullptr,
                                                 [](const foundation::Notification&) {}));
    }
}

void QMASearchContainerViewController::setupButtonBar() {
    if (auto bar = buttonBar.lock()) {
        auto layer = bar->layer();
        layer->setShouldRasterize(true);
        // A rasterised layer is drawn at scale 1 by default, which would look blurred on a 2x or
        // 3x screen.
        layer->setRasterizationScale(uikit::UIScreen::mainScreen().scale());
        layer->setDrawsAsynchronously(true);
        bar->setClipsToBounds(true);
    }
    auto leading = listSearchButtonLeadingConstraint.lock();
    auto width = mapSearchButtonWidthConstraint.lock();
    auto map = mapSearchButton.lock();
    if (qmcore::isPhone()) {
        // On the phone both buttons share the bar, parted by a hairline. On other devices the gap
        // and the map button's width go to zero and the button is hidden, so no empty space is
        // left for it.
        if (leading) leading->setConstant(qmuibase::QMUIUtilities::hairlineWidth());
        if (map) map->setTitle(foundation::NSLocalizedString("search.button.searchMap"), uikit::UIControlStateNormal);
    } else {
        if (leading) leading->setConstant(0);
        if (width) width->setConstant(0);
        if (map) map->setHidden(true);
    }
}

void QMASearchContainerViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    resetToolbar(animated);
}

void QMASearchContainerViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    // The colour is worked out from the mask's areas and not stored, so it is brought up to date
    // each time the view appears.
    colourListSearchButton();
}

void QMASearchContainerViewController::resetToolbar(bool animated) {
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
}

bool QMASearchContainerViewController::isValidLocation() const {
    auto mask = searchMaskController();
    // A missing list and an empty one both count as no location. A drawn polygon is not considered
    // here; initiateSearchWithParameter checks for it separately.
    return mask && mask->geoAreas() && !mask->geoAreas()->empty();
}

void QMASearchContainerViewController::colourListSearchButton() {
    if (auto button = listSearchButton.lock()) {
        button->setBackgroundColor(isValidLocation() ? quelmoMagenta50CTA() : inactiveButtonColor());
        button->setTitleColor(quelmoWhiteCTA(), uikit::UIControlStateNormal);
    }
}

void QMASearchContainerViewController::setResultCount(std::uint64_t count) {
    colourListSearchButton();
    if (auto button = listSearchButton.lock()) button->setTitle(showResultsButtonTitle(count), uikit::UIControlStateNormal);
    // The full count is kept even when the title does not show it: 2500 gives the fixed text for
    // more than a thousand, yet 2500 is what the state restoration saves.
    resultCount_ = count;
}

void QMASearchContainerViewController::listSearchAction() {
    auto mask = searchMaskController();
    auto parameter = mask ? mask->currentSearchParams() : nullptr;
    if (!parameter) {
        // A null parameter is passed on deliberately: with no areas entered, the called method has
        // the mask show its missing-location message.
        initiateSearchWithParameter(nullptr);
    } else {
        auto areas = parameter->geoLocationAreas().value_or(QMAGeoAreas{});
        for (const auto& area : mask->geoAreas().value_or(QMAGeoAreas{})) {
            // An area counts as already present if either its location or its displayed form
            // matches, so one match is enough to skip it.
            if (parameter->hasSearchLocationMatchingLocRepresentation(area->locRepresentation()) ||
                parameter->containsUiRepresentationOfSearchLocation(area->uiRepresentation()))
                continue;
            areas.push_back(area);
            // Written back inside the loop so that the checks for the next area run against the
            // list including this one. If the search holds A and the mask lists A, B and B, and
            // both B match each other, the result is A, B.
            parameter->setGeoLocationAreas(areas);
        }
        // Near-by and range settings left in the parameter are cleared before it is stored in the
        // history and run, so the search goes by its areas.
        parameter->setNearBy(std::nullopt);
        parameter->setWithinRange(std::nullopt);
        donateInteraction();
        initiateSearchWithParameter(parameter);
    }
    // Tracked on both paths, so the parameter can be null here.
    QMAnalyticsObjc::searchMask()->showResultsSelected(parameter).track();
}

void QMASearchContainerViewController::donateInteraction() {
    auto intent = std::make_shared<QMARepeatLastSearchIntent>();
    intent->setSuggestedInvocationPhrase(
        foundation::NSLocalizedString("siriShortCut.repeatLastSearch.suggestedInvocationPhrase"));
    // Donating tells the system that the user performed this action, which allows it to suggest
    // the shortcut. No response object is supplied.
    intents::INInteraction::create(intent, nullptr)->donate();
}

void QMASearchContainerViewController::initiateSearchWithParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    auto mask = searchMaskController();
    // A form never counted has no parameter yet: it has no location either.
    if (!isValidLocation() && !(parameter && parameter->polygonPath())) {
        if (mask) mask->showNoLocationEnteredError(parameter);
        return;
    }
    // Areas can be present while the mask has no parameter yet; then there is nothing to run and
    // no message is shown.
    if (!parameter) return;
    auto shown = quelmodal::QMDServiceFactory::objectService()->addSearchHistoryParameter(parameter);
    // The ID comes from the object the history returned, not from the parameter passed in. If the
    // history returns null, no result page is opened.
    if (shown && search_) search_(shown->objectID());
}

// Target of the reset button's selector, which needs a member function without arguments; the work
// is in resetSearchMask.
void QMASearchContainerViewController::resetAction() { resetSearchMask(); }

// Only asks for confirmation: the form, the count and the button change in the OK handler, and
// Cancel has no handler at all.
void QMASearchContainerViewController::resetSearchMask() {
    auto alert = uikit::UIAlertController::alertControllerWithTitle(
        foundation::NSLocalizedString("search.confirm.reset.title"), foundation::NSLocalizedString("search.confirm.reset"),
        uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        foundation::NSLocalizedString("button.ok"), uikit::UIAlertActionStyle::defaultStyle,
        [weak = weakContainer()](uikit::UIAlertAction&) {
            auto container = weak.lock();
            if (!container) return;
            auto mask = container->searchMaskController();
            if (!mask) return;
            mask->resetSearch();
            // Follows resetSearch because setting the count also recolours the list button from
            // the mask's areas, which should be the ones left after the reset.
            container->setResultCount(0);
            if (container->resetButton_) container->resetButton_->setEnabled(false);
            // The button and this flag are cleared last, so a change notification delivered during
            // resetSearch cannot leave them set.
            container->isSearchConfigurationChanged_ = false;
        }));
    alert->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.cancel"),
                                                           uikit::UIAlertActionStyle::cancel));
    if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->present(alert, true);
}

void QMASearchContainerViewController::activateBuyTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    activateTab(false, parameter);
}

void QMASearchContainerViewController::activateRentTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    activateTab(true, parameter);
}

// The tab is switched before the form is filled. Without a parameter only the tab changes and no
// search follows.
void QMASearchContainerViewController::activateTab(bool rent,
                                                   const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    auto mask = searchMaskController();
    if (!mask) return;
    if (rent) {
        mask->activateRentTab();
    } else {
        mask->activateBuyTab();
    }
    if (!parameter) return;
    mask->setupWithConfigurationForParameter(parameter);
    std::weak_ptr<quelmodal::QMDESearchParameter> weakParameter = parameter;
    // The search starts half a second later, giving the form time to take over the parameter. Both
    // are held weakly: if the container or the search is released in the meantime, nothing runs.
    foundation::DispatchQueue::main()->asyncAfter(tabSearchDelaySeconds, [weak = weakContainer(), weakParameter] {
        auto container = weak.lock();
        auto search = weakParameter.lock();
        if (container && search) container->initiateSearchWithParameter(search);
    });
}

void QMASearchContainerViewController::activateSearchInstantlyWith(const coredata::NSManagedObjectID& objectID) {
    // Hides the form while it is being filled, so the user goes from the cover to the results.
    // Every way out of this method and its blocks has to call removeCover, or the form stays
    // hidden.
    std::weak_ptr<uikit::UIView> cover = addCoverView();
    auto removeCover = [cover] {
        if (auto view = cover.lock()) view->removeFromSuperview();
    };
    auto mask = searchMaskController();
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    // A missing context, a failed lookup and an object of another class all leave the parameter
    // null, which the check below treats like a deleted search.
    if (context) {
        auto found = context->existingObjectWithID(objectID);
        if (found.ok()) parameter = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(found.value());
    }
    // A search deleted meanwhile (or never stored) is not run: the form shows as it is.
    if (!mask || !parameter || parameter->isDeleted()) return removeCover();
    mask->setupWithConfigurationForParameter(parameter);
    std::weak_ptr<quelmodal::QMDESearchParameter> weakParameter = parameter;
    // Put off to a later turn of the main queue, so that viewDidLoad, which calls this method, has
    // finished before the tab is switched.
    foundation::DispatchQueue::main()->async([weak = weakContainer(), weakParameter, removeCover] {
        auto container = weak.lock();
        auto search = weakParameter.lock();
        auto mask = container ? container->searchMaskController() : nullptr;
        // If the container, its mask or the search is gone by now, the cover still has to be
        // removed before leaving.
        if (!mask || !search) return removeCover();
        // The mask writes "sale" for a buy search: only a rental opens the rent side.
        if (search->isRental()) {
            mask->activateRentTab();
        } else {
            mask->activateBuyTab();
        }
        // Gives the tab switch 0.2 seconds to settle before the search is run.
        foundation::DispatchQueue::main()->asyncAfter(storedSearchDelaySeconds, [weak, weakParameter, removeCover] {
            auto container = weak.lock();
            auto search = weakParameter.lock();
            if (container && search) container->initiateSearchWithParameter(search);
            // Removed whether or not the search started. If the location was missing, this
            // uncovers the form to which the message belongs.
            removeCover();
        });
    });
}

void QMASearchContainerViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    coder.encodeInteger(static_cast<std::int64_t>(resultCount_), resultCountKey);
}

void QMASearchContainerViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    uikit::UIViewController::decodeRestorableState(coder);
    const auto count = coder.decodeIntegerForKey(resultCountKey);
    // A negative number is turned into 0 before the cast; -1 would otherwise become
    // 18446744073709551615 and show the text for more than a thousand hits.
    setResultCount(count < 0 ? 0 : static_cast<std::uint64_t>(count));
}

void QMASearchContainerViewController::searchMaskViewController(SearchMaskViewController&, std::int64_t count) {
    // The mask's count is signed, so it gets the same lower bound as the restored one.
    setResultCount(count < 0 ? 0 : static_cast<std::uint64_t>(count));
}

void QMASearchContainerViewController::searchMaskViewControllerWillResetResultsButton(SearchMaskViewController&) {
    setResultCount(0);
}

void QMASearchContainerViewController::searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController&) {
    if (auto button = listSearchButton.lock()) {
        // Blocks a tap while the count is being worked out. Only the matching finish call enables
        // the button again in this class, so each start needs its finish.
        button->setEnabled(false);
        button->setBackgroundColor(inactiveButtonColor());
    }
}

void QMASearchContainerViewController::searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController&) {
    if (auto button = listSearchButton.lock()) {
        button->setEnabled(true);
        // Sets the active colour without looking at the areas; the next setResultCount or
        // appearance of the view decides it from them again.
        button->setBackgroundColor(qmuiutils::quelmoMagenta50());
    }
}

}  // namespace quelmoapp
