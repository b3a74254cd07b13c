/*
 * Checks the life of managed objects in a context: pending changes and their notifications, saving
 * and its failures, sibling contexts, relationships and delete rules, subclass hooks, and detached
 * objects whose values move into stored ones. Tests open a stack on a store path, write through
 * key or attribute index, and then look at the context's state, the logged notifications or the
 * saved rows. Opening the same path again, or fetching, shows what reached the store as opposed to
 * what the objects in memory hold. Subclasses are registered in a process-wide registry, so each
 * test that needs one uses its own class name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace {

using namespace coredatatest;

// Collects the change notifications of one context.
struct ChangeLog {
    // The observer writes through this pointer, so a log must stay where it was built and must not
    // be copied or moved. It listens to the one context given, and the name chooses between change
    // and save notifications.
    explicit ChangeLog(const std::shared_ptr<NSManagedObjectContext>& context,
                       std::string_view name = NSManagedObjectContextObjectsDidChangeNotification) {
        token = foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(name), context.get(), nullptr, [this](const foundation::Notification& n) {
                Entry entry;
                // Pairs each key of the notification with the set it fills. A key that is absent
                // leaves its set empty, so tests can compare all three without checking first.
                for (auto [key, set] :
                     {std::pair{NSInsertedObjectsKey, &entry.inserted}, std::pair{NSUpdatedObjectsKey, &entry.updated},
                      std::pair{NSDeletedObjectsKey, &entry.deleted}}) {
                    if (auto objects = n.userInfoValue<NSManagedObjectSet>(key)) *set = *objects;
                }
                entries.push_back(std::move(entry));
            });
    }
    struct Entry {
        NSManagedObjectSet inserted, updated, deleted;
    };
    // One entry for each notification, so the size tells how many were posted.
    std::vector<Entry> entries;
    // Declared after the entries and therefore destroyed before them.
    std::shared_ptr<foundation::NotificationObserverToken> token;
};

// The save covers the whole context, so whatever else is pending at that moment is written as
// well.
std::shared_ptr<NSManagedObject> savedRecord(Stack& stack, const std::string& text) {
    auto record = stack.context->insertNewObjectForEntityForName("Record");
    record->setValueForKey(text, "text");
    EXPECT_TRUE(stack.context->save().ok());
    return record;
}

TEST(ManagedObjectContext, ChangeNotificationsListInsertedUpdatedAndDeletedObjectsApart) {
    auto stack = openStack(storePath());
    auto existing = savedRecord(stack, "existing");
    auto doomed = savedRecord(stack, "doomed");
    // Created after the two saves, so the notifications of the setup are not in the log.
    ChangeLog log(stack.context);

    auto fresh = stack.context->insertNewObjectForEntityForName("Record");
    fresh->setValueForKey("fresh", "text");
    existing->setValueForKey(true, "flag");
    existing->setValueForKey("renamed", "text");
    // Written and then deleted within one round: the object has to show up among the deleted ones
    // and not among the updated ones.
    doomed->setValueForKey(true, "flag");
    stack.context->deleteObject(doomed);
    stack.context->processPendingChanges();
    // The second call finds nothing left to report, which the single entry below confirms.
    stack.context->processPendingChanges();

    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].inserted, NSManagedObjectSet{fresh});
    EXPECT_EQ(log.entries[0].updated, NSManagedObjectSet{existing});
    EXPECT_EQ(log.entries[0].deleted, NSManagedObjectSet{doomed});
    EXPECT_TRUE(fresh->isInserted());
    EXPECT_TRUE(existing->isUpdated());
    EXPECT_TRUE(doomed->isDeleted());

    // An object inserted and deleted before the changes are processed is never reported.
    auto passing = stack.context->insertNewObjectForEntityForName("Record");
    stack.context->deleteObject(passing);
    stack.context->processPendingChanges();
    EXPECT_EQ(log.entries.size(), 1u);
    // With the insert undone the object belongs to no context any more, even though nothing was
    // saved.
    EXPECT_FALSE(passing->managedObjectContext());
}

TEST(ManagedObjectContext, TheMainContextReportsItsChangesOnTheMainQueueByItself) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "watched");
    ChangeLog log(stack.context);
    record->setValueForKey(true, "flag");
    // A write alone posts nothing at once; the notification waits for the main run loop to turn.
    EXPECT_TRUE(log.entries.empty());
    // Neither a save nor processPendingChanges is called in this test, so the entry can come only
    // from the context's own scheduled work.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !log.entries.empty(); }));
    EXPECT_EQ(log.entries[0].updated, NSManagedObjectSet{record});
}

TEST(ManagedObjectContext, SaveWritesOnceAndPostsTheSavedObjects) {
    auto stack = openStack(storePath());
    ChangeLog saves(stack.context, NSManagedObjectContextDidSaveNotification);
    EXPECT_FALSE(stack.context->hasChanges());
    // Saving without changes succeeds and posts no notification.
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_TRUE(saves.entries.empty());

    auto record = stack.context->insertNewObjectForEntityForName("Record");
    EXPECT_TRUE(stack.context->hasChanges());
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_FALSE(stack.context->hasChanges());
    ASSERT_EQ(saves.entries.size(), 1u);
    EXPECT_EQ(saves.entries[0].inserted, NSManagedObjectSet{record});
    // Once saved, the object is an ordinary stored one, so the next write to it is logged as an
    // update and not as an insert.
    EXPECT_FALSE(record->isInserted());

    record->setValueForKey("changed", "text");
    ASSERT_TRUE(stack.context->save().ok());
    ASSERT_EQ(saves.entries.size(), 2u);
    EXPECT_EQ(saves.entries[1].updated, NSManagedObjectSet{record});
    stack.context->deleteObject(record);
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(saves.entries[2].deleted, NSManagedObjectSet{record});
    // A deleted object leaves its context with the save that removes it.
    EXPECT_FALSE(record->managedObjectContext());
}

TEST(ManagedObjectContext, FailedSaveKeepsEveryChangeForTheNextAttempt) {
    auto stack = openStack(storePath());
    // Left without its mandatory name on purpose. The valid record beside it shows that one bad
    // object holds back the whole save.
    auto strict = stack.context->insertNewObjectForEntityForName("Strict");
    auto record = stack.context->insertNewObjectForEntityForName("Record");
    record->setValueForKey("waiting", "text");
    auto failed = stack.context->save();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error()->code(), NSValidationMissingMandatoryPropertyError);
    EXPECT_TRUE(stack.context->hasChanges());
    EXPECT_TRUE(record->isInserted());

    // Only the missing name is supplied. The record is not touched again, so its arrival in the
    // store proves that the failed save kept it pending.
    strict->setValueForKey("now named", "name");
    ASSERT_TRUE(stack.context->save().ok());
    // A second stack on the same file reads what was written, free of the objects the first
    // context still holds.
    auto reopened = openStack(storePath());
    EXPECT_EQ(fetchTexts(*reopened.context, request("Record")), std::vector<std::string>{"waiting"});
}

TEST(ManagedObjectContext, ObjectChangedInTheStoreSinceItWasReadFailsTheSave) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "shared");
    auto other = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::privateQueue);
    other->setPersistentStoreCoordinator(stack.coordinator);
    other->performAndWait([&] {
        // The sibling needs its own object for the row, reached by the ID, since objects are not
        // shared between contexts.
        auto copy = other->existingObjectWithID(record->objectID());
        ASSERT_TRUE(copy.ok());
        copy.value()->setValueForKey("theirs", "text");
        ASSERT_TRUE(other->save().ok());
    });

    // This object still rests on the row as read before the sibling's save, so saving it now would
    // overwrite a version it never saw.
    record->setValueForKey("ours", "text");
    auto conflict = stack.context->save();
    ASSERT_FALSE(conflict.ok());
    EXPECT_EQ(conflict.error()->code(), NSManagedObjectMergeError);
    // The refused save discards nothing: the change is still pending and the object keeps "ours".
    EXPECT_TRUE(stack.context->hasChanges());
    EXPECT_EQ(record->valueForKey("text"), Value("ours"));
    // The sibling's save is what the file holds.
    EXPECT_EQ(fetchTexts(*openStack(storePath()).context, request("Record")), std::vector<std::string>{"theirs"});
}

TEST(ManagedObjectContext, SiblingContextsSeeEachOthersSavedChanges) {
    auto stack = openStack(storePath());
    auto background = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::privateQueue);
    background->setPersistentStoreCoordinator(stack.coordinator);
    // Written on the queue's thread and read on this one, hence atomic.
    std::atomic<bool> ranElsewhere{false};
    const auto mainThread = std::this_thread::get_id();
    // Does not wait for the block. The locals captured by reference stay valid only because the
    // test waits for the queue further down.
    background->perform([&] {
        ranElsewhere = std::this_thread::get_id() != mainThread;
        auto record = background->insertNewObjectForEntityForName("Record");
        record->setValueForKey("from the background", "text");
        EXPECT_TRUE(background->save().ok());
    });
    // The queue runs its blocks one after another, so when this empty one returns, the block
    // queued above has finished and its save is in the store.
    background->performAndWait([] {});
    EXPECT_TRUE(ranElsewhere);
    EXPECT_EQ(fetchTexts(*stack.context, request("Record")), std::vector<std::string>{"from the background"});
}

TEST(ManagedObjectContext, InversesFollowEveryRelationshipChange) {
    auto stack = openStack(storePath());
    auto& context = *stack.context;
    auto first = context.insertNewObjectForEntityForName("Owner");
    auto second = context.insertNewObjectForEntityForName("Owner");
    auto record = context.insertNewObjectForEntityForName("Record");
    // Only the to-one end is written; the owner's list is filled by the context as the inverse.
    ASSERT_TRUE(record->setObjectForKey(first, "owner"));
    EXPECT_EQ(first->objectsForKey("records"), NSManagedObjectSet{record});

    // Moving the record to another owner takes it out of the first one's list.
    ASSERT_TRUE(second->mutableOrderedSetValueForKey("records")->addObject(record));
    EXPECT_EQ(record->objectForKey("owner"), second);
    EXPECT_TRUE(first->objectsForKey("records").empty());

    auto label = context.insertNewObjectForEntityForName("Label");
    // Both ends are to-many here: adding from the record's side and removing from the label's side
    // must each show on the other.
    record->mutableSetValueForKey("labels")->addObject(label);
    EXPECT_EQ(label->objectsForKey("records"), NSManagedObjectSet{record});
    label->mutableSetValueForKey("records")->removeObject(record);
    EXPECT_EQ(record->countForKey("labels"), 0u);

    // Writing null clears the to-one end and is accepted, unlike the refused objects below.
    ASSERT_TRUE(record->setObjectForKey(nullptr, "owner"));
    EXPECT_TRUE(second->objectsForKey("records").empty());

    // Objects of another entity or context, and wrong kinds of keys, are refused.
    EXPECT_FALSE(record->setObjectForKey(label, "owner"));
    EXPECT_FALSE(record->setObjectForKey(first, "labels"));
    EXPECT_FALSE(record->mutableOrderedSetValueForKey("labels"));
    EXPECT_FALSE(record->mutableSetValueForKey("owner"));
    auto elsewhere = openStack(storePath("Other.sqlite"));
    // The entity is right this time; the object is refused because it lives in another context.
    EXPECT_FALSE(record->setObjectForKey(elsewhere.context->insertNewObjectForEntityForName("Owner"), "owner"));
}

TEST(ManagedObjectContext, DeleteRulesCascadeNullifyAndDeny) {
    auto entities = testEntities();
    // Adds an entity whose only relationship denies the delete while its target exists, since the
    // rule is not otherwise exercised here.
    entities.emplace_back(
        "Guard", "", std::vector<NSAttributeDescription>{},
        std::vector<NSRelationshipDescription>{relation("label", "Label", {}, false, false, NSDeleteRule::deny)});
    auto model = NSManagedObjectModel::create(std::move(entities));
    ASSERT_TRUE(model.ok());
    auto stack = openStack(storePath(), model.value());
    auto& context = *stack.context;
    auto owner = context.insertNewObjectForEntityForName("Owner");
    auto label = context.insertNewObjectForEntityForName("Label");
    std::vector<std::shared_ptr<NSManagedObject>> records;
    for (int i = 0; i < 3; ++i) {
        auto record = context.insertNewObjectForEntityForName("Record");
        // Records are linked from the owner's and the label's side, so their own ends are set
        // through the inverses.
        owner->mutableOrderedSetValueForKey("records")->addObject(record);
        label->mutableSetValueForKey("records")->addObject(record);
        records.push_back(record);
    }
    ASSERT_TRUE(context.save().ok());

    context.deleteObject(owner);  // cascades to its records, which nullify their labels
    // Cascade and nullify take effect within deleteObject, before a save: the records are already
    // marked and the label's count is already 0.
    for (const auto& record : records) EXPECT_TRUE(record->isDeleted());
    EXPECT_EQ(label->countForKey("records"), 0u);
    ASSERT_TRUE(context.save().ok());
    EXPECT_EQ(fetchTexts(context, request("Record")), std::vector<std::string>{});
    EXPECT_EQ(fetchTexts(context, request("Label"), "name"), std::vector<std::string>{"<none>"});

    auto guardian = context.insertNewObjectForEntityForName("Guard");
    guardian->setObjectForKey(label, "label");
    ASSERT_TRUE(context.save().ok());
    // The delete itself goes through; the deny rule is judged by the save, which fails because the
    // label is still there.
    context.deleteObject(guardian);
    auto denied = context.save();
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.error()->code(), NSValidationRelationshipDeniedDeleteError);
}

// A class bound to an entity, with the hooks subclasses use.
class HookedRecord : public NSManagedObject {
public:
    // The primitive write sets the starting text without going through didChangeValueForKey, so
    // "text" never appears in the list of changes for it.
    void awakeFromInsert() override {
        ++inserts;
        setPrimitiveValueForKey("inserted", "text");
    }
    void awakeFromFetch() override {
        ++fetches;
        // Fills in a ratio only where the store had none. Being a primitive write, it does not
        // make a freshly fetched object count as changed.
        if (valueForKey("ratio").isNull()) setPrimitiveValueForKey(0.5, "ratio");
    }
    void didChangeValueForKey(const std::string& key) override {
        NSManagedObject::didChangeValueForKey(key);
        changes.push_back(key);
        // This write calls the hook again for "small", which ends there because that key triggers
        // nothing. One write of "flag" therefore records "flag" and then "small".
        if (key == "flag") setValueForKey(1, "small");
    }
    int inserts = 0;
    int fetches = 0;
    std::vector<std::string> changes;
};

// The test model whose records are `HookedRecord`s, registered under `className`.
std::shared_ptr<const NSManagedObjectModel> hookedModel(const std::string& className) {
    // Gives null when the registry refuses the name, so a test needs a name that no other one has
    // registered.
    if (!foundation::ClassRegistry::shared().registerClass<HookedRecord>(className)) return nullptr;
    auto entities = testEntities();
    // Keeps the attributes and relationships and changes just the class, relying on Record being
    // the first entity.
    entities[0] = NSEntityDescription("Record", className, entities[0].attributes(), entities[0].relationships());
    auto model = NSManagedObjectModel::create(std::move(entities));
    if (!model.ok()) return nullptr;
    return model.value();
}

// A record of the hooked model registered under `className`, inserted and saved, with its stack.
struct SavedHookedRecord {
    // The stack comes first so that the record, destroyed in reverse order, goes before the
    // context it belongs to.
    Stack stack;
    std::shared_ptr<HookedRecord> record;
};
// Returns nothing if any step fails, so a test needs a single ASSERT. The cast also checks that
// the context created the registered class and not a plain managed object.
std::optional<SavedHookedRecord> savedHookedRecord(const std::string& className) {
    auto model = hookedModel(className);
    if (!model) return std::nullopt;
    auto stack = openStack(storePath(), model);
    auto record = std::dynamic_pointer_cast<HookedRecord>(stack.context->insertNewObjectForEntityForName("Record"));
    if (!record || !stack.context->save().ok()) return std::nullopt;
    return SavedHookedRecord{std::move(stack), std::move(record)};
}

TEST(ManagedObjectContext, EntityClassesAreCreatedWithTheirHooks) {
    auto model = hookedModel("TSTHookedRecord");
    ASSERT_TRUE(model);
    {
        // The block releases the first stack before the same file is opened again, so the second
        // half reads the record from the store instead of from memory.
        auto stack = openStack(storePath(), model);
        ChangeLog log(stack.context);
        auto record = std::dynamic_pointer_cast<HookedRecord>(stack.context->insertNewObjectForEntityForName("Record"));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->inserts, 1);
        EXPECT_EQ(record->valueForKey("text"), Value("inserted"));
        EXPECT_EQ(record->className(), "TSTHookedRecord");
        ASSERT_TRUE(stack.context->save().ok());

        record->setValueForKey(true, "flag");
        record->setValueForKey(true, "flag");
        // The second write stores the value already there, yet the hook runs again; writes are not
        // filtered by comparing values.
        EXPECT_EQ(record->changes, (std::vector<std::string>{"flag", "small", "flag", "small"}));
        ASSERT_TRUE(stack.context->save().ok());
    }
    auto stack = openStack(storePath(), model);
    ChangeLog log(stack.context);
    auto fetched = stack.context->executeFetchRequest(request("Record"));
    ASSERT_TRUE(fetched.ok());
    auto record = std::dynamic_pointer_cast<HookedRecord>(fetched.value().front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fetches, 1);
    EXPECT_EQ(record->valueForKey("ratio"), Value(0.5));
    // Shows that the nested write made by the hook was saved together with the one that caused it.
    EXPECT_EQ(record->valueForKey("small"), Value(1));
    // The primitive write of the fetch hook is no change of the context.
    EXPECT_FALSE(stack.context->hasChanges());
    stack.context->processPendingChanges();
    EXPECT_TRUE(log.entries.empty());
}

TEST(ManagedObjectContext, ObjectsOutliveTheirCallersOnlyWhileChanged) {
    auto stack = openStack(storePath());
    NSManagedObjectID id;
    {
        // The only reference outside the context ends with this block; just the ID is kept.
        auto record = stack.context->insertNewObjectForEntityForName("Record");
        record->setValueForKey("held by the context", "text");
        id = record->objectID();
    }
    // The pending insert makes the context hold the object, otherwise the change would be lost
    // with its last caller.
    ASSERT_TRUE(stack.context->objectRegisteredForID(id));
    ASSERT_TRUE(stack.context->save().ok());
    // After the save nothing is pending, so the context lets go of the object. The row stays and
    // can be loaded again with the same ID.
    EXPECT_FALSE(stack.context->objectRegisteredForID(id));
    auto again = stack.context->existingObjectWithID(id);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value()->valueForKey("text"), Value("held by the context"));
}

}  // namespace

namespace {

TEST(ManagedObjectContext, ValuesWrittenOffTheQueueMoveIntoAStoredObjectAsOneChange) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "old text");
    record->setValueForKey(7, "large");
    record->setValueForKey(1.5, "ratio");
    record->setValueForKey(true, "flag");
    ASSERT_TRUE(stack.context->save().ok());
    ChangeLog log(stack.context);
    // Looked up here because that needs the context. The thread below uses the entity alone and
    // never touches the context.
    const auto entity = NSEntityDescription::entityForName("Record", *stack.context);

    // Written on another thread, as a page of results is.
    std::shared_ptr<NSManagedObject> detached;
    // The join comes before the first read of the pointer, so the object passes from one thread to
    // the other without a lock.
    std::thread([&] {
        detached = NSManagedObject::makeDetached(entity);
        detached->setValueForKey("new text", "text");
        // A null is a written value like any other: it has to replace the stored 7, unlike the
        // columns that were never written.
        detached->setValueForKey(Value(), "large");
    }).join();
    ASSERT_TRUE(detached);
    EXPECT_FALSE(detached->managedObjectContext());
    EXPECT_EQ(detached->valueForKey("flag"), Value(false)) << "a detached object starts with the defaults";

    // Exchanges the written values between the two objects: "new text" and the null go to the
    // record, "old text" and 7 come back. The ratio and the flag were not written and stay on
    // their own sides.
    ASSERT_TRUE(record->takeValues(*detached));
    EXPECT_EQ(record->valueForKey("text"), Value("new text"));
    EXPECT_TRUE(record->valueForKey("large").isNull());
    // Columns the detached object never wrote stay as they were on both sides, set or default.
    EXPECT_EQ(record->valueForKey("ratio"), Value(1.5));
    EXPECT_EQ(record->valueForKey("flag"), Value(true));
    EXPECT_TRUE(detached->valueForKey("ratio").isNull());
    EXPECT_EQ(detached->valueForKey("flag"), Value(false));
    // The replaced values are left behind, to be freed elsewhere; a second take moves nothing.
    EXPECT_EQ(detached->valueForKey("text"), Value("old text"));
    EXPECT_EQ(detached->valueForKey("large"), Value(7));
    // The first take cleared the marks of what was written. Without that, this call would swap
    // "old text" back in.
    ASSERT_TRUE(record->takeValues(*detached));
    EXPECT_EQ(record->valueForKey("text"), Value("new text"));

    stack.context->processPendingChanges();
    // Two values moved, but the context reports one updated object in one notification.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].updated, NSManagedObjectSet{record});
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(fetchTexts(*stack.context, request("Record")), std::vector<std::string>{"new text"});
}

TEST(ManagedObjectContext, TakingValuesRunsTheChangeHookOncePerValue) {
    auto model = hookedModel("TSTTakingRecord");
    ASSERT_TRUE(model);
    auto stack = openStack(storePath(), model);
    auto record = std::dynamic_pointer_cast<HookedRecord>(stack.context->insertNewObjectForEntityForName("Record"));
    auto detached = std::dynamic_pointer_cast<HookedRecord>(
        NSManagedObject::makeDetached(NSEntityDescription::entityForName("Record", *stack.context)));
    ASSERT_TRUE(record && detached) << "both are of the entity's class";
    // Two writes to one attribute count as one written column, so the take runs the hook for it
    // once and moves the last value, "b".
    detached->setValueForKey("a", "text");
    detached->setValueForKey("b", "text");
    detached->setValueForKey(2.5, "ratio");
    // Drops the calls made by the detached object's own writes, so the check below sees only the
    // write by index.
    detached->changes.clear();
    detached->setValueAtAttributeIndex(Value(), *detached->entity()->attributeIndex("large"));
    EXPECT_EQ(detached->changes, std::vector<std::string>{"large"}) << "a null over a null runs the hook too";

    ASSERT_TRUE(record->takeValues(*detached));
    // The writes came as text, ratio, large; the take goes by the position of the attributes and
    // not by the time of writing.
    EXPECT_EQ(record->changes, (std::vector<std::string>{"text", "large", "ratio"})) << "in attribute order";
    EXPECT_EQ(record->valueForKey("text"), Value("b"));
}

// A record of more columns than are listed while taking: every written one still moves, in
// attribute order, each followed by the hook once, and the source's marks are cleared.
TEST(ManagedObjectContext, TakingValuesOfAWideRecordNotifiesEveryWrittenColumnInOrder) {
    ASSERT_TRUE(foundation::ClassRegistry::shared().registerClass<HookedRecord>("TSTWideRecord"));
    for (const std::size_t columns : {std::size_t{128}, std::size_t{131}}) {
        std::vector<NSAttributeDescription> attributes;
        for (std::size_t i = 0; i < columns; ++i) attributes.push_back(attribute("c" + std::to_string(i)));
        auto model = NSManagedObjectModel::create({NSEntityDescription("Wide", "TSTWideRecord", attributes, {})});
        ASSERT_TRUE(model.ok());
        // Each width has a store file of its own, since the two models have different columns and
        // could not share one.
        auto stack = openStack(storePath("Wide" + std::to_string(columns) + ".sqlite"), model.value());
        auto record = std::dynamic_pointer_cast<HookedRecord>(stack.context->insertNewObjectForEntityForName("Wide"));
        auto detached = NSManagedObject::makeDetached(NSEntityDescription::entityForName("Wide", *stack.context));
        ASSERT_TRUE(record && detached);
        // Cleared so that the list holds only what the take itself causes.
        record->changes.clear();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < columns; ++i) {
            // The gap shows that the take goes by the marks and not by the whole row: c1 must be
            // missing from the hook calls and stay null, while the columns after it keep their
            // order. With 131 columns, 130 names are expected.
            if (i == 1) continue;  // one column left unwritten
            detached->setValueForKey("v" + std::to_string(i), "c" + std::to_string(i));
            expected.push_back("c" + std::to_string(i));
        }
        ASSERT_TRUE(record->takeValues(*detached));
        EXPECT_EQ(record->changes, expected) << columns;
        // The last column, c127 or c130, is checked by value too, so that one dropped at the end
        // of the row is noticed.
        EXPECT_EQ(record->valueForKey("c" + std::to_string(columns - 1)), Value("v" + std::to_string(columns - 1)));
        EXPECT_TRUE(record->valueForKey("c1").isNull());
        record->changes.clear();
        ASSERT_TRUE(record->takeValues(*detached));
        EXPECT_TRUE(record->changes.empty()) << "a second take moves nothing";
        EXPECT_EQ(record->valueForKey("c0"), Value("v0"));
    }
}

// A write by attribute index is the write by name: coerced to the stored form, recorded as
// a change and followed by the hook; what the write by name refuses is refused too.
TEST(ManagedObjectContext, WritingByAttributeIndexActsAsWritingByName) {
    auto saved = savedHookedRecord("TSTIndexedRecord");
    ASSERT_TRUE(saved);
    // These names refer into the optional, which has to stay alive for the rest of the test.
    auto& [stack, record] = *saved;
    const NSEntityDescription& entity = *record->entity();
    // The lookup gives an optional index, empty for an unknown name, so the ASSERT has to come
    // before the indexes are used.
    const auto text = entity.attributeIndex("text"), ratio = entity.attributeIndex("ratio"),
               large = entity.attributeIndex("large");
    ASSERT_TRUE(text && ratio && large);
    record->changes.clear();
    ChangeLog log(stack.context);

    EXPECT_TRUE(record->setValueAtAttributeIndex(Value("by index"), *text));
    // The ratio holds a floating value, so true is converted and read back as 1.0.
    EXPECT_TRUE(record->setValueAtAttributeIndex(Value(true), *ratio));
    EXPECT_FALSE(record->setValueAtAttributeIndex(Value("seven"), *large)) << "a value that does not fit";
    // The size is the first index that is not an attribute, which makes it the tightest case of
    // one out of range.
    EXPECT_FALSE(record->setValueAtAttributeIndex(Value(1), entity.attributes().size())) << "past the attributes";
    EXPECT_EQ(record->valueForKey("text"), Value("by index"));
    EXPECT_EQ(record->valueForKey("ratio"), Value(1.0)) << "in its stored form";
    EXPECT_TRUE(record->valueForKey("large").isNull());
    // Read by index, a value is the one read by name, held in place.
    EXPECT_EQ(record->valueAtAttributeIndex(*text), Value("by index"));
    // Equal addresses show that the read returns a reference to the stored value and makes no copy
    // for each call.
    EXPECT_EQ(&record->valueAtAttributeIndex(*text), &record->valueAtAttributeIndex(*text));
    EXPECT_EQ(record->valueAtAttributeIndex(*ratio), Value(1.0));
    EXPECT_TRUE(record->valueAtAttributeIndex(entity.attributes().size()).isNull()) << "past the attributes";
    // Five writes or fewer is not the point; the two refused ones left no trace, so only the
    // accepted text and ratio ran the hook.
    EXPECT_EQ(record->changes, (std::vector<std::string>{"text", "ratio"}));
    EXPECT_TRUE(record->isUpdated());
    stack.context->processPendingChanges();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].updated, NSManagedObjectSet{record});
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(fetchTexts(*stack.context, request("Record")), std::vector<std::string>{"by index"});

    // The object is only marked as deleted and not yet saved, and already takes no more writes.
    stack.context->deleteObject(record);
    EXPECT_FALSE(record->setValueAtAttributeIndex(Value("gone"), *text)) << "a deleted object";
}

// A text written by index is the text written as a value: replacing a text or no value alike,
// converted or refused by another type, recorded as a change and followed by the hook.
TEST(ManagedObjectContext, WritingATextByAttributeIndexActsAsWritingItAsAValue) {
    auto saved = savedHookedRecord("TSTIndexedTextRecord");
    ASSERT_TRUE(saved);
    auto& [stack, record] = *saved;
    const NSEntityDescription& entity = *record->entity();
    const auto text = entity.attributeIndex("text"), large = entity.attributeIndex("large");
    ASSERT_TRUE(text && large);
    record->changes.clear();

    // Eighty characters first and five after them: the second write has to replace the longer text
    // completely, with nothing of it left at the end.
    const std::string longText(80, 'l');
    EXPECT_TRUE(record->setTextAtAttributeIndex(std::string(longText), *text)) << "over no value";
    EXPECT_EQ(record->valueForKey("text"), Value(longText));
    EXPECT_TRUE(record->setTextAtAttributeIndex("short", *text)) << "over a long text";
    EXPECT_EQ(record->valueForKey("text"), Value("short"));
    // A text that does not convert is refused and the attribute stays null; the hook does not run,
    // as the list below shows.
    EXPECT_FALSE(record->setTextAtAttributeIndex("seven", *large)) << "a text another type does not take";
    EXPECT_TRUE(record->valueForKey("large").isNull());
    EXPECT_FALSE(record->setTextAtAttributeIndex("past", entity.attributes().size())) << "past the attributes";
    EXPECT_EQ(record->changes, (std::vector<std::string>{"text", "text"}));
    EXPECT_TRUE(record->isUpdated());
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(fetchTexts(*stack.context, request("Record")), std::vector<std::string>{"short"});

    stack.context->deleteObject(record);
    EXPECT_FALSE(record->setTextAtAttributeIndex("gone", *text)) << "a deleted object";
}

// A link takes a URL object as the very object written, a URL's text as a URL made of it,
// and refuses anything else, keeping the link it had.
TEST(ManagedObjectContext, ALinkTakesAURLObjectAsItIsAndRefusesOtherObjects) {
    auto stack = openStack(storePath());
    auto record = stack.context->insertNewObjectForEntityForName("Record");
    ASSERT_TRUE(record);
    const auto url = std::make_shared<foundation::URL>(*foundation::URL::create("https://example.test/kept"));
    ASSERT_TRUE(record->setValueForKey(Value::object(url), "link"));
    const auto held = record->valueForKey("link").objectAs<foundation::URL>();
    // Compares the pointers and not the addresses they spell, so an equal copy would fail here.
    EXPECT_EQ(held, url) << "the object written, not a copy";
    struct Refused {
        const char* what;
        Value value;
    };
    const std::vector<Refused> refused = {
        {"another kind of object", Value::object(std::make_shared<std::string>("https://example.test/x"))},
        {"an empty URL object", Value::object(std::shared_ptr<foundation::URL>())},
        {"a number", Value(3)},
        {"a text that is no URL", Value("not a url")},
    };
    for (const auto& [what, value] : refused) {
        EXPECT_FALSE(record->setValueForKey(value, "link")) << what;
        // Checked after every refusal: a rejected write must neither clear the link nor swap its
        // object.
        EXPECT_EQ(record->valueForKey("link").objectAs<foundation::URL>(), url) << what;
    }
    // Plain text is accepted when it parses as a URL, and is read back as a URL object.
    ASSERT_TRUE(record->setValueForKey(Value("https://example.test/text"), "link"));
    ASSERT_TRUE(record->URLForKey("link"));
    EXPECT_EQ(record->URLForKey("link")->absoluteString(), "https://example.test/text");
    ASSERT_TRUE(stack.context->save().ok());
}

TEST(ManagedObjectContext, TakingValuesRefusesWhatCannotMove) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "kept");
    auto other = stack.context->insertNewObjectForEntityForName("Record");
    other->setValueForKey("from a context", "text");
    auto owner = NSManagedObject::makeDetached(NSEntityDescription::entityForName("Owner", *stack.context));
    owner->setValueForKey("an owner", "name");
    auto detached = NSManagedObject::makeDetached(NSEntityDescription::entityForName("Record", *stack.context));
    detached->setValueForKey("written", "text");

    // A source must be detached, because a take writes to both sides and would change an object
    // another context user still relies on.
    EXPECT_FALSE(record->takeValues(*other)) << "a source in a context";
    EXPECT_FALSE(record->takeValues(*owner)) << "an entity of other attributes";
    EXPECT_FALSE(record->takeValues(*record)) << "itself";
    stack.context->deleteObject(record);
    EXPECT_FALSE(record->takeValues(*detached)) << "a deleted object";
    // A refused take moves nothing in either direction; the source keeps its text and could still
    // be used on another record.
    EXPECT_EQ(record->valueForKey("text"), Value("kept"));
    EXPECT_EQ(detached->valueForKey("text"), Value("written"));
    EXPECT_FALSE(NSManagedObject::makeDetached(nullptr));
}

// A spare left by takeValues holds the record's former values; an object made with its
// storage starts from the defaults all the same, and a spare still in use is left alone.
TEST(ManagedObjectContext, DetachedObjectMadeWithASpareStartsFromTheDefaults) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "old text");
    const auto entity = NSEntityDescription::entityForName("Record", *stack.context);
    auto detached = NSManagedObject::makeDetached(entity);
    detached->setValueForKey("new text", "text");
    detached->setValueForKey(true, "flag");
    detached->setValueForKey(7, "large");
    ASSERT_TRUE(record->takeValues(*detached));
    // This leaves the spare with both kinds of leftovers: values swapped in by the take and a
    // write still marked as pending.
    detached->setValueForKey(2.5, "ratio");  // written, never taken

    // Moving the pointer hands over the only reference, which is what allows the spare's storage
    // to be used again.
    auto made = NSManagedObject::makeDetached(entity, std::move(detached));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->managedObjectContext());
    // The text came back from the record and the ratio was written on the spare itself; both must
    // be gone.
    for (const char* key : {"text", "large", "ratio", "when"}) EXPECT_TRUE(made->valueForKey(key).isNull()) << key;
    EXPECT_EQ(made->valueForKey("flag"), Value(false)) << "a default that is no null comes back";
    made->setValueForKey("third", "text");
    ASSERT_TRUE(record->takeValues(*made));
    EXPECT_EQ(record->valueForKey("text"), Value("third"));
    // The 7 came from the first take. The new object never wrote this column, so its null does not
    // overwrite it.
    EXPECT_EQ(record->valueForKey("large"), Value(7)) << "only what the new object wrote moves";
    EXPECT_EQ(record->valueForKey("ratio"), Value()) << "the spare's own writes are gone";
    // The spare is moved into the call before the result is assigned, so one variable can be
    // recycled again and again.
    made = NSManagedObject::makeDetached(entity, std::move(made));
    // The attribute is null already, so the mark of the write is the only sign of it. The take
    // below has to follow the mark and replace the stored 7.
    ASSERT_TRUE(made->setValueAtAttributeIndex(Value(), *entity->attributeIndex("large")));
    ASSERT_TRUE(record->takeValues(*made));
    EXPECT_TRUE(record->valueForKey("large").isNull()) << "a null written over a null is a write all the same";

    auto held = NSManagedObject::makeDetached(entity);
    held->setValueForKey("kept", "text");
    // A second owner of the same object, which stops its storage from being taken over as a spare.
    const auto other = held;
    EXPECT_TRUE(NSManagedObject::makeDetached(entity, held)->valueForKey("text").isNull());
    EXPECT_EQ(other->valueForKey("text"), Value("kept")) << "a spare someone else holds stays as it is";
    auto owner = NSManagedObject::makeDetached(NSEntityDescription::entityForName("Owner", *stack.context));
    owner->setValueForKey("an owner", "name");
    // Storage laid out for other attributes does not fit, so the call builds a fresh object of the
    // wanted entity.
    auto fromOwner = NSManagedObject::makeDetached(entity, std::move(owner));
    ASSERT_TRUE(fromOwner);
    EXPECT_EQ(fromOwner->entity(), entity);
    EXPECT_EQ(fromOwner->valueForKey("flag"), Value(false)) << "a spare of another entity is not used";
    // Without an entity there is nothing to make, with or without a spare.
    EXPECT_FALSE(NSManagedObject::makeDetached(nullptr, record));
    EXPECT_EQ(record->valueForKey("text"), Value("third")) << "an object in a context is never a spare";
}

TEST(ManagedObjectContext, ReleasingObjectValuesEmptiesOnlyThoseOfADetachedObject) {
    auto stack = openStack(storePath());
    auto record = savedRecord(stack, "stored");
    const auto entity = NSEntityDescription::entityForName("Record", *stack.context);
    auto detached = NSManagedObject::makeDetached(entity);
    ASSERT_TRUE(detached->setValueForKey("https://example.com/a", "link"));
    ASSERT_TRUE(detached->setValueForKey(Value(Value::Array{Value("a")}), "tags"));
    // The record in the context gets an array too, so that the same call can be compared on both
    // kinds of object.
    ASSERT_TRUE(record->setValueForKey(Value(Value::Array{Value("b")}), "tags"));
    detached->setValueForKey("text", "text");
    detached->setValueForKey(3, "large");
    // The link was written as text but is held as a URL object, which puts it among the values to
    // be released.
    ASSERT_EQ(detached->valueForKey("link").kind(), Value::Kind::object);

    // Turns the link and the array into nulls and leaves the text and the number alone.
    detached->releaseObjectValues();
    EXPECT_TRUE(detached->valueForKey("link").isNull());
    EXPECT_TRUE(detached->valueForKey("tags").isNull());
    EXPECT_EQ(detached->valueForKey("text"), Value("text"));
    EXPECT_EQ(detached->valueForKey("large"), Value(3));
    // Has no effect here: the values belong to an object in a context, and emptying them would
    // lose data that is still to be saved.
    record->releaseObjectValues();
    EXPECT_EQ(record->valueForKey("tags"), Value(Value::Array{Value("b")})) << "an object in a context keeps its values";
}

}  // namespace
