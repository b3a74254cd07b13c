// JSON text into the value tree: never a crash, and a document read is written
// and read back as the same value.

#include "Platform/Foundation/JSONSerialization.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::JSONSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    foundation::JSONReadingOptions options;
    options.fragmentsAllowed = size > 0 && (data[0] & 1);
    auto value = JSONSerialization::jsonObject(text, options);
    if (!value) return 0;
    foundation::JSONWritingOptions writing;
    writing.fragmentsAllowed = true;
    auto written = JSONSerialization::string(value.value(), writing);
    quelmofuzz::check(written.ok(), "a value read from JSON can be written");
    auto again = JSONSerialization::jsonObject(written.value(), options);
    quelmofuzz::check(again.ok(), "written JSON reads back");
    quelmofuzz::check(quelmofuzz::sameValue(again.value(), value.value()), "written JSON reads back as the same value");
    return 0;
}
