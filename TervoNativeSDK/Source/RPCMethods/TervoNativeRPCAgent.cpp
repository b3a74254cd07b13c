/*
 * Turns an address template into a request and an HTTP answer into one completion call. The
 * placeholder step rebuilds url_ from the template, encoding each value for the part of the
 * address it falls in, and the query step then edits that url_, so placeholders must be filled
 * first. Both send methods check url_ before building a request and pass it to send(), whose
 * callback hands the answer to handleResponse(). The completion is moved along this whole path and
 * is called at most once.
 */
#include "TervoNativeSDK/Source/RPCMethods/TervoNativeRPCAgent.hpp"

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSError+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSURLRequest+TervoNative.hpp"

namespace tervonativesdk {

using foundation::URLCharacterSet;

namespace {

// Decides which characters encodedFor() leaves unescaped, as the same value needs different
// escaping in a host and in a query.
enum class AddressPart { scheme, authority, path, query, fragment };

// The part of `text` that position `at` lies in. Encoded values bring none of ":/?#" into the
// text, so the parts found stay the template's own.
AddressPart partAt(const std::string& text, std::size_t at) {
    std::size_t fragment = text.find('#');
    if (fragment != std::string::npos && at > fragment) return AddressPart::fragment;
    std::size_t query = text.find('?');
    if (query != std::string::npos && query < fragment && at > query) return AddressPart::query;
    std::size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos && schemeEnd < std::min(query, fragment)) {
        if (at < schemeEnd) return AddressPart::scheme;
        std::size_t authorityEnd = text.find_first_of("/?#", schemeEnd + 3);
        if (at < authorityEnd) return AddressPart::authority;
    }
    return AddressPart::path;
}

std::string encodedFor(AddressPart part, const std::string& value) {
    switch (part) {
        case AddressPart::scheme:
            return foundation::addingPercentEncoding(value, URLCharacterSet::alphanumerics().adding("+-."));
        case AddressPart::authority:
            // Stricter than the path: ":" and "@" are escaped too, so a value cannot add a port or
            // user information. "a:80" becomes "a%3A80".
            return foundation::addingPercentEncoding(value, URLCharacterSet::unreserved());
        case AddressPart::path: {
            // One segment: no "/", and no dot segment that would climb the path.
            if (value == "." || value == "..") return value == "." ? "%2E" : "%2E%2E";
            return foundation::addingPercentEncoding(
                value, URLCharacterSet::unreserved().united(URLCharacterSet::subDelims()).adding(":@"));
        }
        case AddressPart::query:
            return foundation::addingPercentEncoding(value, URLCharacterSet::urlQueryItemAllowed());
        case AddressPart::fragment:
            return foundation::addingPercentEncoding(value, URLCharacterSet::urlFragmentAllowed());
    }
    // Each enumerator returns above, so this is reached just for a value outside the enum.
    return value;
}

}  // namespace

// url_ is built from the member, not from the parameter, which has been moved from by then. This
// relies on templateURLString_ being declared before url_ in the class.
TervoNativeRPCAgent::TervoNativeRPCAgent(std::string templateURLString, std::string applicationID,
                                         foundation::URLSessionConfiguration configuration)
    : templateURLString_(std::move(templateURLString)),
      applicationID_(std::move(applicationID)),
      url_(foundation::URL::create(templateURLString_)),
      urlSession_(foundation::URLSession::create(std::move(configuration))) {}

std::shared_ptr<TervoNativeRPCAgent> TervoNativeRPCAgent::initWithTemplateURLString(
    std::string templateURLString, std::string applicationID, foundation::URLSessionConfiguration configuration) {
    // The constructor is private, which rules out make_shared. The agent must be owned by a
    // shared_ptr, since send() depends on weak_from_this().
    return std::shared_ptr<TervoNativeRPCAgent>(
        new TervoNativeRPCAgent(std::move(templateURLString), std::move(applicationID), std::move(configuration)));
}

// Both "id" and "{id" give "{id}", and an empty name gives "{}". The result has at least two
// characters, so the search loop that uses it never looks for an empty string.
std::string TervoNativeRPCAgent::sanitizedPlaceholder(std::string_view name) {
    std::string placeholder(name);
    if (placeholder.empty() || placeholder.front() != '{') placeholder.insert(placeholder.begin(), '{');
    if (placeholder.size() < 2 || placeholder.back() != '}') placeholder.push_back('}');
    return placeholder;
}

void TervoNativeRPCAgent::setURLByReplacingPlaceholdersWithValues(const Values& values) {
    std::string working = templateURLString_;
    for (const auto& [name, value] : values) {
        const std::string placeholder = sanitizedPlaceholder(name);
        std::size_t at = 0;
        while ((at = working.find(placeholder, at)) != std::string::npos) {
            // The part is worked out again for each match, since earlier replacements have shifted
            // the text.
            std::string encoded = encodedFor(partAt(working, at), value);
            working.replace(at, placeholder.size(), encoded);
            // Continues behind the inserted text, so a value is not searched for its own
            // placeholder. "a/b" in a path goes in as "a%2Fb" and moves the position by 5.
            at += encoded.size();
        }
    }
    // Drops query items added to the former url_, because the text was rebuilt from the template.
    url_ = foundation::URL::create(working);
}

void TervoNativeRPCAgent::setURLByAddingQueryItemValues(const Values& values) {
    // With no entries a query already in the template stays; with entries it is replaced as a
    // whole.
    if (!url_ || values.empty()) return;
    auto components = foundation::URLComponents::create(url_->absoluteString());
    if (!components) return;
    std::vector<foundation::URLQueryItem> items;
    for (const auto& [name, value] : values) items.emplace_back(name, value);
    components->setQueryItems(items);
    // If the components form no address, the former url_ is kept.
    if (auto url = components->url()) url_ = std::move(url);
}

void TervoNativeRPCAgent::sendGETRequestWithCompletion(Completion completion) {
    if (!url_) {
        if (completion)
            completion(std::nullopt,
                       zba_errorWithCode(TervoNativeErrorCodeURLNotConfigured,
                                         foundation::NSLocalizedString("The URL of the agent is not configured.")));
        return;
    }
    send(zba_getRequestWithURL(*url_, applicationID_), std::move(completion));
}

void TervoNativeRPCAgent::sendPOSTRequestWithPayload(std::optional<foundation::Value> payload, Completion completion) {
    // Checked before the payload is encoded, so a missing address is the error reported when both
    // are wrong.
    if (!url_) {
        if (completion)
            completion(std::nullopt,
                       zba_errorWithCode(TervoNativeErrorCodeURLNotConfigured,
                                         foundation::NSLocalizedString("The URL of the agent is not configured.")));
        return;
    }
    // Stays empty without a payload, which is distinct from a payload that holds a JSON value.
    std::optional<foundation::Data> body;
    if (payload) {
        auto encoded = foundation::JSONSerialization::data(*payload);
        if (!encoded) {
            if (completion)
                completion(std::nullopt, zba_errorWithCode(TervoNativeErrorCodePayloadNotEncodable,
                                                           encoded.error()->localizedDescription()));
            // Nothing has been sent at this point; the encoder's own description travels in the
            // error.
            return;
        }
        body = std::move(encoded).value();
    }
    send(zba_postRequestWithURL(*url_, std::move(body), applicationID_), std::move(completion));
}

void TervoNativeRPCAgent::send(const foundation::URLRequest& request, Completion completion) {
    // The task's callback holds the agent weakly, so a request in flight does not prolong the
    // agent's life.
    std::weak_ptr<const TervoNativeRPCAgent> weak = weak_from_this();
    auto task = urlSession_->dataTask(
        request, [weak, completion = std::move(completion)](std::optional<foundation::Data> data,
                                                            std::shared_ptr<const foundation::URLResponse> response,
                                                            foundation::ErrorPtr error) mutable {
            // The locked pointer keeps the agent alive until handleResponse() returns. The lambda
            // is mutable because the completion is moved out of it.
            if (auto self = weak.lock()) self->handleResponse(response, data, error, std::move(completion));
        });
    // A data task is created suspended, so without this call the request would not start.
    task->resume();
}

void TervoNativeRPCAgent::handleResponse(const std::shared_ptr<const foundation::URLResponse>& response,
                                         const std::optional<foundation::Data>& data, const foundation::ErrorPtr& error,
                                         Completion completion) const {
    // Without a completion nobody receives the result, so the body is not decoded. The method
    // reads no member of the agent, which lets it run on the session queue without a lock.
    if (!completion) return;
    if (error) {
        completion(std::nullopt, error);
        return;
    }
    auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
    // An answer that is not HTTP gets status 0, which fails the 2xx test and ends in the last
    // error below.
    int status = http ? http->statusCode() : 0;
    if (status >= 200 && status <= 299) {
        foundation::JSONReadingOptions options;
        // Accepts a bare top-level value such as 5 or "ok", not just an object or array.
        options.fragmentsAllowed = true;
        // Missing data is decoded as empty Data, so the decoder decides how a 2xx answer without a
        // body ends.
        auto json = foundation::JSONSerialization::jsonObject(data.value_or(foundation::Data()), options);
        if (json)
            completion(std::move(json).value(), nullptr);
        else
            completion(std::nullopt, json.error());
        return;
    }
    // A status such as 404 ends here; the error is made from the response, and the body is not
    // read.
    if (http) {
        completion(std::nullopt, zba_serviceRequestErrorWithResponse(*http));
        return;
    }
    completion(std::nullopt, zba_errorWithCode(0, "Service request error: " +
                                                      foundation::HTTPURLResponse::localizedStringForStatusCode(0)));
}

}  // namespace tervonativesdk
