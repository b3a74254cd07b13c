#pragma once
// Property-list writing with keyed-archive references: a dictionary whose only
// entry is "CF$UID" with an integer is written as a UID node (reading always
// gives UIDs in that form). Only the keyed archiver writes UIDs.

#include "Platform/Foundation/PropertyList.hpp"

namespace foundation::plist_internal {

Result<Data> dataWithUIDs(const Value& value, PropertyListFormat format);

}  // namespace foundation::plist_internal
