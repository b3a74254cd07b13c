// Strings tables: never a crash; what parse reads, serialize writes and parse
// reads back unchanged.

#include "Platform/Foundation/StringsTable.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::StringsTable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entries = StringsTable::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entries) return 0;
    auto back = StringsTable::parse(StringsTable::serialize(entries.value()));
    quelmofuzz::check(back.ok(), "serialized entries parse");
    quelmofuzz::check(back.value() == entries.value(), "serialized entries read back unchanged");
    return 0;
}
