/*
 * Holds the decoder through a heap pointer no destructor frees, so code running at exit can still
 * use it.
 */
#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"

namespace groundwork {

const foundation::JSONDecoder& sharedJSONDecoder() {
    static const auto* decoder = new foundation::JSONDecoder();
    return *decoder;
}

}  // namespace groundwork
