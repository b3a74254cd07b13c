/*
 * Obtains, keeps and renews an access token for callers that ask asynchronously.
 * retrieveAccessToken answers from the held token, queues the caller behind a running request, or
 * sends a request itself; requestCompleted or requestFailed then ends the round by answering the
 * sender first and the queue after it. Expiry is worked out anew on each check from the date and
 * lifetime in the user defaults, so a success has to write token, type, lifetime and date together
 * before anyone is answered. The sender's completion travels with the request's handlers;
 * completionHandlers_ holds only the callers who came while a request was running.
 */
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoDAL/Classes/Helpers/CognitoTokenStore.hpp"
#include "QuelmoDAL/Classes/Parsers/QMDCognitoAuthenticationParser.hpp"

namespace quelmodal {

namespace {

const std::shared_ptr<foundation::UserDefaults>& tokenDefaults() {
    return foundation::UserDefaults::standardUserDefaults();
}

// Raises a fatal error instead of letting a second thread touch accessToken_ and
// completionHandlers_. Only retrieveAccessToken calls it; the other methods leave the thread to
// their caller.
void checkTokenServiceThread() {
    if (!foundation::Thread::isMainThread())
        foundation::fatalError("QMDCognitoAuthenticationService is used on the main thread only");
}

// The MIME type without parameters, in lower case.
std::string bareMIMEType(std::string_view type) {
    // Without a ';' find gives npos and substr keeps the whole text. "Application/JSON ;
    // charset=utf-8" becomes "Application/JSON " here, loses its blank in the loop and ends as
    // "application/json".
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string lowered(type);
    // Lowers A to Z by hand, so the result does not depend on the process locale; other bytes stay
    // as they are.
    for (auto& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lowered;
}

}  // namespace

std::shared_ptr<QMDCognitoAuthenticationService> QMDCognitoAuthenticationService::initWithWebService(
    std::shared_ptr<qmcore::QMCNWebService> webService) {
    // The constructor is private, so make_shared cannot be used. The object must be owned by a
    // shared_ptr from the start, because retrieveAccessToken calls shared_from_this.
    std::shared_ptr<QMDCognitoAuthenticationService> service(new QMDCognitoAuthenticationService());
    service->webService_ = std::move(webService);
    // A lifetime stored by an earlier run is kept; 0 stands for "none stored", as accessTokenTTL
    // cannot tell the two apart.
    if (service->accessTokenTTL() == 0) service->setAccessTokenTTL(defaultAccessTokenTTL);
    return service;
}

std::optional<foundation::Date> QMDCognitoAuthenticationService::lastAuthenticationDate() const {
    return tokenDefaults()->objectForKey(lastAuthenticationDateKey).asDate();
}

void QMDCognitoAuthenticationService::setLastAuthenticationDate(std::optional<foundation::Date> date) const {
    tokenDefaults()->set(date ? foundation::Value(*date) : foundation::Value(), lastAuthenticationDateKey);
}

std::optional<std::string> QMDCognitoAuthenticationService::tokenType() const {
    const foundation::Value stored = tokenDefaults()->objectForKey(tokenTypeKey);
    if (const auto* text = stored.asString()) return *text;
    return std::nullopt;
}

void QMDCognitoAuthenticationService::setTokenType(const std::optional<std::string>& tokenType) const {
    tokenDefaults()->set(tokenType ? foundation::Value(*tokenType) : foundation::Value(), tokenTypeKey);
}

std::uint64_t QMDCognitoAuthenticationService::accessTokenTTL() const {
    return tokenDefaults()->objectForKey(accessTokenTTLKey).asUInt64().value_or(0);
}

void QMDCognitoAuthenticationService::setAccessTokenTTL(std::uint64_t seconds) const {
    // Zero is stored as a null value, which accessTokenTTL reads back as 0.
    tokenDefaults()->set(seconds == 0 ? foundation::Value() : foundation::Value(seconds), accessTokenTTLKey);
}

std::optional<std::string> QMDCognitoAuthenticationService::accessTokenFromKeychain() const {
    return CognitoTokenStore().token();
}

void QMDCognitoAuthenticationService::persistAccessToken(const std::optional<std::string>& token) const {
    CognitoTokenStore store;
    if (token) {
        store.persistToken(*token);
    } else {
        store.removeToken();
    }
}

// Not const: the first call without a token in memory fills accessToken_ from the keychain, and
// retrieveAccessToken then hands out that copy.
bool QMDCognitoAuthenticationService::isAccessTokenExpired() {
    if (!accessToken_) {
        accessToken_ = accessTokenFromKeychain();
        if (!accessToken_) return true;
    }
    auto issued = lastAuthenticationDate();
    if (!issued) return true;
    const double elapsed =
        foundation::Clock::current().now().timeIntervalSinceReferenceDate - issued->timeIntervalSinceReferenceDate;
    std::uint64_t lifetime = accessTokenTTL();
    // With a lifetime of 3600 the token expires after 3570 s, with 31 after 1 s, while 30 stays
    // 30. The threshold lies above the margin, so the unsigned subtraction cannot wrap below zero.
    // A lifetime of 0 makes a token expired from the moment it was issued.
    if (lifetime >= expiryMarginThreshold) lifetime -= expiryMargin;
    return elapsed >= static_cast<double>(lifetime);
}

void QMDCognitoAuthenticationService::provideRequestWithAccessInformation(foundation::URLRequest& request) const {
    // Uses whatever is held, without an expiry check. With neither type nor token the header is a
    // single blank, so call retrieveAccessToken first and use this after a success.
    request.setValue(tokenType().value_or("") + " " + accessToken_.value_or(""), "Authorization");
}

foundation::Data QMDCognitoAuthenticationService::prepareHTTPBodyForAquiringAccessTokenUsingClientID(
    std::string_view clientID) {
    std::string body = "grant_type=client_credentials&client_id=";
    body.append(clientID).append("&scope=sn/default");
    return foundation::Data(std::string_view(body));
}

bool QMDCognitoAuthenticationService::isRemoteRequestRunning() const {
    // A null web service counts as idle; retrieveAccessToken then finds no manager and answers
    // with neither value.
    return webService_ && !webService_->sessionManager()->futuresForRunningRequests().empty();
}

void QMDCognitoAuthenticationService::retrieveAccessToken(Completion completion) {
    checkTokenServiceThread();
    // This check must come first: it also loads the keychain's token into accessToken_, which the
    // next line passes on.
    if (!isAccessTokenExpired()) {
        completion(tokenType(), accessToken_);
        return;
    }
    if (isRemoteRequestRunning()) {
        // The queue is emptied only by serveQueries and serveQueriesWithErrorState, so each way a
        // request can end must reach one of them or these callers wait on.
        completionHandlers_.push_back(std::move(completion));
        return;
    }
    std::shared_ptr<qmcore::QMCNSessionManager> manager = webService_ ? webService_->sessionManager() : nullptr;
    std::optional<foundation::URLCredential> credential = manager ? manager->credential() : std::nullopt;
    // A missing web service, a missing credential and a credential without a user all end here,
    // before manager is dereferenced below.
    if (!credential || !credential->user()) {
        // Without a client id there is no body to send.
        completion(std::nullopt, std::nullopt);
        return;
    }
    auto request = manager->requestForURL(webService_->baseURL(), qmcore::QMCNHTTPMethod::POST);
    request.setValue(std::string(tokenRequestContentType), "content-type");
    request.setHTTPBody(prepareHTTPBodyForAquiringAccessTokenUsingClientID(*credential->user()));

    // One holder for the caller's completion: the session manager calls exactly one of the two
    // handlers, the failure one at once and on this thread.
    auto pending = std::make_shared<Completion>(std::move(completion));
    // Both handlers hold the service, so it lives until the request has ended even if its owner
    // lets go of it.
    auto self = shared_from_this();
    manager->requestDataUsingRequest(
        request,
        [self, pending](const std::shared_ptr<qmcore::QMCNFuture>& future) {
            self->requestCompleted(future, std::move(*pending));
        },
        [self, pending] { self->requestFailed(std::move(*pending)); });
}

// Each check that fails leaves through requestFailed before anything is stored, so a bad answer
// does not overwrite the previous token data.
void QMDCognitoAuthenticationService::requestCompleted(const std::shared_ptr<qmcore::QMCNFuture>& future,
                                                       Completion completion) {
    // Only the returned verdict matters here, hence the empty handler. webService_ is not null,
    // since the request was sent through its session manager.
    if (!webService_->checkErrorStateForFuture(future, [](const std::any&) {}))
        return requestFailed(std::move(completion));
    const auto& response = future->response();
    if (!response || !response->mimeType() || bareMIMEType(*response->mimeType()) != tokenResponseMIMEType)
        return requestFailed(std::move(completion));
    QMDCognitoAuthenticationParser parser(future, nullptr);
    parser.parse();
    // An answer without a token is no success: nothing is stored and nobody gets a token.
    if (parser.errorEncountered() || !parser.accessToken()) return requestFailed(std::move(completion));

    // All four values are written before the first completion runs. A completion that calls
    // retrieveAccessToken again then finds the new token with its matching date and lifetime, not
    // the expired state that would start another request.
    accessToken_ = parser.accessToken();
    persistAccessToken(accessToken_);
    setTokenType(parser.tokenType());
    setAccessTokenTTL(parser.expiresIn());
    setLastAuthenticationDate(foundation::Clock::current().now());
    if (completion) completion(tokenType(), accessToken_);
    serveQueries();
}

// Leaves the stored token, type, lifetime and date untouched, so a later retrieveAccessToken
// judges them afresh and can try again.
void QMDCognitoAuthenticationService::requestFailed(Completion completion) {
    if (completion) completion(std::nullopt, std::nullopt);
    serveQueriesWithErrorState();
}

void QMDCognitoAuthenticationService::serveQueries() {
    // Taken out first: a completion may ask again and must not be answered twice.
    auto waiting = std::exchange(completionHandlers_, {});
    // Type and token are copied once before the loop, so every waiting caller gets the same pair
    // even if a completion changes the service's state.
    const auto type = tokenType();
    const auto token = accessToken_;
    for (auto& completion : waiting) {
        if (completion) completion(type, token);
    }
}

void QMDCognitoAuthenticationService::serveQueriesWithErrorState() {
    // Emptied before the loop as in serveQueries: a completion that retries after the failure
    // joins a new round and is not added to the vector being walked.
    auto waiting = std::exchange(completionHandlers_, {});
    for (auto& completion : waiting) {
        if (completion) completion(std::nullopt, std::nullopt);
    }
}

}  // namespace quelmodal
