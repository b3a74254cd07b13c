#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"

namespace {

using namespace coredatatest;
using foundation::Data;

// Stores texts in upper case behind a marker; refuses anything else.
class ShoutingTransformer : public NSValueTransformer {
public:
    Value transformedValue(const Value& value) const override {
        const std::string* text = value.asString();
        if (!text) return Value();
        std::string stored = "LOUD:";
        for (char c : *text) stored.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        return Value(Data(stored));
    }
    Value reverseTransformedValue(const Value& value) const override {
        const Data* data = value.asData();
        if (!data || data->view().substr(0, 5) != "LOUD:") return Value();
        return Value(std::string(data->view().substr(5)));
    }
};

TEST(ValueTransformer, TransformersAreFoundByRegisteredNameOrByClassName) {
    EXPECT_TRUE(NSValueTransformer::valueTransformerForName(std::string(NSSecureUnarchiveFromDataTransformerName)));
    EXPECT_FALSE(NSValueTransformer::valueTransformerForName("TSTNobody"));

    auto shouting = std::make_shared<ShoutingTransformer>();
    NSValueTransformer::setValueTransformer(shouting, "TSTShouting");
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("TSTShouting"), shouting);
    NSValueTransformer::setValueTransformer(nullptr, "TSTShouting");
    EXPECT_FALSE(NSValueTransformer::valueTransformerForName("TSTShouting"));

    ASSERT_TRUE(foundation::ClassRegistry::shared().registerClass<ShoutingTransformer>("TSTShoutingByClass"));
    auto byClass = NSValueTransformer::valueTransformerForName("TSTShoutingByClass");
    ASSERT_TRUE(byClass);
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("TSTShoutingByClass"), byClass);
    EXPECT_EQ(byClass->reverseTransformedValue(byClass->transformedValue("hi")), Value("HI"));
}

TEST(ValueTransformer, SecureUnarchivingReadsOnlyAllowedClasses) {
    NSSecureUnarchiveFromDataTransformer plain;
    const Value list(Value::Array{"a", 2, Value(Value::Dictionary{{"k", true}})});
    const Value stored = plain.transformedValue(list);
    ASSERT_TRUE(stored.isData());
    EXPECT_EQ(plain.reverseTransformedValue(stored), list);
    EXPECT_TRUE(plain.reverseTransformedValue(Value(Data("garbage"))).isNull());
    EXPECT_TRUE(plain.reverseTransformedValue(Value("not data")).isNull());

    class TextsOnly : public NSSecureUnarchiveFromDataTransformer {
    public:
        std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const override {
            return {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::NSString()};
        }
    };
    TextsOnly texts;
    EXPECT_EQ(texts.reverseTransformedValue(plain.transformedValue(Value(Value::Array{"x", "y"}))),
              Value(Value::Array{"x", "y"}));
    EXPECT_TRUE(texts.reverseTransformedValue(stored).isNull());
}

TEST(ValueTransformer, StoreKeepsChangesWhenAValueDoesNotTransformAndReadsBadDataAsAbsent) {
    NSValueTransformer::setValueTransformer(std::make_shared<ShoutingTransformer>(), "TSTShoutingStore");
    auto entities = testEntities();
    auto attributes = entities[0].attributes();
    attributes.back().valueTransformerName = "TSTShoutingStore";
    entities[0] = NSEntityDescription("Record", "", attributes, entities[0].relationships());
    auto model = NSManagedObjectModel::create(std::move(entities));
    ASSERT_TRUE(model.ok());
    const std::string path = storePath();
    {
        auto stack = openStack(path, model.value());
        auto record = stack.context->insertNewObjectForEntityForName("Record");
        record->setValueForKey("first", "text");
        record->setValueForKey(42, "tags");  // the transformer takes texts only
        auto failed = stack.context->save();
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error()->code(), NSManagedObjectValidationError);
        EXPECT_TRUE(record->isInserted());
        record->setValueForKey("quiet", "tags");
        ASSERT_TRUE(stack.context->save().ok());
        auto other = stack.context->insertNewObjectForEntityForName("Record");
        other->setValueForKey("second", "text");
        ASSERT_TRUE(stack.context->save().ok());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE \"Record\" SET \"tags\" = X'00FF' WHERE \"text\" = 'second'", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    auto stack = openStack(path, model.value());
    auto records = stack.context->executeFetchRequest(request("Record", std::nullopt, {{"text", true}}));
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 2u);
    EXPECT_EQ(records.value()[0]->valueForKey("tags"), Value("QUIET"));
    EXPECT_TRUE(records.value()[1]->valueForKey("tags").isNull());
}

}  // namespace
