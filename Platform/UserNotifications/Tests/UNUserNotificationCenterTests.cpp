/*
 * Exercises the notification centre from the application's side: categories, permission, requests
 * with triggers, the delegate, attachments, localised texts and remote registration. The tests use
 * the shared centre and steer the simulated system behind it, which decides permission, presents
 * notifications and opens them. Reads through completion handlers answer off the main thread,
 * while delivery is awaited by running the main queue or by advancing a manual clock. Permission
 * has to be set before a request is added if it is to be delivered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UserNotifications/UNNotificationSystem.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

// Inside the library's namespace, so its many names need no qualification.
namespace usernotifications {
namespace {

// The answers of the centre, which arrive on its queue.
struct CenterAnswers {
    std::mutex mutex;
    std::vector<std::string> log;
    // Atomic, so a waiting test can poll the count without taking the lock that guards the log.
    std::atomic<int> count{0};
    std::atomic<bool> anyOnMainThread{false};

    // Called on whatever thread delivers the answer. The count goes up after the line is stored,
    // so a test that sees the new count also finds the line in the log.
    void add(std::string line) {
        if (foundation::isMainThread()) anyOnMainThread = true;
        {
            // The inner scope releases the lock before the count is raised.
            std::lock_guard lock(mutex);
            log.push_back(std::move(line));
        }
        ++count;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        // Returns a copy made under the lock, so the caller can compare it while further answers
        // arrive.
        return log;
    }
};

// Leaving out the trigger asks for delivery at once.
UNNotificationRequest notificationRequest(std::string identifier, std::string title,
                                          std::optional<UNNotificationTrigger> trigger = std::nullopt) {
    UNNotificationContent content;
    content.title = std::move(title);
    return UNNotificationRequest{std::move(identifier), std::move(content), trigger};
}

// Identifiers come in the order of the delivered list, oldest first in these tests.
std::vector<std::string> deliveredIdentifiers() {
    std::vector<std::string> identifiers;
    for (const auto& notification : UNUserNotificationCenter::currentNotificationCenter()->deliveredNotifications()) {
        identifiers.push_back(notification.request.identifier);
    }
    return identifiers;
}

TEST(NotificationCategories, AreReadBackAsSetOneCategoryPerIdentifier) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    UNNotificationAction show{"notificationAction.subscription.showObject",
                              UNNotificationString::localized("notificationAction.subscription.showObject"),
                              UNNotificationActionOptionForeground};
    UNNotificationCategory hits{"SNSCategorySubscriptionHits", {show}, {}, UNNotificationCategoryOptionNone};
    UNNotificationCategory stale{"SNSCategorySubscriptionHits", {}, {}, UNNotificationCategoryOptionNone};
    // Two categories share an identifier. The later one replaces the earlier but takes its place
    // at the front, so three inputs leave two categories and hits is at index 0.
    center->setNotificationCategories({stale, hits, UNNotificationCategory{"other", {}, {}, 0}});

    auto categories = center->notificationCategories();
    ASSERT_EQ(categories.size(), 2U);
    EXPECT_EQ(categories[0], hits);
    // The foreground option has to keep its platform bit value, 4.
    EXPECT_EQ(categories[0].actions[0].options, 4U);
    EXPECT_TRUE(categories[0].actions[0].title.isLocalized());

    CenterAnswers answers;
    center->getNotificationCategories([&](std::vector<UNNotificationCategory> read) {
        answers.add(std::to_string(read.size()));
    });
    // Waits without relying on the main queue, since the answer is expected on another thread.
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return answers.count == 1; }));
    EXPECT_EQ(answers.lines(), std::vector<std::string>{"2"});
    EXPECT_FALSE(answers.anyOnMainThread);
}

TEST(NotificationAuthorization, AnswersArriveOffTheMainThreadAndFollowTheUsersChoice) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    auto& system = UNNotificationSystem::shared();
    CenterAnswers answers;
    // Makes a completion handler that logs its outcome under the given name. The name is copied,
    // because the handler runs after this call has returned, while answers is referenced and
    // outlives the steps.
    auto record = [&](std::string what) {
        return [&answers, what](bool granted, foundation::ErrorPtr error) {
            answers.add(what + (granted ? " granted" : " refused") + (error ? " error" : ""));
        };
    };
    auto readStatus = [&] {
        center->getNotificationSettings([&](UNNotificationSettings settings) {
            answers.add("status " + std::to_string(rawValue(settings.authorizationStatus)));
        });
    };

    // Each step waits for its answer, so the scripted user's choices apply in order.
    auto step = [&](auto&& start) {
        // The count is taken before the start, as the answer may arrive before the wait begins. A
        // failed assertion leaves this lambda but does not stop the remaining steps.
        int before = answers.count;
        start();
        ASSERT_TRUE(quelmo::test::waitUntil([&] { return answers.count == before + 1; }));
    };
    step(readStatus);
    // Provisional permission comes without asking the user.
    step([&] { center->requestAuthorization(UNAuthorizationOptionProvisional, record("provisional")); });
    // Provisional permission reads back as 3, distinct from the undecided 0 at the start.
    step(readStatus);
    // Has to be set before the full request, which is the one that asks the user.
    system.setPromptAnswer(false);
    step([&] {
        center->requestAuthorization(UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
                                     record("full"));
    });
    // The refusal turns the provisional status into denied, which has the value 1.
    step(readStatus);
    // Once decided, the user is not asked again.
    step([&] { center->requestAuthorization(7, record("again")); });
    // Armed for the next request, which then answers refused together with an error, unlike a
    // plain refusal that carries none.
    system.failNextAuthorizationRequest(makeUNError(UNErrorCode::notificationsNotAllowed, "Notifications are not allowed"));
    step([&] { center->requestAuthorization(7, record("failing")); });

    EXPECT_EQ(answers.lines(), (std::vector<std::string>{"status 0", "provisional granted", "status 3", "full refused",
                                                          "status 1", "again refused", "failing refused error"}));
    EXPECT_FALSE(answers.anyOnMainThread);
    // Requests are recorded whether or not they lead to a prompt: one provisional with value 64,
    // then three for badge, sound and alert, 1 + 2 + 4 = 7.
    EXPECT_EQ(system.authorizationRequests(), (std::vector<UNAuthorizationOptions>{64, 7, 7, 7}));
    // One prompt for four requests: the provisional one does not ask, and the last two come after
    // the decision.
    EXPECT_EQ(system.promptCount(), 1);
}

TEST(NotificationRequests, WaitForTheirTriggerAndCanBeRemovedPendingOrDelivered) {
    // With the manual clock the test moves time itself, so the intervals of 30 and 60 seconds pass
    // without real waiting.
    auto& clock = quelmo::test::useManualClock();
    UNNotificationSystem::shared().setAuthorizationStatus(UNAuthorizationStatus::authorized);
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    center->add(notificationRequest("now", "At once"));
    center->add(notificationRequest("later", "In a minute", UNNotificationTrigger::timeIntervalTrigger(60, false)));
    center->add(notificationRequest("cancelled", "Never", UNNotificationTrigger::timeIntervalTrigger(30, false)));
    // Advancing by zero runs what is already due without moving the time.
    clock.advance(0);
    EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"now"});
    ASSERT_EQ(center->pendingNotificationRequests().size(), 2U);

    center->removePendingNotificationRequests({"cancelled"});
    // 59 seconds is past the 30 of the removed request, so its absence proves the removal, and one
    // second short of the other.
    clock.advance(59);
    EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"now"});
    // The sixtieth second is reached exactly, which is enough for the trigger to fire.
    clock.advance(1);
    EXPECT_EQ(deliveredIdentifiers(), (std::vector<std::string>{"now", "later"}));
    EXPECT_TRUE(center->pendingNotificationRequests().empty());
    // The delivery date comes from the same clock as the triggers.
    EXPECT_EQ(center->deliveredNotifications()[1].date, clock.now());

    // Removing by identifier leaves the other notification in place.
    center->removeDeliveredNotifications({"now"});
    EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"later"});
    center->removeAllDeliveredNotifications();
    EXPECT_TRUE(deliveredIdentifiers().empty());
}

TEST(NotificationRequests, WithoutPermissionNothingIsShown) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    UNNotificationSystem::shared().setAuthorizationStatus(UNAuthorizationStatus::denied);
    center->add(notificationRequest("denied", "Hidden"));
    // A denied request leaves the delivered list empty, so the recorded presentation is the sign
    // that it has been handled.
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return UNNotificationSystem::shared().presentations().size() == 1; }));
    EXPECT_TRUE(UNNotificationSystem::shared().presentations()[0].suppressed);
    EXPECT_TRUE(deliveredIdentifiers().empty());
}

// Records the delegate calls; keeps the did-receive completion to call it later.
class RecordingCenterDelegate : public UNUserNotificationCenterDelegate {
public:
    void userNotificationCenterWillPresent(
        const std::shared_ptr<UNUserNotificationCenter>&, const UNNotification& notification,
        foundation::UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) override {
        // The log entry is made before the handler is called, and the answer is given at once with
        // the options currently set.
        log.push_back("willPresent " + notification.request.identifier);
        completionHandler(options);
    }
    void userNotificationCenterDidReceive(const std::shared_ptr<UNUserNotificationCenter>&,
                                          const UNNotificationResponse& response,
                                          UNCallOnceHandler completionHandler) override {
        log.push_back("didReceive " + response.notification.request.identifier + " " + response.actionIdentifier);
        // Stored without being called, so a test decides when and how often it runs.
        kept.push_back(completionHandler);
    }

    // Banner and list together have the value 24. Tests change this field between notifications to
    // vary the answer.
    UNNotificationPresentationOptions options = UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList;
    std::vector<std::string> log;
    std::vector<UNCallOnceHandler> kept;
};

class NotificationDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        UNNotificationSystem::shared().setAuthorizationStatus(UNAuthorizationStatus::authorized);
        // The fixture's shared pointer keeps the delegate alive for the whole test.
        center_->setDelegate(delegate_);
    }
    std::shared_ptr<UNUserNotificationCenter> center_ = UNUserNotificationCenter::currentNotificationCenter();
    std::shared_ptr<RecordingCenterDelegate> delegate_ = std::make_shared<RecordingCenterDelegate>();
};

TEST_F(NotificationDelegateTest, InFrontTheDelegateChoosesHowANotificationIsShown) {
    uikit::UIApplicationDriver driver;
    // Launching puts the application in front. In the background the delegate is not asked how to
    // present.
    ASSERT_TRUE(driver.launch());
    center_->add(notificationRequest("shown", "Banner"));
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return UNNotificationSystem::shared().presentations().size() == 1; }));
    // Changed after the first presentation is complete, because the delegate reads the field at
    // the moment it is asked.
    delegate_->options = UNNotificationPresentationOptionNone;
    center_->add(notificationRequest("quiet", "Nothing"));
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return UNNotificationSystem::shared().presentations().size() == 2; }));
    // An empty weak pointer removes the delegate while the application stays in front.
    center_->setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate>());
    center_->add(notificationRequest("unasked", "No delegate"));
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return UNNotificationSystem::shared().presentations().size() == 3; }));

    auto presentations = UNNotificationSystem::shared().presentations();
    EXPECT_TRUE(presentations[0].inForeground);
    EXPECT_EQ(presentations[0].options, 24U);
    EXPECT_EQ(presentations[1].options, 0U);
    EXPECT_TRUE(presentations[2].inForeground);
    // With nobody to ask in the foreground, the options fall back to none, the same as an explicit
    // choice of nothing.
    EXPECT_EQ(presentations[2].options, 0U);
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"willPresent shown", "willPresent quiet"}));
    // Of the three, the one whose options include the list is kept there.
    EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"shown"});
}

TEST_F(NotificationDelegateTest, OpeningANotificationOrItsActionReachesTheDelegateOnce) {
    center_->add(notificationRequest("opened", "Tap me"));
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return deliveredIdentifiers().size() == 1; }));
    EXPECT_TRUE(delegate_->log.empty());  // in the background: no will-present

    // Opening does not remove the notification, so it can be opened again with an action. The
    // delegate is called before openNotification returns, which is why no wait precedes the log
    // check.
    EXPECT_TRUE(UNNotificationSystem::shared().openNotification("opened"));
    EXPECT_TRUE(UNNotificationSystem::shared().openNotification("opened", "notificationAction.subscription.showObject"));
    // An unknown identifier is answered with false and adds nothing to the delegate's log.
    EXPECT_FALSE(UNNotificationSystem::shared().openNotification("unknown"));
    EXPECT_EQ(delegate_->log,
              (std::vector<std::string>{"didReceive opened " + std::string(UNNotificationDefaultActionIdentifier),
                                        "didReceive opened notificationAction.subscription.showObject"}));
    ASSERT_EQ(delegate_->kept.size(), 2U);
    // The handler knows whether it has run, which shows here that the system does not call it on
    // the delegate's behalf.
    EXPECT_FALSE(delegate_->kept[0].wasCalled());
    delegate_->kept[0]();
    EXPECT_TRUE(delegate_->kept[0].wasCalled());
}

TEST_F(NotificationDelegateTest, CallingTheDidReceiveCompletionTwiceIsFatal) {
    center_->add(notificationRequest("twice", "Tap me"));
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return deliveredIdentifiers().size() == 1; }));
    ASSERT_TRUE(UNNotificationSystem::shared().openNotification("twice"));
    ASSERT_EQ(delegate_->kept.size(), 1U);
    auto completion = delegate_->kept[0];
    // The first call is allowed and happens in the test process, so the call inside the death
    // check is the second.
    completion();
    // The death check runs its statement in a child process and matches the message against that
    // child's error output, so the test itself survives.
    EXPECT_DEATH(completion(), "completion handler called more than once");
}

TEST(NotificationAttachments, AreRefusedForMissingEmptyOrUnknownFiles) {
    auto folder = std::filesystem::path(quelmo::test::testHome()) / "attachments";
    std::filesystem::create_directories(folder);
    // Opening and closing the stream leaves a file of zero bytes.
    std::ofstream(folder / "empty.jpg").close();
    // The name promises a JPEG but the bytes do not, so this case fails unless the content is
    // examined.
    std::ofstream(folder / "notes.jpg") << "plain text, not a picture";
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. The 16 bytes are the 8 of the PNG signature, a 4-byte chunk length and the 4 letters
    // IHDR.
    std::ofstream(folder / "picture.png", std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

    struct Case {
        std::string file;
        UNErrorCode code;
    };
    for (const auto& [file, code] : std::vector<Case>{{"missing.jpg", UNErrorCode::attachmentInvalidURL},
                                                      {"empty.jpg", UNErrorCode::attachmentInvalidFileSize},
                                                      {"notes.jpg", UNErrorCode::attachmentUnrecognizedType}}) {
        auto attachment = UNNotificationAttachment::create(file, foundation::URL::fileURLWithPath((folder / file).string()));
        ASSERT_FALSE(attachment.ok()) << file;
        EXPECT_EQ(attachment.error()->domain(), UNErrorDomain) << file;
        EXPECT_EQ(attachment.error()->code(), static_cast<long>(code)) << file;
    }
    // A web address gets the same code as a missing file, because an attachment needs a file URL.
    auto remote = UNNotificationAttachment::create("remote", quelmo::test::url("http://127.0.0.1/picture.png"));
    EXPECT_EQ(remote.error()->code(), static_cast<long>(UNErrorCode::attachmentInvalidURL));

    // With an empty identifier the file name takes its place.
    auto picture = UNNotificationAttachment::create("", foundation::URL::fileURLWithPath((folder / "picture.png").string()));
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.value()->identifier(), "picture.png");
    EXPECT_EQ(picture.value()->type(), "public.png");
}

TEST(NotificationTexts, LocalisedTextsAreResolvedWhenShownWithTheirArguments) {
    auto root = std::filesystem::path(quelmo::test::testHome()) / "Main.bundle";
    std::filesystem::create_directories(root / "en.lproj");
    // The body numbers its placeholders, so a translation could change their order without a
    // change to the arguments.
    std::ofstream(root / "en.lproj/Localizable.strings")
        << "\"notification.title.plural.format\" = \"%@ new listings\";\n"
           "\"notification.body.plural.format\" = \"%1$@: %2$@ new matches\";\n";
    // Points the main bundle at the folder just written, which has to happen before a text is
    // resolved.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(std::string(foundation::Bundle::mainBundleEnvironmentKey),
                                                                  root.string());

    auto title = UNNotificationString::localized("notification.title.plural.format", {"3"});
    auto body = UNNotificationString::localized("notification.body.plural.format", {"Flat in Bern", "3"});
    EXPECT_EQ(title.key(), "notification.title.plural.format");
    EXPECT_EQ(title.resolved(), "3 new listings");
    // The first argument fills %1$@ and the second %2$@, giving the title followed by the number.
    EXPECT_EQ(body.resolved(), "Flat in Bern: 3 new matches");
    // A key without a translation is shown as it is.
    EXPECT_EQ(UNNotificationString::localized("missing.key").resolved(), "missing.key");
    // Plain text is not treated as a format, so a placeholder in it stays untouched.
    EXPECT_EQ(UNNotificationString("Plain %@").resolved(), "Plain %@");
}

TEST(RemoteNotificationRegistration, TheSystemAnswersWithItsDeviceToken) {
    auto application = uikit::UIApplication::sharedApplication();
    application->registerForRemoteNotifications();
    // Registering only files the request. The application counts as registered once the system has
    // answered.
    EXPECT_FALSE(application->isRegisteredForRemoteNotifications());
    // The token is set before the answer, so the answer has one to deliver.
    UNNotificationSystem::shared().setDeviceToken(foundation::Data({0xAB, 0x01}));
    UNNotificationSystem::shared().answerRemoteNotificationRegistration();
    EXPECT_TRUE(application->isRegisteredForRemoteNotifications());
    // Each byte becomes two lowercase digits, so 0x01 keeps its leading zero.
    EXPECT_EQ(UNNotificationSystem::shared().deviceTokenHex(), "ab01");
}

}  // namespace
}  // namespace usernotifications
