#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertTableViews.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kInsertNavigationScene = "InsertNavigationController";
constexpr std::string_view kInsertScene = "InsertViewController";
constexpr uikit::CGFloat kInsertButtonHeight = 48;
constexpr uikit::CGFloat kInsertButtonsMargin = 16;
constexpr uikit::CGFloat kInsertButtonsSpacing = 12;
// On a wide screen the buttons keep a comfortable reading width, centred.
constexpr uikit::CGFloat kInsertButtonsMaximumWidth = 500;

enum class InsertButtonStyle { filled, outlined };

std::shared_ptr<QMButton> makeInsertButton(InsertButtonStyle style) {
    uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, uikit::CGRect{0, 0, 343, kInsertButtonHeight});
    auto button = std::make_shared<QMButton>(coder);
    button->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    button->layer()->setCornerRadius(4);
    const auto foreground = style == InsertButtonStyle::filled ? quelmoWhiteCTA() : quelmoBlue60();
    button->setBackgroundColor(style == InsertButtonStyle::filled ? quelmoMagenta50CTA() : quelmoBlue0());
    button->setTitleColor(foreground, uikit::UIControlStateNormal);
    // The trailing icon takes the title's colour.
    button->setTintColor(foreground);
    return button;
}

void buildInsertScene(InsertViewController& controller, uikit::UIStoryboardSceneBuilder&) {
    auto root = uikit::UIView::create({0, 0, 375, 667});
    auto table = std::make_shared<uikit::UITableView>(uikit::CGRect{0, 0, 375, 527}, uikit::UITableViewStyle::plain);
    table->setBackgroundColor(quelmoWhite());
    root->addSubview(table);
    auto stack = std::make_shared<uikit::UIStackView>(uikit::CGRect{0, 527, 375, 140});
    stack->setAxis(uikit::UILayoutConstraintAxis::vertical);
    stack->setDistribution(uikit::UIStackViewDistribution::fillEqually);
    stack->setSpacing(kInsertButtonsSpacing);
    stack->setBackgroundColor(quelmoWhite());
    stack->setLayoutMargins({kInsertButtonsMargin, kInsertButtonsMargin, kInsertButtonsMargin, kInsertButtonsMargin});
    stack->setLayoutMarginsRelativeArrangement(true);
    root->addSubview(stack);
    auto create = makeInsertButton(InsertButtonStyle::filled);
    auto myAds = makeInsertButton(InsertButtonStyle::outlined);
    stack->addArrangedSubview(create);
    stack->addArrangedSubview(myAds);
    auto self = std::static_pointer_cast<InsertViewController>(controller.sharedController());
    create->addTarget(self, uikit::selector<&InsertViewController::actionCreateAd>("actionCreateAd:"),
                      uikit::UIControlEventTouchUpInside);
    myAds->addTarget(self, uikit::selector<&InsertViewController::actionMyAds>("actionMyAds:"),
                     uikit::UIControlEventTouchUpInside);
    controller.setView(root);
    controller.tableView = table;
    controller.buttonsStackView = stack;
    controller.createAdButton = create;
    controller.myAdsButton = myAds;
}

// The title with the image on its trailing side.
void setupInsertButton(QMButton& button, const std::string& title, const uikit::UIImagePtr& image) {
    button.setTitle(title, uikit::UIControlStateNormal);
    button.setImage(image, uikit::UIControlStateNormal);
    button.setSemanticContentAttribute(uikit::UISemanticContentAttribute::forceRightToLeft);
    button.setTitleEdgeInsets({0, 16, 0, 0});
    // Eight points between the title and its icon.
    button.setImageEdgeInsets({0, 8, 0, -8});
}

}  // namespace

void registerInsertStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kInsertNavigationScene);
        uikit::UIStoryboardScene navigation;
        navigation.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            auto stack = std::make_shared<uikit::UINavigationController>(coder);
            if (auto storyboard = coder.storyboard()) {
                stack->setViewControllers(
                    {storyboard->instantiateViewControllerWithIdentifier(std::string(kInsertScene))});
            }
            return stack;
        };
        definition.scenes[std::string(kInsertNavigationScene)] = std::move(navigation);
        definition.scenes[std::string(kInsertScene)] =
            uikit::UIStoryboardScene::of<InsertViewController>(buildInsertScene);
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(InsertStoryboardName), std::move(definition));
    });
    registerInsertTableNibs();
}

InsertViewController::InsertViewController(uikit::UICoder& coder)
    : uikit::UIViewController(coder),
      flowHandler_(std::make_shared<UIApplicationURLOpener>(uikit::UIApplication::sharedApplication()),
                   QMAFirebase::sharedInstance(), InsertionSourceScreen::insert) {}

uikit::UIViewControllerPtr InsertViewController::instance() {
    foundation::dispatchPreconditionOnMain("InsertViewController.instance");
    registerInsertStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(InsertStoryboardName), nullptr);
    // On a pad the tab layout puts this navigation controller into the map search's flap.
    auto initial =
        std::dynamic_pointer_cast<uikit::UINavigationController>(storyboard->instantiateInitialViewController());
    return initial ? tabLayoutWithPhoneNavigationController(initial) : nullptr;
}

void InsertViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    view()->setBackgroundColor(quelmoWhite());
    const auto title = foundation::NSLocalizedString("search.tab.ads.short");
    setTitle(title);
    navigationItem()->setTitle(title);

    if (auto table = tableView.lock()) {
        table->setDelegate(uikit::weakAs<uikit::UITableViewDelegate>(*this));
        table->setDataSource(uikit::weakAs<uikit::UITableViewDataSource>(*this));
        table->setSeparatorStyle(uikit::UITableViewCellSeparatorStyle::none);
        table->setTableFooterView(uikit::UIView::create({}));
        registerInsertTableNibs();
        cellregistration::registerCell<InsertSummaryTableViewCell>(*table);
        cellregistration::registerCell<InsertionOfferTableViewCell>(*table);
        cellregistration::registerHeaderFooterView<InsertTableHeaderView>(*table);
        table->setRowHeight(uikit::UITableViewAutomaticDimension);
        table->setSectionHeaderHeight(uikit::UITableViewAutomaticDimension);
        table->setEstimatedSectionHeaderHeight(44);
        table->setEstimatedRowHeight(200);
    }

    const auto icon = uikit::UIImage::named("externalIcon");
    const auto templateIcon = icon ? icon->withRenderingMode(uikit::UIImageRenderingMode::alwaysTemplate) : nullptr;
    if (auto button = createAdButton.lock(); button && templateIcon) {
        setupInsertButton(*button, foundation::NSLocalizedString("insertion.button.create"), templateIcon);
    }
    if (auto button = myAdsButton.lock(); button && templateIcon) {
        setupInsertButton(*button, foundation::NSLocalizedString("insertion.button.view"), templateIcon);
    }

    if (auto stack = buttonsStackView.lock()) {
        auto layer = stack->layer();
        layer->setShadowColor(uikit::UIColor::blackColor().cgColor());
        layer->setShadowOpacity(0.2f);
        layer->setShadowOffset({0, 0});
        layer->setShadowRadius(10);
        layer->setShouldRasterize(true);
        layer->setRasterizationScale(uikit::UIScreen::mainScreen().scale());
        updateButtonsShadowPath();
    }
}

void InsertViewController::updateButtonsShadowPath() {
    if (auto stack = buttonsStackView.lock()) stack->layer()->setShadowPath(quartzcore::CGPath::rect(stack->bounds()));
}

void InsertViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::always);
    auto navigation = navigationController();
    if (!navigation) return;
    navigation->navigationBar()->setPrefersLargeTitles(true);
    // On a pad the bar moves 20 points down inside the map-search container's flap; shown on its
    // own the bar stays where its navigation controller lays it out.
}

void InsertViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    QMAnalytics::Insert::screen().track();
}

void InsertViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    auto table = tableView.lock();
    auto stack = buttonsStackView.lock();
    if (!table || !stack) return;
    // The buttons rest on the bottom of the safe area (above the tab bar); the table takes the rest.
    const auto bounds = view()->bounds();
    const auto insets = view()->safeAreaInsets();
    const auto side = std::max(kInsertButtonsMargin, (bounds.width() - kInsertButtonsMaximumWidth) / 2);
    stack->setLayoutMargins({kInsertButtonsMargin, std::max(side, insets.left + kInsertButtonsMargin),
                             kInsertButtonsMargin, std::max(side, insets.right + kInsertButtonsMargin)});
    const auto stackHeight = 2 * kInsertButtonHeight + kInsertButtonsSpacing + 2 * kInsertButtonsMargin;
    const auto stackY = bounds.height() - insets.bottom - stackHeight;
    stack->setFrame({0, stackY, bounds.width(), stackHeight});
    table->setFrame({0, 0, bounds.width(), std::max<uikit::CGFloat>(0, stackY)});
    updateButtonsShadowPath();
}

std::shared_ptr<uikit::UITableViewCell> InsertViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& table, const uikit::IndexPath& indexPath) {
    if (indexPath.row == 0) return cellregistration::dequeueReusableCell<InsertSummaryTableViewCell>(table, indexPath);
    return cellregistration::dequeueReusableCell<InsertionOfferTableViewCell>(table, indexPath);
}

uikit::UIViewPtr InsertViewController::tableViewViewForHeaderInSection(uikit::UITableView& table, long) {
    return cellregistration::dequeueReusableHeaderFooterView<InsertTableHeaderView>(table);
}

void InsertViewController::actionCreateAd(const std::shared_ptr<foundation::NSObject>&) {
    flowHandler_.openInsertionFlow();
    QMAnalytics::Insert::createAdOpen().track();
}

void InsertViewController::actionMyAds(const std::shared_ptr<foundation::NSObject>&) {
    flowHandler_.openMyAdsFlow();
    QMAnalytics::Insert::viewMyAdsOpen().track();
}

}  // namespace quelmoapp
