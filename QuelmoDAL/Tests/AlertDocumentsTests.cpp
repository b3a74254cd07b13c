#include <gtest/gtest.h>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/AlertPayload.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/RecordingTracking.hpp"

namespace {

using namespace entitytest;
using foundation::Value;
using foundation::ValueDictionary;
using quelmodal::AlertPayload;
using quelmodal::AlertsServiceError;
using quelmodal::AlertUpdates;
using quelmodal::Query;
using Case = AlertsServiceError::Case;

std::optional<Case> failureOf(const foundation::ErrorPtr& error) {
    const auto* alertsError = dynamic_cast<const AlertsServiceError*>(error.get());
    if (!alertsError) return std::nullopt;
    return alertsError->errorCase();
}

Value jsonOf(const AlertPayload& payload) {
    auto data = foundation::JSONEncoder().encode(payload);
    EXPECT_TRUE(data);
    auto tree = foundation::JSONSerialization::jsonObject(data.value());
    EXPECT_TRUE(tree);
    return tree.value();
}

TEST(AlertQuery, ValidationNeedsALocationAndAChooseType) {
    struct Row {
        const char* text;
        std::optional<Case> failure;
    };
    const std::vector<Row> rows = {
        {"cht=rentflat&loc=geo-city-lakeside", std::nullopt},
        {"loc=&cht=rentflat", std::nullopt},
        {"&&cht=buyhouse&&nby=47.1,8.2&", std::nullopt},
        {"loc=geo-city-lakeside", Case::invalidChooseType},
        {"cht=rentflat", Case::invalidLocation},
        {"cht=rentflat&location=x&zip=8000", Case::invalidLocation},
        {"", Case::emptyQuery},
        {"&&&", Case::emptyQuery},
    };
    for (const auto& row : rows) {
        auto query = Query::create(row.text);
        EXPECT_EQ(query ? std::nullopt : failureOf(query.error()), row.failure) << row.text;
        if (query) {
            EXPECT_EQ(query.value().rawValue(), row.text);
        }
    }
    auto invalid = Query::create("a=b");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(qmutils::asQMError(invalid.error())->message(), "Invalid query location for query: a=b");
    EXPECT_EQ(Query::create("&&cht=a&&nby=1,2&").value().parameterCount(), 2u);
}

TEST(AlertQuery, EqualityIgnoresOrderButCountsRepeats) {
    auto q = [](const char* text) { return Query::create(text).value(); };
    EXPECT_EQ(q("cht=rentflat&loc=geo-a&zip=1"), q("zip=1&loc=geo-a&cht=rentflat"));
    EXPECT_EQ(q("cht=rentflat&loc=geo-a"), q("&loc=geo-a&&cht=rentflat&"));
    EXPECT_FALSE(q("cht=rentflat&loc=geo-a") == q("cht=rentflat&loc=geo-a&loc=geo-a"));
    EXPECT_FALSE(q("cht=rentflat&loc=geo-a&loc=geo-a&zip=1") == q("cht=rentflat&loc=geo-a&zip=1&zip=1"));
    EXPECT_FALSE(q("cht=rentflat&loc=geo-a") == q("cht=rentflat&loc=geo-b"));
}

TEST(AlertPayloadDocument, EncodesNullRecipientAndNeverTheIdentifier) {
    AlertPayload payload{"abc", "Flats", "de", std::nullopt, "cht=rentflat&loc=", std::nullopt};
    const auto json = jsonOf(payload);
    ASSERT_TRUE(json.isDictionary());
    EXPECT_FALSE(json.asDictionary()->contains("identifier"));
    EXPECT_TRUE(json["recipient"].isNull() && json.asDictionary()->contains("recipient"));
    EXPECT_TRUE(json["channel"].isNull() && json.asDictionary()->contains("channel"));
    EXPECT_EQ(json["name"].stringOr(""), "Flats");
    EXPECT_EQ(json["query"].stringOr(""), "cht=rentflat&loc=");
    payload.identifier.reset();
    EXPECT_EQ(jsonOf(payload), json) << "with or without identifier the same document";
}

TEST(AlertPayloadDocument, DecodingRequiresTheFourTextsAndReadsOnlyTextChannels) {
    foundation::JSONDecoder decoder;
    auto full = decoder.decode<AlertPayload>(std::string_view(
        R"({"identifier":"a1","name":"N","language":"it","query":"cht=x&loc=y","recipient":"tok","channel":7})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().identifier, "a1");
    EXPECT_EQ(full.value().recipient, "tok");
    EXPECT_EQ(full.value().channel, std::nullopt) << "a number is no channel";
    auto nullRecipient = decoder.decode<AlertPayload>(
        std::string_view(R"({"identifier":"a1","name":"N","language":"it","query":"q","recipient":null})"));
    ASSERT_TRUE(nullRecipient);
    EXPECT_EQ(nullRecipient.value().recipient, std::nullopt);
    EXPECT_FALSE(decoder.decode<AlertPayload>(std::string_view(R"({"name":"N","language":"it","query":"q"})")));
    EXPECT_FALSE(
        decoder.decode<AlertPayload>(std::string_view(R"({"identifier":5,"name":"N","language":"it","query":"q"})")));
}

TEST(AlertPayloadDocument, FromADictionaryEveryMemberMustBeANonEmptyText) {
    const ValueDictionary good{{"identifier", "a1"}, {"query", "cht=x&loc=y"}, {"name", "N"},
                               {"language", "fr"},   {"recipient", "tok"},     {"channel", "android"}};
    auto payload = AlertPayload::create(good);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->channel, "ios") << "the dictionary's channel is not read";
    EXPECT_EQ(payload->recipient, "tok");
    for (const char* key : {"identifier", "query", "name", "language", "recipient"}) {
        for (const Value& bad : {Value(""), Value(3), Value()}) {
            ValueDictionary changed;
            for (const auto& entry : good) changed.set(entry.key, entry.key == key ? bad : entry.value);
            EXPECT_FALSE(AlertPayload::create(changed)) << key;
        }
    }
    ValueDictionary badQuery = good;
    badQuery.set("query", "cht=x");
    EXPECT_FALSE(AlertPayload::create(badQuery));
}

class AlertDocumentsFromRecords : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("it_CH"));
        quelmodal::QMDTracking::setShared(std::make_shared<quelmodaltest::RecordingTracking>());
        store = openStore();
        subscription = insert<quelmodal::QMDESNSSubscription>(*store);
        auto parameter = insert<quelmodal::QMDESearchParameter>(*store);
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            std::make_shared<quelmodal::QMDEGeoArea>("Lugano", "Lugano", "geo-zip-6900", quelmodal::GeoAreaType::zip)});
        parameter->setOffertype("rent");
        parameter->setRentTo(1500);
        subscription->setParameter(parameter);
        subscription->setName("Lugano");
    }
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESNSSubscription> subscription;
};

TEST_F(AlertDocumentsFromRecords, PayloadOfAStoredAlert) {
    auto payload = AlertPayload::create(*subscription, "f00d");
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload.value().identifier, std::nullopt);
    EXPECT_EQ(payload.value().name, "Lugano");
    EXPECT_EQ(payload.value().language, "it");
    EXPECT_EQ(payload.value().recipient, "f00d");
    EXPECT_EQ(payload.value().channel, "ios");
    EXPECT_EQ(Query::create(payload.value().query).value(),
              Query::create("lan=it&cht=rentflat&loc=geo-zip-6900&prt=1500&ver=3").value());

    subscription->setSubscriptionID("s-1");
    EXPECT_EQ(AlertPayload::create(*subscription, "f00d").value().identifier, "s-1");
    EXPECT_EQ(failureOf(AlertPayload::create(*subscription, "").error()), Case::invalidDeviceToken);
    subscription->setParameter(nullptr);
    EXPECT_EQ(failureOf(AlertPayload::create(*subscription, "f00d").error()), Case::invalidQuery);
    subscription->setName("");
    EXPECT_EQ(failureOf(AlertPayload::create(*subscription, "f00d").error()), Case::invalidName);
}

TEST_F(AlertDocumentsFromRecords, PayloadOfAParameterWithoutLocationKeyFailsItsQuery) {
    // A postal code or city alone gives no location key the alert query accepts.
    subscription->parameter()->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{});
    subscription->parameter()->setZip("6900");
    EXPECT_EQ(failureOf(AlertPayload::create(*subscription, "f00d").error()), Case::invalidLocation);
}

TEST_F(AlertDocumentsFromRecords, UpdatesNeedAnIdentifierANameAndAValidQuery) {
    EXPECT_EQ(failureOf(AlertUpdates::create(*subscription, "cht=a&loc=b").error()), Case::invalidIdentifier);
    subscription->setSubscriptionID("s-1");
    auto updates = AlertUpdates::create(*subscription, "cht=a&loc=b");
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates.value().language, "it");
    EXPECT_EQ(updates.value().name, "Lugano");
    auto json = foundation::JSONSerialization::jsonObject(foundation::JSONEncoder().encode(updates.value()).value());
    EXPECT_EQ(json.value(), Value(ValueDictionary{{"language", "it"}, {"query", "cht=a&loc=b"}, {"name", "Lugano"}}));
    EXPECT_EQ(failureOf(AlertUpdates::create(*subscription, "loc=b").error()), Case::invalidChooseType);
    subscription->setName(std::nullopt);
    EXPECT_EQ(failureOf(AlertUpdates::create(*subscription, "cht=a&loc=b").error()), Case::invalidName);
    foundation::Locale::setCurrent(foundation::Locale("pt_BR"));
    EXPECT_EQ(AlertUpdates("q", "n").language, "en");
}

}  // namespace
