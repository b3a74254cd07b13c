/*
 * Compares the major version alone, so 14.0 and 14.8 both match while 15.0 does not.
 */
#include "Modules/Groundwork/Sources/WorkaroundChecks.hpp"

#include "Platform/Foundation/ProcessInfo.hpp"

namespace groundwork {

bool WorkaroundChecks::running_iOS_14_x() {
    return foundation::ProcessInfo::processInfo().operatingSystemVersion().majorVersion == 14;
}

}  // namespace groundwork
