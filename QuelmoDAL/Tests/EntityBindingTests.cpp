/*
 * Writes a store file with untyped objects, then reads it back through the typed record classes,
 * to show that a file made before the classes were bound still opens. PlainStack makes the file:
 * the test fills attributes and relationships by key, saves, and lets the stack go out of scope.
 * openStore() then opens the file with the typed handler, whose getters turn the raw text and
 * numbers into enums and lists. The write has to be finished before the second handler opens,
 * because the file carries the data from one stack to the other.
 */
#include <gtest/gtest.h>

#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMCPDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace entitytest;
using foundation::Value;

// The shipped model over the store file, with no entity class bound yet: what the
// releases before the typed records wrote.
class PlainStack : public quelmodal::QMCPDataContextHandler {
public:
    foundation::URL dataModelURL() const override {
        return foundation::URL::fileURLWithPath(
            quelmo::test::binaryDirectory() + "/QuelmoDAL.bundle/ObjectServiceDataModel.momd", true);
    }
};

TEST(EntityBinding, AStoreWrittenWithPlainObjectsOpensWithTypedRecords) {
    {
        PlainStack plain;
        const Value::Dictionary options = {{coredata::NSMigratePersistentStoresAutomaticallyOption, Value(true)},
                                           {coredata::NSInferMappingModelAutomaticallyOption, Value(true)}};
        ASSERT_TRUE(plain.configurePersistentStoreCoordinatorForURL(
            foundation::URL::fileURLWithPath(objectstoretest::storeFile()), coredata::NSSQLiteStoreType, std::nullopt,
            options, nullptr));
        auto context = plain.managedObjectContext();
        auto item = context->insertNewObjectForEntityForName("Item");
        ASSERT_FALSE(std::dynamic_pointer_cast<quelmodal::QMDEItem>(item)) << "nothing is bound yet";
        item->setValueForKey("7", "advID");
        item->setValueForKey("rent", "offerTypeValue");
        // Two names go in, and features() below gives back `balcony` alone: a stored name without
        // a matching feature is left out instead of failing the read.
        item->setValueForKey(Value(Value::Array{"balcony", "lift"}), "featuresLabel");
        // Stored as the bare number 2, which contactedType() reads back as mail.
        item->setValueForKey(2, "contactedTypeRaw");
        auto alert = context->insertNewObjectForEntityForName("SNSSubscription");
        alert->setValueForKey("old alert", "name");
        auto parameter = context->insertNewObjectForEntityForName("SearchParameter");
        parameter->setValueForKey("47.1,8.2", "nearBy");
        ASSERT_TRUE(alert->setObjectForKey(parameter, "parameter"));
        ASSERT_TRUE(item->mutableSetValueForKey("subscription")->addObject(alert));
        // The reopened store sees only what reached the file, so the check after this line has to
        // hold before the later expectations mean anything.
        plain.saveData();
        ASSERT_FALSE(plain.hasChanges());
    }

    auto store = openStore();
    auto item = onlyOf<quelmodal::QMDEItem>(*store);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->advID(), "7");
    EXPECT_EQ(item->offerType(), quelmodal::ListingOfferType::rent);
    EXPECT_EQ(item->features(), std::vector{quelmodal::QMDEListingFeature::balcony});
    EXPECT_EQ(item->contactedType(), quelmodal::ListingContactedType::mail);
    EXPECT_TRUE(item->images().empty()) << "never written before";
    ASSERT_EQ(item->subscriptions().size(), 1u);
    auto alert = item->subscriptions().front();
    EXPECT_EQ(alert->name(), "old alert");
    ASSERT_TRUE(alert->parameter());
    // The plain block stored `nearBy` and no search type; the typed record answers radius for it.
    EXPECT_EQ(alert->parameter()->searchType(), quelmodal::QMDESearchTypeRadius);
    EXPECT_EQ(alert->parameter()->recommendationSearch(), false) << "filled in when read";
    EXPECT_TRUE(store->searchHistory());
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(store->insertEmptySearchParameterObject()));
    EXPECT_TRUE(insert<quelmodal::QMDESearchLocation>(*store));
}

}  // namespace
