/*
 * Exercises the shared device object: its defaults, the values set over them, the vendor
 * identifier kept in a file, and the conversions between enums and raw numbers. The tests share
 * state through UIDevice::currentDevice(), ProcessInfo and the sandbox's library directory.
 * Several of them check defaults before setting anything, while others end with values still set,
 * so each one needs that state fresh when it starts.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIViewController.hpp"

using namespace uikit;

TEST(UIDevice, StartsAsAPhoneRunningIOSAtTheProcessVersion) {
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{14, 8, 1});
    auto& device = UIDevice::currentDevice();
    EXPECT_EQ(device.userInterfaceIdiom(), UIUserInterfaceIdiom::phone);
    EXPECT_EQ(device.systemName(), "iOS");
    EXPECT_EQ(device.systemVersion(), "14.8.1");
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_EQ(device.name(), foundation::ProcessInfo::processInfo().hostName());
    // The device was obtained before this change, so the new answer shows that the version is
    // worked out on each call. A zero patch number is dropped: 14, 8, 1 gives "14.8.1" but 15, 0,
    // 0 gives "15.0".
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{15, 0, 0});
    EXPECT_EQ(device.systemVersion(), "15.0");
}

TEST(UIDevice, SetValuesWinAndTheModelFollowsTheIdiom) {
    auto& device = UIDevice::currentDevice();
    device.setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    EXPECT_EQ(device.model(), "iPad");
    device.setModel("iPod touch");
    device.setSystemName("iPadOS");
    device.setSystemVersion("16.2");
    device.setName("Test Pad");
    EXPECT_EQ(device.model(), "iPod touch");
    EXPECT_EQ(device.systemName(), "iPadOS");
    EXPECT_EQ(device.systemVersion(), "16.2");
    EXPECT_EQ(device.name(), "Test Pad");
    // Passing nullopt drops the set model, so the model is derived from the idiom again and phone
    // gives "iPhone".
    device.setModel(std::nullopt);
    device.setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    EXPECT_EQ(device.model(), "iPhone");
}

TEST(UIDevice, IdentifierForVendorIsCreatedOnceAndKeptInTheSandbox) {
    auto& device = UIDevice::currentDevice();
    auto first = device.identifierForVendor();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(device.identifierForVendor(), first);
    EXPECT_EQ(UIDevice::identifierForVendorPath(), foundation::Sandbox::libraryDirectory() + "/identifierForVendor");
    auto stored = foundation::FileManager::defaultManager().stringContentsOfFile(UIDevice::identifierForVendorPath());
    ASSERT_TRUE(stored.ok());
    // The file holds the identifier's text and a newline; the next test writes that same format by
    // hand.
    EXPECT_EQ(stored.value(), first->uuidString() + "\n");
    // The listing must equal this one name, so the check also needs a library directory that was
    // empty when the test began.
    EXPECT_EQ(
        foundation::FileManager::defaultManager().contentsOfDirectory(foundation::Sandbox::libraryDirectory()).value(),
        std::vector<std::string>{"identifierForVendor"})
        << "no temporary files remain";
}

TEST(UIDevice, IdentifierForVendorReadsAStoredOneAndReplacesACorruptOne) {
    auto& fm = foundation::FileManager::defaultManager();
    const auto path = UIDevice::identifierForVendorPath();
    // The file has to exist before the identifier is asked for, otherwise the device would create
    // one of its own.
    ASSERT_TRUE(fm.writeAtomically(path, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n").ok());
    EXPECT_EQ(UIDevice::currentDevice().identifierForVendor()->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    ASSERT_TRUE(fm.writeAtomically(path, "not an identifier").ok());
    // The device must go back to the file here: an answer remembered from the earlier call would
    // leave the bad text in place, and the comparison with the file below would fail.
    auto replaced = UIDevice::currentDevice().identifierForVendor();
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(fm.stringContentsOfFile(path).value(), replaced->uuidString() + "\n");
    EXPECT_EQ(UIDevice::currentDevice().identifierForVendor(), replaced);
}

TEST(UIDevice, IdentifierForVendorCanBeSetIncludingToNothing) {
    auto& device = UIDevice::currentDevice();
    // Asking first puts an identifier in the file, which gives the reset at the end something to
    // return to.
    auto stored = device.identifierForVendor();
    auto chosen = foundation::UUID::create("00000000-0000-4000-8000-000000000001");
    device.setIdentifierForVendor(chosen);
    EXPECT_EQ(device.identifierForVendor(), chosen);
    // Setting nullopt is itself a set value meaning no identifier. Only resetIdentifierForVendor()
    // removes the set value and lets the stored one through again.
    device.setIdentifierForVendor(std::nullopt);
    EXPECT_EQ(device.identifierForVendor(), std::nullopt);
    device.resetIdentifierForVendor();
    EXPECT_EQ(device.identifierForVendor(), stored);
}

TEST(UIUserInterfaceIdiom, RawValuesMatchThePlatform) {
    const std::pair<UIUserInterfaceIdiom, long> cases[] = {
        {UIUserInterfaceIdiom::unspecified, -1}, {UIUserInterfaceIdiom::phone, 0},   {UIUserInterfaceIdiom::pad, 1},
        {UIUserInterfaceIdiom::tv, 2},           {UIUserInterfaceIdiom::carPlay, 3}, {UIUserInterfaceIdiom::mac, 5},
    };
    for (const auto& [idiom, raw] : cases) {
        EXPECT_EQ(rawValue(idiom), raw);
        EXPECT_EQ(userInterfaceIdiomFromRawValue(raw), idiom);
    }
    // The raw values have a gap: 4 lies between carPlay at 3 and mac at 5 and belongs to no idiom,
    // so a plain range check would wrongly accept it.
    EXPECT_EQ(userInterfaceIdiomFromRawValue(4), std::nullopt);
}

TEST(UIDeviceOrientation, HeldUprightUntilTurnedAndEachInterfaceOrientationHasItsDeviceSide) {
    auto& device = UIDevice::currentDevice();
    EXPECT_EQ(device.orientation(), UIDeviceOrientation::portrait);
    // Portrait comes last, so the loop leaves the device as it found it.
    for (auto held : {UIDeviceOrientation::landscapeLeft, UIDeviceOrientation::faceUp, UIDeviceOrientation::faceDown,
                      UIDeviceOrientation::unknown, UIDeviceOrientation::portrait}) {
        device.setOrientation(held);
        EXPECT_EQ(device.orientation(), held);
    }
    const std::pair<UIDeviceOrientation, long> raws[] = {
        {UIDeviceOrientation::unknown, 0},
        {UIDeviceOrientation::portrait, 1},
        {UIDeviceOrientation::portraitUpsideDown, 2},
        {UIDeviceOrientation::landscapeLeft, 3},
        {UIDeviceOrientation::landscapeRight, 4},
        {UIDeviceOrientation::faceUp, 5},
        {UIDeviceOrientation::faceDown, 6},
    };
    for (const auto& [orientation, raw] : raws) {
        EXPECT_EQ(rawValue(orientation), raw);
        EXPECT_EQ(deviceOrientationFromRawValue(raw), orientation);
    }
    // 7 is one past faceDown and -1 one below unknown. Here -1 has no meaning, although it is a
    // valid raw value for the idiom.
    EXPECT_EQ(deviceOrientationFromRawValue(7), std::nullopt);
    EXPECT_EQ(deviceOrientationFromRawValue(-1), std::nullopt);
    // The interface's landscapeRight is shown by turning the device to its left, and the reverse.
    EXPECT_EQ(deviceOrientationShowingInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::landscapeRight)),
              UIDeviceOrientation::landscapeLeft);
    EXPECT_EQ(deviceOrientationShowingInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::landscapeLeft)),
              UIDeviceOrientation::landscapeRight);
    EXPECT_EQ(deviceOrientationShowingInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::portrait)),
              UIDeviceOrientation::portrait);
    // 0 is the platform's raw value for an unknown interface orientation, and it maps to the
    // unknown device orientation.
    EXPECT_EQ(deviceOrientationShowingInterfaceOrientation(0), UIDeviceOrientation::unknown);
}
