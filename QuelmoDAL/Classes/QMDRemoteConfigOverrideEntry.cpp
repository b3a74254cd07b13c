/*
 * Holds one override value as bytes plus a type number, and converts between these and typed
 * values. Strings and raw data are stored directly, while numbers, dates and Booleans pass through
 * a keyed archive, written by setArchived. Each typed reader checks the type number before it
 * touches the bytes, so value and type have to change together; the typed writers do this. The
 * dictionary form carries the stored bytes unchanged and does not decode them.
 */
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"

#include <cmath>
#include <limits>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "QuelmoDAL/Classes/Helpers/UTF8Internal.hpp"

namespace quelmodal {

using foundation::Value;

std::shared_ptr<QMDRemoteConfigOverrideEntry> QMDRemoteConfigOverrideEntry::initWithName(std::string name) {
    auto entry = std::make_shared<QMDRemoteConfigOverrideEntry>();
    entry->name_ = std::move(name);
    // The member default is the string type, so the unknown type must be set explicitly. With it,
    // every typed reader gives its empty result until a writer runs.
    entry->valueType_ = valueTypeUnknown;
    return entry;
}

std::shared_ptr<QMDRemoteConfigOverrideEntry> QMDRemoteConfigOverrideEntry::initWithDictionary(
    const foundation::ValueDictionary& dictionary) {
    auto entry = std::make_shared<QMDRemoteConfigOverrideEntry>();
    if (const auto* name = dictionary[nameKey].asString()) entry->name_ = *name;
    if (const auto* data = dictionary[valueKey].asData()) entry->value_ = *data;
    const Value& active = dictionary[activeKey];
    // A Boolean is taken as it is; otherwise a number counts as active unless it is 0, so 2 gives
    // true, and a value that is neither gives false.
    entry->isActive_ = active.asBool().value_or(active.asDouble().value_or(0) != 0);
    // The number is not limited to the known types: 9 is kept as 9, and then no typed reader
    // answers.
    entry->valueType_ = dictionary[valueTypeKey].asUInt64().value_or(0);
    return entry;
}

std::optional<foundation::ValueDictionary> QMDRemoteConfigOverrideEntry::dictionaryRepresentation() const {
    if (!name_) return std::nullopt;
    foundation::ValueDictionary form;
    form.set(std::string(nameKey), *name_);
    if (value_) form.set(std::string(valueKey), *value_);
    form.set(std::string(activeKey), isActive_);
    // The type is written even when the value is absent, so an entry without a value keeps its
    // type through the dictionary form.
    form.set(std::string(valueTypeKey), valueType_);
    return form;
}

std::string QMDRemoteConfigOverrideEntry::descriptionForValueType(std::uint64_t valueType) {
    switch (valueType) {
        case valueTypeString:
            return "String";
        case valueTypeUInteger:
            return "UInteger";
        case valueTypeNumber:
            return "Number";
        case valueTypeDate:
            return "Date";
        case valueTypeBoolean:
            return "Boolean";
        case valueTypeData:
            return "Data";
        default:
            // valueTypeUnknown has no case of its own and ends here, together with numbers beyond
            // the constants, such as 9.
            return "<UNKNOWN TYPE>";
    }
}

void QMDRemoteConfigOverrideEntry::setArchived(const Value& object, std::uint64_t valueType) {
    auto archive = foundation::NSKeyedArchiver::archivedData(object, false);
    // A failed archive clears the value while the type is still set below, so old bytes are never
    // left behind under a new type.
    value_ = archive ? std::optional<foundation::Data>(archive.value()) : std::nullopt;
    valueType_ = valueType;
}

// Shared decoder of the integer, number and Boolean readers. It does not look at the value type,
// so each caller must check that first.
std::optional<Value> QMDRemoteConfigOverrideEntry::archivedNumber() const {
    if (!value_) return std::nullopt;
    auto root = foundation::NSKeyedUnarchiver::unarchivedObject({foundation::ArchiveClass::NSNumber()}, *value_);
    // Booleans are let through as well as numbers, because setBoolValue and setNumberValue can
    // both archive one.
    if (!root || !(root.value().isNumber() || root.value().isBool())) return std::nullopt;
    return root.value();
}

std::optional<std::string> QMDRemoteConfigOverrideEntry::stringValue() const {
    if (valueType_ != valueTypeString || !value_) return std::nullopt;
    std::string text = value_->toString();
    // The bytes may come from setValue or a dictionary, so they are checked on each read.
    if (!isWellFormedUTF8(text)) return std::nullopt;
    return text;
}

void QMDRemoteConfigOverrideEntry::setStringValue(std::string_view text) {
    value_ = foundation::Data(text);
    valueType_ = valueTypeString;
}

std::uint64_t QMDRemoteConfigOverrideEntry::integerValue() const {
    if (valueType_ != valueTypeUInteger) return 0;
    auto number = archivedNumber();
    if (!number) return 0;
    // A Boolean is asked for first, so an archived true reads as 1 and false as 0.
    if (auto flag = number->asBool()) return *flag ? 1 : 0;
    if (auto whole = number->asUInt64()) return *whole;
    auto real = number->asDouble();
    // The maximum becomes 2^64 as a double, so everything that reaches the cast below fits. 12.9
    // gives 12, while -1 and 2^64 give 0.
    if (!real || !std::isfinite(*real) || *real < 0 ||
        *real >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return 0;
    return static_cast<std::uint64_t>(*real);
}

void QMDRemoteConfigOverrideEntry::setIntegerValue(std::uint64_t integer) {
    setArchived(Value(integer), valueTypeUInteger);
}

std::optional<Value> QMDRemoteConfigOverrideEntry::numberValue() const {
    if (valueType_ != valueTypeNumber) return std::nullopt;
    return archivedNumber();
}

void QMDRemoteConfigOverrideEntry::setNumberValue(const Value& number) {
    if (!number.isNumber() && !number.isBool()) {
        // The previous value is dropped and the type still becomes number, the same state a failed
        // archive leaves; numberValue then gives none.
        value_.reset();
        valueType_ = valueTypeNumber;
        return;
    }
    setArchived(number, valueTypeNumber);
}

std::optional<foundation::Date> QMDRemoteConfigOverrideEntry::dateValue() const {
    if (valueType_ != valueTypeDate || !value_) return std::nullopt;
    auto root = foundation::NSKeyedUnarchiver::unarchivedObject({foundation::ArchiveClass::NSDate()}, *value_);
    // Bytes that do not unarchive as a date give none instead of an error.
    if (!root) return std::nullopt;
    return root.value().asDate();
}

void QMDRemoteConfigOverrideEntry::setDateValue(foundation::Date date) { setArchived(Value(date), valueTypeDate); }

bool QMDRemoteConfigOverrideEntry::boolValue() const {
    if (valueType_ != valueTypeBoolean) return false;
    auto number = archivedNumber();
    if (!number) return false;
    if (auto flag = number->asBool()) return *flag;
    // Reached when the archive holds a plain number: 0 is false and any other value, such as 0.5,
    // is true.
    return number->asDouble().value_or(0) != 0;
}

void QMDRemoteConfigOverrideEntry::setBoolValue(bool flag) { setArchived(Value(flag), valueTypeBoolean); }

std::optional<foundation::Data> QMDRemoteConfigOverrideEntry::dataValue() const {
    if (valueType_ != valueTypeData) return std::nullopt;
    // No decoding is needed for this type; the result is none when the entry has the data type but
    // no value.
    return value_;
}

void QMDRemoteConfigOverrideEntry::setDataValue(foundation::Data data) {
    // The bytes are moved in without an archive, so dataValue returns exactly what was set.
    value_ = std::move(data);
    valueType_ = valueTypeData;
}

}  // namespace quelmodal
