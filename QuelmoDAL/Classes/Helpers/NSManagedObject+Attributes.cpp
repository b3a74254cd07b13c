#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"

#include <memory>

namespace quelmodal::attributes {

using coredata::NSManagedObject;
using foundation::Value;

std::optional<std::string> text(const NSManagedObject& object, std::string_view key) {
    Value value = object.valueForKey(key);
    if (const std::string* string = value.asString()) return *string;
    return std::nullopt;
}

void setText(NSManagedObject& object, std::string_view key, std::optional<std::string> value) {
    object.setValueForKey(value ? Value(std::move(*value)) : Value(), key);
}

std::optional<foundation::URL> url(const NSManagedObject& object, std::string_view key) {
    return object.URLForKey(key);
}

void setURL(NSManagedObject& object, std::string_view key, const std::optional<foundation::URL>& value) {
    object.setValueForKey(value ? Value::object(std::make_shared<foundation::URL>(*value)) : Value(), key);
}

std::optional<foundation::Date> date(const NSManagedObject& object, std::string_view key) {
    return object.valueForKey(key).asDate();
}

void setDate(NSManagedObject& object, std::string_view key, std::optional<foundation::Date> value) {
    object.setValueForKey(value ? Value(*value) : Value(), key);
}

std::optional<std::int64_t> whole(const NSManagedObject& object, std::string_view key) {
    return object.valueForKey(key).asInt64();
}

void setWhole(NSManagedObject& object, std::string_view key, std::optional<std::int64_t> value) {
    object.setValueForKey(value ? Value(*value) : Value(), key);
}

std::optional<double> decimal(const NSManagedObject& object, std::string_view key) {
    return object.valueForKey(key).asDouble();
}

void setDecimal(NSManagedObject& object, std::string_view key, std::optional<double> value) {
    object.setValueForKey(value ? Value(*value) : Value(), key);
}

bool flag(const NSManagedObject& object, std::string_view key) {
    Value value = object.valueForKey(key);
    if (auto b = value.asBool()) return *b;
    if (auto d = value.asDouble()) return *d != 0;
    return false;
}

void setFlag(NSManagedObject& object, std::string_view key, bool value) { object.setValueForKey(Value(value), key); }

}  // namespace quelmodal::attributes
