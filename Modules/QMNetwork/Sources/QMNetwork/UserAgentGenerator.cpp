#include "Modules/QMNetwork/Sources/QMNetwork/UserAgentGenerator.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Uname.hpp"
#include "Platform/UIKit/UIDevice.hpp"

namespace qmnetwork {

namespace {

constexpr std::string_view urlLoadingBundleIdentifier = "com.apple.CFNetwork";
// Where the platform's URL-loading bundle sits in this system: a bundle of that name.
constexpr std::string_view urlLoadingBundleName = "CFNetwork";

std::string bundleInfoText(const foundation::Bundle* bundle, std::string_view key) {
    if (!bundle) return "-";
    const std::string* text = bundle->objectForInfoDictionaryKey(key).asString();
    return text ? *text : "-";
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The platform's own bundle does not come or go while the process runs, and
// finding it searches the file system: it is looked up once. Its value is read
// at every use.
const std::shared_ptr<foundation::Bundle>& urlLoadingBundle() {
    static const auto* bundle = [] {
        auto found = foundation::Bundle::named(std::string(urlLoadingBundleName));
        if (found && found->bundleIdentifier() != urlLoadingBundleIdentifier) found = nullptr;
        return new std::shared_ptr<foundation::Bundle>(std::move(found));
    }();
    return *bundle;
}

}  // namespace

namespace {

// The bundle's text for `key`, or "-", appended to `out` without a copy of its own.
void appendBundleInfoText(std::string& out, const foundation::Bundle* bundle, std::string_view key) {
    const std::string* text = bundle ? bundle->objectForInfoDictionaryKey(key).asString() : nullptr;
    out.append(text ? std::string_view(*text) : std::string_view("-"));
}

// decodeUnameField's text appended to `out`.
void appendUnameField(std::string& out, std::string_view field) {
    for (char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.push_back('-');
            return;
        }
    }
    std::size_t begin = 0, end = field.size();
    while (begin < end && isControl(static_cast<unsigned char>(field[begin]))) ++begin;
    while (end > begin && isControl(static_cast<unsigned char>(field[end - 1]))) --end;
    out.append(field.substr(begin, end - begin));
}

}  // namespace

std::string UserAgentGenerator::description() const {
    // The five parts written straight into one text; deviceName() and darwinVersion() from one
    // read of the uname record.
    const auto uname = foundation::UnameInfo::currentRecord();
    const auto bundle = foundation::Bundle::mainBundle();
    const auto& device = uikit::UIDevice::currentDevice();
    std::string text;
    text.reserve(160);
    appendBundleInfoText(text, bundle.get(), "CFBundleName");
    text.push_back('/');
    appendBundleInfoText(text, bundle.get(), "CFBundleShortVersionString");
    text.push_back(' ');
    appendUnameField(text, uname->machine);
    text.append(" ").append(device.systemName()).append("/").append(device.systemVersion());
    text.append(" CFNetwork/");
    appendBundleInfoText(text, urlLoadingBundle().get(), "CFBundleShortVersionString");
    text.append(" Darwin/");
    appendUnameField(text, uname->release);
    return text;
}

std::string UserAgentGenerator::appNameAndVersion() const {
    const auto bundle = foundation::Bundle::mainBundle();
    return bundleInfoText(bundle.get(), "CFBundleName") + "/" +
           bundleInfoText(bundle.get(), "CFBundleShortVersionString");
}

std::string UserAgentGenerator::deviceName() const {
    return decodeUnameField(foundation::UnameInfo::currentRecord()->machine);
}

std::string UserAgentGenerator::deviceVersion() const {
    const auto& device = uikit::UIDevice::currentDevice();
    return device.systemName() + "/" + device.systemVersion();
}

std::string UserAgentGenerator::cfNetworkVersion() const {
    return "CFNetwork/" + bundleInfoText(urlLoadingBundle().get(), "CFBundleShortVersionString");
}

std::string UserAgentGenerator::darwinVersion() const {
    return "Darwin/" + decodeUnameField(foundation::UnameInfo::currentRecord()->release);
}

std::string UserAgentGenerator::decodeUnameField(std::string_view field) {
    std::string text;
    appendUnameField(text, field);
    return text;
}

}  // namespace qmnetwork
