#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMAConfigurationTabBarService.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat kTabSymbolPointSize = 17;
constexpr uikit::CGFloat kTabTitlePointSize = 11;

uikit::UIImageSymbolConfiguration tabSymbolConfiguration(uikit::UIImageSymbolWeight weight) {
    return uikit::UIImageSymbolConfiguration::configurationWithPointSize(kTabSymbolPointSize, weight);
}

const uikit::UIImageSymbolConfiguration& lightSymbol() {
    static const auto configuration = tabSymbolConfiguration(uikit::UIImageSymbolWeight::light);
    return configuration;
}

const uikit::UIImageSymbolConfiguration& mediumSymbol() {
    static const auto configuration = tabSymbolConfiguration(uikit::UIImageSymbolWeight::medium);
    return configuration;
}

foundation::NSAttributedStringAttributes tabTitleAttributes(std::string_view fontName) {
    foundation::NSAttributedStringAttributes attributes;
    // A font that is not installed leaves the platform's tab title font in place.
    if (auto font = uikit::UIFont::create(fontName, kTabTitlePointSize)) {
        attributes[std::string(uikit::NSFontAttributeName)] = font;
    }
    return attributes;
}

// Made for one configuration run of one tab bar.
class QMATabBarConfigurator {
public:
    explicit QMATabBarConfigurator(std::shared_ptr<uikit::UITabBar> tabBar) : tabBar_(std::move(tabBar)) {}

    void configure();
    const std::vector<uikit::UIViewControllerPtr>& viewControllers() const { return viewControllers_; }

private:
    void addHairline();
    std::vector<uikit::UIViewControllerPtr> viewControllers_;
    std::shared_ptr<uikit::UITabBar> tabBar_;
};

void QMATabBarConfigurator::addHairline() {
    auto hairline = quartzcore::CALayer::layer();
    hairline->setFrame({0, 0, 2000, 0.5});
    hairline->setBackgroundColor(quelmoGrey20().cgColor());
    tabBar_->layer()->addSublayer(hairline);
    tabBar_->setClipsToBounds(true);
}

void QMATabBarConfigurator::configure() {
    addHairline();
    auto& itemAppearance = uikit::UITabBarItem::appearance();
    itemAppearance.setTitleTextAttributes(tabTitleAttributes("OpenSans-Semibold"), uikit::UIControlStateNormal);
    itemAppearance.setTitleTextAttributes(tabTitleAttributes("OpenSans-Bold"), uikit::UIControlStateSelected);

    for (const auto& item : localTabBarItems()) {
        uikit::UIViewControllerPtr controller;
        if (item.classType && item.classType->adoptsViewControlerInstantiable()) {
            controller = item.classType->instance();
            // A page that can't be made leaves its tab out.
            if (!controller) continue;
            if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(controller)) {
                if (auto top = navigation->topViewController(); top && adoptsViewControlerInstantiable(*top)) {
                    prepareForUse(*top, nullptr);
                }
            }
        } else {
            controller = std::make_shared<uikit::UIViewController>();
            controller->view()->setBackgroundColor(quelmoWhite());
        }
        controller->setTitle(item.title);
        auto tabItem = controller->tabBarItem();
        tabItem->setTitle(item.title);
        tabItem->setImage(item.image);
        tabItem->setSelectedImage(item.selectedImage ? item.selectedImage : item.image);
        viewControllers_.push_back(controller);
    }

    auto& barAppearance = uikit::UITabBar::appearance();
    barAppearance.tintColor = qmuiutils::quelmoMagenta50();
    barAppearance.translucent = false;
    tabBar_->setUnselectedItemTintColor(quelmoGrey60());

    // The platform's bar appearances (iOS 15 and later) are what the stand-in platform offers.
    uikit::UITabBarAppearance look;
    look.configureWithOpaqueBackground();
    look.backgroundColor = quelmoWhite();
    tabBar_->setStandardAppearance(look);
    tabBar_->setScrollEdgeAppearance(look);
}

}  // namespace

bool newStartScreenEnabled(const foundation::ProcessInfo& processInfo,
                           const quelmodal::QMDFirebaseServiceInterface& remoteConfiguration) {
    if (isRunningUITests(processInfo)) return false;
    return remoteConfiguration.newStartScreenEnabled();
}

bool isNewStartScreenEnabled() {
    static const bool enabled =
        newStartScreenEnabled(foundation::ProcessInfo::processInfo(), *QMAFirebase::sharedInstance());
    return enabled;
}

std::vector<TabBarItemProperties> makeLocalTabBarItems(bool isNewStartScreenEnabled) {
    using uikit::UIImage;
    return {
        {isNewStartScreenEnabled ? &viewControllerClass<SearchHostingController>()
                                 : &viewControllerClass<QMASearchViewController>(),
         tabBarItemTitle("search.tab.explore.short"), UIImage::systemName("magnifyingglass", lightSymbol()),
         UIImage::systemName("magnifyingglass", mediumSymbol())},
        {&viewControllerClass<QMAWatchlistViewController>(), tabBarItemTitle("search.tab.watchlist.short"),
         UIImage::systemName("heart", lightSymbol()), UIImage::systemName("heart.fill")},
        {&viewControllerClass<AlertsViewController>(), tabBarItemTitle("search.tab.subscription.short"),
         UIImage::systemName("bell", lightSymbol()), UIImage::systemName("bell.fill")},
        {&viewControllerClass<InsertViewController>(), tabBarItemTitle("search.tab.ads.short"),
         UIImage::systemName("plus.circle", lightSymbol()), UIImage::systemName("plus.circle", mediumSymbol())},
        {&viewControllerClass<QMAMainMenuViewController>(), tabBarItemTitle("search.tab.moresection.short"),
         UIImage::named("TabBarItemMore"), UIImage::named("TabBarItemMoreSelected")},
    };
}

const std::vector<TabBarItemProperties>& localTabBarItems() {
    static const auto* const items =
        new std::vector<TabBarItemProperties>(makeLocalTabBarItems(isNewStartScreenEnabled()));
    return *items;
}

void QMAConfigurationTabBarService::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("QMAConfigurationTabBarService.viewDidLoad");
    auto tabs = tabBarController_.lock();
    if (!tabs) return;
    QMATabBarConfigurator configurator(tabs->tabBar());
    configurator.configure();
    if (auto still = tabBarController_.lock()) still->setViewControllers(configurator.viewControllers());
}

}  // namespace quelmoapp
