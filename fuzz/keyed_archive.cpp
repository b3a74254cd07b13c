// Keyed archives with an allowed-class list: never a crash or a runaway; an
// archive of the values' classes that reads is archived and read back the same.

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::ArchiveClass;
using foundation::Data;
using foundation::NSKeyedArchiver;
using foundation::NSKeyedUnarchiver;
using foundation::Value;

namespace {

bool holdsObjectOrNull(const Value& value, bool inside) {
    if (value.isObject() || (inside && value.isNull())) return true;
    if (const auto* array = value.asArray())
        for (const Value& element : *array)
            if (holdsObjectOrNull(element, true)) return true;
    if (const auto* dictionary = value.asDictionary())
        for (const auto& entry : *dictionary)
            if (holdsObjectOrNull(entry.value, true)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Data bytes(data, size);
    // The first allowed list takes every value class; the second only texts and arrays.
    static const std::vector<ArchiveClass> values = {
        ArchiveClass::NSString(), ArchiveClass::NSNumber(), ArchiveClass::NSData(), ArchiveClass::NSDate(),
        ArchiveClass::NSArray(),  ArchiveClass::NSDictionary(), ArchiveClass::NSURL(), ArchiveClass::NSNull(),
        ArchiveClass::NSUUID()};
    static const std::vector<ArchiveClass> texts = {ArchiveClass::NSString(), ArchiveClass::NSArray()};
    (void)NSKeyedUnarchiver::unarchivedObject(texts, bytes);
    auto root = NSKeyedUnarchiver::unarchivedObject(values, bytes);
    if (!root || root.value().isNull() || holdsObjectOrNull(root.value(), false)) return 0;
    auto archived = NSKeyedArchiver::archivedData(root.value(), true);
    if (!archived) return 0;  // values the archiver has no form for (a text that is no property-list text)
    auto back = NSKeyedUnarchiver::unarchivedObject(values, archived.value());
    quelmofuzz::check(back.ok() && quelmofuzz::sameValue(back.value(), root.value()), "an archived value reads back the same");
    return 0;
}
