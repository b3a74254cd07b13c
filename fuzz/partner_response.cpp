// The partner SDK's answers: any bytes decode to the response model or an
// error, never a crash.

#include "PLXconnect/ResponseModel.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = foundation::JSONDecoder().decode<plxconnect::ResponseModel>(foundation::Data(data, size));
    (void)decoded;
    return 0;
}
