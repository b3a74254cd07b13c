// stringWithFormat with formats from resources: any format against a fixed set
// of arguments of every kind gives a text or an error, never a crash, a read of
// a wrong argument or a runaway width.

#include "Platform/Foundation/FormatString.hpp"
#include "fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view format(reinterpret_cast<const char*>(data), size);
    const std::vector<foundation::FormatArgument> arguments = {
        foundation::FormatArgument(std::string("Z\u00fcrich")), foundation::FormatArgument(-42),
        foundation::FormatArgument(3.5), foundation::FormatArgument(std::uint64_t{1} << 63),
        foundation::FormatArgument(std::string()),
    };
    (void)foundation::stringWithFormat(format, arguments);
    (void)foundation::stringWithFormat(format, {});
    (void)foundation::stringWithFormatOrPlainText(format, {arguments[1]});
    return 0;
}
