#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/QMAShareAppUIActivityViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController;
using qmuiviewcontrollers::QMUIVCBrowserViewController;
using quelmoapp::QMAViewControlerInstantiableParameters;
using quelmoapp::viewControllerClass;

class PageInstantiation : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
    }

    static std::shared_ptr<QMUIVCBrowserViewController> browser() {
        auto page = viewControllerClass<QMUIVCBrowserViewController>().instance();
        return std::dynamic_pointer_cast<QMUIVCBrowserViewController>(page);
    }
    static std::shared_ptr<QMAViewControlerInstantiableParameters> parametersWithPage(const char* identifier) {
        auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
        parameters->setStringData(identifier);
        return parameters;
    }
};

TEST_F(PageInstantiation, EachBrowserPageOpensItsLocalisedAddressWithTheInAppQueryAndTitle) {
    const std::pair<const char*, const char*> pages[] = {
        {"mob_ios_about", "about"},
        {"mob_ios_impressum", "legalDetails"},
        {"mob_ios_disclaimer", "disclaimer"},
        {"mob_ios_privacy", "privacyPolicy"},
        {"mob_ios_agb", "generalTermsAndConditions"},
    };
    for (const auto& [identifier, key] : pages) {
        SCOPED_TRACE(identifier);
        auto page = browser();
        ASSERT_TRUE(page) << "the instance is the browser at the top of the storyboard's navigation controller";
        EXPECT_FALSE(page->urlRequest()) << "a new instance is not configured";
        quelmoapp::prepareForUse(*page, parametersWithPage(identifier));
        ASSERT_TRUE(page->urlRequest());
        const auto address = foundation::NSLocalizedString(std::string("url.") + key);
        ASSERT_NE(address, std::string("url.") + key) << "the string table has the address";
        EXPECT_EQ(page->urlRequest()->url()->absoluteString(), address + "?in-app-qm=ios");
        EXPECT_EQ(page->urlRequest()->timeoutInterval(), 60);
        EXPECT_EQ(page->urlRequest()->cachePolicy(), foundation::URLRequest::CachePolicy::useProtocolCachePolicy);
        EXPECT_EQ(page->title(), foundation::NSLocalizedString(std::string("label.") + key));
    }
}

TEST_F(PageInstantiation, OtherPageIdentifiersOrNoParametersLeaveTheBrowserUnconfigured) {
    auto page = browser();
    ASSERT_TRUE(page);
    quelmoapp::prepareForUse(*page, parametersWithPage("mob_ios_unknown"));
    quelmoapp::prepareForUse(*page, std::make_shared<QMAViewControlerInstantiableParameters>());
    quelmoapp::prepareForUse(*page, nullptr);
    EXPECT_FALSE(page->urlRequest());
    EXPECT_FALSE(page->title());
    EXPECT_FALSE(quelmoapp::browserPageKeys("MOB_IOS_AGB")) << "identifiers match exactly";
}

TEST_F(PageInstantiation, OnlyTheCalculatorHasABarTitle) {
    EXPECT_EQ(viewControllerClass<QMUIVCAffordabilityCalculatorFormContainerViewController>().pageBarTitle(),
              foundation::NSLocalizedString("affordabilityCalculator.form.container.title"));
    EXPECT_EQ(viewControllerClass<QMUIVCBrowserViewController>().pageBarTitle(), "");
    EXPECT_EQ(viewControllerClass<quelmoapp::QMASearchViewController>().pageBarTitle(), "");
    EXPECT_EQ(viewControllerClass<quelmoapp::QMAShareAppUIActivityViewController>().pageBarTitle(), "");
    // The calculator comes in a navigation controller of its own, bar hidden, for the pages it pushes.
    auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(
        viewControllerClass<QMUIVCAffordabilityCalculatorFormContainerViewController>().instance());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->isNavigationBarHidden());
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    auto calculator = stack->viewControllers().front();
    EXPECT_TRUE(std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(calculator));
    EXPECT_TRUE(quelmoapp::adoptsViewControlerInstantiable(*calculator));
    EXPECT_FALSE(viewControllerClass<uikit::UIViewController>().adoptsViewControlerInstantiable());
}

TEST_F(PageInstantiation, TheShareSheetIsAPlainSheetWithTheMessageThenTheStoreAddress) {
    auto sheet = viewControllerClass<quelmoapp::QMAShareAppUIActivityViewController>().instance();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(std::dynamic_pointer_cast<quelmoapp::QMAShareAppUIActivityViewController>(sheet));
    auto activity = std::dynamic_pointer_cast<uikit::UIActivityViewController>(sheet);
    ASSERT_TRUE(activity);
    ASSERT_EQ(activity->activityItems().size(), 2u);
    EXPECT_EQ(activity->activityItems()[0], foundation::Value(foundation::NSLocalizedString("share.app.message")));
    EXPECT_EQ(activity->activityItems()[1], foundation::Value(quelmoapp::kAppStoreURL));
    EXPECT_NE(sheet, viewControllerClass<quelmoapp::QMAShareAppUIActivityViewController>().instance())
        << "every read makes a new controller";
}

TEST_F(PageInstantiation, TabPlaceholdersAreTitledEmptyPagesInANavigationController) {
    struct Case {
        const quelmoapp::QMAViewControllerClass& type;
        const char* titleKey;
    };
    const Case cases[] = {
        {viewControllerClass<quelmoapp::QMASearchViewController>(), "search.tab.explore.short"},
        {viewControllerClass<quelmoapp::SearchHostingController>(), "search.tab.explore.short"},
        {viewControllerClass<quelmoapp::QMAWatchlistViewController>(), "search.tab.watchlist.short"},
        {viewControllerClass<quelmoapp::AlertsViewController>(), "search.tab.subscription.short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name);
        auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(c.type.instance());
        ASSERT_TRUE(navigation);
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        auto page = navigation->topViewController();
        EXPECT_TRUE(c.type.isKindOfClass(*page));
        EXPECT_TRUE(quelmoapp::adoptsViewControlerInstantiable(*page));
        EXPECT_EQ(page->title(), quelmoapp::tabBarItemTitle(c.titleKey));
        EXPECT_NE(page->title(), c.titleKey) << "the string tables have the tab title";
        EXPECT_EQ(page->view()->backgroundColor(), quelmoapp::quelmoWhite());
        // The legacy search page holds the search form; the other tabs are still placeholders.
        if (c.type != viewControllerClass<quelmoapp::QMASearchViewController>()) {
            EXPECT_TRUE(page->view()->subviews().empty());
        }
    }
}

class SearchPageParameters : public PageInstantiation {
protected:
    void SetUp() override {
        PageInstantiation::SetUp();
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        navigation =
            std::dynamic_pointer_cast<uikit::UINavigationController>(quelmoapp::QMASearchViewController::instance());
        ASSERT_TRUE(navigation);
        page = std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
    }
    std::shared_ptr<quelmodal::QMDESearchParameter> search(std::optional<std::string> choosetype) {
        auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
        parameter->setChoosetype(choosetype);
        return parameter;
    }
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<quelmoapp::QMASearchViewController> page;
};

TEST_F(SearchPageParameters, AStoredSearchOpensTheRentSideWhenItsChoiceSaysRentElseTheBuySide) {
    using Side = quelmoapp::QMASearchViewController::SearchSide;
    const std::pair<std::optional<std::string>, std::optional<Side>> cases[] = {
        {"rentflat", Side::rent}, {"purchflat", Side::buy}, {"RENTFLAT", Side::buy}, {std::nullopt, std::nullopt}};
    for (const auto& [choice, expected] : cases) {
        SCOPED_TRACE(choice.value_or("(none)"));
        auto fresh = std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(
            std::dynamic_pointer_cast<uikit::UINavigationController>(quelmoapp::QMASearchViewController::instance())
                ->topViewController());
        auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
        int earlier = 0;
        parameters->setAction([&earlier] { ++earlier; });
        auto parameter = search(choice);
        parameters->setData(parameter);
        fresh->prepareForUse(parameters);
        ASSERT_TRUE(parameters->action());
        parameters->action()();
        EXPECT_EQ(earlier, 0) << "the earlier action is dropped";
        EXPECT_EQ(fresh->activatedSide(), expected);
    }
}

TEST_F(SearchPageParameters, TheActionHoldsPageAndSearchWeaklyAndOtherDataChangesNothing) {
    auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
    parameters->setData(search("rentflat"));
    std::weak_ptr<foundation::NSObject> stored = parameters->data();
    page->prepareForUse(parameters);
    auto action = parameters->action();
    ASSERT_TRUE(action);
    // Released with its store: the action must not be what keeps it.
    parameters->setData(nullptr);
    store.reset();
    ASSERT_TRUE(stored.expired());
    action();
    EXPECT_FALSE(page->activatedSide()) << "a search released before the action runs does nothing";

    auto other = std::make_shared<QMAViewControlerInstantiableParameters>();
    bool ran = false;
    other->setAction([&ran] { ran = true; });
    other->setData(std::make_shared<QMAViewControlerInstantiableParameters>());
    page->prepareForUse(other);
    other->action()();
    EXPECT_TRUE(ran) << "without a stored search the action stays";

    std::weak_ptr<quelmoapp::QMASearchViewController> weakPage = page;
    auto keep = std::make_shared<QMAViewControlerInstantiableParameters>();
    store = quelmodal::QMDObjectDataContextHandler::create();
    keep->setData(search("rentflat"));
    page->prepareForUse(keep);
    page.reset();
    navigation.reset();
    EXPECT_TRUE(weakPage.expired()) << "the action does not keep the page";
    keep->action()();
}

// A string table whose address has surrounding blanks and whose tab title is written in lower case.
class HandWrittenStrings : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        const auto bundle = std::filesystem::path(quelmo::test::testHome()) / "Strings.bundle";
        std::filesystem::create_directories(bundle / "en.lproj");
        std::ofstream(bundle / "en.lproj" / "Localizable.strings")
            << "\"url.generalTermsAndConditions\" = \" https://quelmo.example/en/terms \";\n"
               "\"label.generalTermsAndConditions\" = \"Terms\";\n"
               "\"url.about\" = \"not an address\";\n"
               "\"search.tab.subscription.short\" = \"mes alertes\";\n";
        foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", bundle.string());
    }
};

TEST_F(HandWrittenStrings, AnAddressWithBlanksIsTrimmedAndOneThatIsNoURLLeavesTheBrowser) {
    auto registered = QMUIVCBrowserViewController::storyboard();
    ASSERT_TRUE(registered);
    auto stack =
        std::dynamic_pointer_cast<uikit::UINavigationController>(registered->instantiateInitialViewController());
    auto page = std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
    parameters->setStringData("mob_ios_about");
    quelmoapp::prepareBrowserForUse(*page, parameters);
    EXPECT_FALSE(page->urlRequest());

    parameters->setStringData("mob_ios_agb");
    quelmoapp::prepareBrowserForUse(*page, parameters);
    ASSERT_TRUE(page->urlRequest());
    EXPECT_EQ(page->urlRequest()->url()->absoluteString(), "https://quelmo.example/en/terms?in-app-qm=ios");
    EXPECT_EQ(page->title(), "Terms");
}

TEST_F(HandWrittenStrings, ATabTitleWrittenInLowerCaseShowsEachWordCapitalised) {
    EXPECT_EQ(quelmoapp::tabBarItemTitle("search.tab.subscription.short"), "Mes Alertes");
}

}  // namespace
