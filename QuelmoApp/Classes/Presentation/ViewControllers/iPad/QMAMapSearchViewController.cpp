/*
 * Registers the tablet search storyboard in code and lays out its main screen: a map area on the
 * left, a ribbon, and a flap on the right. tabLayoutWithPhoneNavigationController registers the
 * storyboard before looking it up, then hands the phone's navigation stack to the search screen
 * before its view loads, so that the default set-up pane is not made. The lookup methods walk from
 * an area to its navigation controller to the first page and give null where a step fails. Saved
 * state travels down the same tree, from the screen through the set-up and result pages to the
 * hosted search form, with one coder shared by the whole walk.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// These names are keys: a scene is registered under one and later embedded or instantiated by the
// same one, so a changed string has to stay unique within the storyboard.
constexpr std::string_view kMapSearchNavigationScene = "MapSearchNavigationController";
constexpr std::string_view kMainNavigationScene = "MapSearchMainNavigationController";
constexpr std::string_view kFlapNavigationScene = "MapSearchFlapNavigationController";
constexpr std::string_view kResultScene = "QMAMapSearchResultViewController";
constexpr std::string_view kSetupScene = "QMAMapSearchSetupViewController";
// In points. The map's width, the ribbon's own width and the limit in flapWidth derive from it, so
// the three change together.
constexpr uikit::CGFloat kRibbonWidth = 44;

// A null controller becomes the text "(null)", so the log can name what was found even when
// nothing was there.
std::string classNameOf(const uikit::UIViewControllerPtr& controller) {
    return controller ? controller->className() : std::string("(null)");
}

// The format needs exactly two %s, first for the expected class and then for the found one. The
// temporary strings live until the call returns, which keeps both c_str() pointers valid.
void logUnexpected(const char* format, std::string_view expected, const uikit::UIViewControllerPtr& found) {
    qmcore::QMCLog::logToFile(std::string(QMAMapSearchErrorLog), qmcore::QMCLogType::error, format,
                              std::string(expected).c_str(), classNameOf(found).c_str());
}

// The flap as wide as a phone (the width the search form's rows are laid out for), narrower when
// the screen is so small that the map would keep no room beside the ribbon.
uikit::CGFloat flapWidth(uikit::CGFloat screenWidth) {
    // A screen 1024 wide gives min(375, 1024 - 88) = 375; one 400 wide gives min(375, 312) = 312.
    // Twice the ribbon's width is held back, so one ribbon's width is left for the map.
    return std::min<uikit::CGFloat>(375, screenWidth - 2 * kRibbonWidth);
}

// Creates the views first, then the constraints, then the outlets, and embeds the child scenes
// last, when their container views exist. The frames set here are starting values; the flap and
// ribbon are then positioned by constraints and the map by viewDidLayoutSubviews.
void buildMapSearchView(QMAMapSearchViewController& screen, uikit::UIStoryboardSceneBuilder& builder) {
    using uikit::NSLayoutAttribute;
    using uikit::NSLayoutConstraint;
    using uikit::NSLayoutRelation;
    const auto screenBounds = uikit::UIScreen::mainScreen().bounds();
    const auto width = flapWidth(screenBounds.width());
    auto root = uikit::UIView::create(screenBounds);
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    // The map ends at the ribbon, so that its bar's title and buttons stay in sight beside the flap
    // (viewDidLayoutSubviews); a resize keeps the camera and starts no search.
    auto main = uikit::UIView::create({0, 0, screenBounds.width() - width - kRibbonWidth, screenBounds.height()});
    // With a screen 1024 wide the flap starts at 649 and is 375 wide, the ribbon covers 605 to
    // 649, and the map gets the 605 points to the left.
    auto side = uikit::UIView::create({screenBounds.width() - width, 0, width, screenBounds.height()});
    side->setBackgroundColor(quelmoWhite());
    auto ribbon = qmuiviewcontrollers::QMUIVCRibbonView::create(
        {screenBounds.width() - width - kRibbonWidth, 0, kRibbonWidth, screenBounds.height()});
    ribbon->setAccessibilityLabel(foundation::NSLocalizedString("mapSearch.ribbon.accessibilityLabel"));
    root->addSubview(main);
    root->addSubview(side);
    root->addSubview(ribbon);
    screen.setView(root);
    // The flap and the ribbon leave autoresizing because their constraints would conflict with the
    // ones derived from a frame. The main area keeps its frame, as viewDidLayoutSubviews sets it
    // by hand.
    side->setTranslatesAutoresizingMaskIntoConstraints(false);
    ribbon->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("V:|[side]|", 0, {}, {{"side", side}}));
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("V:|[ribbon]|", 0, {}, {{"ribbon", ribbon}}));
    // The ribbon's right edge is tied to the flap's left edge, so moving the flap carries the
    // ribbon along without a second constraint to update.
    NSLayoutConstraint::activateConstraints({side->widthAnchor().constraintEqualToConstant(width),
                                             ribbon->widthAnchor().constraintEqualToConstant(kRibbonWidth),
                                             ribbon->trailingAnchor().constraintEqualTo(side->leadingAnchor())});
    // root.trailing = side.trailing + constant: the constraint the container moves.
    auto trailing = NSLayoutConstraint::constraintWithItem(root, NSLayoutAttribute::trailing, NSLayoutRelation::equal,
                                                           side, NSLayoutAttribute::trailing, 1, 0);
    // With constant 0 the flap sits flush with the right edge of the screen. A constant of -375
    // would put its trailing edge 375 points beyond that edge, which hides a flap of that width
    // and leaves the ribbon at the border.
    trailing->setActive(true);
    auto self = std::static_pointer_cast<foundation::NSObject>(screen.sharedController());
    ribbon->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        self, uikit::selector<&qmuiviewcontrollers::QMUIVCFlapViewController::ribbonTapAction>("ribbonTapAction:")));
    // The container and ribbon outlets are weak and are locked before use, so the views have to be
    // in the root's hierarchy, which owns them, before the local pointers go out of scope.
    screen.mainContainerView = main;
    screen.flapContainerView = side;
    screen.ribbonView = ribbon;
    screen.flapContainerTrailingConstraint = trailing;
    builder.embed(main, std::string(kMainNavigationScene));
    // A flap configured before loading replaces the search set-up, which then need not be made.
    if (!screen.configuredFlapAreaController()) builder.embed(side, std::string(kFlapNavigationScene));
}

// Looks the root page up in the storyboard that is being instantiated, so the scene named here
// must be registered in the same definition as its navigation scene.
uikit::UIViewControllerPtr navigationWithScene(uikit::UICoder& coder, std::string_view scene) {
    auto root = coder.storyboard()->instantiateViewControllerWithIdentifier(std::string(scene));
    return uikit::UINavigationController::create(root);
}

}  // namespace

// Safe to repeat: the definition is built on the first call and later calls fall through. The
// order in which scenes are added does not matter, because the lambdas look up their root pages by
// name when a controller is made, after registration has finished.
void registerSearchStoryboardPad() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kMapSearchNavigationScene);
        uikit::UIStoryboardScene navigation;
        navigation.makeController = [](uikit::UICoder& coder) {
            return navigationWithScene(coder, QMAMapSearchViewControllerScene);
        };
        definition.scenes.emplace(std::string(kMapSearchNavigationScene), std::move(navigation));
        // The search screen gets its view from buildMapSearchView, while the result and set-up
        // scenes further down are registered without a builder; the set-up pane makes its view in
        // loadView.
        definition.scenes.emplace(std::string(QMAMapSearchViewControllerScene),
                                  uikit::UIStoryboardScene::of<QMAMapSearchViewController>(buildMapSearchView));
        uikit::UIStoryboardScene mainNavigation;
        mainNavigation.makeController = [](uikit::UICoder& coder) { return navigationWithScene(coder, kResultScene); };
        definition.scenes.emplace(std::string(kMainNavigationScene), std::move(mainNavigation));
        uikit::UIStoryboardScene flapNavigation;
        flapNavigation.makeController = [](uikit::UICoder& coder) { return navigationWithScene(coder, kSetupScene); };
        definition.scenes.emplace(std::string(kFlapNavigationScene), std::move(flapNavigation));
        definition.scenes.emplace(std::string(kResultScene),
                                  uikit::UIStoryboardScene::of<QMAMapSearchResultViewController>());
        definition.scenes.emplace(std::string(kSetupScene),
                                  uikit::UIStoryboardScene::of<QMAMapSearchSetupViewController>());
        // Offers the result page inside its own navigation controller, without the flap or the
        // search screen around it.
        uikit::UIStoryboardScene alone;
        alone.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            return qmuiviewcontrollers::QMUIVCNonRotatingNavigationController::create(
                coder.storyboard()->instantiateViewControllerWithIdentifier(std::string(kResultScene)));
        };
        definition.scenes.emplace(std::string(QMAMapSearchNonRotatingNavigationControllerScene), std::move(alone));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMASearchStoryboardPadName), std::move(definition));
    });
}

uikit::UIViewControllerPtr tabLayoutWithPhoneNavigationController(
    const std::shared_ptr<uikit::UINavigationController>& phoneNavigation) {
    // A phone keeps its own navigation and the tablet storyboard is not registered at all.
    if (qmcore::isPhone()) return phoneNavigation;
    registerSearchStoryboardPad();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMASearchStoryboardPadName), nullptr);
    auto navigation =
        std::dynamic_pointer_cast<uikit::UINavigationController>(storyboard->instantiateInitialViewController());
    // An initial controller of another type ends here with null, so the caller has to be ready for
    // a missing tab.
    if (!navigation) return nullptr;
    const auto& pages = navigation->viewControllers();
    // This has to come before the search screen's view loads, because buildMapSearchView checks
    // for a configured flap to decide whether to embed the default one. If the first page is of
    // another type, the navigation controller is still returned, without the phone's stack.
    if (auto search = pages.empty() ? nullptr : std::dynamic_pointer_cast<QMAMapSearchViewController>(pages.front()))
        search->configureFlapAreaWithViewController(phoneNavigation);
    return navigation;
}

// MARK: The flap container

std::shared_ptr<uikit::UINavigationController> QMAMapSearchViewController::mainNavigationController() const {
    auto main = mainAreaViewController();
    // The cast of a null pointer is null too, so an area that is not set takes the same path as
    // one of the wrong type and is logged as "(null)".
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(main);
    if (!navigation)
        logUnexpected("Expected 'self.mainAreaViewController' to be an instance of '%s' but received: %s",
                      "UINavigationController", main);
    return navigation;
}

std::shared_ptr<uikit::UINavigationController> QMAMapSearchViewController::flapNavigationController() const {
    auto flap = flapAreaViewController();
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(flap);
    if (!navigation)
        logUnexpected("Expected 'self.flapAreaViewController' to be an instance of '%s' but received: %s",
                      "UINavigationController", flap);
    return navigation;
}

std::shared_ptr<QMAMapSearchResultViewController> QMAMapSearchViewController::resultViewController() const {
    auto navigation = mainNavigationController();
    // No log line here, since mainNavigationController has already written one for this failure.
    if (!navigation) return nullptr;
    // An empty stack is treated like a wrong first page: null is returned and "(null)" is logged.
    auto first = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
    auto result = std::dynamic_pointer_cast<QMAMapSearchResultViewController>(first);
    if (!result)
        logUnexpected(
            "Expected 'self.mainNavigationController.viewControllers.firstObject' to be an instance of '%s' but "
            "found: %s",
            "QMAMapSearchResultViewController", first);
    return result;
}

uikit::UIViewControllerPtr QMAMapSearchViewController::setupViewController() const {
    // The first page is returned whatever its type. With a flap taken from the phone's navigation
    // it is that stack's first page and not the set-up pane, so callers must check before casting.
    auto navigation = flapNavigationController();
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
}

void QMAMapSearchViewController::viewDidLoad() {
    QMUIVCFlapViewController::viewDidLoad();
    // The back button of a page pushed on top of this one takes its title from here; the empty
    // string leaves just the arrow.
    navigationItem()->setBackBarButtonItem(uikit::UIBarButtonItem::withTitle("", uikit::UIBarButtonItemStyle::plain));
}

void QMAMapSearchViewController::viewDidLayoutSubviews() {
    // The base class lays out first, so the ribbon's frame is read after that step. With the
    // ribbon at x = 605 the map becomes 605 wide; once the flap has slid away and the ribbon
    // stands at 980, it becomes 980 wide. The max keeps the width from turning negative when the
    // ribbon lies left of the origin.
    QMUIVCFlapViewController::viewDidLayoutSubviews();
    auto main = mainContainerView.lock();
    auto ribbon = ribbonView.lock();
    if (main && ribbon)
        main->setFrame({0, 0, std::max<uikit::CGFloat>(0, ribbon->frame().minX()), view()->bounds().height()});
}

void QMAMapSearchViewController::viewWillAppear(bool animated) {
    QMUIVCFlapViewController::viewWillAppear(animated);
    // The two areas bring navigation bars of their own, so the enclosing bar would be a second one
    // above them. viewWillDisappear shows it again for the page that follows.
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
        navigation->setToolbarHidden(true, false);
    }
}

void QMAMapSearchViewController::viewWillDisappear(bool animated) {
    QMUIVCFlapViewController::viewWillDisappear(animated);
    if (auto result = resultViewController()) {
        // The map keeps its markers for the tab's return; only the search they came from is let go.
        if (auto map = result->resultMapViewController()) {
            map->setConfiguration(nullptr);
            map->setParameter(nullptr);
        }
    }
    // Runs even when no result page was found, so that the next page in the enclosing stack gets
    // its bar back.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

namespace {

// Visits the pages of the child navigation controllers and passes on the set-up and result pages.
// Other pages, such as those of a phone stack placed in the flap, are skipped. Saving and
// restoring share this walk, so a page that takes part in one takes part in the other.
template <class Forward>
void forwardToPanes(const QMAMapSearchViewController& screen, Forward forward) {
    if (!qmcore::isPad()) return;
    for (const auto& child : screen.children()) {
        auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(child);
        if (!navigation) continue;
        for (const auto& page : navigation->viewControllers())
            if (std::dynamic_pointer_cast<QMAMapSearchSetupViewController>(page) ||
                std::dynamic_pointer_cast<QMAMapSearchResultViewController>(page))
                forward(*page);
    }
}

}  // namespace

void QMAMapSearchViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    // The pages write into the same archive as the screen itself, so a key used by one of them
    // must not be reused by another.
    QMUIVCFlapViewController::encodeRestorableState(coder);
    forwardToPanes(*this, [&](uikit::UIViewController& page) { page.encodeRestorableState(coder); });
}

void QMAMapSearchViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    // The pages must already be in the navigation stacks at this point, since the walk restores
    // into existing controllers and creates none.
    QMUIVCFlapViewController::decodeRestorableState(coder);
    forwardToPanes(*this, [&](uikit::UIViewController& page) { page.decodeRestorableState(coder); });
}

// MARK: The set-up pane

namespace {

// The set-up pane reuses the phone's search form instead of having one of its own. A scene of
// another type comes back as null, which installSearchViewController takes as nothing to install.
std::shared_ptr<QMASearchViewController> phoneSearchScreen() {
    auto storyboard = searchStoryboard();
    return std::dynamic_pointer_cast<QMASearchViewController>(
        storyboard->instantiateViewControllerWithIdentifier(std::string(searchViewControllerScene)));
}

}  // namespace

// Both constructors set the same provider, so a pane made in code and one made from the storyboard
// behave alike until the provider is replaced.
QMAMapSearchSetupViewController::QMAMapSearchSetupViewController() : searchViewControllerProvider_(phoneSearchScreen) {}

QMAMapSearchSetupViewController::QMAMapSearchSetupViewController(uikit::UICoder& coder)
    : uikit::UIViewController(coder), searchViewControllerProvider_(phoneSearchScreen) {}

// The hosted form is found through the child list and not through a field, so adding another child
// in front of it would make this return null.
std::shared_ptr<QMASearchViewController> QMAMapSearchSetupViewController::searchViewController() const {
    return children().empty() ? nullptr : std::dynamic_pointer_cast<QMASearchViewController>(children().front());
}

void QMAMapSearchSetupViewController::loadView() {
    // Builds the view without the base class. The container fills the root through its
    // autoresizing mask, and the search form is put into it later, in viewDidLoad.
    auto root = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
    root->setBackgroundColor(quelmoWhite());
    auto container = uikit::UIView::create(root->bounds());
    container->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    root->addSubview(container);
    setView(root);
    containerView = container;
    // refreshButton_ is the owning reference; the public refreshBarButtonItem is weak and would
    // expire if nothing else held the button.
    refreshButton_ = uikit::UIBarButtonItem::withSystemItem(
        uikit::UIBarButtonSystemItem::refresh, sharedController(),
        uikit::selector<&QMAMapSearchSetupViewController::refreshAction>("refreshAction:"));
    refreshBarButtonItem = refreshButton_;
    navigationItem()->setRightBarButtonItem(refreshButton_);
}

void QMAMapSearchSetupViewController::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("QMAMapSearchSetupViewController.viewDidLoad");
    uikit::UIViewController::viewDidLoad();
    navigationItem()->setBackBarButtonItem(uikit::UIBarButtonItem::withTitle("", uikit::UIBarButtonItemStyle::plain));
    // Needs containerView, which loadView has set by now. A provider assigned after this point has
    // no effect, because installation is not tried again.
    installSearchViewController();
    setTitle(QMASearchViewController::searchScreenTitleDebugExtention());
}

void QMAMapSearchSetupViewController::installSearchViewController() {
    // The first test keeps a second form from being added; the second avoids calling an empty
    // std::function, which would throw.
    if (searchViewController() || !searchViewControllerProvider_) return;
    auto search = searchViewControllerProvider_();
    auto container = containerView.lock();
    if (!search || !container) return;
    // The provider may hand over a form that still belongs to another parent, so it is detached
    // before it is adopted. The UIKit order follows: addChild, then the view into the container,
    // then didMoveToParentViewController to close the move.
    search->willMoveToParentViewController(nullptr);
    search->removeFromParent();
    addChild(search);
    search->view()->setFrame(container->bounds());
    container->addSubview(search->view());
    qmuibase::QMUIUtilities::setFillContraintsForView(search->view());
    search->didMoveToParentViewController(sharedController());
}

void QMAMapSearchSetupViewController::refreshAction() {
    // Without an installed form the button does nothing.
    if (auto search = searchViewController()) search->resetSearchMask();
}

void QMAMapSearchSetupViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    if (!qmcore::isPad()) return;
    // Continues the walk begun in forwardToPanes: the form's state goes into the same archive,
    // under the form's own keys.
    for (const auto& child : children())
        if (std::dynamic_pointer_cast<QMASearchViewController>(child)) child->encodeRestorableState(coder);
}

void QMAMapSearchSetupViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    uikit::UIViewController::decodeRestorableState(coder);
    if (!qmcore::isPad()) return;
    // The form becomes a child in viewDidLoad, so the pane's view must be loaded before this call
    // if the state is to reach it.
    for (const auto& child : children())
        if (std::dynamic_pointer_cast<QMASearchViewController>(child)) child->decodeRestorableState(coder);
}

}  // namespace quelmoapp
