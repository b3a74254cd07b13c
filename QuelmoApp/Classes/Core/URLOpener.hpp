#pragma once
// What opens URLs outside the application: the platform application object,
// or a test's recorder.

#include <memory>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace uikit {
class UIApplication;
}

namespace quelmoapp {

class URLOpener {
public:
    virtual ~URLOpener() = default;
    virtual bool canOpenURL(const foundation::URL& url) = 0;
    virtual void open(const foundation::URL& url, foundation::Value::Dictionary options,
                      foundation::UniqueFunction<void(bool)> completionHandler) = 0;
};

/// The platform application object as an opener: it forwards to its own calls.
class UIApplicationURLOpener final : public URLOpener {
public:
    explicit UIApplicationURLOpener(std::shared_ptr<uikit::UIApplication> application);
    bool canOpenURL(const foundation::URL& url) override;
    void open(const foundation::URL& url, foundation::Value::Dictionary options,
              foundation::UniqueFunction<void(bool)> completionHandler) override;

private:
    std::shared_ptr<uikit::UIApplication> application_;
};

}  // namespace quelmoapp
