/*
 * Converts a list to keyed-archive bytes and back, reporting failure in either direction as a null
 * Value instead of an error.
 */
#include "QuelmoDAL/Classes/Helpers/ArchivedLists.hpp"

#include "Platform/Foundation/KeyedUnarchiver.hpp"

namespace quelmodal {

using foundation::Value;

Value archivedList(const Value& list) {
    auto data = foundation::NSKeyedArchiver::archivedData(list, true);
    if (!data) return Value();
    return Value(std::move(data.value()));
}

Value unarchivedList(const Value& data, const std::vector<foundation::ArchiveClass>& classes, bool skipUndecodable) {
    const foundation::Data* bytes = data.asData();
    if (!bytes) return Value();
    auto unarchiver = foundation::NSKeyedUnarchiver::create(*bytes);
    if (!unarchiver) return Value();
    unarchiver.value()->setSkipsUndecodableArrayElements(skipUndecodable);
    Value root = unarchiver.value()->decodeObjectOfClasses(classes, "root");
    // A failed decode is recorded in the unarchiver, so the error is checked after decoding and
    // before the root is handed out.
    if (unarchiver.value()->error()) return Value();
    return root;
}

}  // namespace quelmodal
