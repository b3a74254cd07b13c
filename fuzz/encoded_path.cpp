// The encoded form of map paths, as stored search parameters and the search
// API carry it: decoding any text either fails or gives a path whose encoded
// form decodes to the same points.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/SDKs/Maps/MapGeometry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto path = maps::Path::pathFromEncodedPath(text);
    if (!path) return 0;
    auto again = maps::Path::pathFromEncodedPath(path->encodedPath());
    if (!again || again->count() != path->count()) std::abort();
    for (std::size_t i = 0; i < path->count(); ++i) {
        if (std::abs(again->coordinateAtIndex(i).latitude - path->coordinateAtIndex(i).latitude) > 1e-6 ||
            std::abs(again->coordinateAtIndex(i).longitude - path->coordinateAtIndex(i).longitude) > 1e-6)
            std::abort();
    }
    return 0;
}
