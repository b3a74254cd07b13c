/*
 * Runs a fetched results controller against a real store and checks what it tells its delegate.
 * The tests share one path: records are inserted and saved, a controller is created and given a
 * delegate, performFetch sets the starting state, and then a write followed by a save, a processed
 * change or a merge triggers the calls. A recording delegate turns the calls into lines of text,
 * so one vector comparison checks kinds, index paths and order together. take() empties that
 * record, so each comparison covers just the step before it. The delegate has to be set before the
 * fetch where the test checks what the fetch itself reports.
 */
#include <gtest/gtest.h>

#include "Platform/CoreData/NSFetchedResultsController.hpp"
#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"

namespace {

using namespace coredatatest;
using foundation::IndexPath;

// Prints the section before the row, while IndexPath::forRow takes the row first: the path made by
// forRow(1, 0) appears here as "0.1". A missing path prints as "-".
std::string describeIndexPath(const std::optional<IndexPath>& path) {
    return path ? std::to_string(path->section) + "." + std::to_string(path->row) : "-";
}

// Writes every delegate call as one line: "insert c -> 0.1", "move b 0.0 -> 1.0".
struct RecordingDelegate : NSFetchedResultsControllerDelegate {
    void controllerWillChangeContent(NSFetchedResultsController&) override { calls.push_back("will"); }
    void controllerDidChangeSection(NSFetchedResultsController&, const NSFetchedResultsSectionInfo& info,
                                    std::size_t index, NSFetchedResultsChangeType type) override {
        // Just insert is told apart here; a section change of another type would be written as
        // "delete".
        calls.push_back(std::string(type == NSFetchedResultsChangeType::insert ? "insert" : "delete") + " section " +
                        info.name() + " " + std::to_string(index));
    }
    void controllerDidChangeObject(NSFetchedResultsController&, const std::shared_ptr<NSManagedObject>& object,
                                   std::optional<IndexPath> indexPath, NSFetchedResultsChangeType type,
                                   std::optional<IndexPath> newIndexPath) override {
        // The table is indexed by the number of the change type, so its order has to follow the
        // enumeration: 1 insert, 2 delete, 3 move, 4 update, with slot 0 left blank.
        static constexpr const char* kNames[] = {"", "insert", "delete", "move", "update"};
        // The text is read during the call, so an updated or moved object is listed under its new
        // text, and a deleted one must still answer for its value.
        calls.push_back(std::string(kNames[static_cast<int>(type)]) + " " + object->valueForKey("text").stringOr("?") +
                        " " + describeIndexPath(indexPath) + " -> " + describeIndexPath(newIndexPath));
    }
    void controllerDidChangeContent(NSFetchedResultsController&) override { calls.push_back("did"); }
    // Returns the lines so far and leaves the list empty, so that the next expectation starts from
    // nothing.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

struct SnapshotDelegate : RecordingDelegate {
    // Answering true switches the controller to snapshots: the section and object calls stop,
    // while the will and did calls around a change still arrive.
    bool implementsDidChangeContentWithSnapshot() const override { return true; }
    void controllerDidChangeContentWithSnapshot(NSFetchedResultsController&,
                                                const foundation::NSDiffableDataSourceSnapshot& snapshot) override {
        calls.push_back("snapshot");
        // Stores a copy, since the reference is only known to be good during the call and the
        // tests read the snapshot later.
        snapshots.push_back(snapshot);
    }
    std::vector<foundation::NSDiffableDataSourceSnapshot> snapshots;
};

// Sections by the first letter of the text, derived rather than stored.
class InitialedRecord : public NSManagedObject {
public:
    // Reached for a key the entity does not declare. "initial" is computed from the current text,
    // so "a1" gives "a" and a rewrite to "c1" gives "c" with nothing else to update. Other unknown
    // keys give a null value.
    foundation::Value valueForUndefinedKey(std::string_view key) const override {
        if (key != "initial") return {};
        return valueForKey("text").stringOr("").substr(0, 1);
    }
};

std::shared_ptr<const NSManagedObjectModel> initialedModel() {
    // The registry is shared by the whole process and more than one test builds this model, so the
    // static makes the registration run once.
    static const bool registered = foundation::ClassRegistry::shared().registerClass<InitialedRecord>("TSTInitialed");
    EXPECT_TRUE(registered);
    auto entities = testEntities();
    // Swaps in the class name and keeps the attributes and relationships as they were. This relies
    // on the Record entity being the first one in testEntities().
    entities[0] = NSEntityDescription("Record", "TSTInitialed", entities[0].attributes(), entities[0].relationships());
    auto model = NSManagedObjectModel::create(std::move(entities));
    EXPECT_TRUE(model.ok());
    return model.ok() ? model.value() : nullptr;
}

// Leaves the record unsaved; the caller decides whether a save or processPendingChanges makes it
// known to the controller.
std::shared_ptr<NSManagedObject> insertRecord(Stack& stack, const std::string& text) {
    auto record = stack.context->insertNewObjectForEntityForName("Record");
    record->setValueForKey(text, "text");
    return record;
}

std::vector<std::string> sectionNames(const NSFetchedResultsController& controller) {
    std::vector<std::string> names;
    // sections() holds no value until a fetch has succeeded; that case comes out as an empty list,
    // the same as a fetch without sections.
    for (const auto& section : controller.sections().value_or(std::vector<NSFetchedResultsSectionInfo>{}))
        names.push_back(section.name());
    return names;
}

TEST(FetchedResultsController, SavedInsertUpdateAndDeleteAreReportedInOrderWithTheirIndexPaths) {
    auto stack = openStack(storePath());
    auto b = insertRecord(stack, "b");
    auto d = insertRecord(stack, "d");
    insertRecord(stack, "z")->setValueForKey(true, "flag");  // outside the predicate
    ASSERT_TRUE(stack.context->save().ok());

    auto controller = NSFetchedResultsController::create(request("Record", Key("flag") == false, {{"text", true}}),
                                                         stack.context, std::nullopt);
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    // Before the first fetch there is no list at all, which is different from an empty one.
    EXPECT_FALSE(controller->fetchedObjects());
    ASSERT_TRUE(controller->performFetch().ok());
    EXPECT_EQ(texts(*controller->fetchedObjects()), (std::vector<std::string>{"b", "d"}));
    // The first fetch is silent for a delegate that takes single changes; compare the snapshot
    // delegate below, which is called for it.
    EXPECT_TRUE(delegate->calls.empty());

    auto c = insertRecord(stack, "c");
    ASSERT_TRUE(stack.context->save().ok());
    // c sorts between b and d and so lands in row 1. d slides from row 1 to row 2 without a call
    // of its own.
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "insert c - -> 0.1", "did"}));
    EXPECT_EQ(controller->objectAtIndexPath(IndexPath::forRow(1, 0)), c);
    EXPECT_EQ(controller->indexPathForObject(d), IndexPath::forRow(2, 0));

    // This attribute is in neither the predicate nor the sort order, so the write is an update: it
    // carries the old path and no new one.
    d->setValueForKey(Value(7), "medium");
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "update d 0.2 -> -", "did"}));

    stack.context->deleteObject(b);
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "delete b 0.0 -> -", "did"}));
    EXPECT_EQ(texts(*controller->fetchedObjects()), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(controller->indexPathForObject(b), std::nullopt);
    // Two objects remain, in rows 0 and 1, so row 2 is past the end and gives null instead of
    // failing.
    EXPECT_EQ(controller->objectAtIndexPath(IndexPath::forRow(2, 0)), nullptr);

    // Writes that leave the predicate or enter it are deletes and inserts.
    c->setValueForKey(true, "flag");
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "delete c 0.0 -> -", "did"}));
}

TEST(FetchedResultsController, SectionsFollowTheKeyPathAndWrittenObjectsMoveBetweenThem) {
    auto stack = openStack(storePath(), initialedModel());
    for (const char* text : {"a1", "a2", "a3", "b1"}) insertRecord(stack, text);
    ASSERT_TRUE(stack.context->save().ok());
    // The sort on the text also keeps equal initials next to each other, so each section is one
    // unbroken run of the sorted list.
    auto controller =
        NSFetchedResultsController::create(request("Record", std::nullopt, {{"text", true}}), stack.context, "initial");
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    ASSERT_TRUE(controller->performFetch().ok());
    EXPECT_EQ(sectionNames(*controller), (std::vector<std::string>{"a", "b"}));
    // These pointers are taken before any write because the paths below change with every step,
    // while the objects stay the same.
    auto a1 = controller->objectAtIndexPath(IndexPath::forRow(0, 0));
    auto a3 = controller->objectAtIndexPath(IndexPath::forRow(2, 0));
    auto b1 = controller->objectAtIndexPath(IndexPath::forRow(0, 1));

    // A sort key written past its neighbour moves; the neighbours that only shift do not.
    a1->setValueForKey("a4", "text");
    // The order goes from a1, a2, a3 to a2, a3, a4, so the written object ends in row 2 and the
    // other two only shift up.
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "move a4 0.0 -> 0.2", "did"}));

    // Into a new section, out of an emptied one.
    b1->setValueForKey("c1", "text");
    ASSERT_TRUE(stack.context->save().ok());
    // A deleted section is given by its old index and an inserted one by its new index, which is
    // why both say 1. The section calls come before the object call, and the move is reported
    // although its two paths read the same.
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "delete section b 1", "insert section c 1",
                                                          "move c1 1.0 -> 1.0", "did"}));
    a3->setValueForKey("c0", "text");
    ASSERT_TRUE(stack.context->save().ok());
    // Section a held a2, a3, a4 by now, so the old path is 0.1. c0 sorts before c1 and takes row
    // 0; the shift of c1 is not reported.
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "move c0 0.1 -> 1.0", "did"}));
    EXPECT_EQ(sectionNames(*controller), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(texts(*controller->fetchedObjects()), (std::vector<std::string>{"a2", "a4", "c0", "c1"}));

    // Unsaved changes count as soon as the context processes them.
    insertRecord(stack, "a0");
    // No save happens here: processing the pending insert is enough to make the controller report
    // it.
    stack.context->processPendingChanges();
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "insert a0 - -> 0.0", "did"}));
}

TEST(FetchedResultsController, SnapshotDelegatesGetSectionNamesAndObjectIDsWithWrittenObjectsMarked) {
    auto stack = openStack(storePath(), initialedModel());
    auto a = insertRecord(stack, "a");
    auto b = insertRecord(stack, "b");
    ASSERT_TRUE(stack.context->save().ok());
    auto controller =
        NSFetchedResultsController::create(request("Record", std::nullopt, {{"text", true}}), stack.context, "initial");
    auto delegate = std::make_shared<SnapshotDelegate>();
    controller->setDelegate(delegate);
    ASSERT_TRUE(controller->performFetch().ok());
    // A snapshot delegate is called for the first fetch too, with the snapshot alone and no will
    // or did around it.
    EXPECT_EQ(delegate->take(), std::vector<std::string>{"snapshot"});
    ASSERT_EQ(delegate->snapshots.size(), 1u);
    // This reference points into the vector and may dangle once another snapshot is appended, so
    // it must not be used after the save below.
    const auto& first = delegate->snapshots[0];
    EXPECT_EQ(first.sectionIdentifiers(), (std::vector<foundation::AnyHashable>{std::string("a"), std::string("b")}));
    EXPECT_EQ(first.itemIdentifiersInSection(std::string("b")), std::vector<foundation::AnyHashable>{b->objectID()});

    a->setValueForKey(Value(3), "medium");
    auto c = insertRecord(stack, "c");
    ASSERT_TRUE(stack.context->save().ok());
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"will", "snapshot", "did"}));
    const auto& second = delegate->snapshots.back();
    EXPECT_EQ(second.itemIdentifiers(),
              (std::vector<foundation::AnyHashable>{a->objectID(), b->objectID(), c->objectID()}));
    // Only a is marked as reloaded: b was not written, and c is new to the list, which its place
    // among the items already tells.
    EXPECT_EQ(second.reloadedItemIdentifiers(), std::vector<foundation::AnyHashable>{a->objectID()});
}

TEST(FetchedResultsController, ChangesMergedFromAnotherContextAreReported) {
    auto stack = openStack(storePath());
    auto kept = insertRecord(stack, "kept");
    insertRecord(stack, "gone");
    ASSERT_TRUE(stack.context->save().ok());
    auto controller =
        NSFetchedResultsController::create(request("Record", std::nullopt, {{"text", true}}), stack.context, {});
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    ASSERT_TRUE(controller->performFetch().ok());

    // A second context on the same coordinator, so both work on one store but hold objects of
    // their own.
    auto background = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::privateQueue);
    background->setPersistentStoreCoordinator(stack.coordinator);
    std::map<std::string, std::vector<NSManagedObjectID>> saved;
    // Blocks until the work is done, so the captured map is filled on return. A failed ASSERT in
    // here leaves just the lambda, not the test.
    background->performAndWait([&] {
        auto objects = background->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
        ASSERT_TRUE(objects.ok());
        ASSERT_EQ(objects.value().size(), 2u);
        // The fetch is sorted by text, so index 0 is "gone" and index 1 is "kept".
        background->deleteObject(objects.value()[0]);
        objects.value()[1]->setValueForKey("kept, renamed", "text");
        ASSERT_TRUE(background->save().ok());
        // The changes travel as object IDs, because managed objects belong to the context that
        // made them.
        saved[NSDeletedObjectsKey] = {objects.value()[0]->objectID()};
        saved[NSUpdatedObjectsKey] = {objects.value()[1]->objectID()};
    });
    NSManagedObjectContext::mergeChangesFromRemoteContextSave(saved, {stack.context});
    // The rename touches the sort key but not the order among the remaining objects, so it is an
    // update and not a move. Its path is the one before the change, 0.1, although the object ends
    // in row 0.
    EXPECT_EQ(delegate->take(),
              (std::vector<std::string>{"will", "delete gone 0.0 -> -", "update kept, renamed 0.1 -> -", "did"}));
    // The controller still holds the very object inserted at the start, refreshed in place.
    EXPECT_EQ(controller->fetchedObjects(), std::vector<std::shared_ptr<NSManagedObject>>{kept});
}

TEST(FetchedResultsController, FetchingNeedsSortDescriptorsAndAKnownEntity) {
    auto stack = openStack(storePath());
    auto unsorted = NSFetchedResultsController::create(request("Record"), stack.context, std::nullopt);
    // Creating the controller succeeds without sort descriptors; the missing order is reported by
    // the fetch.
    EXPECT_FALSE(unsorted->performFetch().ok());
    EXPECT_FALSE(unsorted->sections());
    auto unknown = NSFetchedResultsController::create(request("Nothing", std::nullopt, {{"text", true}}), stack.context,
                                                      std::nullopt);
    EXPECT_FALSE(unknown->performFetch().ok());
    // After a failed fetch a lookup gives null, so callers need no check of their own first.
    EXPECT_EQ(unknown->objectAtIndexPath(IndexPath::forRow(0, 0)), nullptr);

    // Without a key path there is one section, also when nothing matches.
    auto empty = NSFetchedResultsController::create(request("Record", std::nullopt, {{"text", true}}), stack.context,
                                                    std::nullopt);
    ASSERT_TRUE(empty->performFetch().ok());
    EXPECT_EQ(sectionNames(*empty), std::vector<std::string>{""});
    EXPECT_EQ(empty->fetchedObjects()->size(), 0u);
}

}  // namespace
