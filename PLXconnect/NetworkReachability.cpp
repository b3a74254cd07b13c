/*
 * Finds the connection's name by narrowing down: first whether the probe host is reachable, then
 * whether the route is cellular, and only then which radio technology is in use. Each step returns
 * as soon as its answer is final, so telephony is asked only on a cellular route. The technology
 * is turned into its short label through a table built on first use.
 */
#include "PLXconnect/NetworkReachability.hpp"

#include "PLXconnect/Generated/PLXBuildSettings.hpp"
#include "PLXconnect/SystemVersion.hpp"
#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"

namespace plxconnect {

const std::map<std::string, std::string, std::less<>>& radioTechnologyLabels() {
    namespace ct = coretelephony;
    // Never deleted, so the reference handed out stays valid until the process ends. A technology
    // without a row here is reported as "UNKNOWN".
    static const auto* labels = new std::map<std::string, std::string, std::less<>>{
        {std::string(ct::CTRadioAccessTechnologyGPRS), "GPRS"},
        {std::string(ct::CTRadioAccessTechnologyEdge), "Edge"},
        {std::string(ct::CTRadioAccessTechnologyWCDMA), "WCDMA"},
        {std::string(ct::CTRadioAccessTechnologyHSDPA), "HSDPA"},
        {std::string(ct::CTRadioAccessTechnologyHSUPA), "HSUPA"},
        {std::string(ct::CTRadioAccessTechnologyCDMA1x), "CDMA1x"},
        {std::string(ct::CTRadioAccessTechnologyCDMAEVDORev0), "CDMAEVDORev0"},
        {std::string(ct::CTRadioAccessTechnologyCDMAEVDORevA), "CDMAEVDORevA"},
        {std::string(ct::CTRadioAccessTechnologyCDMAEVDORevB), "CDMAEVDORevB"},
        {std::string(ct::CTRadioAccessTechnologyeHRPD), "eHRPD"},
        {std::string(ct::CTRadioAccessTechnologyLTE), "LTE"},
    };
    return *labels;
}

std::string NetworkReachability::connectionType() const {
    namespace sc = systemconfiguration;
    auto target = sc::SCNetworkReachabilityCreateWithName(buildsettings::reachabilityHost);
    if (!target) return "NO INTERNET";
    sc::SCNetworkReachabilityFlags flags = 0;
    // A failed query counts as no flags at all, which the next test turns into "NO INTERNET".
    if (!sc::SCNetworkReachabilityGetFlags(target, flags)) flags = 0;
    if ((flags & sc::kSCNetworkReachabilityFlagsReachable) == 0) return "NO INTERNET";
    // With only the reachable flag set this returns "WIFI"; with the cellular flag set as well,
    // control goes on to telephony.
    if ((flags & sc::kSCNetworkReachabilityFlagsIsWWAN) == 0) return "WIFI";

    coretelephony::CTTelephonyNetworkInfo info;
    std::optional<std::string> technology;
    if (isSystemVersionAtLeast(12, 0)) {
        auto technologies = info.serviceCurrentRadioAccessTechnology();
        if (!technologies || technologies->empty()) return "UNKNOWN";
        // From system version 12 on there is one entry per cellular service, so a device with two
        // SIMs can have two; the first in the dictionary's order decides. Both branches leave
        // technology filled, which the lookup below relies on.
        technology = technologies->begin()->second;
    } else {
        technology = info.currentRadioAccessTechnology();
        if (!technology) return "UNKNOWN";
    }
    const auto& labels = radioTechnologyLabels();
    auto label = labels.find(*technology);
    return label == labels.end() ? "UNKNOWN" : label->second;
}

}  // namespace plxconnect
