#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLServiceGeocodingSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using corelocation::CLError;
using corelocation::CLGeocoder;
using corelocation::CLGeocodeResult;
using corelocation::CLLocation;
using corelocation::CLServiceGeocodingSource;
using quelmo::test::ListingService;

class CLServiceGeocodingSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
        CLGeocoder::setGeocodingSource(std::make_shared<CLServiceGeocodingSource>(service->baseURL() + "/"));
    }
    void TearDown() override { CLGeocoder::setGeocodingSource(nullptr); }

    CLGeocodeResult await(std::optional<CLGeocodeResult>& answer) {
        EXPECT_TRUE(clock.runUntil([&] { return answer.has_value(); }, 20));
        return answer.value_or(CLGeocodeResult(CLError::make(CLError::Code::locationUnknown)));
    }
    CLGeocodeResult reverse(double latitude, double longitude) {
        std::optional<CLGeocodeResult> answer;
        geocoder->reverseGeocodeLocation(CLLocation(latitude, longitude),
                                         [&](CLGeocodeResult result) { answer.emplace(std::move(result)); });
        return await(answer);
    }
    CLGeocodeResult forward(const std::string& address) {
        std::optional<CLGeocodeResult> answer;
        geocoder->geocodeAddressString(address, [&](CLGeocodeResult result) { answer.emplace(std::move(result)); });
        return await(answer);
    }
    std::vector<std::string> requestTargets(const std::string& route) {
        auto log = service->controlAnswer("GET", "requests");
        auto value = foundation::JSONSerialization::jsonObject(log.ok() ? log.value() : "[]");
        std::vector<std::string> targets;
        if (!value.ok()) return targets;
        for (std::size_t i = 0; i < value.value().count(); ++i) {
            auto target = value.value()[i]["target"].stringOr("");
            if (target.find(route) != std::string::npos) targets.push_back(target);
        }
        return targets;
    }
    void fault(const quelmo::test::ListingServiceFault& fault) {
        auto set = service->setFault(fault);
        ASSERT_TRUE(set.ok()) << set.error()->localizedDescription();
    }

    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<ListingService> service;
    std::shared_ptr<CLGeocoder> geocoder = CLGeocoder::create();
};

TEST_F(CLServiceGeocodingSourceTest, ReverseGeocodesThroughTheServiceInThePreferredLanguage) {
    auto answer = reverse(44.549309, -27.355515);
    ASSERT_TRUE(answer.ok()) << answer.error()->localizedDescription();
    ASSERT_EQ(answer.value().size(), 1u);
    const auto& placemark = answer.value().front();
    EXPECT_EQ(placemark.postalCode, "3239");
    EXPECT_EQ(placemark.locality, "Alterldorf");
    EXPECT_EQ(placemark.subAdministrativeArea, "Thalvorn");
    ASSERT_TRUE(placemark.location);
    EXPECT_NEAR(placemark.location->coordinate().latitude, 44.549309, 1e-5);
    EXPECT_EQ(requestTargets("geo/reverse-geocode"),
              std::vector<std::string>{"/geo/reverse-geocode?lat=44.5493090&lon=-27.3555150&lang=de"});

    // A language the service does not serve falls back to English.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"es-ES"});
    EXPECT_TRUE(reverse(44.549309, -27.355515).ok());
    EXPECT_NE(requestTargets("geo/reverse-geocode").back().find("&lang=en"), std::string::npos);
}

TEST_F(CLServiceGeocodingSourceTest, GeocodesAnAddressSentIntactAndReportsNoResultForUnknownPlaces) {
    auto found = forward("1206 Hohenbrunn");
    ASSERT_TRUE(found.ok()) << found.error()->localizedDescription();
    ASSERT_EQ(found.value().size(), 1u);
    EXPECT_EQ(found.value().front().postalCode, "1206");
    EXPECT_EQ(found.value().front().locality, "Hohenbrunn");

    struct Case {
        const char* behaviour;
        std::function<CLGeocodeResult()> call;
    };
    const Case noResults[] = {
        {"an unknown name: an empty list", [&] { return forward("A&B #1 100%"); }},
        {"a blank address: 400", [&] { return forward("   "); }},
        {"open sea: 404", [&] { return reverse(40.0, -20.0); }},
    };
    for (const auto& c : noResults) {
        SCOPED_TRACE(c.behaviour);
        auto answer = c.call();
        ASSERT_FALSE(answer.ok());
        EXPECT_TRUE(CLError::matches(answer.error(), CLError::Code::geocodeFoundNoResult));
    }
    auto targets = requestTargets("geo/geocode");
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[1], "/geo/geocode?address=A%26B%20%231%20100%25&lang=de");
}

TEST_F(CLServiceGeocodingSourceTest, ServiceFailuresAnswerNetworkErrors) {
    const quelmo::test::ListingServiceFault faults[] = {
        {.route = "geo/reverse-geocode", .status = 500, .times = 1},
        {.route = "geo/reverse-geocode", .body = std::string(ListingService::malformedBody), .times = 1},
        {.route = "geo/reverse-geocode", .body = "{\"postalCode\":\"3239\"}", .times = 1},
        {.route = "geo/reverse-geocode", .drop = true, .times = 1},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.body.value_or(f.drop ? "drop" : "status"));
        ASSERT_NO_FATAL_FAILURE(fault(f));
        auto answer = reverse(44.549309, -27.355515);
        ASSERT_FALSE(answer.ok());
        EXPECT_TRUE(CLError::matches(answer.error(), CLError::Code::network));
    }
    EXPECT_TRUE(reverse(44.549309, -27.355515).ok());
}

TEST_F(CLServiceGeocodingSourceTest, AHeldAnswerKeepsTheGeocoderBusyAndACancelDropsItsLateAnswer) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/reverse-geocode", .delayUntilReleased = true, .times = 2}));
    std::optional<CLGeocodeResult> held;
    geocoder->reverseGeocodeLocation(CLLocation(44.549309, -27.355515),
                                     [&](CLGeocodeResult result) { held.emplace(std::move(result)); });
    ASSERT_TRUE(service->waitUntilHeld(1).ok());
    EXPECT_TRUE(geocoder->isGeocoding());
    EXPECT_FALSE(held);
    ASSERT_TRUE(service->release().ok());
    auto released = await(held);
    EXPECT_TRUE(released.ok());

    std::optional<CLGeocodeResult> cancelled;
    geocoder->reverseGeocodeLocation(CLLocation(44.549309, -27.355515),
                                     [&](CLGeocodeResult result) { cancelled.emplace(std::move(result)); });
    ASSERT_TRUE(service->waitUntilHeld(1).ok());
    geocoder->cancelGeocode();
    auto answer = await(cancelled);
    ASSERT_FALSE(answer.ok());
    EXPECT_TRUE(CLError::matches(answer.error(), CLError::Code::geocodeCanceled));
    // The released answer reaches nobody; the next request is served normally.
    ASSERT_TRUE(service->release().ok());
    EXPECT_TRUE(reverse(44.549309, -27.355515).ok());
}

}  // namespace
