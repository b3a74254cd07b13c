#pragma once
// Where handled links lead in the application: a listing's link to the
// detail-page presenter, a sweepstake link to the search tab through the
// navigation manager (the legacy search page for a cold start's block), and the search screen's deep-link step that
// carries an accepted link on at activation. The application installs one with
// `QMADeepLinkManager::sharedInstance().setNavigation(...)`. Main thread.

#include <string>

#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"

namespace quelmoapp {

class QMADeepLinkPageNavigation final : public QMADeepLinkNavigation {
public:
    /// The detail page for the listing, over the start-screen tab.
    void presentDeepLinkPage(const std::string& listingId) override;
    /// The legacy search page through the navigation manager.
    void switchToSearchController() override;
    /// With a link current: a listing whose id is known opens and the link is finished; one whose id is still
    /// being resolved opens once it is known; a sweepstake link selects the search tab and is cleaned up.
    void prepareForDeeplinking() override;
};

}  // namespace quelmoapp
