#pragma once
// Calls one remote method whose address template comes from the remote
// settings' "rpcMethods" table: fill the template's placeholders, add query
// items, then send a GET or a JSON POST; the completion gets the decoded JSON
// answer or an error.
//
// A value filled into a placeholder is percent-encoded for the part of the
// address it lands in, so it stays inside that part: it cannot add path
// segments, start a query or fragment, or change the host.
//
// Completions of sent requests run on the agent's URL session queue; the early
// errors (no address, payload not encodable) run at once on the calling thread.
// The caller keeps the agent until the completion has run: a released agent's
// answer is dropped and its completion never called.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {
class URLRequest;
class URLResponse;
class URLSession;
}  // namespace foundation

namespace tervonativesdk {

class TervoNativeRPCAgent : public std::enable_shared_from_this<TervoNativeRPCAgent> {
public:
    using Completion =
        foundation::UniqueFunction<void(std::optional<foundation::Value> json, foundation::ErrorPtr error)>;
    using Values = std::map<std::string, std::string>;

    /// An agent for `templateURLString`; its session uses `configuration` (the default one unless
    /// given). `url` starts as the template taken as an address as it stands (none while it holds
    /// placeholders, whose braces no address allows).
    static std::shared_ptr<TervoNativeRPCAgent> initWithTemplateURLString(
        std::string templateURLString, std::string applicationID,
        foundation::URLSessionConfiguration configuration =
            foundation::URLSessionConfiguration::defaultConfiguration());

    const std::string& templateURLString() const { return templateURLString_; }
    const std::string& applicationID() const { return applicationID_; }
    const std::optional<foundation::URL>& url() const { return url_; }
    const std::shared_ptr<foundation::URLSession>& urlSession() const { return urlSession_; }

    /// Starts again from the template and replaces every "{name}" of each entry, in key order, by
    /// the value encoded for its place; `url` becomes none when the result is no address.
    void setURLByReplacingPlaceholdersWithValues(const Values& values);
    /// "{" before the name unless it begins with one, "}" after it unless it ends with one.
    static std::string sanitizedPlaceholder(std::string_view name);
    /// Replaces the query of `url` by one item per entry, in key order; nothing changes without
    /// `url` or without entries.
    void setURLByAddingQueryItemValues(const Values& values);

    void sendGETRequestWithCompletion(Completion completion);
    /// Without a payload the POST has no body; a payload is written as JSON without options.
    void sendPOSTRequestWithPayload(std::optional<foundation::Value> payload, Completion completion);
    /// Transport error: passed on. 2xx: the body decoded as any JSON value, or the decoding error.
    /// Other status: the service request error with that status.
    void handleResponse(const std::shared_ptr<const foundation::URLResponse>& response,
                        const std::optional<foundation::Data>& data, const foundation::ErrorPtr& error,
                        Completion completion) const;

    TervoNativeRPCAgent(const TervoNativeRPCAgent&) = delete;
    TervoNativeRPCAgent& operator=(const TervoNativeRPCAgent&) = delete;

private:
    TervoNativeRPCAgent(std::string templateURLString, std::string applicationID,
                        foundation::URLSessionConfiguration configuration);
    void send(const foundation::URLRequest& request, Completion completion);

    std::string templateURLString_;
    std::string applicationID_;
    std::optional<foundation::URL> url_;
    std::shared_ptr<foundation::URLSession> urlSession_;
};

}  // namespace tervonativesdk
