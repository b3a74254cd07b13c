/*
 * Answers questions about the device the program runs on: its idiom, whether its screen is narrow,
 * and which model it is. The model goes through two steps: machineModel() cleans the identifier
 * out of the uname record, and machineName() looks that text up in the constant table. Nothing is
 * cached, so each call asks the platform again, and the functions can be called in any order.
 */
#include "QMCore/Categories/UIDevice+Additions.hpp"

#include <string_view>
#include <utility>

#include "Platform/Foundation/Uname.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace qmcore {
namespace {

// Hardware identifier to display name, in lookup order. The texts are kept as
// they have always been shown, irregular spellings included.
constexpr std::pair<std::string_view, std::string_view> kModelNames[] = {
    {"iPhone1,1", "iPhone - (iPhone1,1)"},
    {"iPhone1,2", "iPhone 3G - (iPhone 1,2)"},
    {"iPhone2,1", "iPhone 3GS - (iPhone2,1)"},
    {"iPhone3,1", "iPhone 4 - (iPhone3,1)"},
    {"iPhone3,2", "iPhone 4 - (iPhone3,2)"},
    {"iPhone4,1", "iPhone 4S - (iPhone4,1)"},
    {"iPhone5,1", "iPhone 5 - (iPhone5,1)"},
    {"iPhone5,2", "iPhone 5 - (iPhone5,2)"},
    {"iPhone5,3", "iPhone 5C - (iPhone5,3)"},
    {"iPhone5,4", "iPhone 5C - (iPhone5,4)"},
    {"iPhone6,1", "iPhone 5S - (iPhone6,1)"},
    {"iPhone6,2", "iPhone 5S - (iPhone6,2)"},
    {"iPhone7,2", "iPhone 6 - (iPhone7,2)"},
    {"iPhone7,1", "iPhone 6 Plus - (iPhone7,1)"},
    {"iPhone8,1", "iPhone 6S - (iPhone8,1)"},
    {"iPhone8,2", "iPhone 6S Plus - (iPhone8,2)"},
    {"iPhone8,4", "iPhone SE - (iPhone8,4)"},
    {"iPhone9,1", "iPhone 7 - (iPhone9,1)"},
    {"iPhone9,3", "iPhone 7 - (iPhone9,3)"},
    {"iPhone9,2", "iPhone 7 Plus - (iPhone9,2)"},
    {"iPhone9,4", "iPhone 7 Plus - (iPhone9,4)"},
    {"iPhone10,1", "iPhone 8 - (iPhone10,1)"},
    {"iPhone10,4", "iPhone 8 - (iPhone10,4)"},
    {"iPhone10,2", "iPhone 8 Plus - (iPhone10,2)"},
    {"iPhone10,5", "iPhone 8 Plus - (iPhone10,5)"},
    {"iPhone10,3", "iPhone X - (iPhone10,3) - (GSM)"},
    {"iPhone10,6", "iPhone X - (iPhone10,6) - (Global)"},
    {"iPhone11,2", "iPhone XS - (iPhone11,2)"},
    {"iPhone11,4", "iPhone XS Max - (iPhone11,4)"},
    {"iPhone11,6", "iPhone XS Max - (iPhone11,6)"},
    {"iPhone11,8", "iPhone XR - (iPhone11,8)"},
    {"iPhone12,1", "iPhone 11 - (iPhone12,1)"},
    {"iPhone12,3", "iPhone 11 Pro - (iPhone12,3)"},
    {"iPhone12,5", "iPhone 11 Pro Max - (iPhone12,5)"},
    {"iPhone12,8", "iPhone SE 2nd Gen"},
    {"iPhone13,1", "iPhone 12 Mini"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone14,4", "iPhone 13 Mini"},
    {"iPhone14,5", "iPhone 13"},
    {"iPad1,1", "iPad - (iPad1,1) - (GPS)"},
    {"iPad2,1", "iPad 2 - (iPad2,1)"},
    {"iPad2,2", "iPad 2 - (iPad2,2) - (GPS)"},
    {"iPad2,3", "iPad 2 - (iPad2,3) - (GPS)"},
    {"iPad2,4", "iPad 2 - (iPad2,4)"},
    {"iPad2,5", "iPad mini - (iPad2,5)"},
    {"iPad2,6", "iPad mini - (iPad2,6) - (GPS)"},
    {"iPad2,7", "iPad mini - (iPad2,7) - (GPS)"},
    {"iPad3,1", "iPad (3rd generation) - (iPad3,1)"},
    {"iPad3,2", "iPad (3rd generation) - (iPad3,2) - (GPS)"},
    {"iPad3,3", "iPad (3rd generation) - (iPad3,3) - (GPS)"},
    {"iPad3,4", "iPad (4rd generation) - (iPad3,4)"},
    {"iPad3,5", "iPad (4rd generation) - (iPad3,5) - (GPS)"},
    {"iPad3,6", "iPad (4rd generation) - (iPad3,6) - (GPS)"},
    {"iPad4,1", "iPad Air - (iPad4,1)"},
    {"iPad4,2", "iPad Air - (iPad4,2) - (GPS)"},
    {"iPad4,3", "iPad Air - (iPad4,3) - (GPS)"},
    {"iPad4,4", "iPad mini 2 - (iPad4,4)"},
    {"iPad4,5", "iPad mini 2 - (iPad4,5) - (GPS)"},
    {"iPad4,6", "iPad mini 2 - (iPad4,6) - (GPS)"},
    {"iPad4,7", "iPad mini 3 - (iPad4,7)"},
    {"iPad4,8", "iPad mini 3 - (iPad4,8) - (GPS)"},
    {"iPad4,9", "iPad mini 3 - (iPad4,9) - (GPS)"},
    {"iPad5,1", "iPad mini 4 - (iPad5,1)"},
    {"iPad5,2", "iPad mini 4 - (iPad5,2) - (GPS)"},
    {"iPad5,3", "iPad Air 2 - (iPad5,3)"},
    {"iPad5,4", "iPad Air 2 - (iPad5,4) - (GPS)"},
    {"iPad6,7", "iPad Pro (12.9-inch) - (iPad6,7)"},
    {"iPad6,8", "iPad Pro (12.9-inch) - (iPad6,8) - (GPS)"},
    {"iPad6,3", "iPad Pro (9.7-inch) - (iPad6,3)"},
    {"iPad6,4", "iPad Pro (9.7-inch) - (iPad6,4) - (GPS)"},
    {"iPad6,11", "iPad (5rd generation) - (iPad6,11)"},
    {"iPad6,12", "iPad (5rd generation) - (iPad6,12) - (GPS)"},
    {"iPad7,1", "iPad Pro (12.9-inch, 2nd generation) - (iPad7,1)"},
    {"iPad7,2", "iPad Pro (12.9-inch, 2nd generation) - (iPad7,2) - (GPS)"},
    {"iPad7,3", "iPad Pro (10.5-inch) - (iPad7,3)"},
    {"iPad7,4", "iPad Pro (10.5-inch) - (iPad7,4) - (GPS)"},
    {"iPad7,5", "iPad 6th Gen (WiFi) - (iPad7,5)"},
    {"iPad7,6", "iPad 6th Gen (WiFi+Cellular) - (iPad7,6)"},
    {"iPad7,11", "iPad 7th Gen 10.2-inch (WiFi) - (iPad7,11)"},
    {"iPad7,12", "iPad 7th Gen 10.2-inch (WiFi+Cellular) - (iPad7,12)"},
    {"iPad8,1", "iPad Pro 3rd Gen (11 inch, WiFi) - (iPad8,1)"},
    {"iPad8,2", "iPad Pro 3rd Gen (11 inch, 1TB, WiFi) - (iPad8,2)"},
    {"iPad8,3", "iPad Pro 3rd Gen (11 inch, WiFi+Cellular) - (iPad8,3)"},
    {"iPad8,4", "iPad Pro 3rd Gen (11 inch, 1TB, WiFi+Cellular) - (iPad8,4)"},
    {"iPad8,5", "iPad Pro 3rd Gen (12.9 inch, WiFi) - (iPad8,5)"},
    {"iPad8,6", "iPad Pro 3rd Gen (12.9 inch, 1TB, WiFi) - (iPad8,6)"},
    {"iPad8,7", "iPad Pro 3rd Gen (12.9 inch, WiFi+Cellular) - (iPad8,7)"},
    {"iPad8,8", "iPad Pro 3rd Gen (12.9 inch, 1TB, WiFi+Cellular) - (iPad8,8)"},
    {"iPad11,1", "iPad mini 5th Gen (WiFi) - (iPad11,1)"},
    {"iPad11,2", "iPad mini 5th Gen - (iPad11,2)"},
    {"iPad11,3", "iPad Air 3rd Gen (WiFi) - (iPad11,3)"},
    {"iPad11,4", "iPad Air 3rd Gen - (iPad11,4)"},
    {"iPad11,6", "iPad 8th Gen (WiFi)"},
    {"iPad11,7", "iPad 8th Gen (WiFi+Cellular)"},
    {"iPad12,1", "iPad 9th Gen (WiFi)"},
    {"iPad12,2", "iPad 9th Gen (WiFi+Cellular)"},
    {"iPad14,1", "iPad mini 6th Gen (WiFi)"},
    {"iPad14,2", "iPad mini 6th Gen (WiFi+Cellular)"},
    {"iPad13,1", "iPad Air 4th Gen (WiFi)"},
    {"iPad13,2", "iPad Air 4th Gen (WiFi+Cellular)"},
    {"iPad13,4", "iPad Pro 11 inch 5th Gen"},
    {"iPad13,5", "iPad Pro 11 inch 5th Gen"},
    {"iPad13,6", "iPad Pro 11 inch 5th Gen"},
    {"iPad13,7", "iPad Pro 11 inch 5th Gen"},
    {"iPad13,8", "iPad Pro 12.9 inch 5th Gen"},
    {"iPad13,9", "iPad Pro 12.9 inch 5th Gen"},
    {"iPad13,10", "iPad Pro 12.9 inch 5th Gen"},
    {"iPad13,11", "iPad Pro 12.9 inch 5th Gen"},
    {"iPod1,1", "iPod touch - (iPod1,1)"},
    {"iPod2,1", "iPod touch (2nd generation) - (iPod2,1)"},
    {"iPod3,1", "iPod touch (3rd generation) - (iPod3,1)"},
    {"iPod4,1", "iPod touch (4th generation) - (iPod4,1)"},
    {"iPod5,1", "iPod touch (5th generation) - (iPod5,1)"},
    {"iPod7,1", "iPod touch (6th generation) - (iPod7,1)"},
    {"iPod8,1", "iPod touch NOT defined yet - (iPod8,1)"},
    {"iPod9,1", "iPod touch NOT defined yet - (iPod9,1)"},
};

}  // namespace

// False means only that the idiom is not pad, which does not make the device a phone; ask
// isPhone() for that.
bool isPad() { return uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::pad; }

// Tested on its own and not as the opposite of isPad(), so with some other idiom both are false.
bool isPhone() { return uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::phone; }

// Width alone decides, with 320 included: screens of 320 by 480 and 320 by 568 both pass, and one
// 375 wide does not. Neither the model nor the idiom is consulted, so a true result does not
// identify a particular phone.
bool isIphone5Size() { return uikit::UIScreen::mainScreen().bounds().size.width <= 320.0; }

std::string machineModel() {
    // The record's machine field with its zero bytes dropped.
    std::string model;
    // Walks the whole field instead of stopping at the first zero byte, so any characters after a
    // zero would be joined to those before it.
    for (char c : foundation::UnameInfo::current().machine) {
        // A std::string can hold zero bytes and counts them in its length. If the field's padding
        // were kept, "iPhone9,1" would be longer than the nine characters in the table, and the
        // equality test in machineName() would fail.
        if (c != '\0') model.push_back(c);
    }
    // The text is returned as found, with no check against the table, so it can also be an
    // identifier that machineName() does not know.
    return model;
}

// Gives the display text for the current machine, or an empty string when the table has no entry
// for it. The text is for showing, not for parsing or comparing: some entries repeat the
// identifier and others do not, and several identifiers share one text, such as iPad13,4 to
// iPad13,7.
std::string machineName() {
    // Read once before the loop, so the record is not fetched and filtered again for each entry.
    const std::string model = machineModel();
    // A linear scan fits the table, which is not sorted: iPhone7,2 stands before iPhone7,1, and
    // the iPad14 entries before the iPad13 ones. A binary search would need it reordered first.
    for (const auto& [identifier, name] : kModelNames) {
        // The whole identifier must match, case included. A prefix test would go wrong, because
        // "iPad7,1" begins "iPad7,11" and comes earlier in the table, so a 7th Gen iPad would be
        // shown as an iPad Pro. The result is a copy that the caller owns.
        if (identifier == model) return std::string(name);
    }
    // An identifier newer than the table ends here, for example "iPhone14,6". The raw identifier
    // is not put in its place, so a caller that wants some text in that case has to call
    // machineModel() itself.
    return {};
}

}  // namespace qmcore
