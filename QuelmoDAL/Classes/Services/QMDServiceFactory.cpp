/*
 * Builds the hosts, base URLs, credentials and lazily created services of the legacy web back end
 * from one process-wide factory. The environment, client identifier, delegate and credential
 * lengths sit behind one mutex, which the accessors hold for a single read or write. The static
 * functions read that state through shared(), so a separately built factory does not influence
 * them. A loopback root, when present, replaces the host before the environment is consulted. Each
 * shared service is built from the state found at its first call, so the setters must run before
 * it.
 */
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

#include <algorithm>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Generated/ServiceCredentials.hpp"

namespace quelmodal {

using foundation::URL;

namespace {

constexpr std::string_view tokenHostProduction = "auth.quelmo.test";
constexpr std::string_view tokenHostTest = "auth-test.quelmo.test";
constexpr std::string_view tokenEndpointPath = "/oauth2/token";

std::string lowercasedHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return host;
}

// The root R of a loopback "apiBaseUrl" (scheme, host and port, no trailing "/"), by the REST
// layer's rule for a mock root, restricted to loopback hosts.
std::optional<std::string> loopbackMockRoot() {
    auto text = qmnetwork::HttpEndpoint::environmentMockApiURL();
    if (!text) return std::nullopt;
    auto root = qmnetwork::QMBaseURL::localhost(*text).url();
    if (!root) return std::nullopt;
    const std::string host = lowercasedHost(root->host().value_or(""));
    // The match is exact, so a longer name that merely starts with "localhost" is refused; the
    // IPv6 loopback is listed with and without brackets to cover both spellings of a host.
    if (host != "localhost" && host != "127.0.0.1" && host != "::1" && host != "[::1]") return std::nullopt;
    // Trailing slashes go because callers append their own "/" or path: a root R given as "R//"
    // comes back as "R".
    std::string rootText = root->absoluteString();
    while (!rootText.empty() && rootText.back() == '/') rootText.pop_back();
    return rootText;
}

std::string productionWebHost() {
    if (auto root = loopbackMockRoot()) return *root + "/";
    return std::string(kQMDServiceProtocolPath) + std::string(kQMDServiceSubDomainProdPath) + "." +
           std::string(kQMDServiceDomainPath) + "/";
}

// The text percent-encoded with the query-allowed set, as a URL. The texts are built from
// constants and a checked root, so the production host is only a guard.
URL encodedURL(const std::string& text) {
    if (auto url = URL::create(foundation::addingPercentEncoding(text, foundation::URLCharacterSet::urlQueryAllowed())))
        return *url;
    return *URL::create(productionWebHost());
}

}  // namespace

QMDServiceFactory& QMDServiceFactory::shared() {
    // Created once even under concurrent first calls, and never deleted, so it stays usable while
    // other statics are destroyed at exit.
    static auto* factory = new QMDServiceFactory();
    return *factory;
}

QMDServiceFactory::QMDServiceFactory() { initWithEnvironmentInitialization(); }

// Runs from the constructor, and can be called again to return the identifier and environment to
// their defaults; the delegate is left as it is.
void QMDServiceFactory::initWithEnvironmentInitialization() {
    setClientIdentifier(std::string(QMDClientIdentifierDefault));
    environmentInitialization();
}

void QMDServiceFactory::environmentInitialization() { setEnvironmentSelected(environmentProduction); }

void QMDServiceFactory::fooBarMagic(std::uint64_t environment) {
    std::lock_guard lock(mutex_);
    // Fixed numbers, not measured from the generated credentials, so a credential of another
    // length needs a change here too. Anything but the test environment gets 16.
    fooLen_ = 6;
    barLen_ = environment == environmentTest ? 8 : 16;
}

std::shared_ptr<qmcore::QMCNWebServiceDelegate> QMDServiceFactory::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void QMDServiceFactory::setDelegate(std::weak_ptr<qmcore::QMCNWebServiceDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::string QMDServiceFactory::clientIdentifier() const {
    std::lock_guard lock(mutex_);
    return clientIdentifier_;
}

void QMDServiceFactory::setClientIdentifier(std::string clientIdentifier) {
    std::lock_guard lock(mutex_);
    clientIdentifier_ = std::move(clientIdentifier);
}

std::uint64_t QMDServiceFactory::environmentSelected() const {
    std::lock_guard lock(mutex_);
    return environmentSelected_;
}

void QMDServiceFactory::setEnvironmentSelected(std::uint64_t environment) {
    {
        // The inner scope releases the mutex before fooBarMagic locks it again; std::mutex is not
        // recursive, so holding it across that call could deadlock.
        std::lock_guard lock(mutex_);
        environmentSelected_ = environment;
    }
    fooBarMagic(environment);
}

std::uint64_t QMDServiceFactory::fooLen() const {
    std::lock_guard lock(mutex_);
    return fooLen_;
}

std::uint64_t QMDServiceFactory::barLen() const {
    std::lock_guard lock(mutex_);
    return barLen_;
}

std::string QMDServiceFactory::hostname() const {
    if (auto root = loopbackMockRoot()) return *root + "/";
    // environmentSelected() takes the mutex itself, so this function must not hold it. Only 0
    // selects "test"; 1 or 2 gives "www".
    const std::string_view subDomain =
        environmentSelected() == environmentTest ? kQMDServiceSubDomainTestPath : kQMDServiceSubDomainProdPath;
    return std::string(kQMDServiceProtocolPath) + std::string(subDomain) + "." + std::string(kQMDServiceDomainPath) +
           "/";
}

std::optional<URL> QMDServiceFactory::hostnameURL() const { return encodedURL(hostname()); }

// The base ends in "/", so relative text is added below it: "real-estates" gives
// "rs/real-estates". Without that slash, resolution would replace "rs" itself.
std::optional<URL> QMDServiceFactory::urlWithString(std::string_view text) { return URL::create(text, baseURL()); }

URL QMDServiceFactory::baseURL() { return encodedURL(shared().hostname() + "rs/"); }

URL QMDServiceFactory::metadataBaseURL() { return encodedURL(shared().hostname() + "rs/meta-data/"); }

URL QMDServiceFactory::cmsBaseURL() { return encodedURL(productionWebHost() + "cms-rs/"); }

URL QMDServiceFactory::tokenEndpointURL() {
    if (auto root = loopbackMockRoot()) return encodedURL(*root + std::string(tokenEndpointPath));
    // The comparison here is with production, so a value other than 2 takes the test host, whereas
    // hostname() takes "www" for anything but 0.
    const bool production = shared().environmentSelected() == environmentProduction;
    return encodedURL(std::string(kQMDServiceProtocolPath) +
                      std::string(production ? tokenHostProduction : tokenHostTest) + std::string(tokenEndpointPath));
}

// doFoo and doBar choose by the same comparison and must keep doing so, or the user name of one
// environment would be paired with the password of the other.
std::string QMDServiceFactory::doFoo() {
    return std::string(shared().environmentSelected() == environmentTest ? generated::legacyUserTest
                                                                         : generated::legacyUserProd);
}

std::string QMDServiceFactory::doBar() {
    return std::string(shared().environmentSelected() == environmentTest ? generated::legacyPasswordTest
                                                                         : generated::legacyPasswordProd);
}

std::string QMDServiceFactory::doFooCognitoPROD() { return std::string(generated::tokenClientIdProd); }
std::string QMDServiceFactory::doBarCognitoPROD() { return std::string(generated::tokenClientSecretProd); }
std::string QMDServiceFactory::doFooCognitoTEST() { return std::string(generated::tokenClientIdTest); }
std::string QMDServiceFactory::doBarCognitoTEST() { return std::string(generated::tokenClientSecretTest); }

foundation::URLCredential QMDServiceFactory::credentialWithFooAndBar() {
    return foundation::URLCredential(doFoo(), doBar(), foundation::URLCredential::Persistence::none);
}

foundation::URLSessionConfiguration QMDServiceFactory::ephemeralAndNoCacheUrlSessionConfiguration() {
    auto configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
    configuration.requestCachePolicy = foundation::URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    return configuration;
}

// Identifier and delegate are read at this moment, each under its own lock, so a setter called
// later does not change what this service was given.
std::shared_ptr<qmcore::QMCNWebService> QMDServiceFactory::legacyWebService(const URL& baseURL) {
    auto& factory = shared();
    return qmcore::QMCNWebService::create(foundation::URLSessionConfiguration::defaultConfiguration(),
                                          credentialWithFooAndBar(), baseURL, factory.clientIdentifier(),
                                          factory.delegate());
}

std::shared_ptr<QMDObjectService> QMDServiceFactory::objectService() {
    // Function-local statics are created once, also under concurrent first calls; never destroyed.
    static auto* service = new std::shared_ptr<QMDObjectService>([] {
        // urlWithString can yield no URL; the service then falls back to the plain "rs/" base. The
        // initializer must not lead back into objectService(), since re-entering a static's own
        // initialization is undefined behaviour.
        auto url = urlWithString("real-estates");
        return initService<QMDObjectService>(url ? *url : baseURL());
    }());
    return *service;
}

std::shared_ptr<QMDCognitoAuthenticationService> QMDServiceFactory::cognitoAuthenticationService() {
    static auto* service = new std::shared_ptr<QMDCognitoAuthenticationService>([] {
        auto& factory = shared();
        // Read once, so the client id and secret come from the same environment. Under a loopback
        // root the endpoint becomes the local one, while the credential still follows the
        // environment.
        const bool production = factory.environmentSelected() == environmentProduction;
        foundation::URLCredential credential(production ? doFooCognitoPROD() : doFooCognitoTEST(),
                                             production ? doBarCognitoPROD() : doBarCognitoTEST(),
                                             foundation::URLCredential::Persistence::none);
        auto webService =
            qmcore::QMCNWebService::create(ephemeralAndNoCacheUrlSessionConfiguration(), std::move(credential),
                                           tokenEndpointURL(), factory.clientIdentifier(), factory.delegate());
        return QMDCognitoAuthenticationService::initWithWebService(std::move(webService));
    }());
    return *service;
}

// Hands out the bare web service, with no QMDPService around it, built from the same arguments
// legacyWebService(baseURL()) would use.
std::shared_ptr<qmcore::QMCNWebService> QMDServiceFactory::imageService() {
    static auto* service = new std::shared_ptr<qmcore::QMCNWebService>([] {
        auto& factory = shared();
        return qmcore::QMCNWebService::create(foundation::URLSessionConfiguration::defaultConfiguration(),
                                              credentialWithFooAndBar(), baseURL(), factory.clientIdentifier(),
                                              factory.delegate());
    }());
    return *service;
}

}  // namespace quelmodal
