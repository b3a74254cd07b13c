#pragma once
// The process-wide source of the data layer's legacy web-service objects: the
// environment (always production here), the client identifier and the
// web-service delegate every web service it creates receives, the host and
// base URLs of the product's web back end, and the three shared services
// (object service, access-token service, image web service), each created once
// per process on first use, from any thread.
//
// Hosts: when "apiBaseUrl" holds a loopback root R (plain http or https on
// localhost, 127.0.0.1 or ::1, as the REST layer accepts it), the web host and
// the CMS base are R + "/" and the token endpoint is R + "/oauth2/token", so
// every client of the listing service reaches the local one; otherwise the
// product's own hosts serve.
//
// The credentials are build settings; no credential is ever logged.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLCredential.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QuelmoDAL/Classes/Services/QMDPService.hpp"

namespace quelmodal {

inline constexpr std::string_view QMDClientIdentifierDefault = "apple";
inline constexpr std::string_view QMDClientIdentifierMac = "mac";
inline constexpr std::string_view QMDClientIdentifieriPhone = "iPhone";
inline constexpr std::string_view QMDClientIdentifieriPad = "iPad";
inline constexpr std::string_view QMDClientIdentifierUniversal = "universal";
inline constexpr std::string_view kQMDServiceProtocolPath = "https://";
inline constexpr std::string_view kQMDServiceSubDomainTestPath = "test";
inline constexpr std::string_view kQMDServiceSubDomainProdPath = "www";
inline constexpr std::string_view kQMDServiceDomainPath = "quelmo.test";

class QMDObjectService;
class QMDCognitoAuthenticationService;

class QMDServiceFactory : public foundation::NSObject {
public:
    static constexpr std::uint64_t environmentTest = 0;
    static constexpr std::uint64_t environmentProduction = 2;

    /// The shared factory: production, client identifier "apple", no delegate.
    static QMDServiceFactory& shared();

    /// A factory in the state of the shared one after creation (initWithEnvironmentInitialization).
    QMDServiceFactory();

    std::string className() const override { return "QMDServiceFactory"; }

    /// Handed to every web service created afterwards.
    std::shared_ptr<qmcore::QMCNWebServiceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<qmcore::QMCNWebServiceDelegate> delegate);
    std::string clientIdentifier() const;
    void setClientIdentifier(std::string clientIdentifier);
    /// 0 test, 2 production.
    std::uint64_t environmentSelected() const;
    /// Also sets the credential lengths (fooBarMagic).
    void setEnvironmentSelected(std::uint64_t environment);
    /// Lengths of the legacy user name and password of the current environment.
    std::uint64_t fooLen() const;
    std::uint64_t barLen() const;

    /// "https://", "test" (environment 0) or "www", ".", the product domain, "/"; R + "/" under a
    /// loopback "apiBaseUrl".
    std::string hostname() const;
    std::optional<foundation::URL> hostnameURL() const;

    void initWithEnvironmentInitialization();
    void environmentInitialization();
    void fooBarMagic(std::uint64_t environment);

    /// `text` resolved relative to baseURL; none when it forms no URL.
    static std::optional<foundation::URL> urlWithString(std::string_view text);
    /// The legacy credential of the shared factory's environment, persistence none.
    static foundation::URLCredential credentialWithFooAndBar();
    /// Ephemeral, reloading and ignoring locally cached data.
    static foundation::URLSessionConfiguration ephemeralAndNoCacheUrlSessionConfiguration();

    /// A new service of class T over a new web service on `baseURL` (default configuration, the
    /// legacy credential, the shared factory's client identifier and delegate).
    template <QMDPServiceClass T>
    static std::shared_ptr<T> initService(const foundation::URL& baseURL) {
        return T::initWithWebService(legacyWebService(baseURL));
    }

    /// The shared services, each created once.
    static std::shared_ptr<QMDObjectService> objectService();
    static std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService();
    static std::shared_ptr<qmcore::QMCNWebService> imageService();

    /// The shared factory's hostname + "rs/".
    static foundation::URL baseURL();
    /// The shared factory's hostname + "rs/meta-data/".
    static foundation::URL metadataBaseURL();
    /// The production web host (whatever the environment; R + "/" under a loopback
    /// "apiBaseUrl") + "cms-rs/".
    static foundation::URL cmsBaseURL();
    /// The token endpoint of the shared factory's environment ("/oauth2/token").
    static foundation::URL tokenEndpointURL();

    /// The legacy credential of the shared factory's environment.
    static std::string doFoo();
    static std::string doBar();
    /// Client id and secret of the token endpoint.
    static std::string doFooCognitoPROD();
    static std::string doBarCognitoPROD();
    static std::string doFooCognitoTEST();
    static std::string doBarCognitoTEST();

private:
    /// The web service of initService (the non-template part).
    static std::shared_ptr<qmcore::QMCNWebService> legacyWebService(const foundation::URL& baseURL);

    mutable std::mutex mutex_;
    std::weak_ptr<qmcore::QMCNWebServiceDelegate> delegate_;
    std::string clientIdentifier_;
    std::uint64_t environmentSelected_ = environmentProduction;
    std::uint64_t fooLen_ = 0;
    std::uint64_t barLen_ = 0;
};

}  // namespace quelmodal
