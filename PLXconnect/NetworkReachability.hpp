#pragma once
// The device's current connection as the request bodies name it.

#include <functional>
#include <map>
#include <string>

namespace plxconnect {

/// The radio-access technologies the telephony framework reports, by their
/// short labels ("CTRadioAccessTechnologyLTE" is "LTE"); made once.
const std::map<std::string, std::string, std::less<>>& radioTechnologyLabels();

class NetworkReachability {
public:
    /// "NO INTERNET" without a reachable route to the probe host, "WIFI" for any
    /// route that is not cellular, else the label of the cellular technology, or
    /// "UNKNOWN" when there is none or it has no label.
    std::string connectionType() const;
};

}  // namespace plxconnect
