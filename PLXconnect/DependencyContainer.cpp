/*
 * A heap object behind a function-local static: concurrent first callers get the same container,
 * and its destructor never runs at program exit.
 */
#include "PLXconnect/DependencyContainer.hpp"

#include "PLXconnect/Queue.hpp"

namespace plxconnect {

DependencyContainer::DependencyContainer()
    : networkManager_(NetworkManager::shared()),
      networking_(Networking::create(foundation::URLSession::shared(), Queue::main())),
      locationManager_(LocationManager::shared()) {}

DependencyContainer& DependencyContainer::shared() {
    static auto* container = new DependencyContainer();
    return *container;
}

}  // namespace plxconnect
