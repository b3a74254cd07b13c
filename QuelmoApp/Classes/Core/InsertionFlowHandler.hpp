#pragma once
// Placing an advertisement happens on the listing service's web site: this
// opens its create-ad page or the user's own ads in the browser, with the
// campaign parameters that attribute the visit to the application.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"

namespace quelmodal {
class QMDFirebaseServiceInterface;
}

namespace quelmoapp {

class URLOpener;

/// The screen that starts the flow.
enum class InsertionSourceScreen { insert, more };

enum class InsertionFlowOption {
    /// The create button leads to the user's ads page instead of the create page.
    insertionAlternateFlow,
};

class InsertionFlowHandler {
public:
    InsertionFlowHandler(std::shared_ptr<URLOpener> urlOpener,
                         const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& firebaseConfig,
                         InsertionSourceScreen source);

    const std::vector<InsertionFlowOption>& options() const { return options_; }

    void openInsertionFlow();
    void openMyAdsFlow();

    /// The addresses the two calls open; none when the pieces form no valid URL.
    std::optional<foundation::URL> insertionFlowURL() const;
    std::optional<foundation::URL> myAdsFlowURL() const;

private:
    enum class CampaignKind { create, view };

    std::optional<foundation::URL> myAdsURL(CampaignKind kind) const;
    std::optional<foundation::URL> createAdURL() const;
    std::string campaign(CampaignKind kind) const;
    void openURL(const std::optional<foundation::URL>& url);

    std::shared_ptr<URLOpener> urlOpener_;
    InsertionSourceScreen source_;
    std::vector<InsertionFlowOption> options_;
    std::string languageCode_;
};

}  // namespace quelmoapp
