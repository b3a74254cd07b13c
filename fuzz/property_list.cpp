// XML and binary property lists into the value tree: never a crash or a runaway,
// and a value read is written in both formats and read back as the same value
// (XML dates to the second, XML dates beyond its years refused).

#include <cmath>

#include "Platform/Foundation/PropertyList.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::Data;
using foundation::PropertyListFormat;
using foundation::PropertyListSerialization;
using foundation::Value;

namespace {

// Whether `value` holds a date, which the XML form keeps only to the second.
bool holdsDate(const Value& value) {
    if (value.isDate()) return true;
    if (const auto* array = value.asArray())
        for (const Value& element : *array)
            if (holdsDate(element)) return true;
    if (const auto* dictionary = value.asDictionary())
        for (const auto& entry : *dictionary)
            if (holdsDate(entry.value)) return true;
    return false;
}

// About the bytes of the value's XML form, indentation and escapes included.
std::size_t xmlSizeOf(const Value& value, std::size_t depth) {
    std::size_t size = 32 + depth;
    if (const auto* text = value.asString()) size += 5 * text->size();
    if (const auto* data = value.asData()) size += 2 * data->count();
    if (const auto* array = value.asArray())
        for (const Value& element : *array) size += xmlSizeOf(element, depth + 1);
    if (const auto* dictionary = value.asDictionary())
        for (const auto& entry : *dictionary) size += 5 * entry.key.size() + 32 + xmlSizeOf(entry.value, depth + 1);
    return size;
}

// libplist 2.2 grows its XML text a page at a time, so under the sanitizers'
// realloc (which always copies) writing a few megabytes takes seconds: larger
// values are checked in the binary form only.
constexpr std::size_t kLargestXMLChecked = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = PropertyListSerialization::propertyList(Data(data, size));
    if (!value) return 0;
    auto binary = PropertyListSerialization::data(value.value(), PropertyListFormat::binary);
    quelmofuzz::check(binary.ok(), "a value read from a property list can be written as binary");
    auto back = PropertyListSerialization::propertyList(binary.value());
    quelmofuzz::check(back.ok() && quelmofuzz::sameValue(back.value(), value.value()), "the binary form reads back exactly");

    if (xmlSizeOf(value.value(), 0) > kLargestXMLChecked) return 0;
    auto xml = PropertyListSerialization::data(value.value(), PropertyListFormat::xml);
    if (!xml) {
        quelmofuzz::check(xml.error()->code() == 3852 && holdsDate(value.value()),
                          "only a date outside the XML years keeps a value from XML");
        return 0;
    }
    auto fromXML = PropertyListSerialization::propertyList(xml.value());
    quelmofuzz::check(fromXML.ok(), "the XML form reads back");
    if (!holdsDate(value.value())) quelmofuzz::check(quelmofuzz::sameValue(fromXML.value(), value.value()), "the XML form reads back exactly");
    return 0;
}
