#pragma once
// Typed reads and writes of a stored object's attributes, shared by the entity
// classes. Reads give nothing for an absent value or one of another kind; writes
// go through setValueForKey, so the object's change hook runs after each one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal::attributes {

std::optional<std::string> text(const coredata::NSManagedObject& object, std::string_view key);
/// Takes the text: a caller done with it moves it in rather than have it copied.
void setText(coredata::NSManagedObject& object, std::string_view key, std::optional<std::string> value);

std::optional<foundation::URL> url(const coredata::NSManagedObject& object, std::string_view key);
void setURL(coredata::NSManagedObject& object, std::string_view key, const std::optional<foundation::URL>& value);

std::optional<foundation::Date> date(const coredata::NSManagedObject& object, std::string_view key);
void setDate(coredata::NSManagedObject& object, std::string_view key, std::optional<foundation::Date> value);

/// A boxed whole number (an integral decimal counts).
std::optional<std::int64_t> whole(const coredata::NSManagedObject& object, std::string_view key);
void setWhole(coredata::NSManagedObject& object, std::string_view key, std::optional<std::int64_t> value);

/// A boxed decimal (a whole number counts).
std::optional<double> decimal(const coredata::NSManagedObject& object, std::string_view key);
void setDecimal(coredata::NSManagedObject& object, std::string_view key, std::optional<double> value);

/// A plain Boolean; false when absent.
bool flag(const coredata::NSManagedObject& object, std::string_view key);
void setFlag(coredata::NSManagedObject& object, std::string_view key, bool value);

}  // namespace quelmodal::attributes
