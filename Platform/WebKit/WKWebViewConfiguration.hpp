#pragma once
// What a web view is made with: the user content controller (user scripts and
// named script-message handlers) and the website data store with its cookie
// store. A web view's cookies are its data store's, apart from the
// application's shared cookie storage.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/HTTPCookie.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/Value.hpp"

namespace webkit {

class WKWebView;
class WKUserContentController;

enum class WKUserScriptInjectionTime { atDocumentStart, atDocumentEnd };

struct WKUserScript {
    std::string source;
    WKUserScriptInjectionTime injectionTime = WKUserScriptInjectionTime::atDocumentEnd;
    bool forMainFrameOnly = true;

    bool operator==(const WKUserScript&) const = default;
};

struct WKFrameInfo {
    bool isMainFrame = true;
    std::optional<foundation::URL> requestURL;
};

/// What a page's script posted to a named handler.
struct WKScriptMessage {
    foundation::Value body;
    std::string name;
    std::weak_ptr<WKWebView> webView;
    WKFrameInfo frameInfo;
};

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    /// Main thread.
    virtual void userContentControllerDidReceiveScriptMessage(WKUserContentController& userContentController,
                                                              const WKScriptMessage& message) = 0;
};

/// Holds its handlers strongly, as the platform does. Main thread only.
class WKUserContentController {
public:
    static std::shared_ptr<WKUserContentController> create();

    void addUserScript(WKUserScript script);
    const std::vector<WKUserScript>& userScripts() const { return scripts_; }
    void removeAllUserScripts();

    /// A second handler under a taken name is a programming error, as on the platform.
    void addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, std::string name);
    void removeScriptMessageHandlerForName(std::string_view name);
    std::shared_ptr<WKScriptMessageHandler> scriptMessageHandlerForName(std::string_view name) const;

private:
    std::vector<WKUserScript> scripts_;
    std::vector<std::pair<std::string, std::shared_ptr<WKScriptMessageHandler>>> handlers_;
};

/// A data store's cookies; completions run on the main queue.
class WKHTTPCookieStore {
public:
    explicit WKHTTPCookieStore(std::shared_ptr<foundation::HTTPCookieStorage> storage) : storage_(std::move(storage)) {}

    void setCookie(const foundation::HTTPCookie& cookie, foundation::UniqueFunction<void()> completionHandler = nullptr);
    void deleteCookie(const foundation::HTTPCookie& cookie,
                      foundation::UniqueFunction<void()> completionHandler = nullptr);
    void getAllCookies(foundation::UniqueFunction<void(std::vector<foundation::HTTPCookie>)> completionHandler);

    /// The storage the web views' loads send from and store into.
    const std::shared_ptr<foundation::HTTPCookieStorage>& storage() const { return storage_; }

private:
    std::shared_ptr<foundation::HTTPCookieStorage> storage_;
};

class WKWebsiteDataStore {
public:
    /// The application's one store, kept for the life of the process.
    static const std::shared_ptr<WKWebsiteDataStore>& defaultDataStore();
    /// A store of its own, forgotten with its last web view.
    static std::shared_ptr<WKWebsiteDataStore> nonPersistentDataStore();

    bool isPersistent() const { return persistent_; }
    const std::shared_ptr<WKHTTPCookieStore>& httpCookieStore() const { return cookieStore_; }

private:
    explicit WKWebsiteDataStore(bool persistent);
    bool persistent_;
    std::shared_ptr<WKHTTPCookieStore> cookieStore_;
};

class WKWebViewConfiguration {
public:
    /// The default: a new user content controller and the default data store.
    static std::shared_ptr<WKWebViewConfiguration> create();

    const std::shared_ptr<WKUserContentController>& userContentController() const { return userContentController_; }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller);
    const std::shared_ptr<WKWebsiteDataStore>& websiteDataStore() const { return websiteDataStore_; }
    void setWebsiteDataStore(std::shared_ptr<WKWebsiteDataStore> store);

private:
    std::shared_ptr<WKUserContentController> userContentController_ = WKUserContentController::create();
    std::shared_ptr<WKWebsiteDataStore> websiteDataStore_ = WKWebsiteDataStore::defaultDataStore();
};

}  // namespace webkit
