#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"

#include <mutex>

namespace coretelephony {

namespace {

struct ServiceState {
    std::mutex mutex;
    std::optional<std::map<std::string, CTCellularService>> services;
};

ServiceState& state() {
    static auto* s = new ServiceState();
    return *s;
}

}  // namespace

void CTTelephonyNetworkInfo::setCellularServices(std::optional<std::map<std::string, CTCellularService>> services) {
    if (services && services->empty()) services.reset();
    std::lock_guard lock(state().mutex);
    state().services = std::move(services);
}

std::optional<std::map<std::string, CTCellularService>> CTTelephonyNetworkInfo::cellularServices() {
    std::lock_guard lock(state().mutex);
    return state().services;
}

std::optional<std::map<std::string, CTCarrier>> CTTelephonyNetworkInfo::serviceSubscriberCellularProviders() const {
    auto services = cellularServices();
    if (!services) return std::nullopt;
    std::map<std::string, CTCarrier> out;
    for (const auto& [identifier, service] : *services) out.emplace(identifier, service.carrier);
    return out;
}

std::optional<std::map<std::string, std::string>> CTTelephonyNetworkInfo::serviceCurrentRadioAccessTechnology() const {
    auto services = cellularServices();
    if (!services) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [identifier, service] : *services)
        if (service.radioAccessTechnology) out.emplace(identifier, *service.radioAccessTechnology);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<CTCarrier> CTTelephonyNetworkInfo::subscriberCellularProvider() const {
    auto services = cellularServices();
    if (!services) return std::nullopt;
    return services->begin()->second.carrier;
}

std::optional<std::string> CTTelephonyNetworkInfo::currentRadioAccessTechnology() const {
    auto services = cellularServices();
    if (!services) return std::nullopt;
    return services->begin()->second.radioAccessTechnology;
}

}  // namespace coretelephony
