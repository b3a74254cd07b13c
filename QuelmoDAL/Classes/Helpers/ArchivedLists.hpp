#pragma once
// Lists of value objects stored as one secure keyed archive, for the value
// transformers of the stored records.

#include <vector>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

/// Whether `value` is a list whose elements all hold a T.
template <class T>
bool isListOf(const foundation::Value& value) {
    const foundation::Value::Array* list = value.asArray();
    if (!list) return false;
    for (const auto& element : *list) {
        if (!element.objectAs<T>()) return false;
    }
    return true;
}

/// The archive of `list` with secure coding required, as Data; null when it fails.
foundation::Value archivedList(const foundation::Value& list);

/// The root of archive bytes decoded with only `classes` allowed; null for anything but
/// Data and for an archive that does not read. With `skipUndecodable`, list elements
/// that decode to nothing are left out instead of failing the archive.
foundation::Value unarchivedList(const foundation::Value& data, const std::vector<foundation::ArchiveClass>& classes,
                                 bool skipUndecodable);

}  // namespace quelmodal
