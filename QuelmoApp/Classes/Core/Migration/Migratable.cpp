#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

#include "QuelmoApp/Classes/Core/QMAVersionComparison.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"

namespace quelmoapp {

bool migrationIsPending(const UserAccountStore& store, const std::string& version) {
    const auto stored = store.lastMigratedVersion();
    // Without bookkeeping only the user-defaults migrators run; they ask for this themselves.
    if (!stored) return false;
    return compareVersionsNumerically(*stored, version) < 0;
}

}  // namespace quelmoapp
