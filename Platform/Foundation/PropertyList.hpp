#pragma once
// Property lists (XML and binary) to and from Value, through libplist 2.2.
// See Value.hpp for the mapping of each kind; null and object values have no
// property-list form and fail a write.

#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

enum class PropertyListFormat { openStep = 1, xml = 100, binary = 200 };

class PropertyListSerialization {
public:
    /// Reads an XML or binary property list (detected by content); the format read is stored
    /// in `format` when given. Malformed bytes, texts that are not UTF-8 or hold NUL, and a
    /// binary document expanding past budgets of nodes and of text and data bytes
    /// proportional to its size give an NSCocoaErrorDomain 3840 error.
    static Result<Value> propertyList(const Data& data, PropertyListFormat* format = nullptr);
    /// Writes `value` as XML or binary; a value without a property-list form (null, an object,
    /// a date outside the format's range) gives an NSCocoaErrorDomain 3852 error. openStep
    /// cannot be written (as on the platform).
    static Result<Data> data(const Value& value, PropertyListFormat format);
    /// Whether `value` can be written in `format`.
    static bool isValidPropertyList(const Value& value, PropertyListFormat format = PropertyListFormat::binary);
    /// Whether `text` can be a property-list string or key: UTF-8 without NUL.
    static bool isValidString(std::string_view text);

    /// Reads the file at `path`; errors of reading pass through.
    static Result<Value> propertyListWithContentsOfFile(const std::string& path, PropertyListFormat* format = nullptr);
    /// Writes atomically (temporary file in the same folder, then rename).
    static Result<void> writePropertyList(const Value& value, const std::string& path, PropertyListFormat format);
};

}  // namespace foundation
