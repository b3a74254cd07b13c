#pragma once
// What ties the SDK together: the network manager, the one transport and the
// location manager, made once on first use.

#include <memory>

#include "PLXconnect/LocationManager.hpp"
#include "PLXconnect/NetworkManager.hpp"
#include "PLXconnect/Networking.hpp"

namespace plxconnect {

class DependencyContainer {
public:
    /// Makes the network manager's and the location manager's shared instances and a
    /// transport on the shared URL session, completing on the main queue, without token.
    static DependencyContainer& shared();

    const std::shared_ptr<NetworkManagerProtocol>& networkManager() const { return networkManager_; }
    const std::shared_ptr<NetworkingProtocol>& networking() const { return networking_; }
    const std::shared_ptr<LocationManager>& locationManager() const { return locationManager_; }

private:
    DependencyContainer();
    std::shared_ptr<NetworkManagerProtocol> networkManager_;
    std::shared_ptr<NetworkingProtocol> networking_;
    std::shared_ptr<LocationManager> locationManager_;
};

}  // namespace plxconnect
