#pragma once
// The shape of every service the factory creates over a legacy web service:
// a class with `static std::shared_ptr<T> initWithWebService(web service)`,
// deriving from QMDPService, whose authentication-error handler is optional.

#include <concepts>
#include <functional>
#include <memory>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"

namespace quelmodal {

class QMDPService : public foundation::NSObject {
public:
    using AuthenticationErrorHandler = std::function<void()>;

    /// A service without a handler of its own answers none and ignores a new one.
    virtual AuthenticationErrorHandler authenticationErrorHandler() const { return {}; }
    virtual void setAuthenticationErrorHandler(AuthenticationErrorHandler) {}
};

template <class T>
concept QMDPServiceClass = std::derived_from<T, QMDPService> &&
    requires(std::shared_ptr<qmcore::QMCNWebService> webService) {
    { T::initWithWebService(webService) } -> std::convertible_to<std::shared_ptr<T>>;
};

}  // namespace quelmodal
