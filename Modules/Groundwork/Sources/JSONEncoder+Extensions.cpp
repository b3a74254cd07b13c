/*
 * Holds the encoder through a heap pointer no destructor frees, so code running at exit can still
 * use it.
 */
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"

namespace groundwork {

const foundation::JSONEncoder& sharedJSONEncoder() {
    static const auto* encoder = new foundation::JSONEncoder();
    return *encoder;
}

}  // namespace groundwork
