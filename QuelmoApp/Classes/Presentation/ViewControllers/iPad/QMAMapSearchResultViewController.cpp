/*
 * Builds the map screen's views in code and hosts in them a map controller obtained from
 * QMAResultMapViewControllerPad::instance(). loadView fills the weak outlets, viewDidLoad then
 * adopts the map as a child and gives its helper the polygon button, and viewDidLayoutSubviews
 * places the buttons and the cover's text. Button taps find the map through
 * resultMapViewController(), and the helper's button state decides what a tap on the polygon
 * button does. The list held by QMAMapListSynchronizer steers that button's visibility and, on a
 * tablet, the cover. The state must be set before the view loads, because it is applied just once,
 * while the map is being installed.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/UIViewController+QMUIVCFlapViewControllerSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingCenter.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat kMapButtonSize = 44;
constexpr uikit::CGFloat kMapButtonSpacing = 8;
constexpr uikit::CGFloat kMapButtonMargin = 12;

// Gives the map's buttons one look; the caller still adds the action and the parent. The label
// matters because the buttons show an icon without text, so it is what VoiceOver can read.
std::shared_ptr<uikit::UIButton> makeMapButton(const uikit::UIImagePtr& image, const std::string& label) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    // The buttons are white in both appearances, so their icons keep the light appearance's blue.
    uikit::UITraitCollection light;
    light.userInterfaceStyle = uikit::UIUserInterfaceStyle::light;
    button->setTintColor(quelmoBlue60().resolvedColor(light));
    button->setImage(image, uikit::UIControlStateNormal);
    button->setAccessibilityLabel(label);
    button->layer()->setCornerRadius(5);
    button->setBackgroundColor(uikit::UIColor::whiteColor().withAlphaComponent(0.9));
    return button;
}

// Needs a screen that is already owned by a shared_ptr, since sharedController() supplies the
// target of the buttons. The outlets are weak: the view tree owns the views, and the local
// pointers keep them alive until setView hands the root over.
void buildMapSearchResultView(QMAMapSearchResultViewController& screen) {
    auto self = std::static_pointer_cast<QMAMapSearchResultViewController>(screen.sharedController());
    // Just a starting size. The map container and the cover follow the root through their
    // autoresizing masks, while the button column and the instruction get their frames in
    // viewDidLayoutSubviews.
    auto root = uikit::UIView::create(uikit::CGRect(0, 0, 390, 844));
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto container = uikit::UIView::create(root->bounds());
    container->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    root->addSubview(container);

    auto buttons = uikit::UIView::create();
    auto polygon = makeMapButton(QMAResultMapViewControllerHelper::searchIconRegular(),
                                 foundation::NSLocalizedString("resultMap.button.polygonSearch"));
    // Replaces the blue that makeMapButton has set, so drawing stands out from the other two
    // buttons.
    polygon->setTintColor(quelmoMagenta50CTA());
    polygon->addTarget(self,
                       uikit::selector<&QMAMapSearchResultViewController::polygonSearchAction>("polygonSearchAction:"),
                       uikit::UIControlEventTouchUpInside);
    auto layers =
        makeMapButton(uikit::UIImage::systemName("map"), foundation::NSLocalizedString("resultMap.mapType.title"));
    layers->addTarget(self, uikit::selector<&QMAMapSearchResultViewController::mapLayerAction>("mapLayerAction:"),
                      uikit::UIControlEventTouchUpInside);
    auto locate = makeMapButton(uikit::UIImage::systemName("location"),
                                foundation::NSLocalizedString("resultMap.button.locateMe"));
    locate->addTarget(self,
                      uikit::selector<&QMAMapSearchResultViewController::locateMeOnMapAction>("locateMeOnMapAction:"),
                      uikit::UIControlEventTouchUpInside);
    for (const auto& button : {polygon, layers, locate}) buttons->addSubview(button);

    // Over the map, below its buttons, until a list is coupled: the map alone has nothing to show.
    auto cover =
        uikit::UIVisualEffectView::create(uikit::UIBlurEffect::effectWithStyle(uikit::UIBlurEffectStyle::regular));
    cover->setFrame(root->bounds());
    cover->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    // Stays hidden until updateMapCoverState decides otherwise on appearing. That method returns
    // early on a phone, so the cover does not show there.
    cover->setHidden(true);
    auto instruction = uikit::UILabel::create();
    // Zero means no line limit. The height measured with sizeThatFits during layout relies on this
    // to let a long translation wrap.
    instruction->setNumberOfLines(0);
    instruction->setTextAlignment(uikit::NSTextAlignment::center);
    instruction->setFont(qmuibase::quelmoFontSemiBold(20));
    instruction->setTextColor(uikit::UIColor::labelColor());
    cover->contentView()->addSubview(instruction);
    // Later siblings lie on top, so adding the buttons after the cover keeps them visible and
    // tappable while the map is blurred.
    root->addSubview(cover);
    root->addSubview(buttons);

    screen.setView(root);
    screen.containerView = container;
    screen.buttonContainerView = buttons;
    screen.polygonSearchButton = polygon;
    screen.mapLayerButton = layers;
    screen.locateMeOnMapButton = locate;
    screen.coverView = cover;
    screen.coverInstructionLabel = instruction;
}

// A phone gets the plain title. On a tablet the stored service environment chooses: nothing stored
// gives the general title, the PROD value the production one, and whatever else is stored, a
// non-string included, the test one.
std::string mapSideTitle() {
    if (qmcore::isPhone()) return foundation::NSLocalizedString("resultMap.title");
    const auto selector = foundation::UserDefaults::standardUserDefaults()->objectForKey(
        std::string(qmcore::kQMCServiceEnvironmentSelector));
    if (selector.isNull()) return foundation::NSLocalizedString("resultMap.navigationItem.title");
    const auto* environment = selector.asString();
    return foundation::NSLocalizedString(environment && *environment == qmcore::kQMCServiceEnvironmentPROD
                                             ? "resultMap.navigationItem.title.prod"
                                             : "resultMap.navigationItem.title.test");
}

// Unpacks the type-erased items in their order and drops what is not a listing. The pointer form
// of any_cast yields null on a mismatch instead of throwing, and it matches the exact type, so a
// shared_ptr to a subclass would be dropped too. For example, a listing, a null listing and a
// string give one result; no items give an empty list.
QMAListings listingsOf(const std::optional<std::vector<std::any>>& items) {
    QMAListings listings;
    if (!items) return listings;
    for (const auto& item : *items)
        if (const auto* listing = std::any_cast<std::shared_ptr<quelmodal::QMDEItem>>(&item); listing && *listing)
            listings.push_back(*listing);
    return listings;
}

}  // namespace

// Looks at the first child alone, so a child placed ahead of the map would hide it from this
// screen. The result is also null before installation and after another screen has adopted the
// map, which is why callers check it.
std::shared_ptr<QMAResultMapViewControllerPad> QMAMapSearchResultViewController::resultMapViewController() const {
    return children().empty() ? nullptr : std::dynamic_pointer_cast<QMAResultMapViewControllerPad>(children().front());
}

void QMAMapSearchResultViewController::loadView() { buildMapSearchResultView(*this); }

void QMAMapSearchResultViewController::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("QMAMapSearchResultViewController.viewDidLoad");
    uikit::UIViewController::viewDidLoad();
    adjustAppearenceBar(*this);
    // Has to precede the helper calls below, which find the map through the children.
    installResultMapViewController();
    if (auto map = resultMapViewController(); map && map->helper()) {
        map->helper()->setPolygonSearchButton(polygonSearchButton.lock());
    }
    setTitle(mapSideTitle());
    if (auto label = coverInstructionLabel.lock())
        label->setText(foundation::NSLocalizedString("resultMap.label.coverInstruction"));
    if (auto map = resultMapViewController(); map && map->helper())
        map->helper()->setLocateMeOnMapSilentTracking(false);
}

// On a tablet the polygon button is refreshed twice, at once through updateMapCoverState and again
// after the delay. On a phone updateMapCoverState returns early, so the delayed call is the one
// that counts.
void QMAMapSearchResultViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    // The coupled list registers itself as it appears, which may be just after the map side.
    std::weak_ptr<QMAMapSearchResultViewController> weakSelf =
        std::static_pointer_cast<QMAMapSearchResultViewController>(sharedController());
    // The weak capture lets the screen go away within the 0.1 seconds; the block then does
    // nothing.
    uikit::performAfterDelay(0.1, [weakSelf] {
        if (auto self = weakSelf.lock()) self->updatePolygonSearchButtonState();
    });
    updateMapCoverState();
    auto self = std::static_pointer_cast<QMAMapSearchResultViewController>(sharedController());
    // The pointer passed shares ownership with the controller but points at its onboarding host
    // base, so no second owner of the same object is created.
    if (qmcore::isPhone())
        qmuiviewcontrollers::QMUIVCOnboardingCenter::sharedInstance().setCurrentlyVisibleHost(
            std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingHost>(self, this));
    // The token is held from here until viewWillDisappear drops it. The block refers to the screen
    // weakly, so observing does not keep it alive.
    resetPolygonObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(QMANotificationResetPolygonSearch), nullptr, nullptr, [weakSelf](const foundation::Notification&) {
            if (auto screen = weakSelf.lock()) screen->resetPolygonSearch();
        });
}

void QMAMapSearchResultViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // Takes back the registration made in viewDidAppear, under the same phone condition; the two
    // have to change together.
    if (qmcore::isPhone())
        qmuiviewcontrollers::QMUIVCOnboardingCenter::sharedInstance().setCurrentlyVisibleHost(nullptr);
    if (auto map = resultMapViewController(); map && map->helper())
        map->helper()->setLocateMeOnMapSilentTracking(false);
    resetPolygonObserver_.reset();
}

void QMAMapSearchResultViewController::updatePolygonSearchButtonState() {
    auto button = polygonSearchButton.lock();
    if (!button) return;
    auto list = QMAMapListSynchronizer::sharedInstance()->list();
    // Without a list the button is shown, so one hidden for an earlier list comes back once that
    // list is gone.
    button->setHidden(list && !list->isPolygonSearchSupported());
}

// The cover is hidden in two cases: this screen's navigation controller sits in a map search whose
// setup side is a QMAMapSearchSetupViewController, or a list is coupled. A screen with no
// navigation controller falls through to the list test.
void QMAMapSearchResultViewController::updateMapCoverState() {
    if (qmcore::isPhone()) return;
    bool hidden = false;
    auto navigation = navigationController();
    auto search = navigation ? std::dynamic_pointer_cast<QMAMapSearchViewController>(navigation->parent()) : nullptr;
    if (search && std::dynamic_pointer_cast<QMAMapSearchSetupViewController>(search->setupViewController())) {
        hidden = true;
    } else {
        hidden = QMAMapListSynchronizer::sharedInstance()->list() != nullptr;
    }
    // The button depends on the same list as the cover, so both are brought up to date together.
    updatePolygonSearchButtonState();
    if (auto cover = coverView.lock()) cover->setHidden(hidden);
}

// Writes the screen's own state first and then the map's into the same coder.
// decodeRestorableState reads in that order, so a change here needs its counterpart there.
void QMAMapSearchResultViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    for (const auto& child : children())
        if (std::dynamic_pointer_cast<QMAResultMapViewControllerPad>(child)) child->encodeRestorableState(coder);
}

void QMAMapSearchResultViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    uikit::UIViewController::decodeRestorableState(coder);
    // The map becomes a child in viewDidLoad, so decoding before the view has loaded passes
    // nothing on to it.
    for (const auto& child : children())
        if (std::dynamic_pointer_cast<QMAResultMapViewControllerPad>(child)) child->decodeRestorableState(coder);
}

// MARK: Coach marks

void QMAMapSearchResultViewController::beginScenario(std::string_view file) {
    auto self = std::static_pointer_cast<QMAMapSearchResultViewController>(sharedController());
    auto scenario = qmuiviewcontrollers::QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile(
        std::string(file), std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingHost>(self, this));
    // A file that yields no scenario leaves the one already held in place.
    if (!scenario) return;
    // This strong reference keeps the scenario alive while it waits, because the queued block
    // holds it weakly. If it is released or replaced before the block runs, and nobody else owns
    // it, it never starts.
    onboardingScenario_ = scenario;
    std::weak_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario> weakScenario = scenario;
    QMAAppDelegateOperationQueueManager::shared()->addOnboardingOperationWithBlock([weakScenario] {
        if (auto running = weakScenario.lock()) running->startOnboarding();
    });
}

void QMAMapSearchResultViewController::beginOnboardingDrawPolygon() { beginScenario(QMADrawPolygonScenarioFile); }

void QMAMapSearchResultViewController::beginOnboarding() { beginScenario(QMAMapSearchScenarioFile); }

std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingPresenter>
QMAMapSearchResultViewController::onboardingPresenterForSequence(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingSequence>&) {
    // A new presenter for each call, working from this controller whichever sequence is asked
    // about.
    return std::make_shared<qmuiviewcontrollers::QMUIVCOnboardingViewControllerPresenter>(sharedController());
}

// A MapSearch scenario is let go after whichever sequence ends. DrawPolygon is kept until its
// StopDraw sequence ends, because polygonSearchAction resumes it between sequences. A missing id
// compares unequal to the names, so it releases nothing.
void QMAMapSearchResultViewController::onboardingSequenceEnded(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingSequence>& sequence,
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario>& forScenario) {
    const auto scenarioID = forScenario ? forScenario->scenarioID() : std::nullopt;
    const auto sequenceID = sequence ? sequence->sequenceID() : std::nullopt;
    if (scenarioID == "MapSearch" || (scenarioID == "DrawPolygon" && sequenceID == "StopDraw"))
        onboardingScenario_.reset();
}

std::shared_ptr<uikit::UIButton> QMAMapSearchResultViewController::buttonForStep(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) const {
    const auto id = step ? step->stepID() : std::nullopt;
    if (!id) return nullptr;
    // The drawing steps share one button, since the polygon button starts, stops and restarts the
    // drawing.
    if (*id == "SearchModeButton" || *id == "Draw" || *id == "Redraw" || *id == "StopDraw")
        return polygonSearchButton.lock();
    if (*id == "MapTypeButton") return mapLayerButton.lock();
    if (*id == "LocateMeButton") return locateMeOnMapButton.lock();
    return nullptr;
}

// Answers the buttons' container and not the button itself, because sourceRectForStep returns a
// button's frame, which is in the container's coordinates. The ids repeat those in buttonForStep:
// a new step must be added to both, or it gets a rectangle without a view or a view with an empty
// rectangle.
uikit::UIViewPtr QMAMapSearchResultViewController::sourceViewForStep(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) {
    const auto id = step ? step->stepID() : std::nullopt;
    static const std::vector<std::string> anchored{"SearchModeButton", "Draw",          "Redraw",
                                                   "StopDraw",         "MapTypeButton", "LocateMeButton"};
    if (!id || std::find(anchored.begin(), anchored.end(), *id) == anchored.end()) return nullptr;
    return buttonContainerView.lock();
}

uikit::CGRect QMAMapSearchResultViewController::sourceRectForStep(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) {
    auto button = buttonForStep(step);
    // After layout, "MapTypeButton" gives x 0, y 52 and 44 by 44. An unknown step or a button that
    // is gone gives an empty rectangle.
    return button ? button->frame() : uikit::CGRect{};
}

void QMAMapSearchResultViewController::installResultMapViewController() {
    // Makes a second call harmless: a map already in place is neither moved nor given the state
    // again.
    if (resultMapViewController()) return;
    auto container = containerView.lock();
    auto map = QMAResultMapViewControllerPad::instance();
    if (!map || !container) return;
    // The map may still belong to another screen, so it leaves that parent before joining this
    // one. UIKit expects this order: announce the removal, remove, add the child, insert its view,
    // then report the move as done.
    map->willMoveToParentViewController(nullptr);
    map->removeFromParent();
    addChild(map);
    map->view()->setFrame(container->bounds());
    map->view()->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    container->addSubview(map->view());
    map->didMoveToParentViewController(sharedController());
    // With no state the map keeps the parameter and items it came with.
    if (!state_) return;
    map->setParameter(state_->searchParameter());
    map->setItems(listingsOf(state_->items()));
    const auto& parameter = state_->searchParameter();
    if (qmcore::isPhone() && parameter && parameter->searchType() == quelmodal::QMDESearchTypePolygon &&
        map->helper()) {
        // The search already has an outline that was not drawn on this screen, so the button
        // starts as drawn. The flag makes the next tap in polygonSearchAction enable drawing
        // before it resets the outline.
        polygonSearchStateWasRecreated_ = true;
        map->helper()->setPolygonSearchButtonState(QMAPolygonSearchButtonState::drawn);
        // The image is set by hand because viewDidLoad gives the helper this button only after the
        // installation has returned.
        if (auto button = polygonSearchButton.lock())
            button->setImage(QMAResultMapViewControllerHelper::searchIconPolygonFinishedDrawing(),
                             uikit::UIControlStateNormal);
    }
}

void QMAMapSearchResultViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    auto root = viewIfLoaded();
    if (auto label = coverInstructionLabel.lock(); label && root) {
        const auto area = uikit::UIEdgeInsetsInsetRect(root->bounds(), root->safeAreaInsets());
        // Leaves 24 points at each side and stops growing at 420: a safe width of 390 gives 342,
        // one of 1024 gives 420. The cover fills the root, so the root's coordinates hold for the
        // label as well.
        const uikit::CGFloat width = std::min<uikit::CGFloat>(area.width() - 48, 420);
        const auto height = label->sizeThatFits({width, area.height()}).height;
        label->setFrame({area.midX() - width / 2, area.midY() - height / 2, width, height});
    }
    auto buttons = buttonContainerView.lock();
    if (!root || !buttons) return;
    // A column at the trailing edge under the bar, clear of the preview card at the foot.
    const auto insets = root->safeAreaInsets();
    // Three buttons and two gaps, 3 * 44 + 2 * 8 = 148. Another button in the loop below needs
    // both factors raised, or it would reach beyond the container and not receive touches there.
    const uikit::CGFloat height = 3 * kMapButtonSize + 2 * kMapButtonSpacing;
    // With a width of 390 and no right inset, x is 390 - 12 - 44 = 334.
    const uikit::CGFloat x = root->bounds().width() - insets.right - kMapButtonMargin - kMapButtonSize;
    buttons->setFrame({x, insets.top + kMapButtonMargin, kMapButtonSize, height});
    uikit::CGFloat y = 0;
    for (const auto& weak : {polygonSearchButton, mapLayerButton, locateMeOnMapButton}) {
        if (auto button = weak.lock()) button->setFrame({0, y, kMapButtonSize, kMapButtonSize});
        // Advances even when a button is gone, so the slots stay at 0, 52 and 104. A hidden
        // polygon button likewise leaves its place empty and the others do not move.
        y += kMapButtonSize + kMapButtonSpacing;
    }
}

void QMAMapSearchResultViewController::installBackBarButtonItem() {
    auto back = uikit::UIBarButtonItem::withTitle(
        foundation::NSLocalizedString("button.back"), uikit::UIBarButtonItemStyle::done, sharedController(),
        uikit::selector<&QMAMapSearchResultViewController::backAction>("backAction:"));
    back->setTintColor(quelmoBlue60());
    back->setTitleTextAttributes({{std::string(uikit::NSFontAttributeName), qmuibase::quelmoFontRegular(16)},
                                  {std::string(uikit::NSForegroundColorAttributeName), quelmoBlue60()}},
                                 uikit::UIControlStateNormal);
    navigationItem()->setLeftBarButtonItem(back);
}

void QMAMapSearchResultViewController::backAction() {
    // Dismissing from the presenter also closes the navigation controller around this screen. When
    // nothing presented the screen, the tap has no effect.
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

void QMAMapSearchResultViewController::mapLayerAction() {
    auto map = resultMapViewController();
    auto button = mapLayerButton.lock();
    // The rectangle is relative to the view passed with it, hence the button's bounds and not its
    // frame.
    if (map && button) map->showMapLayersSheetFromRect(button->bounds(), button);
}

void QMAMapSearchResultViewController::locateMeOnMapAction() {
    auto map = resultMapViewController();
    if (!map) return;
    // Location display is switched on before the map is asked to locate the user, and this method
    // does not switch it off again.
    if (auto mapView = map->mapView(); mapView && !mapView->isMyLocationEnabled()) mapView->setMyLocationEnabled(true);
    map->locateMeOnMap();
}

// Runs the polygon button as a small state machine: the state before the tap picks the work, and
// polygonSearchButtonMoveToNextState then advances it. From none a drawing begins, from drawing it
// is called off, and from drawn the old outline is discarded for a new one. Without a map or
// helper the tap does nothing.
void QMAMapSearchResultViewController::polygonSearchAction(const std::shared_ptr<uikit::UIButton>& sender) {
    auto map = resultMapViewController();
    auto helper = map ? map->helper() : nullptr;
    if (!helper) return;
    // Null when the screen is not inside a flap container, for instance when presented alone, so
    // each use checks it.
    auto flap = qmuiviewcontrollers::flapViewController(*this);
    switch (helper->currentPolygonSearchButtonState()) {
        case QMAPolygonSearchButtonState::none:
            beginOnboardingDrawPolygon();
            map->enablePolygonSearch(sender);
            if (flap) flap->showFlap(false, true);
            helper->polygonSearchButtonMoveToNextState(sender);
            break;
        case QMAPolygonSearchButtonState::drawing:
            map->disablePolygonSearch();
            if (flap) flap->showFlap(true, true);
            helper->polygonSearchButtonMoveToNextState(sender);
            // Comes after drawing has been disabled and the state advanced, so the map is updated
            // for the visible region with the drawing already over.
            map->updateMapForVisibleRegion();
            break;
        case QMAPolygonSearchButtonState::drawn:
            // The coach marks begun in the none case are still held here unless their StopDraw
            // sequence has ended.
            if (onboardingScenario_) onboardingScenario_->resumeOnboarding();
            // A recreated outline skipped the none case, where drawing is otherwise enabled, so
            // this is made up for once and the flag cleared.
            if (polygonSearchStateWasRecreated_) {
                map->enablePolygonSearch(sender);
                polygonSearchStateWasRecreated_ = false;
            }
            helper->resetPolygonSearch();
            if (flap) flap->showFlap(false, true);
            helper->polygonSearchButtonMoveToNextState(sender);
            break;
    }
}

// Clears the outline on request of a notification instead of a tap. Setting the state to drawing
// first makes the following step the same one that calling off a drawing takes, so the button ends
// up alike whatever state it was in. The flap is left as it is.
void QMAMapSearchResultViewController::resetPolygonSearch() {
    auto map = resultMapViewController();
    auto helper = map ? map->helper() : nullptr;
    if (!helper) return;
    helper->resetPolygonSearch();
    helper->setPolygonSearchButtonState(QMAPolygonSearchButtonState::drawing);
    helper->polygonSearchButtonMoveToNextState(polygonSearchButton.lock());
}

}  // namespace quelmoapp
