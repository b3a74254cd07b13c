#pragma once
// The access token of the alerts back end (OAuth 2.0 client-credentials grant,
// RFC 6749 section 4.4). The token lives in memory and in the keychain
// (CognitoTokenStore); its type, lifetime and time of issue live in the
// standard user defaults. A token counts as expired 30 s before the end of a
// lifetime of at least 31 s (a shorter lifetime is taken whole); any number of
// callers with an expired token cause one request to the endpoint, and every
// one of them is answered once when it ends: with the token type and the token
// after a success, with neither after a failure.
//
// Main thread only: the endpoint's answers arrive there, and the service takes
// no lock. A still-valid token and a request the session manager refuses to
// send are answered at once, on the calling (main) thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QuelmoDAL/Classes/Services/QMDPService.hpp"

namespace quelmodal {

class QMDCognitoAuthenticationService : public QMDPService,
                                        public std::enable_shared_from_this<QMDCognitoAuthenticationService> {
public:
    using Completion = foundation::UniqueFunction<void(const std::optional<std::string>& tokenType,
                                                       const std::optional<std::string>& token)>;

    static constexpr std::string_view lastAuthenticationDateKey =
        "QMDCognitoAuthenticationService_LastAuthenticationDate";
    static constexpr std::string_view tokenTypeKey = "QMDCognitoAuthenticationService_TokenType";
    static constexpr std::string_view accessTokenTTLKey = "QMDCognitoAuthenticationService_AccessTokenTTL";
    /// Written at creation when no lifetime is stored.
    static constexpr std::uint64_t defaultAccessTokenTTL = 3600;
    /// Lifetimes of at least this many seconds end this much earlier.
    static constexpr std::uint64_t expiryMarginThreshold = 31;
    static constexpr std::uint64_t expiryMargin = 30;
    static constexpr std::string_view tokenRequestContentType = "application/x-www-form-urlencoded";
    static constexpr std::string_view tokenResponseMIMEType = "application/json";

    /// Over the web service of the token endpoint, whose credential carries the client id (user)
    /// and secret (password). Stores the default lifetime when none is stored.
    static std::shared_ptr<QMDCognitoAuthenticationService> initWithWebService(
        std::shared_ptr<qmcore::QMCNWebService> webService);

    std::string className() const override { return "QMDCognitoAuthenticationService"; }

    /// Answers (token type, token): at once when the held token is valid, else when the token
    /// request ends (neither value after a failure).
    void retrieveAccessToken(Completion completion);
    /// Loads the keychain's token when none is in memory; true without a token, without a
    /// last-authentication date, or once the lifetime (less the margin) has passed.
    bool isAccessTokenExpired();
    /// Sets "Authorization" to the token type, a blank and the token.
    void provideRequestWithAccessInformation(foundation::URLRequest& request) const;
    /// "grant_type=client_credentials&client_id=<id>&scope=sn/default" in UTF-8.
    static foundation::Data prepareHTTPBodyForAquiringAccessTokenUsingClientID(std::string_view clientID);
    /// True while the web service's session manager has a running request.
    bool isRemoteRequestRunning() const;
    /// The token of a new token store (the keychain's), or none.
    std::optional<std::string> accessTokenFromKeychain() const;
    /// Through a new token store: none removes the stored token, a text replaces it.
    void persistAccessToken(const std::optional<std::string>& token) const;
    /// Answer and empty the pending completions: with the stored values, or with neither.
    void serveQueries();
    void serveQueriesWithErrorState();

    const std::shared_ptr<qmcore::QMCNWebService>& webService() const { return webService_; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> token) { accessToken_ = std::move(token); }
    /// The callers waiting for the request in flight.
    std::size_t pendingCompletionCount() const { return completionHandlers_.size(); }

    // Kept in the standard user defaults: every read goes there; none (or lifetime 0) removes.
    std::optional<foundation::Date> lastAuthenticationDate() const;
    void setLastAuthenticationDate(std::optional<foundation::Date> date) const;
    std::optional<std::string> tokenType() const;
    void setTokenType(const std::optional<std::string>& tokenType) const;
    std::uint64_t accessTokenTTL() const;
    void setAccessTokenTTL(std::uint64_t seconds) const;

private:
    QMDCognitoAuthenticationService() = default;
    void requestCompleted(const std::shared_ptr<qmcore::QMCNFuture>& future, Completion completion);
    void requestFailed(Completion completion);

    std::shared_ptr<qmcore::QMCNWebService> webService_;
    std::optional<std::string> accessToken_;
    std::vector<Completion> completionHandlers_;
};

}  // namespace quelmodal
