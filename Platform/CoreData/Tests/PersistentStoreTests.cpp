/*
 * Runs the SQLite store end to end: a stack of coordinator, store and context is opened on a file,
 * objects are inserted and saved, and the outcome is read back. Reading back goes either through a
 * second stack on the same path or through rawText, which bypasses the object layer and queries
 * the file with SQLite itself. Blocks and resets end the first stack before the reopening, so that
 * values come from disk and not from live objects. Other tests cover refused values, object URIs,
 * foreign files, store removal and migration to a changed model.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/FileManager.hpp"

namespace {

using namespace coredatatest;
using foundation::Data;
using foundation::Date;
using foundation::URL;

// The record is only inserted, not saved; a caller that wants it on disk must save the context
// afterwards.
std::shared_ptr<NSManagedObject> insertRecord(NSManagedObjectContext& context, const std::string& text) {
    auto record = context.insertNewObjectForEntityForName("Record");
    EXPECT_TRUE(record->setValueForKey(text, "text"));
    return record;
}

// Reads one value straight from the file, to see what reached the disk.
std::string rawText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // This stays the result if the file cannot be opened, the SQL does not compile or no row
    // matches. A row whose value is NULL gives "<null>" instead.
    std::string result = "<no row>";
    // Opening read-only keeps the check from creating a missing file or changing the one under
    // test.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite converts numbers to text here, so a count arrives as "3". The pointer belongs
            // to the statement, so the text is copied into result before the statement is
            // finalized.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result = text ? text : "<null>";
        }
        // Finalizing a null statement does nothing, so a failed prepare may pass through here. It
        // has to precede the close, which SQLite refuses while a statement is still open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

TEST(PersistentStore, ReopenedStoreReturnsEveryAttributeTypeAndRelationshipOrder) {
    const std::string path = storePath();
    // A quarter is exact in binary, so the date can be compared for equality after the round trip.
    const Date when(700000000.25);
    // The zero byte would cut the data short if it were handled as a C string, and 0xff is not
    // valid in UTF-8.
    const Data blob{0x00, 0xff, 0x10};
    {
        auto stack = openStack(path);
        auto record = insertRecord(*stack.context, "all types");
        // The lowest 16-bit value, followed by the highest 32-bit one: both ends must be accepted
        // and stored unchanged.
        EXPECT_TRUE(record->setValueForKey(-32768, "small"));
        EXPECT_TRUE(record->setValueForKey(2147483647, "medium"));
        // This is 2^53 + 1, which a double cannot hold; a detour through floating point would
        // return 9007199254740992.
        EXPECT_TRUE(record->setValueForKey(std::int64_t{9007199254740993}, "large"));
        EXPECT_TRUE(record->setValueForKey(3.5, "ratio"));
        EXPECT_TRUE(record->setValueForKey(true, "flag"));
        EXPECT_TRUE(record->setValueForKey(when, "when"));
        EXPECT_TRUE(record->setValueForKey("https://example.test/a?b=1", "link"));
        EXPECT_TRUE(record->setValueForKey(blob, "blob"));
        EXPECT_TRUE(record->setValueForKey(Value(Value::Array{"a", "b", 3}), "tags"));

        auto owner = stack.context->insertNewObjectForEntityForName("Owner");
        owner->setValueForKey("owner", "name");
        auto records = owner->mutableOrderedSetValueForKey("records");
        ASSERT_TRUE(records);
        for (const char* text : {"third", "first", "second"}) records->addObject(insertRecord(*stack.context, text));
        // The order becomes third, all types, first, second. It is neither alphabetical nor the
        // order of insertion into the context, so it can only survive if the store keeps the
        // positions.
        records->insertObjectAtIndex(record, 1);
        auto label = stack.context->insertNewObjectForEntityForName("Label");
        // Only the label's side is set here, yet the record's "labels" must list it after
        // reopening; the same goes for "owner", which is set through the owner's records.
        label->mutableSetValueForKey("records")->addObject(record);
        ASSERT_TRUE(stack.context->save().ok());
    }

    auto stack = openStack(path);
    auto all = stack.context->executeFetchRequest(request("Record", Key("text") == "all types"));
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all.value().size(), 1u);
    auto record = all.value().front();
    EXPECT_EQ(record->valueForKey("text"), Value("all types"));
    EXPECT_EQ(record->valueForKey("small"), Value(-32768));
    EXPECT_EQ(record->valueForKey("medium"), Value(2147483647));
    EXPECT_EQ(record->valueForKey("large"), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(record->valueForKey("ratio"), Value(3.5));
    EXPECT_EQ(record->valueForKey("flag"), Value(true));
    EXPECT_EQ(record->valueForKey("when"), Value(when));
    ASSERT_TRUE(record->URLForKey("link"));
    EXPECT_EQ(record->URLForKey("link")->absoluteString(), "https://example.test/a?b=1");
    EXPECT_EQ(record->valueForKey("blob"), Value(blob));
    EXPECT_EQ(record->valueForKey("tags"), Value(Value::Array{"a", "b", 3}));

    auto owner = record->objectForKey("owner");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->valueForKey("name"), Value("owner"));
    EXPECT_EQ(texts(owner->objectsForKey("records")),
              (std::vector<std::string>{"third", "all types", "first", "second"}));
    ASSERT_EQ(record->objectsForKey("labels").size(), 1u);
    // Going from the record to its label and back must end at the very record that was fetched.
    EXPECT_EQ(record->objectsForKey("labels").front()->objectsForKey("records").front(), record);
}

// Rows are written from the objects' own values; each save writes what its objects
// hold then, and nothing of a row written before, even once those values are gone.
TEST(PersistentStore, EachSaveWritesItsObjectsValuesAndNoneOfAnEarlierRow) {
    const std::string path = storePath();
    auto stack = openStack(path);
    const std::string longText(200, 'x');
    auto first = insertRecord(*stack.context, longText + " first");
    // Long text and 300 bytes of data give the first row sizeable values, so remains of them would
    // show up in later rows.
    EXPECT_TRUE(first->setValueForKey(Data(std::vector<std::uint8_t>(300, 0x5a)), "blob"));
    EXPECT_TRUE(first->setValueForKey("https://example.test/first", "link"));
    EXPECT_TRUE(first->setValueForKey(Value(Value::Array{"tag"}), "tags"));
    ASSERT_TRUE(stack.context->save().ok());

    // Only text and blob change in the second save. The link and tags are left alone and must
    // still be in the row afterwards.
    EXPECT_TRUE(first->setValueForKey(longText + " changed", "text"));
    // An empty Value clears the attribute, which has to reach the file as NULL.
    EXPECT_TRUE(first->setValueForKey(Value(), "blob"));
    auto second = insertRecord(*stack.context, longText + " second");
    EXPECT_TRUE(second->setValueForKey(Data(std::vector<std::uint8_t>(300, 0x5b)), "blob"));
    insertRecord(*stack.context, longText + " third");
    ASSERT_TRUE(stack.context->save().ok());
    // Lets go of the context and store before the file is queried directly.
    stack = {};

    // Takes an SQL expression and the ending of a record's text, which picks out the row. Both are
    // pasted into the statement as they are, so the ending must not contain a single quote.
    auto column = [&](const std::string& what, const std::string& text) {
        return rawText(path, "SELECT " + what + " FROM \"Record\" WHERE \"text\" = '" + longText + " " + text + "'");
    };
    EXPECT_EQ(column("\"link\"", "changed"), "https://example.test/first");
    // In SQL the length of NULL is NULL, so this yields 1 only if the blob was really cleared.
    EXPECT_EQ(column("length(\"blob\") IS NULL", "changed"), "1");
    EXPECT_EQ(column("length(\"tags\") > 0", "changed"), "1");
    // SQL counts bytes from 1, so this is the last of the 300. It must be 5B from the second
    // record, not 5A from the first.
    EXPECT_EQ(column("hex(substr(\"blob\", 300))", "second"), "5B");
    // The third record set nothing but its text; a value in these columns would have leaked from
    // another row.
    EXPECT_EQ(column("\"link\" IS NULL AND \"blob\" IS NULL AND \"tags\" IS NULL", "third"), "1");
    // Three records over two saves give three rows: changing the first updated its row and did not
    // add one.
    EXPECT_EQ(rawText(path, "SELECT COUNT(*) FROM \"Record\""), "3");
}

TEST(PersistentStore, ValuesThatDoNotFitTheirAttributeAreRefused) {
    auto stack = openStack(storePath());
    auto record = insertRecord(*stack.context, "kept");
    struct Case {
        const char* key;
        Value value;
    };
    // Numbers are refused for range as well as kind: 40000 exceeds 32767, 2^40 exceeds the 32-bit
    // maximum, and 1.5 is no integer. The last entry names an attribute that Record does not have.
    const std::vector<Case> refused = {
        {"small", 40000},      {"medium", std::int64_t{1} << 40},
        {"large", 1.5},        {"text", 12},
        {"when", "yesterday"}, {"link", "not a url"},
        {"blob", "text"},      {"unknown", 1},
    };
    for (const auto& c : refused) EXPECT_FALSE(record->setValueForKey(c.value, c.key)) << c.key;
    EXPECT_EQ(record->valueForKey("text"), Value("kept"));
    // A refused value leaves no trace, so "small" is still null after the attempt with 40000.
    EXPECT_TRUE(record->valueForKey("small").isNull());
}

TEST(PersistentStore, UriOfAnObjectFindsItAfterReopeningAndNotOnceDeleted) {
    const std::string path = storePath();
    // Declared outside the block because the URI must outlive the stack that produced it; the
    // placeholder is overwritten after the save.
    URL uri = *URL::create("x-coredata://none");
    {
        auto stack = openStack(path);
        auto record = insertRecord(*stack.context, "found");
        ASSERT_TRUE(stack.context->save().ok());
        uri = record->objectID().URIRepresentation();
        EXPECT_EQ(uri.scheme(), "x-coredata");
    }
    auto stack = openStack(path);
    // This coordinator has never seen the object, so the URI alone must be enough to find it in
    // the file.
    auto id = stack.coordinator->managedObjectIDForURIRepresentation(uri);
    ASSERT_TRUE(id);
    auto found = stack.context->existingObjectWithID(*id);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value()->valueForKey("text"), Value("found"));

    stack.context->deleteObject(found.value());
    // The deletion is not saved yet, but the context that made it must already treat the object as
    // gone.
    EXPECT_FALSE(stack.context->existingObjectWithID(*id).ok());
    ASSERT_TRUE(stack.context->save().ok());
    auto again = stack.context->existingObjectWithID(*id);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error()->code(), NSManagedObjectReferentialIntegrityError);

    // A new object never takes the key of the deleted one.
    auto next = insertRecord(*stack.context, "next");
    // The new object has its key before it is saved, and that key must lie beyond the deleted one.
    EXPECT_GT(next->objectID().primaryKey(), id->primaryKey());

    // These fail in turn for a foreign store identifier, a foreign scheme, a missing key, and a
    // key starting with t instead of p.
    for (const char* text : {"x-coredata://other-store/Record/p1", "https://example.test/Record/p1",
                             "x-coredata://store/Record", "x-coredata://store/Record/t1"}) {
        EXPECT_FALSE(stack.coordinator->managedObjectIDForURIRepresentation(*URL::create(text))) << text;
    }
    // With the real identifier in place, only the remainder can be at fault: an unknown entity,
    // key 0, and a key with a stray character after its digits.
    const std::string storeID = stack.store->identifier();
    for (const std::string& text : {"x-coredata://" + storeID + "/Nothing/p1", "x-coredata://" + storeID + "/Record/p0",
                                    "x-coredata://" + storeID + "/Record/p1x"}) {
        EXPECT_FALSE(stack.coordinator->managedObjectIDForURIRepresentation(*URL::create(text))) << text;
    }
}

TEST(PersistentStore, FilesThatAreNoStoreOfOursAreReportedAndLeftAlone) {
    const std::string garbage = storePath("Garbage.sqlite");
    { std::ofstream(garbage) << "this is not a database, just some text that is long enough to have a header"; }
    auto coordinator = NSPersistentStoreCoordinator::create(testModel());
    // Migration is allowed here on purpose: even then a file that is no store must not be
    // converted.
    auto opened = coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt, URL::fileURLWithPath(garbage),
                                                  migrationOptions());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error()->code(), NSFileReadCorruptFileError);
    // A failed add leaves the coordinator without a store, so the same coordinator can be used for
    // the next attempt.
    EXPECT_TRUE(coordinator->persistentStores().empty());

    // This one is a valid SQLite database with somebody else's table, so it gets the schema error
    // and not the corrupt file error.
    const std::string foreign = storePath("Foreign.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    opened = coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt, URL::fileURLWithPath(foreign),
                                             migrationOptions());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error()->code(), NSPersistentStoreIncompatibleSchemaError);
    // No table for Record may have been added to the foreign database.
    EXPECT_EQ(rawText(foreign, "SELECT name FROM sqlite_master WHERE name = 'Record'"), "<no row>");

    EXPECT_EQ(
        coordinator->addPersistentStore("Binary", std::nullopt, URL::fileURLWithPath(storePath()), {}).error()->code(),
        NSPersistentStoreInvalidTypeError);
}

// A new store, and one whose creation a crash cut short (an empty file, or a database without
// tables), is made in the write-ahead log's format; what a save commits is in the file for any
// other reader while the store stays open.
TEST(PersistentStore, NewOrUnfinishedFilesBecomeWriteAheadLogStoresWhoseSavesOtherReadersSee) {
    const std::string emptyFile = storePath("Empty.sqlite");
    { std::ofstream{emptyFile}; }
    const std::string withoutTables = storePath("WithoutTables.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(withoutTables.c_str(), &db);
        // The journal mode is recorded in the database itself, so the file is set up for
        // write-ahead logging while it still has no table.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const auto& path : {storePath("New.sqlite"), emptyFile, withoutTables}) {
        SCOPED_TRACE(path);
        auto stack = openStack(path);
        ASSERT_TRUE(stack.store);
        insertRecord(*stack.context, "kept");
        ASSERT_TRUE(stack.context->save().ok());
        EXPECT_EQ(rawText(path, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(rawText(path, "SELECT text FROM Record"), "kept");
    }
    // Relies on storePath giving the same path for the same name. The stack that wrote the record
    // ended with its loop round, so this one has to load it from disk.
    auto reopened = openStack(storePath("New.sqlite"));
    auto records = reopened.context->executeFetchRequest(request("Record"));
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 1u);
    EXPECT_EQ(records.value().front()->valueForKey("text"), Value("kept"));
}

TEST(PersistentStore, OneStoreAtATimeAndNothingLoadsOrSavesOnceItIsRemoved) {
    auto stack = openStack(storePath());
    // The first store is still attached, so a second is refused even though its path is a
    // different file.
    EXPECT_FALSE(
        stack.coordinator
            ->addPersistentStore(NSSQLiteStoreType, std::nullopt, URL::fileURLWithPath(storePath("Second.sqlite")), {})
            .ok());
    insertRecord(*stack.context, "unsaved");
    ASSERT_TRUE(stack.coordinator->removePersistentStore(stack.store).ok());
    // The test still holds the store object, but it no longer belongs to the coordinator, so
    // removing it again must fail.
    EXPECT_FALSE(stack.coordinator->removePersistentStore(stack.store).ok());
    EXPECT_FALSE(stack.context->save().ok());
    // A failed save must keep the pending insertion, or the unsaved record would be lost silently.
    EXPECT_TRUE(stack.context->hasChanges());
    EXPECT_FALSE(stack.context->executeFetchRequest(request("Record")).ok());
}

// Version 2 of the model adds an optional attribute, an attribute with a default,
// an entity and a relationship to it.
std::shared_ptr<const NSManagedObjectModel> secondVersion() {
    // Expects Record to be the first of the shared entities, because index 0 is what gets rebuilt
    // below with the extra properties.
    auto entities = testEntities();
    std::vector<NSAttributeDescription> attributes = entities[0].attributes();
    attributes.push_back(attribute("note"));
    // The attribute is mandatory, so rows from the older version need its default of 7 to be
    // filled in.
    attributes.push_back(attribute("rank", NSAttributeType::integer32, false, Value(7)));
    auto relationships = entities[0].relationships();
    // The inverse is named on both sides, here and in Tag below, as model creation demands.
    relationships.push_back(relation("tag", "Tag", "record"));
    entities[0] = NSEntityDescription("Record", "", attributes, relationships);
    entities.emplace_back("Tag", "", std::vector<NSAttributeDescription>{attribute("word")},
                          std::vector<NSRelationshipDescription>{relation("record", "Record", "tag")});
    auto model = NSManagedObjectModel::create(std::move(entities), "Test 2");
    EXPECT_TRUE(model.ok());
    return model.value();
}

TEST(PersistentStoreMigration, ModelWithAddedAttributesAndEntitiesOpensAnOlderStore) {
    const std::string path = storePath();
    {
        auto stack = openStack(path);
        insertRecord(*stack.context, "old")->setValueForKey(5, "small");
        ASSERT_TRUE(stack.context->save().ok());
    }
    // The file was written with the first model, so opening it with the second is what sets off
    // the migration.
    auto stack = openStack(path, secondVersion());
    ASSERT_TRUE(stack.store);
    auto records = stack.context->executeFetchRequest(request("Record"));
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 1u);
    auto record = records.value().front();
    EXPECT_EQ(record->valueForKey("text"), Value("old"));
    EXPECT_EQ(record->valueForKey("small"), Value(5));
    // The old row has no value for the two added attributes: the optional one reads as null, the
    // mandatory one as its default.
    EXPECT_TRUE(record->valueForKey("note").isNull());
    EXPECT_EQ(record->valueForKey("rank"), Value(7));

    // Reading old data is not enough; the migrated store must also accept the new entity, the new
    // relationship and a value in the new column.
    auto tag = stack.context->insertNewObjectForEntityForName("Tag");
    ASSERT_TRUE(tag);
    tag->setValueForKey("new", "word");
    EXPECT_TRUE(record->setObjectForKey(tag, "tag"));
    record->setValueForKey("added", "note");
    ASSERT_TRUE(stack.context->save().ok());
    // The table holds a single record, so the query needs no condition.
    EXPECT_EQ(rawText(path, "SELECT \"note\" FROM \"Record\""), "added");
}

TEST(PersistentStoreMigration, ChangesThatCannotBeInferredOrUnaskedMigrationsLeaveTheFileAsItWas) {
    const std::string path = storePath();
    {
        auto stack = openStack(path);
        insertRecord(*stack.context, "kept");
        ASSERT_TRUE(stack.context->save().ok());
    }
    auto coordinator = NSPersistentStoreCoordinator::create(secondVersion());
    // The options are empty, so nothing permits a migration and the differing model must be
    // reported, not adapted to.
    auto unasked = coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt, URL::fileURLWithPath(path), {});
    ASSERT_FALSE(unasked.ok());
    EXPECT_EQ(unasked.error()->code(), NSPersistentStoreIncompatibleVersionHashError);

    auto entities = testEntities();
    auto changedType = entities[0].attributes();
    changedType[1].attributeType = NSAttributeType::string;  // "small" becomes text
    entities[0] = NSEntityDescription("Record", "", changedType, entities[0].relationships());
    auto mandatory = testEntities();
    auto added = mandatory[0].attributes();
    // Mandatory and without a default, this attribute has no value to offer for the row that
    // already exists, unlike "rank" in the second version.
    added.push_back(attribute("required", NSAttributeType::string, false));
    mandatory[0] = NSEntityDescription("Record", "", added, mandatory[0].relationships());
    // Both variants are tried on the same file with migration allowed, so the refusal comes from
    // the change itself and not from the options.
    for (auto* variant : {&entities, &mandatory}) {
        auto model = NSManagedObjectModel::create(*variant, "Test 3");
        ASSERT_TRUE(model.ok());
        auto other = NSPersistentStoreCoordinator::create(model.value());
        auto refused =
            other->addPersistentStore(NSSQLiteStoreType, std::nullopt, URL::fileURLWithPath(path), migrationOptions());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error()->code(), NSInferredMappingModelError);
    }
    // After three refused attempts the original model must still open the file and find its one
    // record.
    auto stack = openStack(path);
    EXPECT_EQ(fetchTexts(*stack.context, request("Record")), std::vector<std::string>{"kept"});
}

}  // namespace
