/*
 * Drives the process-wide session through timeout, backgrounding, termination, restart and user
 * changes, then checks the histories kept in the user defaults. Session state lives in three
 * places: the shared object, the defaults keys and the archived record in the session store. Order
 * therefore matters: a test about restored state must fill the store or the defaults before its
 * first `sharedSession()` call, where the record is loaded and its age is judged. Time moves by
 * hand, so ages and durations compare exactly. Expected indices are absolute, so a test relies on
 * starting without a count or record left by another one.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using foundation::Date;
using foundation::Value;

namespace {

const std::shared_ptr<foundation::UserDefaults>& standardDefaults() {
    return foundation::UserDefaults::standardUserDefaults();
}

class TervoNativeSessionTest : public tervotest::ClockedTest {
protected:
    // Reads the manual clock, so two calls with no `advance` between them return equal dates. The
    // exact date comparisons in these tests depend on that.
    Date now() const { return Date::now(); }
};

// Builds one history record in the shape the session code reads from the defaults: a `date` and a
// `value`, which is seconds for time spent and an index for session counts.
Value entry(Date date, Value value) { return Value::Dictionary{{"date", date}, {"value", std::move(value)}}; }

}  // namespace

TEST_F(TervoNativeSessionTest, FirstSessionOfAnInstallationHasIndexZeroAndNoHistory) {
    // Must come before the session is created: reading the index stores 0, and the key would no
    // longer be absent.
    EXPECT_TRUE(standardDefaults()->objectForKey(TervoNativeSessionCountKey).isNull());
    auto session = TervoNativeSession::sharedSession();
    EXPECT_EQ(session->index(), 0u);
    EXPECT_EQ(standardDefaults()->objectForKey(TervoNativeSessionCountKey), Value(0)) << "0 is stored once read";
    // An index of 0 is a starting value rather than an increase, so it leaves no history entry.
    EXPECT_TRUE(TervoNativeSession::sessionCountHistory().empty());
    EXPECT_EQ(TervoNativeSession::sharedSession(), session) << "one session per process";
}

TEST_F(TervoNativeSessionTest, HandedOutAfter1799SecondsItStaysAfter1801ItIsNew) {
    auto session = TervoNativeSession::sharedSession();
    // Copied by value, because a reset changes the identifier inside the same object and a later
    // read through `session` would give the new one.
    const auto first = session->identifier();

    clock.advance(1799);
    EXPECT_EQ(TervoNativeSession::sharedSession()->identifier(), first);
    EXPECT_EQ(session->index(), 0u);
    EXPECT_TRUE(TervoNativeSession::sessionCountHistory().empty());

    // Counted even from the previous hand-out, this gap is longer than the 1800-second timeout, so
    // the next hand-out resets the session.
    clock.advance(1801);
    auto renewed = TervoNativeSession::sharedSession();
    EXPECT_EQ(renewed, session) << "the same object, reset";
    EXPECT_NE(renewed->identifier(), first);
    EXPECT_EQ(renewed->index(), 1u);
    auto history = TervoNativeSession::sessionCountHistory();
    // The entry holds the index after the increase (0 + 1 = 1) and the date of the reset. The
    // hand-out at 1799 seconds added none.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["value"], Value(1));
    EXPECT_EQ(history[0]["date"].asDate(), now());
    EXPECT_EQ(standardDefaults()->objectForKey(TervoNativeSessionCountKey), Value(1));

    auto stored = TervoNativeSession::store()->readObject().objectAs<TervoNativeSession>();
    ASSERT_TRUE(stored) << "a reset saves the session";
    EXPECT_EQ(stored->identifier(), renewed->identifier());
    EXPECT_EQ(stored->index(), 1u);
}

TEST_F(TervoNativeSessionTest, ClockSetBackByMoreThanTheTimeoutAlsoExpires) {
    auto session = TervoNativeSession::sharedSession();
    // A last refresh in the future is what the session sees once the clock has been set back. The
    // distance counts in either direction, so 1801 seconds ahead is as expired as 1801 seconds
    // behind.
    session->setLastRefreshDate(now().addingTimeInterval(1801));
    EXPECT_TRUE(session->isExpired());
    session->setLastRefreshDate(now().addingTimeInterval(1800));
    EXPECT_FALSE(session->isExpired()) << "exactly the timeout is not more than it";
    // The refresh date is still 1800 seconds ahead here. Without bringing it to now first,
    // `expire()` would only cancel that lead, and one more second would not expire the session.
    session->refresh();
    session->expire();
    EXPECT_FALSE(session->isExpired()) << "moved back by exactly the timeout";
    clock.advance(1);
    EXPECT_TRUE(session->isExpired());
}

TEST_F(TervoNativeSessionTest, GoingToTheBackgroundRecordsTimeSpentAndPausesWithoutTouchingTheSession) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.launch());
    auto session = TervoNativeSession::sharedSession();  // the lifecycle is observed from here on
    const Date opened = now();

    std::vector<std::string> posted;
    // Filled inside the pause handler, because the session's refresh date is put back before
    // `enterBackground()` returns and could not be observed later.
    Date refreshSeenByPause;
    auto pause = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(TervoNativeSessionApplicationDidPauseNotification), nullptr, nullptr,
        [&](const foundation::Notification& n) {
            posted.push_back(n.name);
            EXPECT_EQ(n.objectAs<TervoNativeSession>(), session) << "sent by the session";
            refreshSeenByPause = TervoNativeSession::sharedSession()->lastRefreshDate();
        });
    auto resume = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(TervoNativeSessionApplicationDidResumeNotification), nullptr, nullptr,
        [&](const foundation::Notification& n) { posted.push_back(n.name); });

    // These 100 seconds are the foreground time that the background step must record. They also
    // separate the last use from the moment of pausing, so that the two refresh dates can be told
    // apart below.
    clock.advance(100);
    const Date lastUse = session->lastRefreshDate();
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_EQ(posted, std::vector<std::string>{std::string(TervoNativeSessionApplicationDidPauseNotification)});
    EXPECT_EQ(refreshSeenByPause, now()) << "refreshed while the pause work runs";
    EXPECT_EQ(session->lastRefreshDate(), lastUse) << "and set back afterwards";

    auto timeSpent = TervoNativeSession::timeSpentHistory();
    ASSERT_EQ(timeSpent.size(), 1u);
    EXPECT_EQ(timeSpent[0]["value"].asDouble(), 100.0);
    auto lastHour = TervoNativeSession::timeSpentInLastHour();
    EXPECT_EQ(lastHour["timeSpent"], Value(100));
    EXPECT_EQ(lastHour["sessions"], Value(1)) << "no session-count entry in the window counts as one";

    // The 30 seconds in the background end with a new opened date, 130 seconds after `opened`. The
    // session object stays the same.
    clock.advance(30);
    ASSERT_TRUE(driver.enterForeground());
    EXPECT_EQ(posted.back(), TervoNativeSessionApplicationDidResumeNotification);
    EXPECT_EQ(session->appOpenedDate(), now());
    EXPECT_GT(session->appOpenedDate(), opened);
}

TEST_F(TervoNativeSessionTest, TerminationSavesTheSessionAndRecordsTimeSpent) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.launch());
    auto session = TervoNativeSession::sharedSession();
    clock.advance(40);
    // Both steps record time spent. The clock stands still between them, so the two entries have
    // the same value, 40.
    ASSERT_TRUE(driver.terminate());  // background first, then terminate

    auto timeSpent = TervoNativeSession::timeSpentHistory();
    ASSERT_EQ(timeSpent.size(), 2u);
    EXPECT_EQ(timeSpent[0]["value"].asDouble(), 40.0);
    EXPECT_EQ(timeSpent[1]["value"].asDouble(), 40.0);
    auto stored = TervoNativeSession::store()->readObject().objectAs<TervoNativeSession>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->identifier(), session->identifier());
    // Unlike the background step, which puts the earlier date back, termination stores the current
    // time. The stored date is what a restart compares with the timeout.
    EXPECT_EQ(stored->lastRefreshDate(), now());
}

TEST_F(TervoNativeSessionTest, RestartWithinTheTimeoutRestoresTheStoredSession) {
    // A record saved at termination ten minutes ago.
    auto previous = TervoNativeSession::init();
    // Set on a different object from the one saved below, so the id can reach the restored session
    // only through state the instances share.
    previous->setUserIdentifier(std::string("user-1"));
    // Two increases take the stored count from 0 to 2. They come before `saved` is created, so the
    // record is made with the count already raised.
    TervoNativeSession::increaseSessionIndex();
    TervoNativeSession::increaseSessionIndex();
    auto saved = TervoNativeSession::init();
    // 600 seconds is within the 1800-second timeout, so the first hand-out keeps the record's
    // identifier and index. The opened date is not carried over: it becomes the time of the
    // restart.
    saved->setLastRefreshDate(now().addingTimeInterval(-600));
    saved->save();

    auto session = TervoNativeSession::sharedSession();
    EXPECT_EQ(session->identifier(), saved->identifier());
    EXPECT_EQ(session->index(), 2u);
    EXPECT_EQ(session->userIdentifier(), "user-1");
    EXPECT_EQ(session->appOpenedDate(), now());
}

TEST_F(TervoNativeSessionTest, StoredRecordOlderThanTheTimeoutStartsANewSessionAtFirstHandOut) {
    auto saved = TervoNativeSession::init();
    // One second past the timeout. The record is loaded but reset at once, which raises the count
    // from 0 to 1 and adds one history entry.
    saved->setLastRefreshDate(now().addingTimeInterval(-1801));
    saved->save();

    auto session = TervoNativeSession::sharedSession();
    EXPECT_NE(session->identifier(), saved->identifier());
    EXPECT_EQ(session->index(), 1u);
    EXPECT_EQ(TervoNativeSession::sessionCountHistory().size(), 1u);
}

namespace {

// A session record of an older release, whose user id was a UUID object.
struct LegacySessionRecord {
    foundation::UUID identifier;
    foundation::UUID user;
    Date lastRefresh;
    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
        coder.encodeObject(Value::object(std::make_shared<foundation::UUID>(identifier)), "identifier");
        coder.encodeObject(Value::object(std::make_shared<foundation::UUID>(user)), "userIdentifier");
        coder.encodeObject(Value(lastRefresh), "lastRefreshDate");
        coder.encodeObject(Value(std::uint64_t{4}), "index");
    }
    // Returns null because decoding goes through `TervoNativeSession`, which owns the name the
    // record is archived under.
    static std::shared_ptr<LegacySessionRecord> initWithCoder(foundation::NSKeyedUnarchiver&) { return nullptr; }
};

}  // namespace

TEST_F(TervoNativeSessionTest, UserIdentifierStoredAsUUIDReadsAsItsText) {
    foundation::registerArchivableClass<LegacySessionRecord>("Tests.LegacySessionRecord");
    // Must run before `saveObject`. It replaces the name written for this type, which would
    // otherwise be the registered test name, and the store would not yield a session.
    foundation::NSKeyedArchiver::setClassName("TervoNativeSession", typeid(LegacySessionRecord));
    // The refresh date is now, so the record counts as current. An expired one would be reset, and
    // its identifier and index 4 would be lost.
    auto record =
        std::make_shared<LegacySessionRecord>(LegacySessionRecord{foundation::UUID(), foundation::UUID(), now()});
    ASSERT_TRUE(TervoNativeSession::store()->saveObject(record));

    auto session = TervoNativeSession::sharedSession();
    EXPECT_EQ(session->identifier(), record->identifier);
    EXPECT_EQ(session->userIdentifier(), record->user.uuidString());
    EXPECT_EQ(session->index(), 4u);
}

TEST_F(TervoNativeSessionTest, UserIdentifierIsWrittenOnlyWhenItChanges) {
    auto session = TervoNativeSession::sharedSession();
    int writes = 0;
    // Counts changes to the defaults key itself, so a repeated write of the same id would show
    // even though the value read back is equal.
    auto observation = standardDefaults()->addObserver(std::string(TervoNativeSessionUserIdentifierKey),
                                                       [&](const auto&) { ++writes; });

    TervoNative::setUserIdentifier(std::string("u-42"));
    TervoNative::setUserIdentifier(std::string("u-42"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(TervoNativeSession::storedUserIdentifier(), "u-42");
    // The id also reaches the archived record straight away, without waiting for termination.
    EXPECT_EQ(TervoNativeSession::store()->readObject().objectAs<TervoNativeSession>()->userIdentifier(), "u-42");

    TervoNative::logout();
    EXPECT_FALSE(TervoNative::userIdentifier());
    EXPECT_TRUE(standardDefaults()->objectForKey(TervoNativeSessionUserIdentifierKey).isNull())
        << "absent removes the key";

    // Written directly to the defaults, past the setter, to test how the reader treats an empty
    // string.
    standardDefaults()->set(Value(""), TervoNativeSessionUserIdentifierKey);
    EXPECT_FALSE(TervoNativeSession::storedUserIdentifier()) << "an empty stored id is none";
}

// The window is found by position, not by filtering: the search runs from the end to the first
// entry dated before the given date and returns what follows it. For 1000 it stops at 950, so the
// entry dated exactly 1000 is left out because it stands before that one.
TEST_F(TervoNativeSessionTest, HistoryWindowStartsAfterTheLastEntryEarlierThanTheDate) {
    const Date t(1000);
    const Value::Array history{entry(Date(900), 1), entry(Date(1000), 2), entry(Date(950), 3), entry(Date(1100), 4)};
    struct Case {
        std::optional<Date> after;
        std::vector<int> values;
    };
    const Case cases[] = {
        {std::nullopt, {1, 2, 3, 4}},
        {t, {4}},                   // the last earlier entry is the one at 950 (searched from the end)
        {Date(1200), {}},           // the last entry is earlier: nothing after it
        {Date(800), {1, 2, 3, 4}},  // nothing earlier: the whole array
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const Value& e : TervoNativeSession::history(history, c.after)) got.push_back(int(*e["value"].asInt64()));
        EXPECT_EQ(got, c.values) << (c.after ? c.after->timeIntervalSinceReferenceDate : -1);
    }
}

TEST_F(TervoNativeSessionTest, TimeSpentSumsAndTruncatesAndSessionsCountTheWindow) {
    // The entries two hours old lie outside the last hour but inside the longer windows, so those
    // windows must equal the total.
    standardDefaults()->set(Value::Dictionary{{"timeSpent", Value::Array{entry(now().addingTimeInterval(-7200), 1000.0),
                                                                         entry(now().addingTimeInterval(-1800), 10.6),
                                                                         entry(now().addingTimeInterval(-60), 20.7)}},
                                              {"sessionCount", Value::Array{entry(now().addingTimeInterval(-7200), 3),
                                                                            entry(now().addingTimeInterval(-1800), 4),
                                                                            entry(now().addingTimeInterval(-60), 6)}}},
                            TervoNativeSessionHistoryKey);
    auto lastHour = TervoNativeSession::timeSpentInLastHour();
    // 10.6 + 20.7 = 31.3, cut to 31 after summing. Cutting each entry first would give 30.
    EXPECT_EQ(lastHour["timeSpent"], Value(31));
    EXPECT_EQ(lastHour["sessions"], Value(3)) << "6 - 4 + 1";
    auto total = TervoNativeSession::timeSpentTotal();
    EXPECT_EQ(total["timeSpent"], Value(1031));
    // The whole history runs from index 3 to 6, so 6 - 3 + 1 = 4 sessions.
    EXPECT_EQ(total["sessions"], Value(4));
    EXPECT_EQ(TervoNativeSession::timeSpentInLast24Hours(), total);
    EXPECT_EQ(TervoNativeSession::timeSpentInLast30Days(), total);
}
