/*
 * Composes the app's version, identification and user agent header fields and delivers them as a
 * dictionary or onto a request. All public ways in share makeFields(), which hands each field to a
 * callback, so they differ just in where the fields end up. The version text is built once per
 * process; the user agent and the token are made anew for every call.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/OTPGenerator.hpp"
#include "Platform/Foundation/Bundle.hpp"

namespace qmnetwork {

namespace {
std::string infoDictionaryText(const foundation::Value::Dictionary& info, std::string_view key) {
    const foundation::Value* value = info.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    // A missing or non-text entry becomes "-", so the version field keeps its number of parts.
    return text ? *text : "-";
}
}  // namespace

std::string HttpHeadersGenerator::makeVersionField(const foundation::Value::Dictionary& infoDictionary,
                                                   uikit::UIUserInterfaceIdiom idiom) {
    // With "3.2" and "145" in the dictionary, a phone gives "Quelmo/3.2/iPhone/iOS/145"; any other
    // idiom is written as "iPad".
    return "Quelmo/" + infoDictionaryText(infoDictionary, "CFBundleShortVersionString") + "/" +
           (idiom == uikit::UIUserInterfaceIdiom::phone ? "iPhone" : "iPad") + "/iOS/" +
           infoDictionaryText(infoDictionary, "CFBundleVersion");
}

const std::string& HttpHeadersGenerator::versionField() {
    static const auto* field = new std::string(makeVersionField(foundation::Bundle::mainBundle()->infoDictionary(),
                                                                uikit::UIDevice::currentDevice().userInterfaceIdiom()));
    return *field;
}

namespace {

// The three fields, the user agent composed anew, handed to `put` as name and value.
template <class Put>
void makeFields(const UserAgentGenerator& userAgentGenerator, Put&& put) {
    std::string userAgent = userAgentGenerator.description();
    const std::string& version = HttpHeadersGenerator::versionField();
    // The token is generated from the very texts sent beside it, and before `userAgent` is moved
    // away below.
    std::string token = OTPGenerator(userAgent, version).generateToken(foundation::Date::now());
    // Copied, because `version` refers to the shared static text and `put` takes an rvalue.
    put(appVersionHeader, std::string(version));
    put(appIdHeader, std::move(token));
    put(userAgentHeader, std::move(userAgent));
}

void addField(foundation::URLRequest& request, std::string_view name, std::string&& value) {
    // A field already on the request is added to, not replaced, so adding the fields twice leaves
    // two tokens on it.
    if (request.allHTTPHeaderFields().contains(name)) {
        request.addValue(value, name);
    } else {
        request.setValue(std::move(value), name);
    }
}

}  // namespace

HeaderFields HttpHeadersGenerator::asDictionary() const {
    // Emplaced, not listed: a braced list would copy every text once more.
    HeaderFields fields;
    makeFields(*userAgentGenerator,
               [&fields](std::string_view name, std::string&& value) { fields.emplace(name, std::move(value)); });
    return fields;
}

void HttpHeadersGenerator::addTo(foundation::URLRequest& request) const {
    makeFields(*userAgentGenerator, [&request](std::string_view name, std::string&& value) {
        addField(request, name, std::move(value));
    });
}

void HttpHeadersGenerator::addDefaultFields(foundation::URLRequest& request) {
    // For callers without a generator of their own; a default one lives for this call.
    const UserAgentGenerator userAgentGenerator;
    makeFields(userAgentGenerator, [&request](std::string_view name, std::string&& value) {
        addField(request, name, std::move(value));
    });
}

}  // namespace qmnetwork
