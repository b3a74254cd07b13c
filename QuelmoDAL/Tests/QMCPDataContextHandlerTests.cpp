#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/CoreData/NSPredicate.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace objectstoretest;
using coredata::NSManagedObject;
using foundation::Date;
using foundation::URL;
using foundation::Value;
using quelmodal::QMCPDataContextHandler;
using quelmodal::QMDObjectDataContextHandler;

class NoModelHandler : public QMCPDataContextHandler {};

// A stack over a model folder of the test's own.
class FolderModelHandler : public QMCPDataContextHandler {
public:
    explicit FolderModelHandler(URL model) : model_(std::move(model)) {}
    URL dataModelURL() const override { return model_; }

private:
    URL model_;
};

const std::string& shippedModelFolder() {
    static const std::string* folder =
        new std::string(quelmo::test::binaryDirectory() + "/QuelmoDAL.bundle/ObjectServiceDataModel.momd");
    return *folder;
}

foundation::Value::Dictionary migrationOptions() {
    return {{coredata::NSMigratePersistentStoresAutomaticallyOption, Value(true)},
            {coredata::NSInferMappingModelAutomaticallyOption, Value(true)}};
}

TEST(QMCPDataContextHandler, TheBaseClassNamesTheMissingModelWithItsException) {
    NoModelHandler handler;
    try {
        (void)handler.managedObjectContext();
        FAIL() << "no exception";
    } catch (const foundation::NSException& exception) {
        EXPECT_EQ(exception.name(), "QMCPDataContextHandlerDataModelURLNotImplementedException");
        EXPECT_EQ(exception.reason(),
                  "The dynamic property 'dataModelURL' must be implemented by subclasses of 'NoModelHandler'.");
    }
}

TEST(QMCPDataContextHandler, AMissingModelLeavesNoStackAndNoStore) {
    auto log = CapturedLog::install();
    FolderModelHandler handler(URL::fileURLWithPath(quelmo::test::testHome() + "/Nothing.momd", true));
    EXPECT_FALSE(handler.managedObjectContext());
    EXPECT_FALSE(handler.configurePersistentStoreCoordinatorForURL(
        URL::fileURLWithPath(storeFile()), coredata::NSSQLiteStoreType, std::nullopt, {}, nullptr));
    EXPECT_FALSE(handler.hasChanges());
    handler.saveData();
    EXPECT_TRUE(log->contains("Could not load the data model"));
}

TEST(QMCPDataContextHandler, ContextsAreMadeOnceAndReplacedOnlyWithACoordinator) {
    FolderModelHandler handler(URL::fileURLWithPath(shippedModelFolder(), true));
    auto context = handler.managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(handler.managedObjectContext(), context);
    EXPECT_EQ(context->concurrencyType(), coredata::NSManagedObjectContextConcurrencyType::mainQueue);
    EXPECT_EQ(context->persistentStoreCoordinator(), handler.persistentStoreCoordinator());
    auto replacement =
        coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
    handler.setManagedObjectContext(replacement);
    EXPECT_EQ(handler.managedObjectContext(), replacement);
    EXPECT_EQ(replacement->persistentStoreCoordinator(), handler.persistentStoreCoordinator());
}

TEST(QMCPDataContextHandler, ReopeningAStoreRemovesTheRecordedOneFirst) {
    FolderModelHandler handler(URL::fileURLWithPath(shippedModelFolder(), true));
    const URL first = URL::fileURLWithPath(quelmo::test::testHome() + "/First.sqlite");
    const URL second = URL::fileURLWithPath(quelmo::test::testHome() + "/Second.sqlite");
    ASSERT_TRUE(handler.configurePersistentStoreCoordinatorForURL(first, coredata::NSSQLiteStoreType, std::nullopt,
                                                                  migrationOptions(), nullptr));
    auto recorded = handler.persistentStore();
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(handler.configurePersistentStoreCoordinatorForURL(second, coredata::NSSQLiteStoreType, std::nullopt,
                                                                  migrationOptions(), nullptr));
    EXPECT_NE(handler.persistentStore(), recorded);
    EXPECT_EQ(handler.dataStoreURL(), second);
    EXPECT_EQ(handler.persistentStoreCoordinator()->persistentStores().size(), 1u);

    // A recorded store the coordinator no longer has fails the open.
    handler.setPersistentStore(recorded);
    foundation::ErrorPtr error;
    EXPECT_FALSE(handler.configurePersistentStoreCoordinatorForURL(first, coredata::NSSQLiteStoreType, std::nullopt,
                                                                   migrationOptions(), &error));
    EXPECT_TRUE(error);
}

TEST(QMCPDataContextHandler, ReopenedStoreReturnsEveryKindOfValueAndTheHistoryInOrder) {
    const Date timestamp(720000000.5);
    {
        auto store = QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        auto context = store->managedObjectContext();
        auto item = context->insertNewObjectForEntityForName("Item");
        EXPECT_TRUE(item->setValueForKey("4711", "advID"));
        EXPECT_TRUE(item->setValueForKey(std::int64_t{2500}, "sellingPrice"));
        EXPECT_TRUE(item->setValueForKey(4.5, "numberRooms"));
        EXPECT_TRUE(item->setValueForKey(true, "isFavourited"));
        EXPECT_TRUE(item->setValueForKey(2, "contactedTypeRaw"));
        EXPECT_TRUE(item->setValueForKey(timestamp, "timestamp"));
        EXPECT_TRUE(item->setValueForKey("https://example.test/listing/4711", "objectURL"));
        EXPECT_TRUE(item->setValueForKey(Value(Value::Array{"balcony", "cellar"}), "featuresLabel"));
        auto alert = context->insertNewObjectForEntityForName("SNSSubscription");
        alert->setValueForKey("alert", "name");
        alert->mutableSetValueForKey("items")->addObject(item);
        auto searchLocation = context->insertNewObjectForEntityForName("SearchLocation");
        searchLocation->setValueForKey("lakeside_zip", "locRepresentation");
        for (int i = 0; i < 4; ++i) {
            auto parameter = store->insertEmptySearchParameterObject();
            parameter->setValueForKey(i, "searchTypeValue");
            parameter->setValueForKey(i * 0.5, "withinDistance");
            if (i == 2) parameter->mutableSetValueForKey("locations")->addObject(searchLocation);
            store->addHistorySearchParameter(parameter);
        }
        EXPECT_FALSE(store->hasChanges());
    }
    auto store = QMDObjectDataContextHandler::create();
    auto context = store->managedObjectContext();
    auto items = fetchAll(*context, "Item");
    ASSERT_EQ(items.size(), 1u);
    auto item = items.front();
    EXPECT_EQ(item->valueForKey("advID"), Value("4711"));
    EXPECT_EQ(item->valueForKey("sellingPrice"), Value(2500));
    EXPECT_EQ(item->valueForKey("numberRooms"), Value(4.5));
    EXPECT_EQ(item->valueForKey("isFavourited"), Value(true));
    EXPECT_EQ(item->valueForKey("hasSeen"), Value(false));
    EXPECT_EQ(item->valueForKey("contactedTypeRaw"), Value(2));
    EXPECT_EQ(item->valueForKey("timestamp"), Value(timestamp));
    EXPECT_EQ(item->URLForKey("objectURL")->absoluteString(), "https://example.test/listing/4711");
    EXPECT_EQ(item->valueForKey("featuresLabel"), Value(Value::Array{"balcony", "cellar"}));
    EXPECT_TRUE(item->valueForKey("geoCLLocation").isNull());
    ASSERT_EQ(item->objectsForKey("subscription").size(), 1u);
    EXPECT_EQ(item->objectsForKey("subscription").front()->valueForKey("name"), Value("alert"));

    auto parameters = store->searchHistory()->objectsForKey("parameters");
    ASSERT_EQ(parameters.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parameters[i]->valueForKey("searchTypeValue"), Value(i));
        EXPECT_EQ(parameters[i]->valueForKey("withinDistance"), Value(i * 0.5));
    }
    ASSERT_EQ(parameters[2]->objectsForKey("locations").size(), 1u);
    EXPECT_EQ(parameters[2]->objectsForKey("locations").front()->objectForKey("parameter"), parameters[2]);
}

TEST(QMCPDataContextHandler, AModelVersionWithAnAddedAttributeOpensAnOlderStoreFile) {
    {
        auto store = QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        store->managedObjectContext()->insertNewObjectForEntityForName("Item")->setValueForKey("kept", "advID");
        store->saveData();
    }
    // The shipped model with one more optional attribute, as the next version would ship it.
    auto shipped =
        foundation::FileManager::defaultManager().contentsOfFile(shippedModelFolder() + "/ObjectServiceDataModel.mom");
    ASSERT_TRUE(shipped.ok());
    auto document = foundation::JSONSerialization::jsonObject(shipped.value());
    ASSERT_TRUE(document.ok());
    Value model = document.value();
    model.asDictionary()->set("version", Value("ObjectServiceDataModel 2"));
    Value& item = (*model.asDictionary()->find("entities")->asArray())[0];
    ASSERT_EQ(item["name"], Value("Item"));
    item.asDictionary()
        ->find("attributes")
        ->append(Value(Value::Dictionary{{"name", "energyLabel"}, {"type", "string"}}));
    const std::string folder = quelmo::test::testHome() + "/Next.momd";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/VersionInfo.json") << R"({"currentVersion": "ObjectServiceDataModel 2"})";
    std::ofstream(folder + "/ObjectServiceDataModel 2.mom") << foundation::JSONSerialization::string(model).value();

    auto log = CapturedLog::install();
    FolderModelHandler next(URL::fileURLWithPath(folder, true));
    ASSERT_TRUE(next.configurePersistentStoreCoordinatorForURL(
        URL::fileURLWithPath(storeFile()), coredata::NSSQLiteStoreType, std::nullopt, migrationOptions(), nullptr));
    EXPECT_FALSE(log->contains("cannot be opened"));
    auto items = fetchAll(*next.managedObjectContext(), "Item");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->valueForKey("advID"), Value("kept"));
    EXPECT_TRUE(items.front()->setValueForKey("A", "energyLabel"));
    next.saveData();
    EXPECT_FALSE(next.hasChanges());
}

}  // namespace
