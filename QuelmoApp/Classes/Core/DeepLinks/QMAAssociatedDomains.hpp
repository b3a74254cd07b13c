#pragma once
// The web sites whose links the platform hands to this application as
// universal links: the "applinks:" entries of the associated-domains
// entitlement in "QuelmoApp.entitlements" of the main bundle. Only an https
// link to one of those hosts comes from the platform; anything else claiming
// to be a universal link has an unchecked sender.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"

namespace quelmoapp {

inline constexpr std::string_view kAssociatedDomainsEntitlement = "com.apple.developer.associated-domains";

/// The hosts of the entitlement's "applinks:" entries, in lower case, without the entries'
/// "?mode=" suffix; none when the entitlements are missing or malformed.
std::vector<std::string> associatedDomainHosts();

/// Whether `url` is an https link whose host is one of `hosts` (letter case ignored).
bool isAssociatedDomainLink(const foundation::URL& url, const std::vector<std::string>& hosts);

}  // namespace quelmoapp
