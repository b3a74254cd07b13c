#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Text.hpp"

namespace qmcore {

namespace {

// Fields whose values are credentials; diagnostics name them but never show them.
bool isCredentialField(std::string_view name) {
    static constexpr std::array<std::string_view, 4> fields = {"Authorization", "Proxy-Authorization", "Cookie",
                                                               "Set-Cookie"};
    auto lower = foundation::lowercased(name);
    return std::any_of(fields.begin(), fields.end(),
                       [&](std::string_view field) { return lower == foundation::lowercased(field); });
}

void appendHeaderLines(std::string& text, const foundation::HTTPHeaderFields& fields) {
    for (const auto& [name, value] : fields) {
        if (isCredentialField(name)) {
            text += "\n    '" + name + "' : <REDACTED>";
        } else {
            text += "\n    '" + name + "' : '" + value + "'";
        }
    }
}

}  // namespace

QMCNFuture::QMCNFuture(foundation::URL url, std::shared_ptr<foundation::URLSessionTask> sessionTask)
    : url_(std::move(url)), sessionTask_(std::move(sessionTask)) {}

std::shared_ptr<QMCNFuture> QMCNFuture::create(foundation::URL url,
                                               std::shared_ptr<foundation::URLSessionTask> sessionTask,
                                               CompletionHandler completionHandler) {
    auto future = std::shared_ptr<QMCNFuture>(new QMCNFuture(std::move(url), std::move(sessionTask)));
    future->completionHandler_ = std::move(completionHandler);
    return future;
}

std::shared_ptr<QMCNFuture> QMCNFuture::create(foundation::URL url,
                                               std::shared_ptr<foundation::URLSessionTask> sessionTask,
                                               std::weak_ptr<QMCNFutureDelegate> delegate) {
    auto future = std::shared_ptr<QMCNFuture>(new QMCNFuture(std::move(url), std::move(sessionTask)));
    future->delegate_ = std::move(delegate);
    return future;
}

std::optional<foundation::URLRequest> QMCNFuture::request() const {
    if (!sessionTask_) return std::nullopt;
    return sessionTask_->originalRequest();
}

std::shared_ptr<const foundation::HTTPURLResponse> QMCNFuture::httpResponse() const {
    return std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response_);
}

void QMCNFuture::requestReceivedResponse(const foundation::URLRequest&,
                                         std::shared_ptr<const foundation::URLResponse> response) {
    std::size_t capacity = defaultDataCapacity;
    if (response && response->expectedContentLength() >= 0) {
        capacity = static_cast<std::size_t>(
            std::min<std::int64_t>(response->expectedContentLength(), maximumInitialDataCapacity));
    }
    response_ = std::move(response);
    data_.emplace();
    data_->reserve(capacity);
}

void QMCNFuture::appendData(const foundation::Data& bytes) {
    // Bytes without a response first still belong to the body.
    if (!data_) data_.emplace();
    data_->append(bytes);
}

void QMCNFuture::requestCompletedWithResponse(std::shared_ptr<const foundation::URLResponse> response,
                                              foundation::ErrorPtr error) {
    response_ = std::move(response);
    error_ = std::move(error);
    dataHasArrived_ = true;
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->futureDataReceivedWithError(self, error_);
    } else if (completionHandler_) {
        // Released after its one call, so whatever it captured does not live on with the future.
        auto handler = std::move(completionHandler_);
        completionHandler_ = nullptr;
        handler(self);
    }
}

void QMCNFuture::cancelRequest() {
    if (sessionTask_) sessionTask_->cancel();
    canceled_ = true;
}

std::optional<std::string> QMCNFuture::errorId() const {
    if (!data_ || data_->isEmpty()) return std::nullopt;
    auto parsed = foundation::JSONSerialization::jsonObject(*data_);
    if (!parsed || !parsed.value().isDictionary()) return std::nullopt;
    const auto* reason = parsed.value()["reason"].asString();
    if (!reason) return std::nullopt;
    return *reason;
}

std::string QMCNFuture::descriptionIncludingRequestData(bool, bool) const {
    char identity[64];
    std::snprintf(identity, sizeof identity, "<QMCNFuture: %p>", static_cast<const void*>(this));
    std::string text = "Description for '" + std::string(identity) + "':";
    auto original = request();
    text += "\n   ---------- REQUEST ----------";
    text +=
        "\n   URL: '" + (original && original->url() ? original->url()->absoluteString() : url_.absoluteString()) + "'";
    text += "\n   HTTP Method: '" + (original ? original->httpMethod() : std::string()) + "'";
    text += "\n   Headers:";
    if (original) appendHeaderLines(text, original->allHTTPHeaderFields());
    auto http = httpResponse();
    long status = http ? http->statusCode() : 0;
    text += "\n   ---------- RESPONSE ----------";
    text += "\n   HTTP Status Code: '" + std::to_string(status) + "' - '" +
            foundation::HTTPURLResponse::localizedStringForStatusCode(static_cast<int>(status)) + "'";
    text += "\n   Headers:";
    if (http) appendHeaderLines(text, http->allHeaderFields());
    return text;
}

}  // namespace qmcore
