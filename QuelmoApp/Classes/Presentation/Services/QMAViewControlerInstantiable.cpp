#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

#include <array>
#include <unordered_map>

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

// The calculator pushes its info and result pages on its navigation controller. It comes in one of
// its own, bar hidden, so those pages stay inside the modal container, whose back button pops them,
// instead of covering the container on the card's stack, whose bar the card hides.
uikit::UIViewControllerPtr calculatorInstance() {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorFormContainerViewController.instance");
    auto initial = qmuiviewcontrollers::affordabilityCalculatorStoryboard()->instantiateInitialViewController();
    auto calculator = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(initial);
    if (!calculator) return nullptr;
    auto stack = uikit::UINavigationController::create(calculator);
    stack->setNavigationBarHidden(true);
    return stack;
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

namespace {
// Class objects by their type, for finding a controller's class at run time. Main thread, like
// every page type lookup.
std::unordered_map<std::type_index, const QMAViewControllerClass*>& knownViewControllerClasses() {
    static auto* const known = new std::unordered_map<std::type_index, const QMAViewControllerClass*>();
    return *known;
}
}  // namespace

void registerViewControllerClass(const QMAViewControllerClass& type) {
    knownViewControllerClasses().emplace(type.type, &type);
}

const QMAViewControllerClass* viewControllerClassOf(const uikit::UIViewController& controller) {
    // The two library classes adopt the protocol through their explicit class objects.
    registerViewControllerClass(viewControllerClass<QMUIVCBrowserViewController>());
    registerViewControllerClass(viewControllerClass<QMUIVCAffordabilityCalculatorFormContainerViewController>());
    const auto& known = knownViewControllerClasses();
    auto found = known.find(std::type_index(typeid(controller)));
    return found == known.end() ? nullptr : found->second;
}

const QMAViewControllerClass* viewControllerClassNamed(std::string_view name) {
    registerViewControllerClass(viewControllerClass<QMUIVCBrowserViewController>());
    registerViewControllerClass(viewControllerClass<QMUIVCAffordabilityCalculatorFormContainerViewController>());
    for (const auto& [type, known] : knownViewControllerClasses()) {
        if (known->name == name) return known;
    }
    return nullptr;
}

std::string pageBarTitle(const uikit::UIViewController& controller) {
    if (!adoptsViewControlerInstantiable(controller)) return {};
    const auto* type = viewControllerClassOf(controller);
    return type ? type->pageBarTitle() : std::string();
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
