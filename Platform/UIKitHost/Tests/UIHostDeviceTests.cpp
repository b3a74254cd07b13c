#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"
#include "TestSupport/Harness.hpp"

namespace {

/// A controller that keeps its interface upright.
class PortraitOnlyController : public uikit::UIViewController {
public:
    unsigned long supportedInterfaceOrientations() const override { return uikit::UIInterfaceOrientationMaskPortrait; }
};

/// The host's device for an application whose main bundle declares two schemes it asks about.
class UIHostDeviceTest : public uikithost::test::HostWindowTest {
protected:
    void SetUp() override {
        const auto bundle = std::filesystem::path(quelmo::test::testHome()) / "Declaring.app";
        std::filesystem::create_directories(bundle);
        std::ofstream(bundle / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>test.declaring</string>
	<key>LSApplicationQueriesSchemes</key>
	<array>
		<string>comgooglemaps</string>
		<string>OtherMaps</string>
		<integer>7</integer>
	</array>
</dict>
</plist>
)";
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), bundle.string());
        HostWindowTest::SetUp();
    }

    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::create();
    std::ostringstream out;
};

TEST_F(UIHostDeviceTest, TheDeclaredSchemesOpenBesideWebMailAndPhone) {
    uikithost::UIHostSession session({}, application, out);
    struct Case {
        const char* address;
        bool opens;
    };
    for (const auto& c : std::vector<Case>{
             {"comgooglemaps://?center=47.37,8.54&views=traffic&q=Seestrasse", true},
             {"COMGOOGLEMAPS://?q=x", true},
             {"othermaps://route", true},
             {"https://www.quelmo.test/", true},
             {"tel:+41441234567", true},
             {"fb://profile", false},
             {"comgooglemapsx://?q=x", false},
         }) {
        auto url = foundation::URL::create(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(application->canOpenURL(*url), c.opens) << c.address;
    }
}

TEST_F(UIHostDeviceTest, RotateTurnsTheDeviceWithTheInterface) {
    auto& device = uikit::UIDevice::currentDevice();
    uikithost::UIHostSession session({}, application, out);
    session.start();
    ASSERT_EQ(device.orientation(), uikit::UIDeviceOrientation::portrait);
    session.execute("rotate");
    EXPECT_EQ(application->statusBarOrientation(), static_cast<long>(uikit::UIInterfaceOrientation::landscapeRight));
    EXPECT_EQ(device.orientation(), uikit::UIDeviceOrientation::landscapeLeft) << out.str();
    session.execute("rotate");
    EXPECT_EQ(application->statusBarOrientation(), static_cast<long>(uikit::UIInterfaceOrientation::portrait));
    EXPECT_EQ(device.orientation(), uikit::UIDeviceOrientation::portrait);
}

TEST_F(UIHostDeviceTest, ATurnTheInterfaceRefusesLeavesTheDeviceAsItWas) {
    window->setRootViewController(std::make_shared<PortraitOnlyController>());
    ASSERT_TRUE(uikit::settle());
    uikithost::UIHostSession session({}, application, out);
    session.start();
    out.str("");
    session.execute("rotate");
    EXPECT_NE(out.str().find("the interface does not turn that way"), std::string::npos) << out.str();
    EXPECT_EQ(uikit::UIDevice::currentDevice().orientation(), uikit::UIDeviceOrientation::portrait);
}

}  // namespace
