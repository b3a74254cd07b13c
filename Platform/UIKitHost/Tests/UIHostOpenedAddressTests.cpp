#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"

namespace {

/// A button's target that asks the system to open one address.
class AddressOpener : public foundation::NSObject {
public:
    AddressOpener(std::shared_ptr<uikit::UIApplication> application, std::string address)
        : application_(std::move(application)), address_(std::move(address)) {}
    void openAddress() { application_->open(*foundation::URL::create(address_)); }

private:
    std::shared_ptr<uikit::UIApplication> application_;
    std::string address_;
};

/// A column of buttons, each opening an outside address; two share the title "Call".
class UIHostOpenedAddressTest : public uikithost::test::HostWindowTest {
protected:
    void fillWindow(uikit::UIWindow& window) override {
        const std::pair<const char*, const char*> buttons[] = {
            {"Place an ad", "https://www.quelmo.test/insert"},
            {"Write to us", "mailto:info@quelmo.test"},
            {"Call", "tel:+41441234567"},
            {"Settings", "app-settings:"},
            {"Elsewhere", "otherapp://open"},
            {"Call", "tel:+41449999999"},
        };
        double y = 100;
        for (const auto& [title, address] : buttons) {
            auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
            button->setTitle(std::string(title), uikit::UIControlStateNormal);
            button->setFrame({16, y, 200, 44});
            auto target = std::make_shared<AddressOpener>(application, address);
            button->addTarget(target, uikit::selector<&AddressOpener::openAddress>("openAddress"),
                              uikit::UIControlEventTouchUpInside);
            targets.push_back(target);
            window.addSubview(button);
            y += 60;
        }
    }

    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::create();
    std::vector<std::shared_ptr<AddressOpener>> targets;
};

TEST_F(UIHostOpenedAddressTest, AddressesTheApplicationOpensPrintBeforeTheNextTree) {
    std::ostringstream out;
    uikithost::UIHostSession session({}, application, out);
    session.start();
    struct Case {
        const char* command;
        const char* printed;
    };
    for (const auto& c : std::vector<Case>{
             {"tap 1", "opened https://www.quelmo.test/insert\n"},
             {"tap 2", "opened mailto:info@quelmo.test\n"},
             {"tap 3", "opened tel:+41441234567\n"},
             {"tap 4", "opened app-settings:\n"},
             {"tap 5", "cannot open otherapp://open\n"},
         }) {
        out.str("");
        session.execute(c.command);
        const auto text = out.str();
        EXPECT_TRUE(text.starts_with(c.printed)) << c.command << "\n" << text;
        // Each address is told once: the next tree does not repeat it.
        out.str("");
        session.execute("");
        EXPECT_EQ(out.str().find("open"), std::string::npos) << c.command << "\n" << out.str();
    }
}

TEST_F(UIHostOpenedAddressTest, AnElementIsNamedByItsExactLabelInQuotes) {
    std::ostringstream out;
    uikithost::UIHostSession session({}, application, out);
    session.start();
    struct Case {
        const char* command;
        const char* answer;
    };
    for (const auto& c : std::vector<Case>{
             {"tap \"Write to us\"", "opened mailto:info@quelmo.test\n"},
             {"tap \"Settings\"", "opened app-settings:\n"},
             // Only the whole label names an element, and a label two elements share names neither.
             {"tap \"Write\"", "error: no element on the screen is labelled \"Write\"\n"},
             {"tap \"Call\"", "error: 2 elements are labelled \"Call\" (3, 6): use a number\n"},
             {"tap \"Place an ad", "error: no element \"Place on the screen\n"},
         }) {
        out.str("");
        session.execute(c.command);
        EXPECT_TRUE(out.str().starts_with(c.answer)) << c.command << "\n" << out.str();
    }
}

}  // namespace
