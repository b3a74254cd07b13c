// The geo API's answer: any bytes decode to the answer or an error, never a
// crash.

#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = groundwork::sharedJSONDecoder().decode<qmservices::GeoServiceResponse>(foundation::Data(data, size));
    if (!decoded) return 0;
    for (const auto& result : decoded.value().results) (void)qmservices::rawValue(result.geoLocation.type);
    return 0;
}
