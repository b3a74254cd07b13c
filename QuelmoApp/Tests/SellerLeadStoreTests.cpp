/*
 * Checks when the seller prompt may be shown, how its answer and date are kept in user defaults,
 * and how the view model turns an answer into row flags. The store is asked through a fixture that
 * supplies a stubbed remote configuration and a manual clock. Tests of the show rule write an
 * answer and its date with storeAnswer, then put the question to the store, so the result depends
 * on flag, offer type, answer and age. The view model is tested without the fixture.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadStore.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

using foundation::Calendar;
using foundation::CalendarComponent;
using foundation::Date;
using foundation::UserDefaults;
using foundation::Value;
using quelmoapp::SellerLeadStore;
using quelmoapp::SellerLeadValue;
using quelmodal::ListingOfferType;

namespace {

class SellerLeadStoreTest : public ::testing::Test {
protected:
    // Keeps the manual clock so that tests can move the time, and installs the stub as the shared
    // service. TearDown sets the shared service back to null, so this stub does not reach later
    // tests.
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        quelmodal::QMDFirebaseService::setShared(remote);
    }
    void TearDown() override { quelmodal::QMDFirebaseService::setShared(nullptr); }

    // Writes the raw text straight to its key, which also allows texts that are no
    // SellerLeadValue, such as "maybe". An empty optional removes the key, so nothing from an
    // earlier table row is left.
    void storeAnswer(std::optional<std::string> raw, std::optional<Date> date) {
        auto defaults = UserDefaults::standardUserDefaults();
        raw ? defaults->setObject(Value(*raw), "sellerLeadValue") : defaults->removeObject("sellerLeadValue");
        store.setSellerLeadDateSet(date);
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<quelmoapptest::RemoteConfigurationStub> remote =
        std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    SellerLeadStore store{UserDefaults::standardUserDefaults()};
};

}  // namespace

TEST_F(SellerLeadStoreTest, ShowRuleByFlagOfferTypeAndStoredAnswer) {
    // Three calendar months before now, the age at which "no" and "undefined" expire; the table
    // steps one second to either side of it.
    const Date threeMonthsAgo = *Calendar::current().dateByAdding(CalendarComponent::month, -3, Date::now());
    struct Case {
        bool flag;
        ListingOfferType offer;
        std::optional<std::string> stored;
        std::optional<Date> date;
        bool shown;
    };
    // Flag off or a rental hides the prompt; no answer or an unknown text shows it. A "yes" hides
    // it even 365 days past the limit. "no" and "undefined" hide it while younger than three
    // months: one second younger gives false, one second older gives true. Without a date,
    // "undefined" does not expire.
    const Case cases[] = {
        {false, ListingOfferType::buy, std::nullopt, std::nullopt, false},
        {true, ListingOfferType::rent, std::nullopt, std::nullopt, false},
        {true, ListingOfferType::buy, std::nullopt, std::nullopt, true},
        {true, ListingOfferType::buy, "maybe", std::nullopt, true},
        {true, ListingOfferType::buy, "yesSellLater", threeMonthsAgo.addingTimeInterval(-86400 * 365), false},
        {true, ListingOfferType::buy, "yesSellIn3Month", std::nullopt, false},
        {true, ListingOfferType::buy, "undefined", std::nullopt, false},
        {true, ListingOfferType::buy, "no", threeMonthsAgo.addingTimeInterval(1), false},
        {true, ListingOfferType::buy, "no", threeMonthsAgo.addingTimeInterval(-1), true},
        {true, ListingOfferType::buy, "undefined", threeMonthsAgo.addingTimeInterval(-1), true},
    };
    for (const auto& c : cases) {
        remote->sellerLead = c.flag;
        storeAnswer(c.stored, c.date);
        EXPECT_EQ(store.shouldSellerLeadViewBeVisible(c.offer), c.shown)
            << c.flag << " " << static_cast<int>(c.offer) << " " << c.stored.value_or("-");
    }
}

TEST_F(SellerLeadStoreTest, AnAnswerOfThirtyFirstJanuaryExpiresOnThirtiethAprilAtNoon) {
    foundation::DateComponents january;
    january.year = 2024;
    january.month = 1;
    january.day = 31;
    january.hour = 12;
    // Three months after 31 January would be 31 April, which does not exist, so the calendar falls
    // back to the 30th at the same hour.
    auto april = january;
    april.month = 4;
    april.day = 30;
    const Date answered = *Calendar::current().date(january);
    const Date expiry = *Calendar::current().date(april);
    // The clock must start before the expiry, or the advance below would be negative.
    ASSERT_LT(Date::now(), expiry);
    storeAnswer("no", answered);
    // Stops one second before the expiry; the later step of 2 lands one second after it.
    clock->advance(expiry.timeIntervalSince(Date::now()) - 1);
    EXPECT_FALSE(store.shouldSellerLeadViewBeVisible(ListingOfferType::buy));
    clock->advance(2);
    EXPECT_TRUE(store.shouldSellerLeadViewBeVisible(ListingOfferType::buy));
}

TEST_F(SellerLeadStoreTest, StoresRawValuesAndDropsWhatIsNoDate) {
    store.setSellerLeadValue(SellerLeadValue::yesSellIn3Month);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("sellerLeadValue"), "yesSellIn3Month");
    EXPECT_EQ(quelmoapp::analyticsValue(SellerLeadValue::yesSellIn3Month), "SellIn3Month");
    EXPECT_EQ(quelmoapp::analyticsValue(SellerLeadValue::undefined), "notCompleted");
    // Setting no value removes the key instead of storing an empty text.
    store.setSellerLeadValue(std::nullopt);
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->objectForKey("sellerLeadValue").isNull());
    // A text under the date's key, even one that looks like a date, is read as no date.
    UserDefaults::standardUserDefaults()->setObject(Value("2024-01-31"), "sellerLeadDateSet");
    EXPECT_FALSE(store.sellerLeadDateSet());
}

TEST(SellerLeadViewModel, OnlyTheChosenRowIsCheckedAndActive) {
    quelmoapp::SellerLeadViewModel model(SellerLeadValue::yesSellLater);
    // The initial value does not set the flags.
    EXPECT_FALSE(model.yesLaterCheckmarkImageViewVisible.get());
    int announcements = 0;
    // In Combine a subscription ends when its handle is destroyed, so the handle is kept until the
    // test is over.
    auto subscription = model.objectWillChange()->eraseToAnyPublisher().sink([&](combine::Void) { ++announcements; });
    model.setSellerLeadValue(SellerLeadValue::yesSellLater);
    model.setSellerLeadValue(SellerLeadValue::no);
    EXPECT_TRUE(model.noCheckmarkImageViewVisible.get());
    EXPECT_TRUE(model.noLabelActive.get());
    EXPECT_FALSE(model.yesLaterCheckmarkImageViewVisible.get());
    EXPECT_FALSE(model.yesLaterLabelActive.get());
    EXPECT_FALSE(model.yesWithinNextThreeMonthsCheckmarkImageViewVisible.get());
    // Two choices times six flags, a check mark and a label for each of three rows. Only six flags
    // really change here, two and then four, so a write announces itself even when the value stays
    // the same.
    EXPECT_EQ(announcements, 12);
    model.setSellerLeadValue(SellerLeadValue::undefined);
    EXPECT_FALSE(model.noCheckmarkImageViewVisible.get());
    EXPECT_FALSE(model.noLabelActive.get());
}
