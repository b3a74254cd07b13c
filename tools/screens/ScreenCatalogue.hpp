#pragma once
// The screen catalogue: every landed screen in its typical states, each built
// through the screen's public interface into a fresh key window, the way the
// system shows it. An entry is a screen name, a state name and the function
// that builds that state; each deliverable adds its entries in its own file
// (QMUIViewControllersScreens.cpp, …), so a new screen joins by adding
// entries there.
//
// A run of one entry in one variant (device, appearance, language) prepares
// the process as the host does, builds the state, settles, draws the window
// at scale 2 and audits it. Process-wide settings (screen, appearance,
// language) are set once per process, so the catalogue runs every entry and
// variant in a process of its own. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace quelmoscreens {

enum class ScreenDevice { phone, pad };
enum class ScreenAppearance { light, dark };

/// "phone" (390 × 844) or "pad" (820 × 1180).
std::string_view rawValue(ScreenDevice device);
std::optional<ScreenDevice> screenDeviceFromRawValue(std::string_view text);
/// "light" or "dark".
std::string_view rawValue(ScreenAppearance appearance);
std::optional<ScreenAppearance> screenAppearanceFromRawValue(std::string_view text);

struct ScreenVariant {
    ScreenDevice device = ScreenDevice::phone;
    ScreenAppearance appearance = ScreenAppearance::light;
    /// "en" or "de": the device language and the texts.
    std::string language = "en";

    /// "phone-light-en": the suffix of the variant's files.
    std::string name() const;
    bool operator==(const ScreenVariant&) const = default;
};

/// Every variant the catalogue shows: phone and pad, light and dark, en and de.
std::vector<ScreenVariant> allScreenVariants();

class ScreenBuild;

/// A fault the listing service injects for the whole run, as the JSON body of
/// POST /_control/faults. Entries that need one match a request only they make
/// (a query text of their own), so parallel runs of other entries are untouched.
struct ScreenServiceFault {
    std::string json;
};

/// A text a state promises to show, as the screen's text tree holds it (what the host's `expect`
/// finds), in the catalogue's languages; `de` empty when it reads the same.
struct ScreenPromise {
    ScreenPromise(const char* text) : en(text) {}
    ScreenPromise(std::string en, std::string de = {}) : en(std::move(en)), de(std::move(de)) {}
    std::string en;
    std::string de;
    /// The text in `language` ("en" or "de").
    const std::string& in(std::string_view language) const { return language == "de" && !de.empty() ? de : en; }
};

struct ScreenEntry {
    /// The screen, lower case with dashes ("search-mask"): its folder of PNGs.
    std::string screen;
    /// The state ("rent-filled", "keyboard-up").
    std::string state;
    /// What a person sees in this state, for the index page.
    std::string summary;
    /// Builds the state into the build's key window; failures go to ScreenBuild::fail.
    void (*build)(ScreenBuild& build) = nullptr;
    /// The state needs the listing service at "apiBaseUrl".
    bool needsListingService = false;
    std::vector<ScreenServiceFault> serviceFaults;
    /// What the summary names: texts that must show once the state is built, or the state failed
    /// (a silent empty list, a blank page).
    std::vector<ScreenPromise> shows;
};

/// What a state needs beyond the prepared process.
struct ScreenEntryNeeds {
    /// The listing service at "apiBaseUrl".
    bool listingService = false;
    std::vector<ScreenServiceFault> serviceFaults = {};
    /// The texts the state promises (ScreenEntry::shows).
    std::vector<ScreenPromise> shows = {};
};

/// The entries, in the order the index shows them.
class ScreenCatalogue {
public:
    void add(std::string screen, std::string state, std::string summary, void (*build)(ScreenBuild& build),
             ScreenEntryNeeds needs = {});
    const std::vector<ScreenEntry>& entries() const { return entries_; }
    /// The entry of `screen` and `state`; null when there is none.
    const ScreenEntry* find(std::string_view screen, std::string_view state) const;

private:
    std::vector<ScreenEntry> entries_;
};

/// The catalogue with every deliverable's entries.
ScreenCatalogue makeScreenCatalogue();

// Each deliverable's entries (one file each).
void addQMUIViewControllersScreens(ScreenCatalogue& catalogue);
void addQMUIUtilsScreens(ScreenCatalogue& catalogue);
void addQMUIControlsScreens(ScreenCatalogue& catalogue);
void addQuelmoAppScreens(ScreenCatalogue& catalogue);
void addQuelmoAppSearchHistoryScreens(ScreenCatalogue& catalogue);
void addQuelmoAppSearchTabScreens(ScreenCatalogue& catalogue);
void addQuelmoAppWatchlistNudgeScreens(ScreenCatalogue& catalogue);
void addQuelmoAppDetailPageScreens(ScreenCatalogue& catalogue);
void addQuelmoAppContactFormScreens(ScreenCatalogue& catalogue);
void addQuelmoAppDetailSectionsScreens(ScreenCatalogue& catalogue);
void addTervoNativeSDKScreens(ScreenCatalogue& catalogue);
void addQuelmoAppResultListScreens(ScreenCatalogue& catalogue);
void addQuelmoAppLocationPickerScreens(ScreenCatalogue& catalogue);
void addQuelmoAppResultMapScreens(ScreenCatalogue& catalogue);

/// What a state's build function works with: the variant, a fresh key window
/// the size of the screen, and waits that give up with a message instead of
/// hanging.
class ScreenBuild {
public:
    ScreenBuild(const ScreenVariant& variant, std::shared_ptr<uikit::UIWindow> window);

    const ScreenVariant& variant() const { return variant_; }
    const std::shared_ptr<uikit::UIWindow>& window() const { return window_; }
    /// The listing service's base URL ("apiBaseUrl"); empty when it is not set.
    std::string apiBaseUrl() const;

    /// Makes `controller` the window's root and settles.
    void show(const std::shared_ptr<uikit::UIViewController>& controller);
    /// Shows `controller` as the root of a navigation controller and settles.
    void showInNavigation(const std::shared_ptr<uikit::UIViewController>& controller);
    /// Presents `controller` over the window's top controller (animated, as the system does) and settles.
    void present(const std::shared_ptr<uikit::UIViewController>& controller);
    /// The top-most controller the window shows.
    std::shared_ptr<uikit::UIViewController> topViewController() const;

    /// Runs the main loop and settles until `condition` holds; false (and a failure naming `what`) after the limit.
    bool waitUntil(const std::function<bool()>& condition, std::string_view what, double seconds = 20);
    /// Settles the UI; a failure when it does not settle.
    bool settle();
    /// Types into the first responder as the keyboard does, then settles; a failure when nothing takes text.
    bool type(std::string_view text);
    /// Taps the view's centre as a finger does, then settles; a failure when the touch lands elsewhere.
    bool tap(const uikit::UIViewPtr& view, std::string_view what);
    /// Taps the first element of the screen (as the screen reader lists them) whose label holds `label`, then
    /// settles; a failure naming the labels shown when there is none.
    bool tapElement(std::string_view label);
    /// Lets `seconds` pass on the manual clock (a fade, a delayed focus), then settles.
    void wait(double seconds);

    /// Records that the state could not be built as intended.
    void fail(std::string message);
    const std::vector<std::string>& failures() const { return failures_; }

private:
    ScreenVariant variant_;
    std::shared_ptr<uikit::UIWindow> window_;
    std::vector<std::string> failures_;
};

/// The views below `root` (itself included), depth first in drawing order.
std::vector<uikit::UIViewPtr> viewsBelow(const uikit::UIViewPtr& root);

/// The first view of class T below `root` that `accepts`; null when there is none.
template <class T>
std::shared_ptr<T> firstViewBelow(const uikit::UIViewPtr& root,
                                  const std::function<bool(const T&)>& accepts = nullptr) {
    for (const auto& view : viewsBelow(root)) {
        if (auto typed = std::dynamic_pointer_cast<T>(view); typed && (!accepts || accepts(*typed))) return typed;
    }
    return nullptr;
}

/// How the process is prepared for one variant.
struct ScreenProcessOptions {
    /// The application's resources ("QuelmoApp/Resources"); QUELMO_MAIN_BUNDLE is kept when empty.
    std::string mainBundlePath;
    /// The sandbox's home folder ("QUELMO_HOME"), fresh for each state so that nothing one stored shows in
    /// another; QUELMO_HOME is kept when empty.
    std::string homePath;
    /// Installs a manual clock (tests that installed their own pass false).
    bool installManualClock = true;
    /// The device's region ("DE"); empty: the one the host gives the language (CH).
    std::string region = {};
};

/// Prepares this process for `variant` the way the host starts the application
/// (uikithost::prepareHostLaunch: the screen, idiom, appearance, language with its
/// region, the main bundle's fonts), with the main bundle, home and clock the
/// options name. Call once, before anything reads them.
void prepareScreenProcess(const ScreenVariant& variant, const ScreenProcessOptions& options);

struct ScreenRunResult {
    /// The window drawn at scale 2; null when nothing could be drawn.
    coregraphics::CGImagePtr image;
    std::vector<uikit::UIScreenAuditFinding> findings;
    /// Why the state could not be built as intended.
    std::vector<std::string> failures;
};

/// The scale of the catalogue's drawings.
inline constexpr uikit::CGFloat screenImageScale = 2;

/// Builds `entry` in a fresh key window of the prepared process, settles, draws and audits it; a
/// promised text that does not show is a failure.
ScreenRunResult runScreenEntry(const ScreenEntry& entry, const ScreenVariant& variant);

}  // namespace quelmoscreens
