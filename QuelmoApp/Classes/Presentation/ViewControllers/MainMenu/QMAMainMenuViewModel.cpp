#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewModel.hpp"

#include <cstdlib>

#include "Platform/Combine/Publishers.hpp"
#include "Platform/Combine/Scheduler.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QuelmoApp/Classes/Core/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

using Row = QMAMainMenuRowIndex;
using Section = QMAMainMenuSectionIndex;

constexpr long kSectionCount = 4;
constexpr long kSectionCountWithDeveloperSections = 8;

struct RowContent {
    std::string_view text;
    /// A localisation key, else a developer text shown capitalised.
    bool localised;
    /// The page a legal row opens in the browser.
    std::string_view browserPage;
};

RowContent rowContent(Row row) {
    switch (row) {
        case Row::custom:
            return {"", false, ""};
        case Row::insertion:
            return {"menu.main.insertion.label", true, ""};
        case Row::blog:
            return {"menu.sub.living.label", true, ""};
        case Row::affordabilityCalculator:
            return {"menu.sub.affordabilityCalculator.label", true, ""};
        case Row::share:
            return {"menu.sub.share.label", true, ""};
        case Row::feedback:
            return {"menu.sub.feedback.label", true, ""};
        case Row::about:
            return {"menu.sub.about.label", true, "mob_ios_about"};
        case Row::legalDetails:
            return {"menu.sub.legalDetails.label", true, "mob_ios_impressum"};
        case Row::disclaimer:
            return {"menu.sub.disclaimer.label", true, "mob_ios_disclaimer"};
        case Row::privacyPolicy:
            return {"menu.sub.privacyPolicy.label", true, "mob_ios_privacy"};
        case Row::termsConditions:
            return {"menu.sub.termsConditions.label", true, "mob_ios_agb"};
        case Row::test:
            return {"menu.sub.debugTest.label", true, ""};
        case Row::prod:
            return {"menu.sub.debugProd.label", true, ""};
        case Row::hats:
            return {"RESET HAPPINESS TRACKING SURVEY", false, ""};
        case Row::firebaseToken:
            return {"COPY INSTALLATION TOKEN", false, ""};
        case Row::remoteOverride:
            return {"REMOTE CONFIG OVERRIDE", false, ""};
        case Row::localOverride:
            return {"LOCAL CONFIG OVERRIDE", false, ""};
    }
    return {"", false, ""};
}

std::string localisedFallbackTitle() { return foundation::NSLocalizedString("menu.section.quelmo.label"); }

}  // namespace

std::optional<QMAMainMenuRowIndex> mainMenuRowIndexFromRawValue(long rawValue) {
    if (rawValue < 0 || rawValue > static_cast<long>(Row::localOverride)) return std::nullopt;
    return static_cast<Row>(rawValue);
}

std::optional<QMAMainMenuSectionIndex> mainMenuSectionIndexFromRawValue(long rawValue) {
    if (rawValue < 0 || rawValue > static_cast<long>(Section::diagnostics)) return std::nullopt;
    return static_cast<Section>(rawValue);
}

QMAMainMenuViewModel::Services QMAMainMenuViewModel::defaultServices() {
    Services services;
    services.remoteConfig = QMAFirebase::sharedInstance();
    services.canSendMail = [] { return messageui::MFMailComposeViewController::canSendMail(); };
#ifdef NDEBUG
    services.showsDeveloperSections = false;
#else
    services.showsDeveloperSections = qmcore::QMCUtilities::buildConfigurationName() == "DEBUG";
#endif
    services.userDefaults = foundation::UserDefaults::standardUserDefaults();
    services.saveContexts = [] {
        if (auto objects = quelmodal::QMDServiceFactory::objectService()) {
            quelmodal::saveContext(objects->managedObjectContext());
        }
    };
    services.exitProcess = [](int status) { std::exit(status); };
    return services;
}

QMAMainMenuViewModel::QMAMainMenuViewModel(Services services) : services_(std::move(services)) {}

long QMAMainMenuViewModel::sectionCount() const {
    return services_.showsDeveloperSections ? kSectionCountWithDeveloperSections : kSectionCount;
}

std::vector<QMAMainMenuRowIndex> QMAMainMenuViewModel::rows(long section) const {
    const auto index = mainMenuSectionIndexFromRawValue(section);
    if (!index) return {};
    switch (*index) {
        case Section::main: {
            const bool accounts =
                services_.remoteConfig && services_.remoteConfig->remoteConfigBoolValue("userAccountEnabled");
            if (accounts) return {Row::custom, Row::insertion};
            return {Row::insertion};
        }
        case Section::app:
            if (services_.canSendMail && services_.canSendMail()) return {Row::share, Row::feedback};
            return {Row::share};
        case Section::exclusive:
            return {Row::blog, Row::affordabilityCalculator};
        case Section::company:
            return {Row::about, Row::legalDetails, Row::disclaimer, Row::privacyPolicy, Row::termsConditions};
        case Section::environment:
            return {Row::test, Row::prod};
        case Section::remoteConfigOverride:
            return {Row::remoteOverride};
        case Section::localConfigOverride:
            return {Row::localOverride};
        case Section::diagnostics:
            return {Row::hats, Row::firebaseToken};
    }
    return {};
}

std::optional<QMAMainMenuRowIndex> QMAMainMenuViewModel::row(long section, long row) const {
    const auto sectionRows = rows(section);
    if (row < 0 || row >= static_cast<long>(sectionRows.size())) return std::nullopt;
    return sectionRows[static_cast<std::size_t>(row)];
}

std::optional<std::string> QMAMainMenuViewModel::sectionTitle(long section) const {
    const auto index = mainMenuSectionIndexFromRawValue(section);
    if (!index) return std::nullopt;
    switch (*index) {
        case Section::main:
            return std::string();
        case Section::app:
            return foundation::NSLocalizedString("menu.section.app.label");
        case Section::exclusive:
            return foundation::NSLocalizedString("menu.section.exclusive.label");
        case Section::company:
            return localisedFallbackTitle();
        case Section::environment:
            return foundation::capitalized(foundation::NSLocalizedString("menu.section.environmentSelector.label"));
        case Section::remoteConfigOverride:
            return foundation::capitalized("REMOTE CONFIG OVERRIDE");
        case Section::localConfigOverride:
            return foundation::capitalized("LOCAL CONFIG OVERRIDE");
        case Section::diagnostics:
            return foundation::capitalized("DIAGNOSTICS");
    }
    return std::nullopt;
}

std::string QMAMainMenuViewModel::rowText(QMAMainMenuRowIndex row) {
    const auto content = rowContent(row);
    if (content.text.empty()) return {};
    return content.localised ? foundation::NSLocalizedString(content.text) : foundation::capitalized(content.text);
}

uikit::UIImagePtr QMAMainMenuViewModel::rowIcon(QMAMainMenuRowIndex row) {
    switch (row) {
        case Row::custom:
            return nullptr;
        case Row::insertion:
            return icons::pencil();
        case Row::blog:
            return icons::doubleBed();
        case Row::affordabilityCalculator:
            return icons::dollarSign();
        case Row::share:
            return icons::forwardApp();
        case Row::feedback:
            return icons::message();
        case Row::legalDetails:
            return icons::signature();
        case Row::disclaimer:
            return icons::exclamationMarkBubble();
        case Row::privacyPolicy:
            return icons::eye();
        case Row::termsConditions:
            return icons::eyeGlasses();
        case Row::about:
        case Row::test:
        case Row::prod:
        case Row::hats:
        case Row::firebaseToken:
        case Row::remoteOverride:
        case Row::localOverride:
            return uikit::UIImage::named("MenuDefault");
    }
    return nullptr;
}

std::optional<std::string> QMAMainMenuViewModel::browserPageIdentifier(QMAMainMenuRowIndex row) {
    const auto page = rowContent(row).browserPage;
    if (page.empty()) return std::nullopt;
    return std::string(page);
}

combine::AnyPublisher<std::string, combine::Never> QMAMainMenuViewModel::quelmoTitle() const {
    auto remote = services_.remoteConfig;
    auto future = combine::Future<std::string, combine::Never>::create(
        [remote](combine::Promise<std::string, combine::Never> promise) {
            FirebaseDataService<LocalizedString, std::string> service(
                remote, &quelmodal::QMDFirebaseServiceInterface::companyName,
                [](LocalizedString title) { return title.stringForPreferredLanguage().value_or(""); });
            service.fetchItems([promise](foundation::Result<std::string> title) {
                promise.succeed(title ? title.value() : localisedFallbackTitle());
            });
        });
    return combine::AnyPublisher<std::string, combine::Never>(future).receiveOn(combine::Scheduler::mainQueue());
}

bool QMAMainMenuViewModel::environmetSelector(std::string_view chosenEnvironment) const {
    foundation::dispatchPreconditionOnMain("QMAMainMenuViewModel::environmetSelector");
    const auto& defaults = services_.userDefaults;
    if (!defaults) return false;
    const auto stored = defaults->objectForKey(qmcore::kQMCServiceEnvironmentSelector);
    const auto* text = stored.asString();
    if (!text || *text == chosenEnvironment) return false;
    defaults->removeObject(kCognitoLastAuthenticationDateKey);
    quelmodal::QMCCKeychainAccess::sharedInstance()->deleteAuthIDForAccount(kCognitoAuthenticationAccount);
    // Every write of the defaults is on disk when it returns, so nothing waits for a synchronisation.
    defaults->set(foundation::Value(std::string(chosenEnvironment)), qmcore::kQMCServiceEnvironmentSelector);
    // The exit skips the save-on-terminate: unsaved changes of the object store are written first.
    if (services_.saveContexts) services_.saveContexts();
    if (services_.exitProcess) services_.exitProcess(0);
    return true;
}

}  // namespace quelmoapp
