// The search header: its title, the one-time privacy notice and its events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Core/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::SearchMaskHeaderViewController;
using foundation::NSLocalizedString;

// The three functions read the stored environment selector when they are called, so one loop can
// rewrite the default and ask all of them again. Each case sets the selector before its
// expectations, which keeps a value left by the case before it, or by another test, out of the
// result.
TEST(SearchTitleSuffix, MaskAndHeaderNameTheChosenEnvironment) {
    quelmoapptest::useApplicationMainBundle();
    struct Case {
        std::optional<std::string> environment;
        std::string mask;
        std::string header;
    };
    // The blank belongs to the expected suffix, so that it can be appended straight to a title.
    // With no environment set the whole suffix is empty, blank included.
    const std::string test = " " + NSLocalizedString("search.title.test");
    const std::string prod = " " + NSLocalizedString("search.title.prod");
    // A lookup that finds no entry gives back the key. Without this guard, a bundle that failed to
    // load would put the same key on both sides of the later comparisons and they would still
    // pass.
    ASSERT_NE(test, " search.title.test") << "the title texts are localised";
    const std::vector<Case> cases{
        {std::nullopt, "", ""},
        {"TEST", test, test},
        {"PROD", prod, prod},
        // The mask shows a bare blank for a name it does not know; the header the test title.
        {"STAGE", " ", test},
    };
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    const std::string key(qmcore::kQMCServiceEnvironmentSelector);
    for (const auto& c : cases) {
        if (c.environment) {
            defaults->setObject(foundation::Value(*c.environment), key);
        } else {
            // The unset case needs the key gone, since a stored empty string would still be a
            // value.
            defaults->removeObject(key);
        }
        const auto name = c.environment.value_or("none");
        EXPECT_EQ(quelmoapp::SearchMaskViewController::searchScreenTitleDebugExtention(), c.mask) << name;
        EXPECT_EQ(quelmoapp::searchHeaderTitleSuffix(), c.header) << name;
        EXPECT_EQ(quelmoapp::QMASearchViewController::searchScreenTitleDebugExtention(), c.mask) << "tab, " << name;
    }
}

// Every language member gets the same value, so the expected result does not depend on the
// language in which the test runs.
quelmoapp::PrivacyUpdateNoticeData noticeData(const std::string& text, const std::string& address) {
    quelmoapp::PrivacyUpdateNoticeData data;
    data.text = {text, text, text, text};
    data.externalURL = {address, address, address, address};
    return data;
}

TEST(PrivacyNoticeTexts, RemoteTextsShowOnlyWithASafeAddressAndBothFields) {
    quelmoapptest::useApplicationMainBundle();
    // Same order as the pair that privacyNoticeTexts returns: the notice text first, the link
    // address second.
    const std::pair<std::string, std::string> local{NSLocalizedString("searchmask.privacy.update.notice"),
                                                    NSLocalizedString("searchmask.privacy.update.notice.link")};
    ASSERT_NE(local.first, "searchmask.privacy.update.notice");
    struct Case {
        const char* what;
        std::optional<quelmoapp::PrivacyUpdateNoticeData> data;
        bool remote;
    };
    auto onlyText = noticeData("Neu", "https://quelmo.example/p");
    // The text stays "Neu" and the addresses become empty. The expected result is then the
    // complete local pair, so a remote text is not combined with the local address.
    onlyText.externalURL = {};
    const std::vector<Case> cases{
        {"https", noticeData("Neu", "https://quelmo.example/p"), true},
        {"http on the loopback host", noticeData("Neu", "http://127.0.0.1:8080/web/privacy/policy"), true},
        {"http elsewhere", noticeData("Neu", "http://quelmo.example/p"), false},
        {"another scheme", noticeData("Neu", "javascript:alert(1)"), false},
        {"no address", onlyText, false},
        {"no data", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto texts = quelmoapp::privacyNoticeTexts(c.data);
        if (c.remote) {
            EXPECT_EQ(texts.first, "Neu") << c.what;
            // Comparing with the German member is enough because noticeData put the same address
            // into all four.
            EXPECT_EQ(texts.second, c.data->externalURL.de) << c.what;
        } else {
            EXPECT_EQ(texts, local) << c.what;
        }
    }
}

// Plain views made here take the place of the header's outlets. The header shares the remote stub
// with the fixture, so a test can still set the notice after SetUp and have it picked up at the
// next appearance.
class SearchHeaderNotice : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        phone.prepare();
        notice = std::make_shared<uikit::UIStackView>();
        titleStack = std::make_shared<uikit::UIStackView>();
        textView = std::make_shared<uikit::UITextView>();
        header = std::make_shared<SearchMaskHeaderViewController>(remote);
        // The outlets have to be in place before loadViewIfNeeded, because loading already writes
        // the local notice into the text view.
        header->privacyUpdateNoticeStackView = notice;
        header->headerStackView = titleStack;
        header->privacyUpdateNoticeTextView = textView;
        header->loadViewIfNeeded();
    }
    // One complete visit to the screen. Settling between the two transitions lets the work started
    // by the appearance finish before the header disappears, and the closing transition makes a
    // second call count as a new appearance. A failed settle leaves this helper early but does not
    // stop the test that called it.
    void appear() {
        header->beginAppearanceTransition(true, false);
        header->endAppearanceTransition();
        ASSERT_TRUE(phone.settle());
        header->beginAppearanceTransition(false, false);
        header->endAppearanceTransition();
    }
    // Gives the text of the first run that carries a link, or an empty string when no run does.
    // For "Ab heute gilt eine neue X." with the link on X it answers "X", which shows that the
    // link covers the keyword and not the whole sentence.
    std::string linkedText() const {
        const auto text = textView->attributedText();
        for (const auto& run : text.runs())
            if (run.attributes.count(uikit::NSLinkAttributeName)) return run.text;
        return "";
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmoapptest::RemoteConfigurationStub> remote =
        std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    std::shared_ptr<uikit::UIStackView> notice;
    std::shared_ptr<uikit::UIStackView> titleStack;
    std::shared_ptr<uikit::UITextView> textView;
    std::shared_ptr<SearchMaskHeaderViewController> header;
};

TEST_F(SearchHeaderNotice, ShowsOnceAtTheFirstAppearanceWithTheRemoteTextWhenThereIsOne) {
    const auto keyword = NSLocalizedString("searchmask.privacy.update.notice.link.keyword");
    // The localised keyword is built into the remote sentence so that the link can be expected on
    // the same word in both texts.
    const std::string remoteText = "Ab heute gilt eine neue " + keyword + ".";
    // The sentence is pasted into the JSON unescaped, so it must hold no quotation mark or
    // backslash. Otherwise the notice would be malformed and the local text would stay.
    remote->privacyNotice = R"({"text":{"de":")" + remoteText + R"(","en":")" + remoteText + R"(","fr":")" +
                            remoteText + R"(","it":")" + remoteText +
                            R"("},"externalURL":{"de":"https://quelmo.example/p","en":"https://quelmo.example/p","fr":"https://quelmo.example/p","it":"https://quelmo.example/p"}})";
    // The remote notice is already set at this point, yet the local text shows: loading the view
    // does not consult it, the first appearance does.
    EXPECT_EQ(textView->attributedText().string(), NSLocalizedString("searchmask.privacy.update.notice"));
    EXPECT_EQ(linkedText(), keyword);

    appear();
    // The notice and the title stack take turns: while one is visible the other is hidden.
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(titleStack->isHidden());
    EXPECT_EQ(textView->attributedText().string(), remoteText);
    EXPECT_EQ(linkedText(), keyword);
    // A newly made store sees the flag, so it is kept outside the header and outside any single
    // store object.
    EXPECT_TRUE(quelmoapp::UserAccountStore().wasPrivacyPolicyUpdateNoticeShown());

    appear();
    EXPECT_TRUE(notice->isHidden());
    EXPECT_FALSE(titleStack->isHidden());
}

TEST_F(SearchHeaderNotice, AMalformedRemoteNoticeKeepsTheLocalTextAndStillCountsAsShown) {
    // The JSON breaks off after the first key, so it cannot be decoded. The text written while
    // loading stays, and the notice is marked as shown just as after a valid one.
    remote->privacyNotice = "{\"text\":";
    appear();
    EXPECT_EQ(textView->attributedText().string(), NSLocalizedString("searchmask.privacy.update.notice"));
    EXPECT_TRUE(quelmoapp::UserAccountStore().wasPrivacyPolicyUpdateNoticeShown());
}

// A mask that implements neither optional button method.
class BareHeaderDelegate final : public quelmoapp::MaskHeaderViewControllerDelegate {
public:
    void maskHeaderViewControllerDidSelectTypeOption(SearchMaskHeaderViewController&, unsigned long) override {
        events.push_back("option");
    }
    void maskHeaderViewControllerWillRequestAreaSuggestions(SearchMaskHeaderViewController&) override {
        events.push_back("areas");
    }
    void maskHeaderViewControllerWillRequestObjectTypeOptions(SearchMaskHeaderViewController&) override {
        events.push_back("types");
    }
    void maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(
        SearchMaskHeaderViewController&, const std::shared_ptr<const quelmodal::QMDEGeoArea>&) override {
        events.push_back("preview");
    }
    void maskHeaderViewControllerDidSelectBuyTab(SearchMaskHeaderViewController&) override {
        events.push_back("buy");
    }
    void maskHeaderViewControllerDidSelectRentTab(SearchMaskHeaderViewController&) override {
        events.push_back("rent");
    }
    // Kept in call order, so a single comparison checks which events arrived, how often and in
    // what sequence.
    std::vector<std::string> events;
};

TEST_F(SearchHeaderNotice, BlockEventsReachTheMaskAndUnimplementedButtonsAreIgnored) {
    auto delegate = std::make_shared<BareHeaderDelegate>();
    header->setDelegate(delegate);
    // The block's own controls raise the events the header passes on.
    auto segments = std::make_shared<uikit::UISegmentedControl>(std::vector<std::string>{"", ""});
    auto field = std::make_shared<uikit::UITextField>();
    auto block = std::make_shared<quelmoapp::MaskConfigurationViewController>();
    block->chooseTypeOptionSegmentedControl = segments;
    block->zipCityTextField = field;
    // Embedding ties the block to the header. The block's events below travel from block to header
    // to delegate.
    header->embedMaskConfigurationViewController(block);
    // Segment 1 is buying and segment 0 is renting, which is why the log begins with "buy" and
    // then "rent". Both arrive through the tab methods and not as "option".
    block->didChangeTypeOption(1);
    block->didChangeTypeOption(0);
    block->editingDidBegin(field);
    block->didTapChooseTypeOptions();
    // The mask's calls reach the block.
    header->updateWithOptions({{"LabelKey", "search.choosetype.purchflat"}}, quelmoapp::QMAChooseType{1});
    // Selecting the segment from code must raise no event of its own; otherwise a second "buy"
    // would appear in the final list.
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    int emptied = 0;
    // Without areas the callback has to run exactly once, and before the call returns, since the
    // counter is read directly afterwards.
    header->updateZipCityWithGeoAreas(std::nullopt, [&emptied] { ++emptied; });
    EXPECT_EQ(emptied, 1);
    // The delegate overrides neither button method, so these two taps must leave the log at its
    // four entries.
    header->didTapResetButton();
    header->didTapLatestButton();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"buy", "rent", "areas", "types"}));
}

}  // namespace
