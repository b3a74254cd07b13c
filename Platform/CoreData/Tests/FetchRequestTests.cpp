/*
 * Checks fetches, fetches by texts and batch deletes against a real store file holding five small
 * records. The fixture saves those records first, so a test starts with rows in the file and no
 * pending changes in the context. From there the tests move between two paths that must agree: the
 * file answering alone, and the file's answer combined with unsaved inserts, changes and deletes.
 * Several tests also depend on which objects are still referenced, because a held object is
 * returned as it is while the others are read from the file again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace {

using namespace coredatatest;
using foundation::Date;

// Five records; "d" has no date, no number and no label.
class FetchRequestTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the records are inserted anew into that test's
    // own file. A fatal failure in here keeps the test body from running.
    void SetUp() override {
        stack = openStack(storePath());
        auto& context = *stack.context;
        auto red = context.insertNewObjectForEntityForName("Label");
        red->setValueForKey("red", "name");
        struct Row {
            const char* text;
            Value large;
            Value when;
            bool flag;
            int labels;
        };
        // The insertion order a to e is what unsorted fetches are expected to return. The numbers
        // skip 4 and d has nulls, so comparisons, null handling and sorting each have a row that
        // tells them apart.
        const std::vector<Row> rows = {
            {"a", 1, Date(100), true, 1},      {"b", 2, Date(200), false, 0}, {"c", 3, Date(300), true, 1},
            {"d", Value(), Value(), false, 0}, {"e", 5, Date(500), false, 1},
        };
        for (const auto& row : rows) {
            auto record = context.insertNewObjectForEntityForName("Record");
            record->setValueForKey(row.text, "text");
            record->setValueForKey(row.large, "large");
            record->setValueForKey(row.when, "when");
            record->setValueForKey(row.flag, "flag");
            // a, c and e share the one label, so their label count is 1 and that of b and d is 0.
            if (row.labels) record->mutableSetValueForKey("labels")->addObject(red);
        }
        // The save puts the rows into the file and leaves no pending change, which the first fetch
        // of a test relies on.
        ASSERT_TRUE(context.save().ok());
    }

    // Compares by text only; the order of the result is part of what the tests check.
    std::vector<std::string> fetch(std::optional<NSPredicate> predicate, std::vector<NSSortDescriptor> sort = {}) {
        return fetchTexts(*stack.context, request("Record", std::move(predicate), std::move(sort)));
    }

    Stack stack;
};

// Runs each predicate twice, once with a clean context and once with pending changes, and expects
// the same texts in the same order.
TEST_F(FetchRequestTest, EveryPredicateFormSelectsTheSameRowsInTheFileAndInMemory) {
    using V = std::vector<std::string>;
    struct Case {
        const char* label;
        NSPredicate predicate;
        V expected;
    };
    // A comparison with null is false, not unknown as in plain SQL, and so its negation is true.
    // For d, whose date is null, when >= 250 is false and the "not" form therefore includes d;
    // large != 2 includes it as well. Values of the wrong kind are left out instead of failing: in
    // {2, 5.0, "3"} the 2 finds b, the 5.0 finds e, and the text "3" does not find c. The cleanup
    // shape first leaves b and d by count and flag, then drops d for its null date.
    const std::vector<Case> cases = {
        {"equal text", Key("text") == "c", V{"c"}},
        {"not equal includes absent", Key("large") != 2, V{"a", "c", "d", "e"}},
        {"less", Key("large") < 3, V{"a", "b"}},
        {"less or equal across number kinds", Key("large") <= 3.0, V{"a", "b", "c"}},
        {"greater", Key("large") > 2, V{"c", "e"}},
        {"greater or equal", Key("large") >= 5, V{"e"}},
        {"bool", Key("flag") == true, V{"a", "c"}},
        {"bool as number", Key("flag") == 0, V{"b", "d", "e"}},
        {"in", Key("text").in({"e", "a", "zz"}), V{"a", "e"}},
        {"in an empty list", Key("text").in({}), V{}},
        {"in a long unsorted list with repeats", Key("text").in({"zz", "e", "q", "c", "e", "ab", "", "c", "y"}),
         V{"c", "e"}},
        {"in a list of texts and a number", Key("text").in({1, "c", "zz"}), V{"c"}},
        {"in of numbers across kinds, a text left out", Key("large").in({2, 5.0, "3"}), V{"b", "e"}},
        {"is null", Key("large") == nullptr, V{"d"}},
        {"is not null", Key("when") != nullptr, V{"a", "b", "c", "e"}},
        {"null date compares false", Key("when") < Date(250), V{"a", "b"}},
        {"not of a null comparison is true", !(Key("when") >= Date(250)), V{"a", "b", "d"}},
        {"and", Key("flag") == false && Key("large") > 1, V{"b", "e"}},
        {"or", Key("text") == "a" || Key("large") == 5, V{"a", "e"}},
        {"to-many count", Key("labels").count() == 0, V{"b", "d"}},
        {"to-many count above", Key("labels").count() > 0, V{"a", "c", "e"}},
        {"to-one empty", Key("owner") == nullptr, V{"a", "b", "c", "d", "e"}},
        {"text against a number attribute", Key("large") == "1", V{}},
        {"text against a number, not equal", Key("large") != "1", V{"a", "b", "c", "d", "e"}},
        {"true", NSPredicate::truePredicate(), V{"a", "b", "c", "d", "e"}},
        {"empty or", NSPredicate::orPredicateWithSubpredicates({}), V{}},
        {"cleanup shape", Key("labels").count() == 0 && Key("flag") == false && Key("when") < Date(1000), V{"b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fetch(c.predicate), c.expected) << c.label << ": " << c.predicate.predicateFormat();
        // A pending change makes the fetch test objects in memory; the result must not differ.
        auto records = stack.context->executeFetchRequest(request("Record"));
        ASSERT_TRUE(records.ok());
        // Setting the text to the value it already has is enough to count as a change, and it
        // leaves the expected result as it was.
        for (const auto& record : records.value()) record->setValueForKey(record->valueForKey("text"), "text");
        EXPECT_EQ(fetch(c.predicate), c.expected) << c.label << " (in memory)";
        // Saving clears the pending changes, so the next case starts with the file path again.
        ASSERT_TRUE(stack.context->save().ok());
    }
}

TEST_F(FetchRequestTest, SortsLimitsAndKeepsInsertionOrderForTies) {
    EXPECT_EQ(fetch(std::nullopt), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Null sorts below every number, so d comes last in descending order and first in ascending
    // order.
    EXPECT_EQ(fetch(std::nullopt, {{"large", false}}), (std::vector<std::string>{"e", "c", "b", "a", "d"}));
    // False sorts before true: b, d and e come first, then a and c, each group by descending text.
    EXPECT_EQ(fetch(std::nullopt, {{"flag", true}, {"text", false}}),
              (std::vector<std::string>{"e", "d", "b", "c", "a"}));
    auto limited = request("Record", std::nullopt, {{"large", true}});
    // The limit applies after sorting: ascending gives d (null), a (1), b (2) and so on, and two
    // remain. The batch size must not change the result.
    limited.setFetchLimit(2);
    limited.setFetchBatchSize(20);
    EXPECT_EQ(fetchTexts(*stack.context, limited), (std::vector<std::string>{"d", "a"}));

    // The same with unsaved changes in the context.
    stack.context->insertNewObjectForEntityForName("Record")->setValueForKey("f", "text");
    // f has no number either and ties with d. d was inserted earlier and stays ahead, and the
    // limit of two now pushes a out.
    EXPECT_EQ(fetchTexts(*stack.context, limited), (std::vector<std::string>{"d", "f"}));
    // Descending order does not reverse ties: d still precedes f.
    EXPECT_EQ(fetch(std::nullopt, {{"large", false}}), (std::vector<std::string>{"e", "c", "b", "a", "d", "f"}));
}

TEST_F(FetchRequestTest, UnsortedFetchThroughAnIndexKeepsInsertionOrder) {
    // The texts' index holds these rows in the reverse of their insertion.
    for (const char* text : {"z", "y", "x"})
        stack.context->insertNewObjectForEntityForName("Record")->setValueForKey(text, "text");
    // Without the save the new rows would be pending inserts and not yet in the file's index.
    ASSERT_TRUE(stack.context->save().ok());
    // Reading along the index would give x, y, z; the expected order is that of insertion. The
    // range below can use the same index and must keep the order too.
    EXPECT_EQ(fetch(Key("text").in({"x", "y", "z"})), (std::vector<std::string>{"z", "y", "x"}));
    EXPECT_EQ(fetch(Key("text") >= "x"), (std::vector<std::string>{"z", "y", "x"}));
}

TEST_F(FetchRequestTest, UnsavedInsertsChangesAndDeletesShowInFetches) {
    // Sorted by text, so positions 0 to 3 are a to d whatever order the file returns.
    auto records = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(records.ok());
    stack.context->deleteObject(records.value()[0]);                                          // a
    records.value()[1]->setValueForKey(true, "flag");                                         // b now matches
    records.value()[2]->setValueForKey(false, "flag");                                        // c no longer matches
    stack.context->insertNewObjectForEntityForName("Record")->setValueForKey("new", "text");  // flag false
    EXPECT_EQ(fetch(Key("flag") == true), (std::vector<std::string>{"b"}));
    // a is deleted and b has turned true, while c has turned false. The new record gets false from
    // the attribute's default.
    EXPECT_EQ(fetch(Key("flag") == false, {{"text", true}}), (std::vector<std::string>{"c", "d", "e", "new"}));
}

TEST_F(FetchRequestTest, FetchedObjectsKeepTheirIdentity) {
    auto first = stack.context->executeFetchRequest(request("Record", Key("text") == "a"));
    auto second = stack.context->executeFetchRequest(request("Record", Key("text").in({"a"})));
    ASSERT_TRUE(first.ok() && second.ok());
    // Compares the pointers, not the contents. first keeps the object alive, so the second fetch
    // has to find it and not build another.
    EXPECT_EQ(first.value().front(), second.value().front());
}

TEST_F(FetchRequestTest, AFetchGivesHeldObjectsAsTheyAreAndReadsTheOthersFromTheFile) {
    auto records = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(records.ok());
    auto held = records.value()[1];  // b
    // This change stays unsaved for the whole test, so b must keep it through each later fetch.
    held->setValueForKey(Value(20), "large");
    records.value().clear();  // a, c, d and e are no longer held
    auto other = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::privateQueue);
    other->setPersistentStoreCoordinator(stack.coordinator);
    // A private-queue context may only be used on its own queue. The call blocks until the block
    // is done, so capturing locals by reference works and the file is written before the next
    // fetch.
    other->performAndWait([&] {
        auto rows = other->executeFetchRequest(request("Record"));
        ASSERT_TRUE(rows.ok());
        // Renames every row in the file, b to b2 included, while held still says b.
        for (auto& row : rows.value()) row->setValueForKey(*row->valueForKey("text").asString() + "2", "text");
        ASSERT_TRUE(other->save().ok());
    });

    auto again = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(again.ok());
    // b keeps its old text because the held object wins over its row. The others were let go and
    // come with the file's new texts.
    EXPECT_EQ(texts(again.value(), "text"), (std::vector<std::string>{"a2", "b", "c2", "d2", "e2"}));
    EXPECT_EQ(again.value()[1], held);
    EXPECT_EQ(held->valueForKey("large"), Value(20));
    EXPECT_EQ(again.value()[2]->valueForKey("large"), Value(3));

    // Unsorted, by a long list of ids: in key order, the held objects as they are among rows
    // read from the file.
    auto first = again.value()[0];
    // From here on only first (a2) and held (b) are still referenced.
    again.value().clear();
    other->performAndWait([&] {
        auto rows = other->executeFetchRequest(request("Record", Key("text") == "e2"));
        ASSERT_TRUE(rows.ok() && rows.value().size() == 1);
        rows.value()[0]->setValueForKey("e3", "text");
        ASSERT_TRUE(other->save().ok());
    });
    std::vector<Value> ids = {"e3", "b", "a2", "missing"};
    // The fillers match nothing; they bring the list to 604 entries.
    for (int i = 0; i < 600; ++i) ids.emplace_back("x" + std::to_string(i));
    auto picked = stack.context->executeFetchRequest(request("Record", Key("text").in(ids)));
    ASSERT_TRUE(picked.ok());
    // The row of b says b2 in the file, which the list does not name; b is found by the held
    // object's own text. The order follows the keys and not the list, which starts with e3.
    EXPECT_EQ(texts(picked.value(), "text"), (std::vector<std::string>{"a2", "b", "e3"}));
    EXPECT_EQ(picked.value()[0], first);
    EXPECT_EQ(picked.value()[1], held);
    EXPECT_EQ(picked.value()[2]->valueForKey("large"), Value(5)) << "read whole from the file";
}

// A fetch by texts gives the objects, in the order, that the fetch of "text IN texts" gives:
// held objects as they are, the others read whole from the file, and the unsaved inserts,
// changes and deletes applied.
TEST_F(FetchRequestTest, AFetchByTextsGivesWhatTheSameListFetchGives) {
    // The views point into the strings of list, which outlives the call.
    auto byTexts = [&](const std::vector<std::string>& list) {
        const std::vector<std::string_view> views(list.begin(), list.end());
        auto found = stack.context->fetchObjectsWithTexts("Record", "text", views);
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error()->localizedDescription());
        return found.ok() ? found.value() : std::vector<std::shared_ptr<NSManagedObject>>{};
    };
    auto byList = [&](const std::vector<std::string>& list) {
        auto found = stack.context->executeFetchRequest(
            request("Record", Key("text").in(std::vector<Value>(list.begin(), list.end()))));
        EXPECT_TRUE(found.ok());
        return found.ok() ? found.value() : std::vector<std::shared_ptr<NSManagedObject>>{};
    };
    const std::string hostile = "x'); DROP TABLE \"Record\"; --";
    // The lists cover unsorted texts, a repeat, a missing text, no text at all, SQL in a text, and
    // names that match only after the changes below.
    const std::vector<std::vector<std::string>> lists = {
        {"e", "a", "c"}, {"c", "c", "missing"}, {}, {hostile, "b"}, {"a", "b", "c", "d", "e", "new", "b2"}};
    auto compare = [&](const char* state) {
        for (const auto& list : lists) {
            // found stays alive while the list fetch runs, so both must give the same pointers.
            // Fetching by texts goes first, so that it is the one to read objects that are not
            // held.
            const auto found = byTexts(list);
            EXPECT_EQ(found, byList(list)) << state << ": " << testing::PrintToString(list);
        }
    };
    compare("nothing held");
    const auto e = byTexts({"e"});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->valueForKey("large"), Value(5)) << "read whole from the file";
    EXPECT_EQ(byTexts({"e"}), e) << "a held object comes as it is";

    auto records = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(records.ok() && records.value().size() == 5u);
    stack.context->deleteObject(records.value()[0]);                                          // a
    records.value()[1]->setValueForKey("b2", "text");                                         // b is now b2
    records.value()[2]->setValueForKey(Value(30), "large");                                   // c changed, still c
    stack.context->insertNewObjectForEntityForName("Record")->setValueForKey("new", "text");  // unsaved
    records.value().resize(3);                                                                // d and e let go
    compare("unsaved changes");
    // a is deleted and b is renamed, so their old texts find nothing. b2 and c keep their places
    // by key, and the unsaved insert comes last.
    EXPECT_EQ(texts(byTexts({"a", "b", "b2", "c", "new"})), (std::vector<std::string>{"b2", "c", "new"}));
}

TEST_F(FetchRequestTest, UnknownKeysAndEntitiesAreErrors) {
    // In order: an unknown key, a transformable attribute, a to-many relationship compared with
    // null, a to-one relationship compared with something other than null, and a count of a plain
    // attribute.
    for (const auto& predicate : {Key("missing") == 1, Key("tags") == "x", Key("labels") == nullptr,
                                  Key("owner") == "someone", Key("text").count() == 0}) {
        auto result = stack.context->executeFetchRequest(request("Record", predicate));
        EXPECT_FALSE(result.ok()) << predicate.predicateFormat();
    }
    EXPECT_FALSE(stack.context->executeFetchRequest(request("Record", std::nullopt, {{"nothing", true}})).ok());
    EXPECT_FALSE(stack.context->executeFetchRequest(request("Unknown")).ok());
    const std::vector<std::string_view> texts{"a"};
    EXPECT_FALSE(stack.context->fetchObjectsWithTexts("Unknown", "text", texts).ok());
    // An unknown key, a number, a URI and a relationship: a fetch by texts accepts only string
    // attributes, and a URI does not pass as one.
    for (const char* key : {"missing", "large", "link", "labels"}) {
        EXPECT_FALSE(stack.context->fetchObjectsWithTexts("Record", key, texts).ok()) << key << " is no text attribute";
    }
}

TEST_F(FetchRequestTest, PredicateValuesWithQuotesAndSqlReachTheFileAsData) {
    const std::string hostile = "x'); DROP TABLE \"Record\"; --\" OR 1=1";
    auto record = stack.context->insertNewObjectForEntityForName("Record");
    record->setValueForKey(hostile, "text");
    ASSERT_TRUE(stack.context->save().ok());

    EXPECT_EQ(fetch(Key("text") == hostile), std::vector<std::string>{hostile});
    // Pasted into the SQL this text would make the condition true for every row; bound as a value
    // it equals no text.
    EXPECT_EQ(fetch(Key("text") == "' OR '1'='1"), std::vector<std::string>{});
    EXPECT_EQ(fetch(Key("text").in({hostile, "\" OR \"\"=\""})), std::vector<std::string>{hostile});

    // Reads the file through a second, read-only connection, so the count does not depend on the
    // store's own reading. The query also fixes that table and column carry the entity's and the
    // attribute's names.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"Record\" WHERE \"text\" = ?", -1, &statement, nullptr),
              SQLITE_OK);
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(statement, 1, hostile.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    // The statement must go first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // The five records of the fixture and the new one; the table is still there.
    EXPECT_EQ(fetch(std::nullopt).size(), 6u);
}

TEST_F(FetchRequestTest, BatchDeleteRemovesRowsAndMergingTellsTheContext) {
    auto before = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(before.ok());
    // These references keep b and d registered in the context until the merge removes them.
    auto b = before.value()[1];
    auto d = before.value()[3];

    std::vector<std::shared_ptr<NSManagedObject>> reportedDeleted, reportedUpdated;
    // Listens to this context only. The lists are checked right after the merge, so the
    // notification has to arrive before the merge returns.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(NSManagedObjectContextObjectsDidChangeNotification), stack.context.get(), nullptr,
        [&](const foundation::Notification& n) {
            if (auto set = n.userInfoValue<NSManagedObjectSet>(NSDeletedObjectsKey)) reportedDeleted = *set;
            if (auto set = n.userInfoValue<NSManagedObjectSet>(NSUpdatedObjectsKey)) reportedUpdated = *set;
        });

    NSBatchDeleteRequest remove(request("Record", Key("labels").count() == 0));
    // The merge below needs the ids of the deleted rows, and the result carries them only with
    // this type.
    remove.setResultType(NSBatchDeleteRequestResultType::resultTypeObjectIDs);
    auto result = stack.context->executeRequest(remove);
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.value().objectIDs);
    EXPECT_EQ(result.value().objectIDs->size(), 2u);
    // The delete works on the file and bypasses the context, so it leaves nothing to save.
    EXPECT_FALSE(stack.context->hasChanges());
    // Until merged, the context still holds the objects.
    EXPECT_EQ(stack.context->objectRegisteredForID(b->objectID()), b);

    // Passes the ids on as if another context had saved the deletes; this is what makes the
    // context drop its objects.
    NSManagedObjectContext::mergeChangesFromRemoteContextSave({{NSDeletedObjectsKey, *result.value().objectIDs}},
                                                              {stack.context});
    EXPECT_EQ(reportedDeleted.size(), 2u);
    EXPECT_TRUE(reportedUpdated.empty());
    EXPECT_FALSE(stack.context->objectRegisteredForID(b->objectID()));
    EXPECT_FALSE(stack.context->objectRegisteredForID(d->objectID()));
    // The row is gone from the file too, so the id cannot be resolved by reading it again.
    EXPECT_FALSE(stack.context->existingObjectWithID(b->objectID()).ok());
    EXPECT_EQ(fetch(std::nullopt), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_FALSE(stack.context->hasChanges());

    // a has a label, so this delete also covers a row with a link, unlike b and d above.
    NSBatchDeleteRequest count(request("Record", Key("text") == "a"));
    count.setResultType(NSBatchDeleteRequestResultType::resultTypeCount);
    auto counted = stack.context->executeRequest(count);
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted.value().count, std::optional<std::size_t>(1));
    EXPECT_FALSE(stack.context->executeRequest(NSBatchDeleteRequest(request("Record", Key("missing") == 1))).ok());
}

}  // namespace
