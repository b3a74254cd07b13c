/*
 * Archives locations with the keyed archiver, reads them back and compares them, once with all
 * fields set and once with only a position. Archiving for the class has to be registered before
 * the first round trip.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationCoding.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"

namespace {

using corelocation::CLLocation;
using foundation::ArchiveClass;
using foundation::Value;

// EXPECT records a failure but carries on, so each result is checked again before its value is
// used. A null return lets the caller's ASSERT stop the test.
std::shared_ptr<CLLocation> roundTrip(const CLLocation& location) {
    auto data = foundation::NSKeyedArchiver::archivedData(Value::object(std::make_shared<CLLocation>(location)), true);
    EXPECT_TRUE(data.ok());
    if (!data.ok()) return nullptr;
    auto back = foundation::NSKeyedUnarchiver::unarchivedObject({ArchiveClass::of<CLLocation>()}, data.value());
    EXPECT_TRUE(back.ok());
    return back.ok() ? back.value().objectAs<CLLocation>() : nullptr;
}

TEST(CLLocationCoding, LocationsRoundTripWithEveryField) {
    corelocation::registerCLLocationArchiving();
    corelocation::registerCLLocationArchiving();  // a second call changes nothing
    // The measures all differ, so two fields swapped in the coding would show. The half second and
    // the negative floor catch a loss of fraction or sign.
    const CLLocation inside(corelocation::CLLocationCoordinate2DMake(47.3769, 8.5417), 408.5, 5, 3, 271, 1.25,
                            foundation::Date(7200.5), corelocation::CLFloor{-1});
    auto back = roundTrip(inside);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, inside);

    // Without a floor, the decoded location must have none either, rather than level 0.
    const CLLocation outside(46.2, 6.1);
    auto plain = roundTrip(outside);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->floor(), std::nullopt);
    EXPECT_EQ(plain->coordinate(), outside.coordinate());
    EXPECT_EQ(plain->timestamp(), outside.timestamp());
    EXPECT_EQ(ArchiveClass::of<CLLocation>().resolvedName(), "CLLocation");
}

}  // namespace
