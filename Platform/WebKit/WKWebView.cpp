#include "Platform/WebKit/WKWebView.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace webkit {

namespace {

std::string asciiLowercasedPage(std::string_view text) {
    std::string lowered(text);
    for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The value of attribute `name` in the text of one tag (quoted with " or '), else none.
std::optional<std::string> htmlTagAttribute(std::string_view tag, std::string_view loweredTag, std::string_view name) {
    std::size_t from = 0;
    while (true) {
        auto at = loweredTag.find(name, from);
        if (at == std::string_view::npos) return std::nullopt;
        from = at + name.size();
        bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(loweredTag[at - 1]));
        auto equals = from;
        while (equals < loweredTag.size() && loweredTag[equals] == ' ') ++equals;
        if (!startsWord || equals >= loweredTag.size() || loweredTag[equals] != '=') continue;
        auto quote = equals + 1;
        while (quote < loweredTag.size() && loweredTag[quote] == ' ') ++quote;
        if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) return std::nullopt;
        auto end = tag.find(tag[quote], quote + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(tag.substr(quote + 1, end - quote - 1));
    }
}

std::optional<std::string> htmlPageTitle(const std::string& source, const std::string& lowered) {
    auto open = lowered.find("<title");
    if (open == std::string::npos) return std::nullopt;
    auto start = lowered.find('>', open);
    auto end = lowered.find("</title>", open);
    if (start == std::string::npos || end == std::string::npos || end < start) return std::nullopt;
    return source.substr(start + 1, end - start - 1);
}

std::vector<WKPageLink> htmlPageLinks(const std::string& source, const std::string& lowered, const foundation::URL& base) {
    std::vector<WKPageLink> links;
    std::size_t from = 0;
    while (true) {
        auto open = lowered.find("<a", from);
        if (open == std::string::npos) break;
        from = open + 2;
        if (from >= lowered.size() || !std::isspace(static_cast<unsigned char>(lowered[from]))) continue;
        auto close = lowered.find('>', from);
        if (close == std::string::npos) break;
        std::string_view tag(source.data() + open, close - open);
        std::string_view loweredTag(lowered.data() + open, close - open);
        auto href = htmlTagAttribute(tag, loweredTag, "href");
        auto url = href ? foundation::URL::create(*href, base) : std::nullopt;
        if (!url) continue;
        auto end = lowered.find("</a>", close);
        WKPageLink link{htmlTagAttribute(tag, loweredTag, "id"), *url,
                        htmlTagAttribute(tag, loweredTag, "target").value_or(""),
                        end == std::string::npos ? std::string() : source.substr(close + 1, end - close - 1)};
        links.push_back(std::move(link));
    }
    return links;
}

bool webViewCanShowMIMEType(const std::optional<std::string>& mimeType) {
    if (!mimeType) return true;
    auto type = asciiLowercasedPage(*mimeType);
    return type.rfind("text/", 0) == 0 || type.rfind("image/", 0) == 0 || type == "application/pdf" ||
           type == "application/xhtml+xml" || type == "application/json";
}

}  // namespace

struct WKWebView::Load {
    std::shared_ptr<WKNavigation> navigation;
    foundation::URLRequest request{std::nullopt};
    WKNavigationType type = WKNavigationType::other;
    std::optional<std::size_t> historyIndex;
    std::optional<std::string> html;
    std::shared_ptr<foundation::URLSessionDataTask> task;
};

void WKNavigationDelegate::webViewDecidePolicyForNavigationAction(
    WKWebView&, const WKNavigationAction&, foundation::UniqueFunction<void(WKNavigationActionPolicy)> decisionHandler) {
    decisionHandler(WKNavigationActionPolicy::allow);
}

void WKNavigationDelegate::webViewDecidePolicyForNavigationResponse(
    WKWebView&, const WKNavigationResponse&, foundation::UniqueFunction<void(WKNavigationResponsePolicy)> decisionHandler) {
    decisionHandler(WKNavigationResponsePolicy::allow);
}

std::shared_ptr<WKWebView> WKUIDelegate::webViewCreateWebViewWithConfiguration(WKWebView&,
                                                                              const std::shared_ptr<WKWebViewConfiguration>&,
                                                                              const WKNavigationAction&,
                                                                              const WKWindowFeatures&) {
    return nullptr;
}

std::shared_ptr<WKWebView> WKWebView::create(uikit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration) {
    return std::make_shared<WKWebView>(frame, std::move(configuration));
}

WKWebView::WKWebView(uikit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : uikit::UIView(frame),
      configuration_(configuration ? std::move(configuration) : WKWebViewConfiguration::create()) {
    foundation::dispatchPreconditionOnMain("WKWebView");
    auto sessionConfiguration = foundation::URLSessionConfiguration::ephemeralConfiguration();
    sessionConfiguration.httpCookieStorage = configuration_->websiteDataStore()->httpCookieStore()->storage();
    session_ = foundation::URLSession::create(std::move(sessionConfiguration));
}

WKWebView::~WKWebView() { session_->invalidateAndCancel(); }

std::shared_ptr<WKNavigation> WKWebView::load(const foundation::URLRequest& request) {
    foundation::dispatchPreconditionOnMain("WKWebView::load");
    return navigate(request, WKNavigationType::other, std::nullopt);
}

std::shared_ptr<WKNavigation> WKWebView::loadHTMLString(std::string html, std::optional<foundation::URL> baseURL) {
    foundation::dispatchPreconditionOnMain("WKWebView::loadHTMLString");
    auto address = baseURL ? baseURL : foundation::URL::create("about:blank");
    auto navigation = navigate(foundation::URLRequest(address), WKNavigationType::other, std::nullopt);
    loading_->html = std::move(html);
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::reload() {
    foundation::dispatchPreconditionOnMain("WKWebView::reload");
    if (!url_) return nullptr;
    return navigate(foundation::URLRequest(url_), WKNavigationType::reload, std::nullopt);
}

std::shared_ptr<WKNavigation> WKWebView::goBack() {
    foundation::dispatchPreconditionOnMain("WKWebView::goBack");
    if (!canGoBack()) return nullptr;
    return navigate(foundation::URLRequest(history_[historyIndex_ - 1]), WKNavigationType::backForward, historyIndex_ - 1);
}

std::shared_ptr<WKNavigation> WKWebView::goForward() {
    foundation::dispatchPreconditionOnMain("WKWebView::goForward");
    if (!canGoForward()) return nullptr;
    return navigate(foundation::URLRequest(history_[historyIndex_ + 1]), WKNavigationType::backForward, historyIndex_ + 1);
}

bool WKWebView::canGoBack() const { return !history_.empty() && historyIndex_ > 0; }
bool WKWebView::canGoForward() const { return !history_.empty() && historyIndex_ + 1 < history_.size(); }

void WKWebView::stopLoading() {
    foundation::dispatchPreconditionOnMain("WKWebView::stopLoading");
    if (!loading_) return;
    if (loading_->task) loading_->task->cancel();
    loading_ = nullptr;
}

std::shared_ptr<WKNavigation> WKWebView::navigate(foundation::URLRequest request, WKNavigationType type,
                                                  std::optional<std::size_t> historyIndex) {
    stopLoading();
    auto load = std::make_shared<Load>();
    load->navigation = std::make_shared<WKNavigation>(nextNavigation_++);
    load->request = std::move(request);
    load->type = type;
    load->historyIndex = historyIndex;
    loading_ = load;
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    foundation::DispatchQueue::main()->async([weakSelf, load] {
        auto self = weakSelf.lock();
        if (!self || self->loading_ != load) return;
        WKNavigationAction action{load->request, load->type, WKFrameInfo{true, self->url_}, WKFrameInfo{true, self->url_}};
        auto decide = [weakSelf, load](WKNavigationActionPolicy policy) {
            auto self = weakSelf.lock();
            if (!self || self->loading_ != load) return;
            if (policy == WKNavigationActionPolicy::cancel) {
                self->loading_ = nullptr;
                return;
            }
            self->startLoading(load);
        };
        if (auto delegate = self->navigationDelegate()) {
            delegate->webViewDecidePolicyForNavigationAction(*self, action, std::move(decide));
        } else {
            decide(WKNavigationActionPolicy::allow);
        }
    });
    return load->navigation;
}

void WKWebView::startLoading(const std::shared_ptr<Load>& load) {
    if (auto delegate = navigationDelegate()) delegate->webViewDidStartProvisionalNavigation(*this, load->navigation);
    if (loading_ != load) return;
    const auto& url = load->request.url();
    if (load->html) {
        auto blank = foundation::URL::create("about:blank");
        if (url || blank) return commit(load, *load->html, url ? *url : *blank);
    }
    auto scheme = url ? asciiLowercasedPage(url->scheme().value_or("")) : std::string();
    if (scheme != "http" && scheme != "https") {
        return failProvisional(load, foundation::URLError::make(foundation::URLError::Code::unsupportedURL, url));
    }
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    load->task = session_->dataTask(load->request, [weakSelf, load](std::optional<foundation::Data> data,
                                                                   std::shared_ptr<const foundation::URLResponse> response,
                                                                   foundation::ErrorPtr error) mutable {
        foundation::DispatchQueue::main()->async([weakSelf, load, data = std::move(data), response = std::move(response),
                                                  error = std::move(error)]() mutable {
            auto self = weakSelf.lock();
            if (self && self->loading_ == load) self->receive(load, std::move(data), std::move(response), std::move(error));
        });
    });
    load->task->resume();
}

void WKWebView::receive(const std::shared_ptr<Load>& load, std::optional<foundation::Data> data,
                        std::shared_ptr<const foundation::URLResponse> response, foundation::ErrorPtr error) {
    if (error || !response) {
        return failProvisional(load, error ? error : foundation::URLError::make(foundation::URLError::Code::badServerResponse,
                                                                               load->request.url()));
    }
    WKNavigationResponse navigationResponse{response, true, webViewCanShowMIMEType(response->mimeType())};
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    auto decide = [weakSelf, load, response, data = std::move(data)](WKNavigationResponsePolicy policy) mutable {
        auto self = weakSelf.lock();
        if (!self || self->loading_ != load) return;
        const auto* http = dynamic_cast<const foundation::HTTPURLResponse*>(response.get());
        if (policy == WKNavigationResponsePolicy::cancel || !webViewCanShowMIMEType(response->mimeType())) {
            return self->failProvisional(
                load, foundation::NSError::withDescription(std::string(WebKitErrorDomain),
                                                           WebKitErrorFrameLoadInterruptedByPolicyChange,
                                                           "Frame load interrupted"));
        }
        if (http && http->statusCode() >= 400) {
            foundation::UserInfo info{
                {foundation::NSLocalizedDescriptionKey,
                 "The server answered with status " + std::to_string(http->statusCode()) + "."},
                {WKErrorStatusCodeKey, std::to_string(http->statusCode())},
                {foundation::NSURLErrorFailingURLStringErrorKey, response->url().absoluteString()}};
            return self->failProvisional(
                load, foundation::NSError::make(std::string(foundation::NSURLErrorDomain),
                                                foundation::rawValue(foundation::URLError::Code::badServerResponse), info));
        }
        std::string source = data ? std::string(data->chars(), data->count()) : std::string();
        self->commit(load, std::move(source), response->url());
    };
    if (auto delegate = navigationDelegate()) {
        delegate->webViewDecidePolicyForNavigationResponse(*this, navigationResponse, std::move(decide));
    } else {
        decide(WKNavigationResponsePolicy::allow);
    }
}

void WKWebView::commit(const std::shared_ptr<Load>& load, std::string source, const foundation::URL& url) {
    url_ = url;
    auto lowered = asciiLowercasedPage(source);
    title_ = htmlPageTitle(source, lowered);
    links_ = htmlPageLinks(source, lowered, url);
    source_ = std::move(source);
    if (load->historyIndex) {
        historyIndex_ = *load->historyIndex;
    } else if (load->type != WKNavigationType::reload || history_.empty()) {
        if (!history_.empty()) history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(historyIndex_) + 1, history_.end());
        history_.push_back(url);
        historyIndex_ = history_.size() - 1;
    }
    auto delegate = navigationDelegate();
    if (delegate) delegate->webViewDidCommitNavigation(*this, load->navigation);
    if (loading_ != load) return;
    injectUserScripts(WKUserScriptInjectionTime::atDocumentStart);
    injectUserScripts(WKUserScriptInjectionTime::atDocumentEnd);
    loading_ = nullptr;
    delegate = navigationDelegate();
    if (delegate) delegate->webViewDidFinishNavigation(*this, load->navigation);
}

void WKWebView::failProvisional(const std::shared_ptr<Load>& load, const foundation::ErrorPtr& error) {
    loading_ = nullptr;
    if (auto delegate = navigationDelegate()) delegate->webViewDidFailProvisionalNavigation(*this, load->navigation, error);
}

void WKWebView::injectUserScripts(WKUserScriptInjectionTime time) {
    for (const auto& script : configuration_->userContentController()->userScripts()) {
        if (script.injectionTime == time && url_) injected_.push_back({script.source, time, *url_});
    }
}

bool WKWebView::activateLink(std::string_view identifierOrAddress) {
    foundation::dispatchPreconditionOnMain("WKWebView::activateLink");
    auto found = std::find_if(links_.begin(), links_.end(), [&](const auto& link) {
        return link.identifier == identifierOrAddress;
    });
    if (found == links_.end()) {
        found = std::find_if(links_.begin(), links_.end(),
                             [&](const auto& link) { return link.url.absoluteString() == identifierOrAddress; });
    }
    if (found == links_.end()) return false;
    foundation::URLRequest request(found->url);
    if (found->target == "_blank") {
        WKNavigationAction action{request, WKNavigationType::linkActivated, WKFrameInfo{true, url_}, std::nullopt};
        if (auto delegate = uiDelegate()) {
            auto created = delegate->webViewCreateWebViewWithConfiguration(*this, configuration_, action, WKWindowFeatures{});
            if (created) created->load(request);
        }
        return true;
    }
    navigate(std::move(request), WKNavigationType::linkActivated, std::nullopt);
    return true;
}

bool WKWebView::postScriptMessage(std::string_view name, foundation::Value body) {
    foundation::dispatchPreconditionOnMain("WKWebView::postScriptMessage");
    auto controller = configuration_->userContentController();
    auto handler = controller->scriptMessageHandlerForName(name);
    if (!handler) return false;
    WKScriptMessage message{std::move(body), std::string(name),
                            std::static_pointer_cast<WKWebView>(shared_from_this()), WKFrameInfo{true, url_}};
    foundation::DispatchQueue::main()->async([controller, handler, message = std::move(message)] {
        handler->userContentControllerDidReceiveScriptMessage(*controller, message);
    });
    return true;
}

}  // namespace webkit
