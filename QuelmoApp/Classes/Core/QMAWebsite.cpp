#include "QuelmoApp/Classes/Core/QMAWebsite.hpp"

#include "Platform/Foundation/UserDefaults.hpp"
#include "QMCore/Classes/QMCConstants.hpp"

namespace quelmoapp {

std::string QMAWebsite::host(const std::shared_ptr<foundation::UserDefaults>& defaults) {
    const auto& store = defaults ? defaults : foundation::UserDefaults::standardUserDefaults();
    // Only a text equal to the test marker selects the test site; anything else is production.
    auto selected = store->objectForKey(qmcore::kQMCServiceEnvironmentSelector);
    const bool test = selected.asString() && *selected.asString() == qmcore::kQMCServiceEnvironmentTEST;
    return std::string(test ? testHost : productionHost);
}

}  // namespace quelmoapp
