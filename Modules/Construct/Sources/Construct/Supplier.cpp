#include <string>

#include "Modules/Construct/Sources/Construct/Scheme.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace construct {

std::size_t AnyKeyPath::hash() const {
    std::size_t value = type_.hash_code();
    for (unsigned char byte : bytes_) value = value * 131 + byte;
    return value;
}

namespace detail {

std::shared_ptr<void> SupplierCore::registeredInstance(const AnyKeyPath& key) {
    auto it = registry_.find(key);
    if (it == registry_.end()) return nullptr;
    if (auto live = it->second.lock()) return live;
    // A released instance counts as absent.
    registry_.erase(it);
    return nullptr;
}

void SupplierCore::beginResolution() {
    if (++stackHeight_ > maximumNesting) {
        foundation::fatalError("Construct: more than " + std::to_string(maximumNesting) +
                               " nested resolutions; the scheme's nodes depend on each other in a cycle");
    }
}

void SupplierCore::finishResolution(const AnyKeyPath& key, std::shared_ptr<void> instance,
                                    foundation::UniqueFunction<void()> configuration) {
    registry_.insert_or_assign(key, std::weak_ptr<void>(instance));
    configurations_.push_back(std::move(configuration));
    if (--stackHeight_ != 0) return;
    // The list as it stands now; a step that resolves anew queues and runs its own.
    auto steps = std::move(configurations_);
    configurations_.clear();
    for (auto& step : steps) step();
}

}  // namespace detail
}  // namespace construct
