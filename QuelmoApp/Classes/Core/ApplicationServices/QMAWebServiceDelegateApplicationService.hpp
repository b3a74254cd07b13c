#pragma once
// The delegate of every legacy web service the data layer's factory makes from
// did-finish-launching on: the "X-App-Version" header, the standard alerts for
// an untrusted certificate and a forbidden request, and the request stages as
// application notifications. Web services made before did-finish-launching
// keep no delegate.

#include <memory>
#include <optional>
#include <string_view>

#include <mutex>
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace foundation {
class Bundle;
}

namespace quelmoapp {

inline constexpr std::string_view QMANotificationDataLoading = "QMANotificationDataLoading";
inline constexpr std::string_view QMANotificationDataReceived = "QMANotificationDataReceived";
inline constexpr std::string_view QMANotificationDataReceptionCanceled = "QMANotificationDataReceptionCanceled";
inline constexpr std::string_view QMANotificationDataReceptionFailed = "QMANotificationDataReceptionFailed";
/// User-info keys of the four notifications: a foundation::URL and the web service's shared pointer.
inline constexpr std::string_view QMANotificationUserInfoKeyURL = "QMANotificationUserInfoKeyURL";
inline constexpr std::string_view QMANotificationUserInfoKeyWebService = "QMANotificationUserInfoKeyWebService";

class QMAWebServiceDelegateApplicationService
    : public QMAApplicationService,
      public qmcore::QMCNWebServiceDelegate,
      public std::enable_shared_from_this<QMAWebServiceDelegateApplicationService> {
public:
    /// Over the main bundle.
    QMAWebServiceDelegateApplicationService();
    explicit QMAWebServiceDelegateApplicationService(std::shared_ptr<foundation::Bundle> bundle);

    /// Becomes the shared service factory's delegate (held weakly there).
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;

    /// "Quelmo/<short version>/<iPhone|iPad>/iOS/<build>", "-" for a missing version; made once.
    const foundation::HTTPHeaderFields& defaultHeaderFields();

    void serviceLoadingDataFromURL(const std::shared_ptr<qmcore::QMCNWebService>& service,
                                   const foundation::URL& url) override;
    void serviceDataReceivedFromURL(const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url,
                                    bool resultEmpty, const std::string& owner) override;
    void serviceDataReceptionCanceledFromURL(const std::shared_ptr<qmcore::QMCNWebService>& service,
                                             const foundation::URL& url) override;
    /// Shows the access-forbidden alert for 403 only; posts the failure notification always.
    void serviceDataReceptionFailedFromURL(const std::shared_ptr<qmcore::QMCNWebService>& service,
                                           const foundation::URL& url, long statusCode,
                                           const std::string& owner) override;
    void serviceUntrustedCertificateEncounteredAtHost(const std::shared_ptr<qmcore::QMCNWebService>& service,
                                                      const std::string& host) override;
    foundation::HTTPHeaderFields serviceDefaultHeaderFieldsForRequest(
        const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URLRequest& request) override;

private:
    void postFromApplicationDelegate(std::string_view name, const std::shared_ptr<qmcore::QMCNWebService>& service,
                                     const foundation::URL& url);

    std::shared_ptr<foundation::Bundle> bundle_;
    std::once_flag headerOnce_;
    foundation::HTTPHeaderFields defaultHeaderFields_;
};

}  // namespace quelmoapp
