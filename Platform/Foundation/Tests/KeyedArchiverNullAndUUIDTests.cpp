// NSNull elements and NSUUID objects in keyed archives.

#include <gtest/gtest.h>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedArchiverInternal.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/PropertyListInternal.hpp"
#include "Platform/Foundation/UUID.hpp"

using namespace foundation;

namespace {

// The list has to name the classes found at any depth of the payload, not just the root's: the
// inner array holds an integer and a string, so NSNumber and NSString are needed beside the
// containers.
const std::vector<ArchiveClass> kJSONClasses{ArchiveClass::NSDictionary(), ArchiveClass::NSArray(),
                                             ArchiveClass::NSString(), ArchiveClass::NSNumber(),
                                             ArchiveClass::NSNull()};

}  // namespace

TEST(KeyedArchiveNull, NullElementsOfContainersRoundTripAsNSNull) {
    Value payload = Value::Dictionary{{"storage", nullptr},
                                      {"list", Value::Array{1, nullptr, "x"}},
                                      {"nested", Value::Dictionary{{"gone", nullptr}}}};
    auto data = NSKeyedArchiver::archivedData(payload, true);
    ASSERT_TRUE(data);

    // Read as a plain property list, the archive shows its raw $objects table, so the loop can
    // look for a class description named NSNull. Entries without a $classname fall back to the
    // empty text and do not match.
    auto plist = PropertyListSerialization::propertyList(data.value());
    ASSERT_TRUE(plist);
    bool namesNSNull = false;
    for (const Value& object : *plist.value()["$objects"].asArray())
        if (object["$classname"].stringOr("") == "NSNull") namesNSNull = true;
    EXPECT_TRUE(namesNSNull);

    auto read = NSKeyedUnarchiver::unarchivedObject(kJSONClasses, data.value());
    ASSERT_TRUE(read) << read.error()->localizedDescription();
    EXPECT_EQ(read.value(), payload);
    ASSERT_TRUE(read.value()["storage"].isNull());
    EXPECT_TRUE(read.value().asDictionary()->contains("storage")) << "the key stays, holding null";
}

TEST(KeyedArchiveNull, NSNullIsRefusedWhereItIsNotAllowed) {
    auto data = NSKeyedArchiver::archivedData(Value::Array{nullptr}, true);
    ASSERT_TRUE(data);
    // The null element counts as an object of class NSNull, so allowing only the array around it
    // is not enough.
    auto read = NSKeyedUnarchiver::unarchivedObject({ArchiveClass::NSArray()}, data.value());
    EXPECT_FALSE(read);
}

TEST(KeyedArchiveUUID, UUIDRoundTripsAsNSUUIDAndIsCheckedAsAClass) {
    auto id = UUID::create("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value();
    auto data = NSKeyedArchiver::archivedData(Value::object(std::make_shared<UUID>(id)), true);
    ASSERT_TRUE(data);

    auto read = NSKeyedUnarchiver::unarchivedObject({ArchiveClass::NSUUID()}, data.value());
    ASSERT_TRUE(read);
    auto uuid = read.value().objectAs<UUID>();
    ASSERT_TRUE(uuid);
    EXPECT_EQ(*uuid, id);

    // The archive itself is valid; only the list of allowed classes differs from the read above.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObject({ArchiveClass::NSString()}, data.value()));
}

TEST(KeyedArchiveUUID, UUIDWithoutSixteenBytesIsABrokenArchive) {
    using keyed_archive::uid;
    // References are indexes into $objects: $top points to entry 1, the UUID, whose $class points
    // to entry 2. Both references resolve and the class is allowed, so the refusal comes from the
    // three bytes where a UUID needs sixteen.
    Value archive = Value::Dictionary{
        {"$version", 100000},
        {"$archiver", "NSKeyedArchiver"},
        {"$top", Value::Dictionary{{"root", uid(1)}}},
        {"$objects",
         Value::Array{"$null", Value::Dictionary{{"NS.uuidbytes", Data{1, 2, 3}}, {"$class", uid(2)}},
                      Value::Dictionary{{"$classname", "NSUUID"}, {"$classes", Value::Array{"NSUUID", "NSObject"}}}}}};
    auto data = plist_internal::dataWithUIDs(archive, PropertyListFormat::binary);
    ASSERT_TRUE(data);
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObject({ArchiveClass::NSUUID()}, data.value()));
}
