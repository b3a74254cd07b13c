#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

#include <array>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"

namespace quelmoapp {

namespace {

using qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController;
using qmuiviewcontrollers::QMUIVCBrowserViewController;

constexpr std::string_view kBrowserPageQuery = "?in-app-qm=ios";
constexpr double kBrowserPageTimeout = 60;

struct BrowserPage {
    std::string_view identifier;
    QMABrowserPageKeys keys;
};

constexpr std::array<BrowserPage, 5> kBrowserPages{{
    {"mob_ios_about", {"url.about", "label.about"}},
    {"mob_ios_impressum", {"url.legalDetails", "label.legalDetails"}},
    {"mob_ios_disclaimer", {"url.disclaimer", "label.disclaimer"}},
    {"mob_ios_privacy", {"url.privacyPolicy", "label.privacyPolicy"}},
    {"mob_ios_agb", {"url.generalTermsAndConditions", "label.generalTermsAndConditions"}},
}};

bool beginsOrEndsWithBlank(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

uikit::UIViewControllerPtr browserInstance() {
    foundation::dispatchPreconditionOnMain("QMUIVCBrowserViewController.instance");
    auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(
        QMUIVCBrowserViewController::storyboard()->instantiateInitialViewController());
    if (!stack) return nullptr;
    return std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController());
}

uikit::UIViewControllerPtr calculatorInstance() {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorFormContainerViewController.instance");
    auto initial = qmuiviewcontrollers::affordabilityCalculatorStoryboard()->instantiateInitialViewController();
    return std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(initial);
}

std::string calculatorBarTitle() {
    return foundation::NSLocalizedString("affordabilityCalculator.form.container.title");
}

}  // namespace

template <>
const QMAViewControllerClass& viewControllerClass<QMUIVCBrowserViewController>() {
    static const auto* const type =
        new QMAViewControllerClass{typeid(QMUIVCBrowserViewController), "QMUIVCBrowserViewController",
                                   [](const uikit::UIViewController& c) {
                                       return dynamic_cast<const QMUIVCBrowserViewController*>(&c) != nullptr;
                                   },
                                   browserInstance, nullptr};
    return *type;
}

template <>
const QMAViewControllerClass& viewControllerClass<QMUIVCAffordabilityCalculatorFormContainerViewController>() {
    static const auto* const type = new QMAViewControllerClass{
        typeid(QMUIVCAffordabilityCalculatorFormContainerViewController),
        "QMUIVCAffordabilityCalculatorFormContainerViewController",
        [](const uikit::UIViewController& c) {
            return dynamic_cast<const QMUIVCAffordabilityCalculatorFormContainerViewController*>(&c) != nullptr;
        },
        calculatorInstance, calculatorBarTitle};
    return *type;
}

bool adoptsViewControlerInstantiable(const uikit::UIViewController& controller) {
    return dynamic_cast<const QMAViewControlerInstantiable*>(&controller) ||
           dynamic_cast<const QMUIVCBrowserViewController*>(&controller) ||
           dynamic_cast<const QMUIVCAffordabilityCalculatorFormContainerViewController*>(&controller);
}

void prepareForUse(uikit::UIViewController& controller, const QMAViewControlerInstantiableParametersPtr& parameters) {
    if (auto* page = dynamic_cast<QMAViewControlerInstantiable*>(&controller)) {
        page->prepareForUse(parameters);
    } else if (auto* browser = dynamic_cast<QMUIVCBrowserViewController*>(&controller)) {
        prepareBrowserForUse(*browser, parameters);
    }
    // The calculator takes no parameters.
}

std::optional<QMABrowserPageKeys> browserPageKeys(std::string_view pageIdentifier) {
    for (const auto& page : kBrowserPages) {
        if (page.identifier == pageIdentifier) return page.keys;
    }
    return std::nullopt;
}

void prepareBrowserForUse(QMUIVCBrowserViewController& browser,
                          const QMAViewControlerInstantiableParametersPtr& parameters) {
    if (!parameters || !parameters->stringData()) return;
    auto keys = browserPageKeys(*parameters->stringData());
    if (!keys) return;
    auto address = foundation::NSLocalizedString(keys->addressKey);
    if (beginsOrEndsWithBlank(address)) address = qmcore::QMCUtilities::trim(address);
    address += kBrowserPageQuery;
    auto url = foundation::URL::create(address);
    if (!url) return;
    foundation::URLRequest request(*url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy,
                                   kBrowserPageTimeout);
    browser.configureWithRequest(request, foundation::NSLocalizedString(keys->titleKey));
}

}  // namespace quelmoapp
