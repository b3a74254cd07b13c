// Button titles set by localisation key from interface files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "TestSupport/Harness.hpp"

namespace {

// Sets localisation keys on a button and reads back the titles they produce, using a small bundle
// written to disk for the purpose. The fixture creates the string tables, then points the process
// at that folder through an environment override, so the override must be in place before a key is
// looked up. Both tests start from a stale highlighted title, which shows that setting a key
// writes the highlighted state itself and does not lean on the normal one.
class ButtonLocalization : public ::testing::Test {
protected:
    void SetUp() override {
        const auto folder = std::filesystem::path(quelmo::test::testHome()) / "ButtonTitlesBundle";
        std::filesystem::create_directories(folder / "en.lproj");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a lookup can read it.
        std::ofstream(folder / "en.lproj/Localizable.strings") << "\"contact.send\" = \"Send message\";\n";
        // A key of another table must not be found through the default one.
        std::ofstream(folder / "en.lproj/Other.strings") << "\"contact.cancel\" = \"Cancel\";\n";
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), folder.string());
    }
    void TearDown() override {
        // The override belongs to the process and outlives the fixture, so without this a later
        // test in the same process would still read this bundle.
        foundation::ProcessInfo::processInfo().removeEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey));
    }
};

TEST_F(ButtonLocalization, AKeySetsTheLocalisedTitleForNormalAndHighlightedAndIsNotKept) {
    auto button = uikit::UIButton::create();
    // The highlighted state would otherwise show the normal title: give it its own first.
    button->setTitle("stale", uikit::UIControlStateHighlighted);
    qmuibase::setStringId(*button, "contact.send");
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), "Send message");
    EXPECT_EQ(button->titleForState(uikit::UIControlStateHighlighted), "Send message");
    // The key is used up by the lookup: the getter gives an empty string, not "contact.send".
    EXPECT_EQ(qmuibase::stringId(*button), "");
    EXPECT_FALSE(button->attributedTitleForState(uikit::UIControlStateNormal));

    // A key without an entry in the default table shows the key itself.
    qmuibase::setStringId(*button, "contact.cancel");
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), "contact.cancel");
    EXPECT_EQ(button->titleForState(uikit::UIControlStateHighlighted), "contact.cancel");
}

TEST_F(ButtonLocalization, AnAttributedKeySetsAPlainAttributedTitleForNormalAndHighlighted) {
    auto button = uikit::UIButton::create();
    button->setAttributedTitle(foundation::NSAttributedString("stale"), uikit::UIControlStateHighlighted);
    qmuibase::setAttributedStringId(*button, "contact.send");
    for (auto state : {uikit::UIControlStateNormal, uikit::UIControlStateHighlighted}) {
        auto title = button->attributedTitleForState(state);
        ASSERT_TRUE(title) << state;
        EXPECT_EQ(title->string(), "Send message");
        // One run without attributes covers the whole text, which is what makes the title plain.
        ASSERT_EQ(title->runs().size(), 1u);
        EXPECT_TRUE(title->runs().front().attributes.empty());
    }
    EXPECT_EQ(qmuibase::attributedStringId(*button), "");
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), std::nullopt);

    // A missing key falls back to its own text here too, and replaces the title set above.
    qmuibase::setAttributedStringId(*button, "missing.key");
    EXPECT_EQ(button->attributedTitleForState(uikit::UIControlStateHighlighted)->string(), "missing.key");
}

}  // namespace
