/*
 * Holds the state that a web view's configuration hands over. The content controller checks for
 * the main thread before each change and keeps its handlers in a vector searched by name. The
 * cookie store passes each call straight to its storage and reports back through the main queue.
 * The configuration's setters ignore null, so a getter goes on returning the object that was set
 * before.
 */
#include "Platform/WebKit/WKWebViewConfiguration.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace webkit {

std::shared_ptr<WKUserContentController> WKUserContentController::create() {
    return std::make_shared<WKUserContentController>();
}

void WKUserContentController::addUserScript(WKUserScript script) {
    foundation::dispatchPreconditionOnMain("WKUserContentController::addUserScript");
    scripts_.push_back(std::move(script));
}

void WKUserContentController::removeAllUserScripts() {
    foundation::dispatchPreconditionOnMain("WKUserContentController::removeAllUserScripts");
    scripts_.clear();
}

void WKUserContentController::addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, std::string name) {
    foundation::dispatchPreconditionOnMain("WKUserContentController::addScriptMessageHandler");
    // A stored null would make the lookup answer nullptr, just as for an unknown name, so the
    // duplicate check could no longer see the entry.
    if (!handler) foundation::fatalError("WKUserContentController: a script message handler is needed");
    // Must run before the name is moved into the vector, since both the lookup and the error text
    // read it.
    if (scriptMessageHandlerForName(name)) {
        foundation::fatalError("WKUserContentController: a script message handler named \"" + name + "\" exists already");
    }
    handlers_.emplace_back(std::move(name), std::move(handler));
}

void WKUserContentController::removeScriptMessageHandlerForName(std::string_view name) {
    foundation::dispatchPreconditionOnMain("WKUserContentController::removeScriptMessageHandlerForName");
    // An unknown name leaves the list as it is.
    std::erase_if(handlers_, [name](const auto& entry) { return entry.first == name; });
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::scriptMessageHandlerForName(std::string_view name) const {
    auto found = std::find_if(handlers_.begin(), handlers_.end(), [name](const auto& entry) { return entry.first == name; });
    // Hands out shared ownership, so a caller can finish with the handler even if it is removed
    // meanwhile.
    return found == handlers_.end() ? nullptr : found->second;
}

void WKHTTPCookieStore::setCookie(const foundation::HTTPCookie& cookie, foundation::UniqueFunction<void()> completionHandler) {
    storage_->setCookie(cookie);
    // The storage has been called by now, and the completion is queued rather than run inside this
    // call, even when the caller is on the main thread.
    if (completionHandler) foundation::DispatchQueue::main()->async(std::move(completionHandler));
}

void WKHTTPCookieStore::deleteCookie(const foundation::HTTPCookie& cookie,
                                     foundation::UniqueFunction<void()> completionHandler) {
    storage_->deleteCookie(cookie);
    if (completionHandler) foundation::DispatchQueue::main()->async(std::move(completionHandler));
}

void WKHTTPCookieStore::getAllCookies(foundation::UniqueFunction<void(std::vector<foundation::HTTPCookie>)> completionHandler) {
    // The list is taken now, not when the block runs, so a cookie set in between is missing from
    // it.
    auto cookies = storage_->cookies();
    foundation::DispatchQueue::main()->async(
        [completionHandler = std::move(completionHandler), cookies = std::move(cookies)]() mutable {
            // Moving the list out of the capture needs the mutable lambda and suits a block that
            // runs once.
            completionHandler(std::move(cookies));
        });
}

WKWebsiteDataStore::WKWebsiteDataStore(bool persistent)
    : persistent_(persistent),
      cookieStore_(std::make_shared<WKHTTPCookieStore>(foundation::HTTPCookieStorage::create())) {}

const std::shared_ptr<WKWebsiteDataStore>& WKWebsiteDataStore::defaultDataStore() {
    // Leaking the pointer keeps the store usable by code that still runs during static
    // destruction.
    static auto* store = new std::shared_ptr<WKWebsiteDataStore>(new WKWebsiteDataStore(true));  // never destroyed
    return *store;
}

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::nonPersistentDataStore() {
    // The constructor is private, out of reach of make_shared, hence the plain new.
    return std::shared_ptr<WKWebsiteDataStore>(new WKWebsiteDataStore(false));
}

std::shared_ptr<WKWebViewConfiguration> WKWebViewConfiguration::create() {
    return std::make_shared<WKWebViewConfiguration>();
}

void WKWebViewConfiguration::setUserContentController(std::shared_ptr<WKUserContentController> controller) {
    if (controller) userContentController_ = std::move(controller);
}

void WKWebViewConfiguration::setWebsiteDataStore(std::shared_ptr<WKWebsiteDataStore> store) {
    if (store) websiteDataStore_ = std::move(store);
}

}  // namespace webkit
