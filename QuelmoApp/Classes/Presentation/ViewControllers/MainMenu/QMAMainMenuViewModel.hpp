#pragma once
// What the main menu shows and the actions that need no screen: the sections
// and their rows (by the remote account switch, the device's mail set-up and
// whether the build shows the developer sections), the rows' texts, icons and
// browser pages, the section titles with the company title from the remote
// configuration, and the environment switch, which saves the object store's
// contexts before the process ends through a replaceable exit. Both tables
// are evaluated on every call, so a changed switch shows at the next reload.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Combine/Publisher.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace quelmodal {
class QMDFirebaseServiceInterface;
}

namespace quelmoapp {

enum class QMAMainMenuRowIndex : long {
    custom = 0,
    insertion,
    blog,
    affordabilityCalculator,
    share,
    feedback,
    about,
    legalDetails,
    disclaimer,
    privacyPolicy,
    termsConditions,
    test,
    prod,
    hats,
    firebaseToken,
    remoteOverride,
    localOverride,
};
constexpr long rawValue(QMAMainMenuRowIndex row) { return static_cast<long>(row); }
/// None outside 0 to 16.
std::optional<QMAMainMenuRowIndex> mainMenuRowIndexFromRawValue(long rawValue);

enum class QMAMainMenuSectionIndex : long {
    main = 0,
    app,
    exclusive,
    company,
    environment,
    remoteConfigOverride,
    localConfigOverride,
    diagnostics,
};
/// None outside 0 to 7.
std::optional<QMAMainMenuSectionIndex> mainMenuSectionIndexFromRawValue(long rawValue);

/// The user-defaults key and the keychain account of the access token the environment switch clears.
inline constexpr std::string_view kCognitoLastAuthenticationDateKey =
    "QMDCognitoAuthenticationService_LastAuthenticationDate";
inline constexpr std::string_view kCognitoAuthenticationAccount = "QMDCognitoAuthenticationService";

class QMAMainMenuViewModel {
public:
    struct Services {
        std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> remoteConfig;
        std::function<bool()> canSendMail;
        /// Development builds show the four developer sections.
        bool showsDeveloperSections = false;
        std::shared_ptr<foundation::UserDefaults> userDefaults;
        /// Saves the object store's contexts.
        std::function<void()> saveContexts;
        /// Ends the process with a status.
        std::function<void(int)> exitProcess;
    };
    /// The shared remote configuration, the mail stand-in, the build's developer sections,
    /// the standard user defaults, the shared object service's context and the process exit.
    static Services defaultServices();

    explicit QMAMainMenuViewModel(Services services = defaultServices());

    /// 4, or 8 where the build shows the developer sections.
    long sectionCount() const;
    /// The rows of a section; none for an index above 7.
    std::vector<QMAMainMenuRowIndex> rows(long section) const;
    /// The row at a path; none for an unknown section or a row beyond its section's rows.
    std::optional<QMAMainMenuRowIndex> row(long section, long row) const;
    /// The fixed title of a section: empty for the main section, the localised fallback for the
    /// company section (its remote title comes from quelmoTitle), none above 7.
    std::optional<std::string> sectionTitle(long section) const;

    static std::string rowText(QMAMainMenuRowIndex row);
    static uikit::UIImagePtr rowIcon(QMAMainMenuRowIndex row);
    /// The browser page of a legal row.
    static std::optional<std::string> browserPageIdentifier(QMAMainMenuRowIndex row);

    /// The company title: the remote "companyName" text in the application language (empty when it
    /// has none), or the localised "menu.section.quelmo.label" when the value can't be read or
    /// decoded. Delivers once, on the main queue.
    combine::AnyPublisher<std::string, combine::Never> quelmoTitle() const;

    /// Does nothing when the stored environment is absent, no text, or the chosen one; otherwise
    /// clears the access token and its time stamp, stores the choice, synchronises the defaults,
    /// saves the object store's contexts and exits with 0. Answers whether it switched.
    bool environmetSelector(std::string_view chosenEnvironment) const;

    const Services& services() const { return services_; }

private:
    Services services_;
};

}  // namespace quelmoapp
