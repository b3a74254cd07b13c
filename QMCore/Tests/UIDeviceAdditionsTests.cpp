/*
 * Checks how the device helpers turn a machine identifier into a readable name, and how they
 * classify the idiom and the screen width. The helpers take no arguments and read process-wide
 * state, so each case first writes that state (the uname override, the current device or the main
 * screen) and then calls the helper. The uname override outlasts the call that sets it and has to
 * be cleared once the table is done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Uname.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"

namespace {
// Starts from the system record so that the machine field alone differs. The override is still in
// force on return; the caller clears it.
std::string nameOfMachine(const std::string& machine) {
    auto record = foundation::UnameInfo::system();
    record.machine = machine;
    foundation::UnameInfo::setOverride(record);
    return qmcore::machineName();
}
}  // namespace

TEST(DeviceNames, ModelTableLookupIsExact) {
    // An unknown identifier gives an empty name, and so does a change of case or a trailing space.
    // "iPad13,1" is also the start of "iPad13,10" and "iPad13,11" but has a name of its own, so a
    // prefix match would fail here.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"iPhone10,3", "iPhone X - (iPhone10,3) - (GSM)"},
        {"iPhone10,6", "iPhone X - (iPhone10,6) - (Global)"},
        {"iPhone1,1", "iPhone - (iPhone1,1)"},
        {"iPhone1,2", "iPhone 3G - (iPhone 1,2)"},
        {"iPhone14,5", "iPhone 13"},
        {"iPad3,4", "iPad (4rd generation) - (iPad3,4)"},
        {"iPad13,4", "iPad Pro 11 inch 5th Gen"},
        {"iPad13,5", "iPad Pro 11 inch 5th Gen"},
        {"iPad13,6", "iPad Pro 11 inch 5th Gen"},
        {"iPad13,7", "iPad Pro 11 inch 5th Gen"},
        {"iPad13,11", "iPad Pro 12.9 inch 5th Gen"},
        {"iPod9,1", "iPod touch NOT defined yet - (iPod9,1)"},
        {"iPhone15,2", ""},
        {"x86_64", ""},
        {"arm64", ""},
        {"", ""},
        {"iphone10,3", ""},
        {"iPhone10,3 ", ""},
        {"iPad13,1", "iPad Air 4th Gen (WiFi)"},
        {"iPad13,10", "iPad Pro 12.9 inch 5th Gen"},
    };
    for (const auto& [machine, name] : rows) EXPECT_EQ(nameOfMachine(machine), name) << machine;
    // Without this reset, machineModel below and later tests would still see the last row's
    // "iPad13,10".
    foundation::UnameInfo::setOverride(std::nullopt);
    EXPECT_EQ(qmcore::machineModel(), foundation::UnameInfo::system().machine);
}

TEST(DeviceNames, IdiomAndNarrowScreen) {
    auto& device = uikit::UIDevice::currentDevice();
    // isPad and isPhone are not opposites: tv, carPlay, mac and unspecified expect false from
    // both.
    const std::vector<std::tuple<uikit::UIUserInterfaceIdiom, bool, bool>> idioms = {
        {uikit::UIUserInterfaceIdiom::pad, true, false},  {uikit::UIUserInterfaceIdiom::phone, false, true},
        {uikit::UIUserInterfaceIdiom::tv, false, false},  {uikit::UIUserInterfaceIdiom::carPlay, false, false},
        {uikit::UIUserInterfaceIdiom::mac, false, false}, {uikit::UIUserInterfaceIdiom::unspecified, false, false},
    };
    for (const auto& [idiom, pad, phone] : idioms) {
        device.setUserInterfaceIdiom(idiom);
        EXPECT_EQ(qmcore::isPad(), pad) << uikit::rawValue(idiom);
        EXPECT_EQ(qmcore::isPhone(), phone) << uikit::rawValue(idiom);
    }
    auto& screen = uikit::UIScreen::mainScreen();
    // The limit of 320 points is inclusive, and 321 is already too wide. The height stays at 568
    // throughout, so the width alone decides these rows.
    for (const auto& [width, narrow] :
         std::vector<std::pair<double, bool>>{{320, true}, {319.5, true}, {321, false}, {375, false}}) {
        screen.setBounds({0, 0, width, 568});
        EXPECT_EQ(qmcore::isIphone5Size(), narrow) << width;
    }
}
