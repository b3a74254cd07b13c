/*
 * Tests the typed helpers over managed objects and their contexts: deriving entity names from
 * class names, inserting, fetching, saving and deep copying. The first tests use a small model of
 * their own, the later ones the real object store. Class names lead to entity names, which the
 * typed insert and fetch use to reach the store. The copy tests save their originals first, so
 * that what is pending afterwards comes from the copy alone.
 */
#include <gtest/gtest.h>

#include "Platform/CoreData/NSPredicate.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"

namespace quelmodaltest {
// Entity classes of the tests' own, bound by their registered names.
class QMDEGadget : public coredata::NSManagedObject {};
// Registered below as "QMDEWidgetRecord", which differs from its C++ name, to show that the
// registered name decides the entity name.
class QMDEWidget : public coredata::NSManagedObject {};
}  // namespace quelmodaltest

namespace {

using namespace objectstoretest;
using coredata::Key;
using coredata::NSManagedObject;
using coredata::NSManagedObjectContext;
using foundation::Value;
using quelmodal::QMDObjectDataContextHandler;
using quelmodaltest::QMDEGadget;
using quelmodaltest::QMDEWidget;

// Each occurrence of the prefix goes, not just the first: "QMDEQMDEDouble" becomes "Double". A
// name without it, such as "PlainName", stays as it is.
TEST(EntityName, RemovesEveryQMDEFromTheRegisteredClassName) {
    const std::vector<std::pair<const char*, const char*>> names = {
        {"QMDEItem", "Item"},
        {"QMDESNSSubscription", "SNSSubscription"},
        {"QMDESearchParameter", "SearchParameter"},
        {"QMDESearchHistory", "SearchHistory"},
        {"QMDESearchLocation", "SearchLocation"},
        {"QMDEQMDEDouble", "Double"},
        {"PlainName", "PlainName"},
    };
    for (const auto& [className, entity] : names) EXPECT_EQ(quelmodal::entityNameForClassName(className), entity);
    EXPECT_EQ(quelmodal::entityName<QMDEGadget>(), "Gadget");
    ASSERT_TRUE(foundation::ClassRegistry::shared().registerClass<QMDEWidget>("QMDEWidgetRecord"));
    EXPECT_EQ(quelmodal::entityName<QMDEWidget>(), "WidgetRecord");
}

// A two-entity model whose classes are the test's own.
std::shared_ptr<NSManagedObjectContext> gadgetContext() {
    // The model refers to the class by this name, so it is registered before objects of the entity
    // are created.
    foundation::ClassRegistry::shared().registerClass<QMDEGadget>("QMDEGadget");
    std::vector<coredata::NSAttributeDescription> attributes(1);
    attributes[0].name = "name";
    // "Gadget" is bound to the test's class, while "Plain" names no class. Its objects therefore
    // serve as the case where a fetch finds a row of the wrong type.
    auto model =
        coredata::NSManagedObjectModel::create({coredata::NSEntityDescription("Gadget", "QMDEGadget", attributes, {}),
                                                coredata::NSEntityDescription("Plain", "", attributes, {})});
    EXPECT_TRUE(model.ok());
    auto coordinator = coredata::NSPersistentStoreCoordinator::create(model.value());
    EXPECT_TRUE(coordinator
                    ->addPersistentStore(coredata::NSSQLiteStoreType, std::nullopt,
                                         foundation::URL::fileURLWithPath(storeFile()), {})
                    .ok());
    auto context = NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

// Inserts two gadgets, saves, and reads them back through the typed calls. A fetch without a
// predicate returns both, and a single fetch with no match gives null.
TEST(ContextOperations, TypedInsertAndFetchGoThroughTheEntityName) {
    auto context = gadgetContext();
    auto gadget = quelmodal::insertNewObject<QMDEGadget>(*context);
    ASSERT_TRUE(gadget);
    gadget->setValueForKey("one", "name");
    quelmodal::insertNewObject<QMDEGadget>(*context)->setValueForKey("two", "name");
    quelmodal::saveContext(context);

    auto all = quelmodal::fetchObjects<QMDEGadget>(*context, std::nullopt);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    auto two = quelmodal::fetchObject<QMDEGadget>(*context, Key("name") == "two");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->valueForKey("name"), Value("two"));
    EXPECT_FALSE(quelmodal::fetchObject<QMDEGadget>(*context, Key("name") == "three"));
    // A failing fetch gives nothing, and so does a result of another class.
    EXPECT_FALSE(quelmodal::fetchObjects<QMDEGadget>(*context, Key("unknown") == 1));
    context->insertNewObjectForEntityForName("Plain");
    // The class name reduces to "Plain", so the entity exists and has one object, but that object
    // isn't a QMDEPlain.
    class QMDEPlain : public NSManagedObject {};
    EXPECT_FALSE(quelmodal::fetchObjects<QMDEPlain>(*context, std::nullopt));
}

TEST(ContextOperations, SaveContextLogsAFailureAndKeepsTheChanges) {
    auto log = CapturedLog::install();
    auto store = QMDObjectDataContextHandler::create();
    auto context = store->managedObjectContext();
    auto item = context->insertNewObjectForEntityForName("Item");
    // A null in this attribute makes the save fail. saveContext reports that only in the log, so
    // callers learn of it by checking hasChanges(). The item stays inserted, and once the value is
    // 0 the same save succeeds.
    item->setValueForKey(nullptr, "contactedTypeRaw");
    quelmodal::saveContext(context);
    EXPECT_TRUE(log->contains("Failed to save data: "));
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(item->isInserted());

    item->setValueForKey(0, "contactedTypeRaw");
    quelmodal::saveContext(context);
    EXPECT_FALSE(context->hasChanges());
}

// Both contexts hold one unsaved item. Given the two, saveContext saves the background one and
// leaves the main one with its changes pending.
TEST(ContextOperations, SaveContextSavesTheBackgroundContextWhenGiven) {
    auto store = QMDObjectDataContextHandler::create();
    auto main = store->managedObjectContext();
    auto background = store->privateManagedObjectContext();
    main->insertNewObjectForEntityForName("Item");
    // A private context's objects belong to its own queue, so inserting and asking for changes
    // both go through performAndWait. The call blocks, which makes capturing local variables by
    // reference sound.
    background->performAndWait([&] { background->insertNewObjectForEntityForName("Item"); });
    quelmodal::saveContext(main, background);
    EXPECT_TRUE(main->hasChanges());
    bool backgroundChanges = true;
    background->performAndWait([&] { backgroundChanges = background->hasChanges(); });
    EXPECT_FALSE(backgroundChanges);
    // A fresh handler reads the saved data instead of the pending objects: one item from the
    // background context, and not the main context's unsaved one.
    EXPECT_EQ(fetchAll(*quelmodal::QMDObjectDataContextHandler::create()->managedObjectContext(), "Item").size(), 1u);
}

std::vector<std::string> names(const std::vector<std::shared_ptr<NSManagedObject>>& objects, const char* key) {
    std::vector<std::string> result;
    for (const auto& object : objects) result.push_back(object->valueForKey(key).stringOr("<none>"));
    return result;
}

// Builds a graph with cycles: the history holds three parameters that each point back to it, and
// the second one also holds a location that points back. Copying the second parameter must reach
// all of them and still end.
TEST(DeepCopy, CopiesAttributesAndTheWholeConnectedGraphOnce) {
    auto store = QMDObjectDataContextHandler::create();
    auto context = store->managedObjectContext();
    auto history = store->searchHistory();
    std::vector<std::shared_ptr<NSManagedObject>> parameters;
    for (const char* name : {"first", "second", "third"}) {
        auto parameter = store->insertEmptySearchParameterObject();
        parameter->setValueForKey(name, "searchNameId");
        parameter->setValueForKey(3.5, "withinDistance");
        parameter->setValueForKey(foundation::Date(1000), "creationDate");
        store->addHistorySearchParameter(parameter);
        parameters.push_back(parameter);
    }
    auto location = context->insertNewObjectForEntityForName("SearchLocation");
    location->setValueForKey("lakeside_zip", "locRepresentation");
    parameters[1]->mutableSetValueForKey("locations")->addObject(location);
    // After this save nothing counts as inserted, so the later count of inserted objects covers
    // just the copies: 1 history + 3 parameters + 1 location = 5.
    store->saveData();

    auto copy = quelmodal::deepCopy(parameters[1]);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, parameters[1]);
    EXPECT_TRUE(copy->isInserted());
    EXPECT_EQ(copy->valueForKey("searchNameId"), Value("second"));
    EXPECT_EQ(copy->valueForKey("withinDistance"), Value(3.5));
    EXPECT_EQ(copy->valueForKey("creationDate"), Value(foundation::Date(1000)));
    // This attribute was never set on the original, and the copy keeps it null.
    EXPECT_TRUE(copy->valueForKey("offertype").isNull());

    // The history came along, with a copy of every parameter in it, in order, each once.
    auto copiedHistory = copy->objectForKey("history");
    ASSERT_TRUE(copiedHistory);
    EXPECT_NE(copiedHistory, history);
    auto copiedParameters = copiedHistory->objectsForKey("parameters");
    EXPECT_EQ(names(copiedParameters, "searchNameId"), (std::vector<std::string>{"first", "second", "third"}));
    // The middle entry of the copied history is the returned copy itself and not a second copy of
    // the same parameter. The walk came back to an object already copied and reused it.
    EXPECT_EQ(copiedParameters[1], copy);
    auto copiedLocations = copy->objectsForKey("locations");
    ASSERT_EQ(copiedLocations.size(), 1u);
    EXPECT_NE(copiedLocations.front(), location);
    // The back reference leads to the copy and not to the original parameter, so the two graphs
    // share no objects.
    EXPECT_EQ(copiedLocations.front()->objectForKey("parameter"), copy);
    EXPECT_EQ(context->insertedObjects().size(), 5u);  // history, three parameters, the location

    // The originals are untouched.
    EXPECT_EQ(history->objectsForKey("parameters"), parameters);
    EXPECT_EQ(location->objectForKey("parameter"), parameters[1]);
}

// An alert and its parameter refer to each other. The copy is made in the background context,
// where that pair must be closed again among the copies.
TEST(DeepCopy, CopiesIntoAnotherContextAndNeedsOne) {
    auto store = QMDObjectDataContextHandler::create();
    auto alert = store->managedObjectContext()->insertNewObjectForEntityForName("SNSSubscription");
    alert->setValueForKey("alert", "name");
    auto parameter = store->insertEmptySearchParameterObject();
    parameter->setObjectForKey(alert, "snsSubscription");
    store->saveData();

    auto background = store->privateManagedObjectContext();
    std::shared_ptr<NSManagedObject> copy;
    background->performAndWait([&] {
        copy = quelmodal::deepCopy(alert, background);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->managedObjectContext(), background);
        ASSERT_TRUE(copy->objectForKey("parameter"));
        EXPECT_EQ(copy->objectForKey("parameter")->objectForKey("snsSubscription"), copy);
    });

    // Once the deletion is saved, the alert belongs to no context. With no target context given
    // either, deepCopy has nowhere to insert and returns null.
    store->managedObjectContext()->deleteObject(alert);
    store->saveData();
    EXPECT_FALSE(alert->managedObjectContext());
    EXPECT_FALSE(quelmodal::deepCopy(alert));
}

}  // namespace
