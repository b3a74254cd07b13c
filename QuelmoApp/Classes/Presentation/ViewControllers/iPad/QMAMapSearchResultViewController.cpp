#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/UIViewController+QMUIVCFlapViewControllerSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat kMapButtonSize = 44;
constexpr uikit::CGFloat kMapButtonSpacing = 8;
constexpr uikit::CGFloat kMapButtonMargin = 12;

std::shared_ptr<uikit::UIButton> makeMapButton(const uikit::UIImagePtr& image, const std::string& label) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setImage(image, uikit::UIControlStateNormal);
    button->setAccessibilityLabel(label);
    button->layer()->setCornerRadius(5);
    button->setBackgroundColor(uikit::UIColor::whiteColor().withAlphaComponent(0.9));
    return button;
}

void buildMapSearchResultView(QMAMapSearchResultViewController& screen) {
    auto self = std::static_pointer_cast<QMAMapSearchResultViewController>(screen.sharedController());
    auto root = uikit::UIView::create(uikit::CGRect(0, 0, 390, 844));
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto container = uikit::UIView::create(root->bounds());
    container->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    root->addSubview(container);

    auto buttons = uikit::UIView::create();
    auto polygon = makeMapButton(QMAResultMapViewControllerHelper::searchIconRegular(),
                                 foundation::NSLocalizedString("resultMap.button.polygonSearch"));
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
    root->addSubview(buttons);

    screen.setView(root);
    screen.containerView = container;
    screen.buttonContainerView = buttons;
    screen.polygonSearchButton = polygon;
    screen.mapLayerButton = layers;
    screen.locateMeOnMapButton = locate;
}

QMAListings listingsOf(const std::optional<std::vector<std::any>>& items) {
    QMAListings listings;
    if (!items) return listings;
    for (const auto& item : *items)
        if (const auto* listing = std::any_cast<std::shared_ptr<quelmodal::QMDEItem>>(&item); listing && *listing)
            listings.push_back(*listing);
    return listings;
}

}  // namespace

void registerSearchStoryboardPad() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        uikit::UIStoryboardScene scene;
        scene.makeController = [](uikit::UICoder&) -> uikit::UIViewControllerPtr {
            return qmuiviewcontrollers::QMUIVCNonRotatingNavigationController::create(
                std::make_shared<QMAMapSearchResultViewController>());
        };
        definition.scenes.emplace(std::string(QMAMapSearchNonRotatingNavigationControllerScene), std::move(scene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMASearchStoryboardPadName), std::move(definition));
    });
}

std::shared_ptr<QMAResultMapViewControllerPad> QMAMapSearchResultViewController::resultMapViewController() const {
    return children().empty() ? nullptr : std::dynamic_pointer_cast<QMAResultMapViewControllerPad>(children().front());
}

void QMAMapSearchResultViewController::loadView() { buildMapSearchResultView(*this); }

void QMAMapSearchResultViewController::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("QMAMapSearchResultViewController.viewDidLoad");
    uikit::UIViewController::viewDidLoad();
    adjustAppearenceBar(*this);
    installResultMapViewController();
    if (auto map = resultMapViewController(); map && map->helper()) {
        map->helper()->setPolygonSearchButton(polygonSearchButton.lock());
        map->helper()->setLocateMeOnMapSilentTracking(false);
    }
    setTitle(foundation::NSLocalizedString("resultMap.title"));
}

void QMAMapSearchResultViewController::installResultMapViewController() {
    if (resultMapViewController()) return;
    auto container = containerView.lock();
    auto map = QMAResultMapViewControllerPad::instance();
    if (!map || !container) return;
    map->willMoveToParentViewController(nullptr);
    map->removeFromParent();
    addChild(map);
    map->view()->setFrame(container->bounds());
    map->view()->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    container->addSubview(map->view());
    map->didMoveToParentViewController(sharedController());
    if (!state_) return;
    map->setParameter(state_->searchParameter());
    map->setItems(listingsOf(state_->items()));
    const auto& parameter = state_->searchParameter();
    if (qmcore::isPhone() && parameter && parameter->searchType() == quelmodal::QMDESearchTypePolygon &&
        map->helper()) {
        polygonSearchStateWasRecreated_ = true;
        map->helper()->setPolygonSearchButtonState(QMAPolygonSearchButtonState::drawn);
        if (auto button = polygonSearchButton.lock())
            button->setImage(QMAResultMapViewControllerHelper::searchIconPolygonFinishedDrawing(),
                             uikit::UIControlStateNormal);
    }
}

void QMAMapSearchResultViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    auto root = viewIfLoaded();
    auto buttons = buttonContainerView.lock();
    if (!root || !buttons) return;
    // A column at the trailing edge under the bar, clear of the preview card at the foot.
    const auto insets = root->safeAreaInsets();
    const uikit::CGFloat height = 3 * kMapButtonSize + 2 * kMapButtonSpacing;
    buttons->setFrame({root->bounds().width() - insets.right - kMapButtonMargin - kMapButtonSize,
                       insets.top + kMapButtonMargin, kMapButtonSize, height});
    uikit::CGFloat y = 0;
    for (const auto& weak : {polygonSearchButton, mapLayerButton, locateMeOnMapButton}) {
        if (auto button = weak.lock()) button->setFrame({0, y, kMapButtonSize, kMapButtonSize});
        y += kMapButtonSize + kMapButtonSpacing;
    }
}

void QMAMapSearchResultViewController::installBackBarButtonItem() {
    auto back = uikit::UIBarButtonItem::withTitle(
        foundation::NSLocalizedString("button.back"), uikit::UIBarButtonItemStyle::done, sharedController(),
        uikit::selector<&QMAMapSearchResultViewController::backAction>("backAction:"));
    back->setTintColor(quelmoBlue60());
    navigationItem()->setLeftBarButtonItem(back);
}

void QMAMapSearchResultViewController::backAction() {
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

void QMAMapSearchResultViewController::mapLayerAction() {
    auto map = resultMapViewController();
    auto button = mapLayerButton.lock();
    if (map && button) map->showMapLayersSheetFromRect(button->bounds(), button);
}

void QMAMapSearchResultViewController::locateMeOnMapAction() {
    auto map = resultMapViewController();
    if (!map) return;
    if (auto mapView = map->mapView(); mapView && !mapView->isMyLocationEnabled()) mapView->setMyLocationEnabled(true);
    map->locateMeOnMap();
}

void QMAMapSearchResultViewController::polygonSearchAction(const std::shared_ptr<uikit::UIButton>& sender) {
    auto map = resultMapViewController();
    auto helper = map ? map->helper() : nullptr;
    if (!helper) return;
    auto flap = qmuiviewcontrollers::flapViewController(*this);
    switch (helper->currentPolygonSearchButtonState()) {
        case QMAPolygonSearchButtonState::none:
            map->enablePolygonSearch(sender);
            if (flap) flap->showFlap(false, true);
            helper->polygonSearchButtonMoveToNextState(sender);
            break;
        case QMAPolygonSearchButtonState::drawing:
            map->disablePolygonSearch();
            if (flap) flap->showFlap(true, true);
            helper->polygonSearchButtonMoveToNextState(sender);
            map->updateMapForVisibleRegion();
            break;
        case QMAPolygonSearchButtonState::drawn:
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

void QMAMapSearchResultViewController::resetPolygonSearch() {
    auto map = resultMapViewController();
    auto helper = map ? map->helper() : nullptr;
    if (!helper) return;
    helper->resetPolygonSearch();
    helper->setPolygonSearchButtonState(QMAPolygonSearchButtonState::drawing);
    helper->polygonSearchButtonMoveToNextState(polygonSearchButton.lock());
}

}  // namespace quelmoapp
