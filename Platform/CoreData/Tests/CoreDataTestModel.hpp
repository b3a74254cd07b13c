/*
 * Builds what a persistence test needs before its own first step: entity descriptions, a model
 * made from them, a store file path, and a coordinator with a context on top. openStack ties these
 * together from a path, a model and options, and hands back a Stack that keeps the pieces alive.
 * The fetch helpers then turn a request into a list of strings, so a test can compare content and
 * order in one EXPECT_EQ. Failures are recorded as non-fatal, because these helpers return values
 * and gtest's fatal assertions need a void function.
 */
#pragma once
// A small model covering every attribute type and relationship shape, and a
// stack (coordinator, main context) over a store file in the test home.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "TestSupport/Harness.hpp"

namespace coredatatest {

using namespace coredata;
using foundation::Value;

// Descriptions by position (designated initializers of partial aggregates warn).
inline NSAttributeDescription attribute(std::string name, NSAttributeType type = NSAttributeType::string,
                                        bool optional = true, Value defaultValue = {}, std::string transformer = {},
                                        bool indexed = false) {
    // With the defaults this is an optional string without default value, transformer or index, so
    // attribute("name") is enough for the plain case.
    NSAttributeDescription description;
    description.name = std::move(name);
    description.attributeType = type;
    description.isOptional = optional;
    description.defaultValue = std::move(defaultValue);
    description.valueTransformerName = std::move(transformer);
    description.isIndexed = indexed;
    return description;
}

inline NSRelationshipDescription relation(std::string name, std::string destination, std::string inverse = {},
                                          bool toMany = false, bool ordered = false,
                                          NSDeleteRule rule = NSDeleteRule::nullify) {
    // Describes one direction only. The other side needs its own relation() that names this one as
    // its inverse, as Record's owner and Owner's records do.
    NSRelationshipDescription description;
    description.name = std::move(name);
    description.destinationEntityName = std::move(destination);
    description.inverseName = std::move(inverse);
    description.isToMany = toMany;
    description.isOrdered = ordered;
    description.deleteRule = rule;
    return description;
}

// Record: one attribute of each type; owner (to-one) <-> Owner.records (ordered, cascade);
// labels (to-many) <-> Label.records (to-many); Strict has a mandatory name.
inline std::vector<NSEntityDescription> testEntities() {
    // Only text has an index, which the test of unsorted index fetches relies on. Only flag is
    // required, and its default of false lets a test insert a Record, set just its text and still
    // save.
    std::vector<NSAttributeDescription> recordAttributes = {
        attribute("text", NSAttributeType::string, true, {}, {}, true),
        attribute("small", NSAttributeType::integer16),
        attribute("medium", NSAttributeType::integer32),
        attribute("large", NSAttributeType::integer64),
        attribute("ratio", NSAttributeType::double_),
        attribute("flag", NSAttributeType::boolean, false, Value(false)),
        attribute("when", NSAttributeType::date),
        attribute("link", NSAttributeType::URI),
        attribute("blob", NSAttributeType::binaryData),
        attribute("tags", NSAttributeType::transformable, true, {},
                  std::string(NSSecureUnarchiveFromDataTransformerName)),
    };
    // By the storing-side rule in SQLiteStore.hpp, the ordered Owner.records stores the owner
    // pair. The label pair is to-many on both sides and unordered, so the names decide:
    // "Label.records" sorts before "Record.labels", and Label stores the links.
    return {
        NSEntityDescription("Record", "", recordAttributes,
                            {relation("owner", "Owner", "records"), relation("labels", "Label", "records", true)}),
        NSEntityDescription("Owner", "", {attribute("name")},
                            {relation("records", "Record", "owner", true, true, NSDeleteRule::cascade)}),
        NSEntityDescription("Label", "", {attribute("name")}, {relation("records", "Record", "labels", true)}),
        NSEntityDescription("Strict", "", {attribute("name", NSAttributeType::string, false)}, {}),
    };
}

// Each call builds a new model. A rejected description records a failure and yields null, and the
// calling test runs on with that.
inline std::shared_ptr<const NSManagedObjectModel> testModel() {
    auto model = NSManagedObjectModel::create(testEntities(), "Test 1");
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error()->localizedDescription());
    return model.ok() ? model.value() : nullptr;
}

/// A store file of the running test's own, so tests that share one process (a plain run of the
/// test program) never read each other's rows.
inline std::string storePath(const std::string& name = "Test.sqlite") {
    // The same test gets the same path for the same name on each call, so it can open its file a
    // second time. Outside a running test there is no test info, and the file lands directly in
    // the documents directory.
    std::string folder = foundation::Sandbox::documentsDirectory();
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        folder += "/" + std::string(test->test_suite_name()) + "." + test->name();
        // An existing folder is no error here, so repeated calls are fine.
        std::filesystem::create_directories(folder);
    }
    return folder + "/" + name;
}

// The default options of openStack; a test that wants a store opened without migration must pass
// its own dictionary.
inline foundation::Value::Dictionary migrationOptions() {
    return {{NSMigratePersistentStoresAutomaticallyOption, Value(true)},
            {NSInferMappingModelAutomaticallyOption, Value(true)}};
}

// store stays null when the file could not be opened, while coordinator and context are still set.
struct Stack {
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator;
    std::shared_ptr<NSPersistentStore> store;
    std::shared_ptr<NSManagedObjectContext> context;
};

/// A coordinator with the store at `path` and a main-queue context on it.
inline Stack openStack(const std::string& path, std::shared_ptr<const NSManagedObjectModel> model = testModel(),
                       const foundation::Value::Dictionary& options = migrationOptions()) {
    // The default model argument is evaluated at each call, so two stacks opened without a model
    // do not share one.
    Stack stack;
    stack.coordinator = NSPersistentStoreCoordinator::create(std::move(model));
    auto store = stack.coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt,
                                                       foundation::URL::fileURLWithPath(path), options);
    EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error()->localizedDescription());
    if (store.ok()) stack.store = store.value();
    // A main-queue context lets the test body use it directly, without performAndWait.
    stack.context = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::mainQueue);
    stack.context->setPersistentStoreCoordinator(stack.coordinator);
    return stack;
}

inline NSFetchRequest request(std::string entity, std::optional<NSPredicate> predicate = std::nullopt,
                              std::vector<NSSortDescriptor> sort = {}) {
    // No predicate selects every row of the entity, and an empty sort list leaves the rows in
    // insertion order.
    NSFetchRequest fetch(std::move(entity));
    fetch.setPredicate(std::move(predicate));
    fetch.setSortDescriptors(std::move(sort));
    return fetch;
}

/// The `text` values of fetched objects, in order.
inline std::vector<std::string> texts(const std::vector<std::shared_ptr<NSManagedObject>>& objects,
                                      const std::string& key = "text") {
    std::vector<std::string> result;
    for (const auto& object : objects) result.push_back(object->valueForKey(key).stringOr("<none>"));
    return result;
}

inline std::vector<std::string> fetchTexts(NSManagedObjectContext& context, NSFetchRequest fetch,
                                           const std::string& key = "text") {
    auto objects = context.executeFetchRequest(fetch);
    EXPECT_TRUE(objects.ok()) << (objects.ok() ? "" : objects.error()->localizedDescription());
    // The marker entry keeps a failed fetch from looking like an empty result to a test that
    // expects no rows.
    return objects.ok() ? texts(objects.value(), key) : std::vector<std::string>{"<fetch failed>"};
}

}  // namespace coredatatest
