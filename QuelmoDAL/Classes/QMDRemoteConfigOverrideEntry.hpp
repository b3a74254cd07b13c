#pragma once
// One local override of a remote-configuration parameter: its name, the
// encoded value and how it is encoded (the value type), and whether it
// applies. The typed readers answer only for their own value type; a value
// that does not decode reads as the reader's empty result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

class QMDRemoteConfigOverrideEntry {
public:
    // Value types: how `value` is encoded.
    static constexpr std::uint64_t valueTypeString = 0;    // the text's UTF-8 bytes
    static constexpr std::uint64_t valueTypeUInteger = 1;  // keyed archive of a number
    static constexpr std::uint64_t valueTypeNumber = 2;    // keyed archive of a number
    static constexpr std::uint64_t valueTypeDate = 3;      // keyed archive of a date
    static constexpr std::uint64_t valueTypeBoolean = 4;   // keyed archive of a number holding the Boolean
    static constexpr std::uint64_t valueTypeData = 5;      // the bytes unchanged
    static constexpr std::uint64_t valueTypeUnknown = 6;   // no value yet

    // Keys of the dictionary form.
    static constexpr std::string_view nameKey = "Name";
    static constexpr std::string_view valueKey = "Value";
    static constexpr std::string_view activeKey = "Active";
    static constexpr std::string_view valueTypeKey = "ValueType";

    QMDRemoteConfigOverrideEntry() = default;

    /// An inactive entry with that name, no value and value type 6.
    static std::shared_ptr<QMDRemoteConfigOverrideEntry> initWithName(std::string name);
    /// An entry from its dictionary form; missing or mistyped keys read as no name, no value,
    /// inactive and type 0.
    static std::shared_ptr<QMDRemoteConfigOverrideEntry> initWithDictionary(
        const foundation::ValueDictionary& dictionary);

    /// The dictionary form, none without a name. An entry without value has no "Value" key, since
    /// a property list cannot hold a null.
    std::optional<foundation::ValueDictionary> dictionaryRepresentation() const;
    /// "String", "UInteger", "Number", "Date", "Boolean", "Data", else "<UNKNOWN TYPE>".
    static std::string descriptionForValueType(std::uint64_t valueType);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<foundation::Data>& value() const { return value_; }
    void setValue(std::optional<foundation::Data> value) { value_ = std::move(value); }
    std::uint64_t valueType() const { return valueType_; }
    void setValueType(std::uint64_t valueType) { valueType_ = valueType; }
    bool isActive() const { return isActive_; }
    void setIsActive(bool isActive) { isActive_ = isActive; }

    // Typed values. A writer sets the value and its type and leaves isActive alone.
    std::optional<std::string> stringValue() const;
    void setStringValue(std::string_view text);
    std::uint64_t integerValue() const;
    void setIntegerValue(std::uint64_t integer);
    /// A number (or Boolean) value; none for another type.
    std::optional<foundation::Value> numberValue() const;
    /// A value that is no number leaves no value (an archiving failure).
    void setNumberValue(const foundation::Value& number);
    std::optional<foundation::Date> dateValue() const;
    void setDateValue(foundation::Date date);
    bool boolValue() const;
    void setBoolValue(bool flag);
    std::optional<foundation::Data> dataValue() const;
    void setDataValue(foundation::Data data);

private:
    std::optional<foundation::Value> archivedNumber() const;
    void setArchived(const foundation::Value& object, std::uint64_t valueType);

    std::optional<std::string> name_;
    std::optional<foundation::Data> value_;
    std::uint64_t valueType_ = valueTypeString;
    bool isActive_ = false;
};

}  // namespace quelmodal
