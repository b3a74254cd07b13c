#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

class PhoneScreenFixture : public quelmo::test::PhoneScreenTest {};

TEST_F(PhoneScreenFixture, StartsAKeyWindowOfThePhoneOnTheManualClock) {
    EXPECT_EQ(uikit::UIWindow::keyWindow(), window);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->bounds().size, (uikit::CGSize{390, 844}));
    EXPECT_EQ(uikit::UIScreen::mainScreen().bounds().size, (uikit::CGSize{390, 844}));
    EXPECT_EQ(uikit::UIScreen::mainScreen().scale(), 3);
    EXPECT_EQ(&foundation::Clock::current(), clock);
}

TEST_F(PhoneScreenFixture, TheAuditFindsWhatAPersonCannotReadOnTheWindow) {
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    window->setBackgroundColor(uikit::UIColor::whiteColor());
    auto label = uikit::UILabel::create({20, 120, 300, 40});
    label->setText("White on white");
    label->setTextColor(uikit::UIColor::whiteColor());
    window->addSubview(label);
    auto findings = phone.audit();
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const auto& finding) {
        return finding.check == uikit::UIScreenAuditCheck::contrast;
    })) << uikit::describeScreenAuditFindings(findings);
}

}  // namespace
