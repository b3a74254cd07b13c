/*
 * Turns catalogue entries into drawn and audited screens. An entry's build function receives a
 * ScreenBuild, which shows controllers in a fresh window, drives them with taps and typing, and
 * settles after each step. Problems are not thrown: they collect as messages in the ScreenBuild,
 * and runScreenEntry hands them back with the image and the audit findings. prepareScreenProcess
 * has to run before runScreenEntry, because the device, language, appearance and clock are
 * process-wide.
 */
#include "tools/screens/ScreenCatalogue.hpp"

#include <array>
#include <chrono>
#include <utility>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"
#include "Platform/UIKitHost/UIHostOptions.hpp"
#include "Platform/UIKitHost/UIHostScreen.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegateEnvironment.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoscreens {

std::string_view rawValue(ScreenDevice device) { return device == ScreenDevice::pad ? "pad" : "phone"; }

// Accepts exactly the texts rawValue gives; "Phone" or an empty text yields nullopt, so the caller
// can tell a wrong argument from a default.
std::optional<ScreenDevice> screenDeviceFromRawValue(std::string_view text) {
    if (text == "phone") return ScreenDevice::phone;
    if (text == "pad") return ScreenDevice::pad;
    return std::nullopt;
}

std::string_view rawValue(ScreenAppearance appearance) {
    return appearance == ScreenAppearance::dark ? "dark" : "light";
}

std::optional<ScreenAppearance> screenAppearanceFromRawValue(std::string_view text) {
    if (text == "light") return ScreenAppearance::light;
    if (text == "dark") return ScreenAppearance::dark;
    return std::nullopt;
}

// A pad in dark appearance with German texts gives "pad-dark-de".
std::string ScreenVariant::name() const {
    return std::string(rawValue(device)) + "-" + std::string(rawValue(appearance)) + "-" + language;
}

// Gives 2 × 2 × 2 = 8 variants with the language changing fastest: phone-light-en, phone-light-de,
// phone-dark-en, and so on up to pad-dark-de.
std::vector<ScreenVariant> allScreenVariants() {
    std::vector<ScreenVariant> variants;
    for (auto device : {ScreenDevice::phone, ScreenDevice::pad}) {
        for (auto appearance : {ScreenAppearance::light, ScreenAppearance::dark}) {
            for (const char* language : {"en", "de"}) variants.push_back({device, appearance, language});
        }
    }
    return variants;
}

// `build` is a plain function pointer, so a lambda with captures does not fit. Names are not
// checked for duplicates; find would return the entry added first.
void ScreenCatalogue::add(std::string screen, std::string state, std::string summary, void (*build)(ScreenBuild& build),
                          ScreenEntryNeeds needs) {
    ScreenEntry entry;
    entry.screen = std::move(screen);
    entry.state = std::move(state);
    entry.summary = std::move(summary);
    entry.build = build;
    // Injected faults imply the service, so an entry that lists faults need not set listingService
    // too. This has to be read before the next line moves the faults away.
    entry.needsListingService = needs.listingService || !needs.serviceFaults.empty();
    entry.serviceFaults = std::move(needs.serviceFaults);
    entry.shows = std::move(needs.shows);
    entries_.push_back(std::move(entry));
}

// The pointer leads into the entries' vector, so a later add can leave it dangling.
const ScreenEntry* ScreenCatalogue::find(std::string_view screen, std::string_view state) const {
    for (const auto& entry : entries_) {
        if (entry.screen == screen && entry.state == state) return &entry;
    }
    return nullptr;
}

// The order of these calls is the order of the entries.
ScreenCatalogue makeScreenCatalogue() {
    ScreenCatalogue catalogue;
    addQMUIViewControllersScreens(catalogue);
    addQMUIUtilsScreens(catalogue);
    addQMUIControlsScreens(catalogue);
    addQuelmoAppScreens(catalogue);
    addTervoNativeSDKScreens(catalogue);
    return catalogue;
}

// MARK: Building a state

ScreenBuild::ScreenBuild(const ScreenVariant& variant, std::shared_ptr<uikit::UIWindow> window)
    : variant_(variant), window_(std::move(window)) {}

std::string ScreenBuild::apiBaseUrl() const {
    return foundation::ProcessInfo::processInfo().environmentValue("apiBaseUrl").value_or("");
}

void ScreenBuild::show(const std::shared_ptr<uikit::UIViewController>& controller) {
    window_->setRootViewController(controller);
    settle();
}

void ScreenBuild::showInNavigation(const std::shared_ptr<uikit::UIViewController>& controller) {
    show(uikit::UINavigationController::create(controller));
}

// Presents from the top-most controller, since UIKit refuses a presentation from one that is
// already presenting. The check comes after settling, when the animated transition has had its
// chance to finish.
void ScreenBuild::present(const std::shared_ptr<uikit::UIViewController>& controller) {
    auto top = topViewController();
    if (!top) {
        fail("there is no controller to present " + controller->className() + " from");
        return;
    }
    top->present(controller, true, nullptr);
    settle();
    if (controller->presentingViewController() == nullptr) fail(controller->className() + " was not presented");
}

// Follows presented controllers first and a navigation controller's visible page second, until
// neither leads further. With a navigation controller whose page presents an alert, the result is
// the alert. Tab bar controllers are not entered, so one that presents nothing is itself the
// result.
std::shared_ptr<uikit::UIViewController> ScreenBuild::topViewController() const {
    auto top = window_->rootViewController();
    while (top) {
        if (auto presented = top->presentedViewController()) {
            top = presented;
        } else if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(top);
                   navigation && navigation->visibleViewController()) {
            // Without this break, a navigation controller that reports itself as visible would
            // keep the loop going forever.
            if (navigation->visibleViewController() == top) break;
            top = navigation->visibleViewController();
        } else {
            break;
        }
    }
    return top;
}

bool ScreenBuild::waitUntil(const std::function<bool()>& condition, std::string_view what, double seconds) {
    // Answers from the listing service arrive on the run loop in real time; the UI's own deadlines are
    // served by settling the manual clock between turns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Each pass settles, tests the condition, then checks the deadline, so the condition is tested
    // at least once even with a limit of zero, and once more after the last run-loop slice. A pass
    // that does not settle is no failure here, unlike in ScreenBuild::settle.
    for (;;) {
        (void)uikit::settle();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) break;
        (void)foundation::RunLoop::main().runUntil(condition, 0.05);
    }
    fail("gave up waiting for " + std::string(what));
    return false;
}

bool ScreenBuild::settle() {
    if (uikit::settle()) return true;
    fail("the screen did not settle: UI work is still pending");
    return false;
}

bool ScreenBuild::type(std::string_view text) {
    uikit::UIKeyboardDriver keyboard;
    if (!keyboard.type(text)) {
        fail("nothing takes the typed text \"" + std::string(text) + "\": no field is first responder");
        return false;
    }
    return settle();
}

// `what` serves only the failure messages. The result says whether the touch landed on the view,
// not whether anything reacted to it.
bool ScreenBuild::tap(const uikit::UIViewPtr& view, std::string_view what) {
    if (!view) {
        fail("there is no " + std::string(what) + " to tap");
        return false;
    }
    auto hit = uikit::UIEventDriver(window_).tap(view);
    settle();
    // The touch may land on a subview, such as a label inside a button, so the walk goes up from
    // the hit view. If another view covers the target, the walk never meets it and the failure
    // names what was hit.
    for (auto v = hit; v; v = v->superview()) {
        if (v == view) return true;
    }
    fail("a tap on the " + std::string(what) + " reached " + (hit ? hit->className() : std::string("nothing")));
    return false;
}

// Matches a case-sensitive part of the label, and the first match wins: "Rent" would also take an
// earlier "Rental period". Pass enough of the label to be unambiguous.
bool ScreenBuild::tapElement(std::string_view label) {
    uikit::UIScreenDriver screen(window_);
    std::string shown;
    for (const auto& element : screen.snapshot()) {
        const auto text = element.label.value_or("");
        if (text.find(label) != std::string::npos) {
            bool tapped = screen.tap(element);
            settle();
            if (!tapped) fail("the element \"" + text + "\" does not take a tap");
            return tapped;
        }
        // Collects the labels passed over, so that the failure message can list what the screen
        // offered.
        if (!text.empty()) shown += (shown.empty() ? "" : ", ") + ("\"" + text + "\"");
    }
    fail("no element of the screen is labelled \"" + std::string(label) + "\" (it shows " + shown + ")");
    return false;
}

void ScreenBuild::wait(double seconds) {
    uikit::UIEventDriver::wait(seconds);
    settle();
}

// Only records the message; the build function carries on unless it returns by itself.
void ScreenBuild::fail(std::string message) { failures_.push_back(std::move(message)); }

// Walks with its own stack instead of recursion. For a root with subviews A and B, where A holds
// A1, the result is root, A, A1, B. A null root gives an empty list.
std::vector<uikit::UIViewPtr> viewsBelow(const uikit::UIViewPtr& root) {
    std::vector<uikit::UIViewPtr> views;
    if (!root) return views;
    std::vector<uikit::UIViewPtr> pending{root};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        views.push_back(view);
        const auto& children = view->subviews();
        // Pushed in reverse because the stack hands back the last one first; this keeps siblings
        // in drawing order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return views;
}

// MARK: The process

void prepareScreenProcess(const ScreenVariant& variant, const ScreenProcessOptions& options) {
    // The clock is chosen before anything reads it.
    if (options.installManualClock) foundation::Clock::install(std::make_shared<foundation::ManualClock>());
    // The overrides come before prepareHostLaunch, which loads the fonts from the main bundle they
    // name.
    auto& process = foundation::ProcessInfo::processInfo();
    if (!options.mainBundlePath.empty())
        process.setEnvironmentOverride(std::string(foundation::Bundle::mainBundleEnvironmentKey),
                                       options.mainBundlePath);
    if (!options.homePath.empty()) process.setEnvironmentOverride("QUELMO_HOME", options.homePath);

    // The way the application starts in the host: the device (its language with the listing
    // service's region, light or dark) and the main bundle's fonts.
    uikithost::UIHostOptions device;
    device.device = variant.device == ScreenDevice::pad ? uikithost::UIHostDevice::pad : uikithost::UIHostDevice::phone;
    device.language = variant.language;
    device.dark = variant.appearance == ScreenAppearance::dark;
    device.region = options.region;
    uikithost::prepareHostLaunch(device);

    // What the application's launch sets up for every screen: its bars' and controls' appearance
    // and the listing pictures' service.
    quelmoapp::setupQuelmoAppearance();
    qmuibase::QMUIImageService::CreateImageServiceWithWebService(quelmodal::QMDServiceFactory::imageService());
}

// The entry's serviceFaults are not sent from here; they have to be in place before the call.
ScreenRunResult runScreenEntry(const ScreenEntry& entry, const ScreenVariant& variant) {
    ScreenRunResult result;
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    ScreenBuild build(variant, window);
    // Without the service the state is not built, but the window is still settled, drawn and
    // checked, so the result also lists the promises that do not show.
    if (entry.needsListingService && build.apiBaseUrl().empty()) {
        build.fail("the listing service is not running: apiBaseUrl is not set");
    } else if (entry.build) {
        entry.build(build);
    }
    (void)build.settle();
    // Whatever the state shows on top (an alert, a sheet) is in the key window's hierarchy or its own window.
    auto shown = uikit::UIWindow::keyWindow();
    if (!shown) shown = window;
    // What the summary promises shows, as the host's `expect` would find it.
    if (!entry.shows.empty()) {
        const auto text = uikithost::UIHostScreen::capture(shown).text();
        for (const auto& promise : entry.shows) {
            const auto& expected = promise.in(variant.language);
            // Finds the text anywhere in the captured screen, so "Haus" is also satisfied by a
            // longer word containing it. The loop goes on after a miss, which gives each absent
            // text its own failure.
            if (text.find(expected) == std::string::npos)
                build.fail("the state promises \"" + expected + "\", which does not show");
        }
    }
    // Drawn even after failures, so the image shows the state that went wrong.
    result.image = uikit::renderWindowImage(shown, screenImageScale);
    if (!result.image) build.fail("the window could not be drawn");
    if (result.image) result.findings = uikit::auditScreen(shown, *result.image, screenImageScale);
    // Copied last, so that unmet promises and a failed drawing are included.
    result.failures = build.failures();
    return result;
}

}  // namespace quelmoscreens
