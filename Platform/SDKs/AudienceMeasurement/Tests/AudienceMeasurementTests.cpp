#include <gtest/gtest.h>

#include "Platform/SDKs/AudienceMeasurement/AudienceMeasurement.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace {

using namespace audiencemeasurement;

TEST(AudienceMeasurement, EventsCarryThePublishersLabelsOfTheirMoment) {
    auto& client = Analytics::shared();
    client.notifyHiddenEvent();  // before any publisher: still recorded, with none
    auto publisher = PublisherConfiguration::create([](PublisherConfiguration::Builder& builder) {
        builder.setPublisherId("12345678");
        builder.setPersistentLabels({{"mp_brand", "brand"}, {"mp_v", "10.12.0"}});
    });
    client.configuration()->addClient(publisher);
    client.start();
    client.configuration()->publisherConfiguration("12345678")->setPersistentLabel("cs_ucfr", "0");
    client.notifyHiddenEvent();
    client.notifyViewEvent();
    EXPECT_EQ(client.configuration()->publisherConfiguration("00000000"), nullptr);

    auto records = sdksupport::EventSink::named("audiencemeasurement")->records();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 4u);
    const auto& r = records.value();
    EXPECT_EQ(r[0]["event"].stringOr(""), "hidden");
    EXPECT_EQ(r[0]["publishers"].count(), 0u);
    EXPECT_EQ(r[1]["event"].stringOr(""), "start");
    EXPECT_TRUE(r[1]["publishers"][0]["labels"]["cs_ucfr"].isNull());
    EXPECT_EQ(r[2]["publishers"][0]["labels"]["cs_ucfr"].stringOr(""), "0");
    EXPECT_EQ(r[3]["event"].stringOr(""), "view");
    EXPECT_EQ(r[3]["publishers"][0]["publisherId"].stringOr(""), "12345678");
    EXPECT_EQ(r[3]["publishers"][0]["labels"]["mp_v"].stringOr(""), "10.12.0");
}

TEST(AudienceMeasurement, ANullBuilderMakesAnEmptyPublisherAndAddingAgainReplaces) {
    auto empty = PublisherConfiguration::create(nullptr);
    EXPECT_EQ(empty->publisherId(), "");
    EXPECT_TRUE(empty->persistentLabels().empty());
    Configuration configuration;
    configuration.addClient(PublisherConfiguration::create([](auto& b) { b.setPublisherId("1"); }));
    auto second = PublisherConfiguration::create([](auto& b) { b.setPublisherId("1"); b.setPersistentLabels({{"a", "b"}}); });
    configuration.addClient(second);
    ASSERT_EQ(configuration.publishers().size(), 1u);
    EXPECT_EQ(configuration.publisherConfiguration("1"), second);
}

}  // namespace
