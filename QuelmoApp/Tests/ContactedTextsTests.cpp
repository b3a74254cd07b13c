#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedDateFormatter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedTableHeaderView.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

using foundation::Date;
using quelmoapp::ContactedDateFormatter;
using quelmoapp::ContactedTableHeaderView;
using quelmodal::ListingContactedType;

namespace {

constexpr double day = 86400;

/// Now is the manual clock's 14 November 2023, 23:13 in Zurich, in English.
void useEnglishInZurich() {
    quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    foundation::TimeZone::setCurrent(foundation::TimeZone::create("Europe/Zurich"));
    foundation::Locale::setCurrent(foundation::Locale("en_US"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
}

std::shared_ptr<ContactedTableHeaderView> loadHeader() {
    quelmoapp::registerContactedTableHeaderViewNib();
    auto header = cellregistration::loadFromNib<ContactedTableHeaderView>();
    EXPECT_TRUE(header);
    return header;
}

}  // namespace

TEST(ContactedDateFormatter, LineByDaysSinceTheContactDayAndByKindOfContact) {
    useEnglishInZurich();
    struct Case {
        const char* what;
        std::optional<double> daysAgo;
        bool message;
        bool severalTimes;
        const char* line;
    };
    const Case cases[] = {
        {"no date, a message", std::nullopt, true, false, "Contacted"},
        {"no date, a call", std::nullopt, false, false, "Called"},
        {"no date, several contacts", std::nullopt, false, true, "Called"},
        {"earlier today", 0.9, false, false, "Called today"},
        {"a day ago", 1, true, false, "Message sent yesterday"},
        // 23:13 less 23.5 hours is still the day before.
        {"the day before, less than 24 hours ago", 23.5 / 24, false, false, "Called yesterday"},
        {"five days ago", 5, false, false, "Called 5 days ago, on 11/9/23"},
        {"a date two days ahead", -2, true, false, "Message sent -2 days ago, on 11/16/23"},
        {"several contacts, whatever the days", 1, true, true, "Last contacted on 11/13/23"},
    };
    for (const auto& c : cases) {
        ContactedDateFormatter formatter;
        formatter.setIsMessage(c.message);
        formatter.setIsContactedMultipleTimes(c.severalTimes);
        std::optional<Date> contacted;
        if (c.daysAgo) contacted = Date::now().addingTimeInterval(-*c.daysAgo * day);
        EXPECT_EQ(formatter.string(contacted), c.line) << c.what;
        // A caller holding it as a plain date formatter gets the same line.
        if (contacted) {
            const foundation::DateFormatter& plain = formatter;
            EXPECT_EQ(plain.string(*contacted), c.line) << c.what;
        }
    }
}

TEST(ContactedDateFormatter, GermanLinesComeFromThePluralForms) {
    quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    foundation::TimeZone::setCurrent(foundation::TimeZone::create("Europe/Zurich"));
    foundation::Locale::setCurrent(foundation::Locale("de_CH"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    ContactedDateFormatter formatter;
    EXPECT_EQ(formatter.string(Date::now()), "Heute angerufen");
    formatter.setIsMessage(true);
    EXPECT_EQ(formatter.string(Date::now().addingTimeInterval(-3 * day)),
              "Nachricht vor 3 Tagen gesendet, am 11.11.23");
}

TEST(ContactedTableHeaderView, HiddenUntilConfiguredThenEachTypesTextAndColours) {
    useEnglishInZurich();
    struct Case {
        ContactedTableHeaderView::HeaderType type;
        const char* title;
        const char* descriptionStart;
        uikit::UIColor background;
    };
    using T = ContactedTableHeaderView::HeaderType;
    const Case cases[] = {
        {T::listingPaused, "Paused ", "The advertiser has paused", quelmoapp::quelmoBlue0()},
        {T::remoteViewing, "Remote viewing ", "This property can also", quelmoapp::quelmoGreen0()},
        {T::contactFormPausedSingle, "Send anyway: ", "the advertiser has paused this listing", quelmoapp::quelmoBlue0()},
        {T::contactFormPausedMultiple, "", "Some of these listings are paused", quelmoapp::quelmoBlue0()},
    };
    quelmo::test::PhoneScreen phone;
    ASSERT_TRUE(phone.start());
    for (const auto& c : cases) {
        auto header = loadHeader();
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->isHidden()) << "a freshly loaded banner waits for its configuration";
        header->configure(c.type);
        EXPECT_FALSE(header->isHidden());
        const auto text = header->contactedLabel()->attributedText();
        ASSERT_TRUE(text);
        const std::string title(c.title);
        EXPECT_EQ(text->string().substr(0, title.size()), title) << text->string();
        EXPECT_EQ(text->string().find(c.descriptionStart), title.size()) << text->string();
        // The title part is bold and the description regular, both 14 points.
        const auto descriptionFont = uikit::fontOfAttributes(text->attributesAtIndex(text->length() - 1));
        ASSERT_TRUE(descriptionFont);
        EXPECT_EQ(descriptionFont->pointSize(), 14);
        if (!title.empty()) {
            const auto titleFont = uikit::fontOfAttributes(text->attributesAtIndex(0));
            ASSERT_TRUE(titleFont);
            EXPECT_NE(titleFont->fontName(), descriptionFont->fontName()) << "the title is set apart in bold";
        } else {
            EXPECT_EQ(text->runs().size(), 1u) << "type 3 has no title part";
        }
        EXPECT_EQ(header->backgroundColor(), c.background) << text->string();
        // Sized to its fitting height on a phone's window, the banner shows all of its lines.
        header->setFrame({0, 100, 390, header->systemLayoutSizeFittingSize({390, 0}).height});
        phone.window()->addSubview(header);
        ASSERT_TRUE(phone.settle());
        const auto label = header->contactedLabel();
        EXPECT_GE(label->frame().height(), std::ceil(label->sizeThatFits({label->frame().width(), 0}).height))
            << text->string();
        EXPECT_GT(label->frame().height(), 20) << "the texts take two lines at this width";
        EXPECT_TRUE(header->imageView()->image()) << "the icon of " << text->string();
    }
    EXPECT_FALSE(ContactedTableHeaderView::headerTypeFromRawValue(4));
    EXPECT_EQ(ContactedTableHeaderView::headerTypeFromRawValue(3), T::contactFormPausedMultiple);
}

TEST(ContactedTableHeaderView, ContactedStateShowsTheLineOrHidesForNone) {
    useEnglishInZurich();
    auto header = loadHeader();
    ASSERT_TRUE(header);
    header->setContactedType(ListingContactedType::mail, Date::now().addingTimeInterval(-5 * day), false);
    EXPECT_FALSE(header->isHidden());
    EXPECT_EQ(header->contactedLabel()->text(), "Message sent 5 days ago, on 11/9/23");
    EXPECT_EQ(header->contactedLabel()->numberOfLines(), 1);
    EXPECT_EQ(header->backgroundColor(), quelmoapp::quelmoGreen0());
    EXPECT_TRUE(header->imageView()->image());

    header->setContactedType(ListingContactedType::call, std::nullopt, true);
    EXPECT_EQ(header->contactedLabel()->text(), "Called");
    header->setContactedType(ListingContactedType::call, Date::now(), true);
    EXPECT_EQ(header->contactedLabel()->text(), "Last contacted on 11/14/23");

    header->setContactedType(ListingContactedType::none, Date::now(), false);
    EXPECT_TRUE(header->isHidden());

    header->setLabelPreferredMaxLayoutWidth(325);
    EXPECT_EQ(header->contactedLabel()->preferredMaxLayoutWidth(), 325);
}
