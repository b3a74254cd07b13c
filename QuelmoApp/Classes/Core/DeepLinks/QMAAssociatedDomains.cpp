#include "QuelmoApp/Classes/Core/DeepLinks/QMAAssociatedDomains.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/PropertyList.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kAppLinksService = "applinks:";

std::string asciiLowercasedHost(std::string_view text) {
    std::string lowered(text);
    for (auto& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return lowered;
}

}  // namespace

std::vector<std::string> associatedDomainHosts() {
    std::vector<std::string> hosts;
    auto path = foundation::Bundle::mainBundle()->pathForResource("QuelmoApp", "entitlements");
    if (!path) return hosts;
    auto entitlements = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!entitlements) return hosts;
    const auto* domains = entitlements.value()[kAssociatedDomainsEntitlement].asArray();
    if (!domains) return hosts;
    for (const auto& domain : *domains) {
        const auto* text = domain.asString();
        if (!text || !text->starts_with(kAppLinksService)) continue;
        std::string_view host = std::string_view(*text).substr(kAppLinksService.size());
        host = host.substr(0, host.find('?'));
        if (!host.empty()) hosts.push_back(asciiLowercasedHost(host));
    }
    return hosts;
}

bool isAssociatedDomainLink(const foundation::URL& url, const std::vector<std::string>& hosts) {
    if (asciiLowercasedHost(url.scheme().value_or("")) != "https") return false;
    const auto host = url.host();
    if (!host || host->empty()) return false;
    const std::string lowered = asciiLowercasedHost(*host);
    for (const auto& allowed : hosts)
        if (lowered == allowed) return true;
    return false;
}

}  // namespace quelmoapp
