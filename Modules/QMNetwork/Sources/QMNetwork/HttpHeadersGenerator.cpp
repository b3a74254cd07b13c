#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/OTPGenerator.hpp"
#include "Platform/Foundation/Bundle.hpp"

namespace qmnetwork {

namespace {
std::string infoDictionaryText(const foundation::Value::Dictionary& info, std::string_view key) {
    const foundation::Value* value = info.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text ? *text : "-";
}
}  // namespace

std::string HttpHeadersGenerator::makeVersionField(const foundation::Value::Dictionary& infoDictionary,
                                                   uikit::UIUserInterfaceIdiom idiom) {
    return "Quelmo/" + infoDictionaryText(infoDictionary, "CFBundleShortVersionString") + "/" +
           (idiom == uikit::UIUserInterfaceIdiom::phone ? "iPhone" : "iPad") + "/iOS/" +
           infoDictionaryText(infoDictionary, "CFBundleVersion");
}

const std::string& HttpHeadersGenerator::versionField() {
    static const auto* field = new std::string(makeVersionField(foundation::Bundle::mainBundle()->infoDictionary(),
                                                                uikit::UIDevice::currentDevice().userInterfaceIdiom()));
    return *field;
}

HeaderFields HttpHeadersGenerator::asDictionary() const {
    std::string userAgent = userAgentGenerator->description();
    const std::string& version = versionField();
    const OTPGenerator generator(userAgent, version);
    // Emplaced, not listed: a braced list would copy every text once more.
    HeaderFields fields;
    fields.emplace(appVersionHeader, version);
    fields.emplace(appIdHeader, generator.generateToken(foundation::Date::now()));
    fields.emplace(userAgentHeader, std::move(userAgent));
    return fields;
}

}  // namespace qmnetwork
