/*
 * Stops the program with a message that names the holder's accessor called without the owning
 * object; it never returns.
 */
#include "Modules/XCombine/Sources/Observed.hpp"

#include <string>

#include "Platform/Foundation/FatalError.hpp"

namespace xcombine::detail {

void observedAccessedWithoutOwner(const char* accessor) {
    foundation::fatalError(std::string("Observed.") + accessor +
                           " is only available through the observable object that owns the property");
}

}  // namespace xcombine::detail
