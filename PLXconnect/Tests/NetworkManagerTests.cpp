// The network manager's gates, log entries, notifications and keywords delegate.

#include <gtest/gtest.h>

#include "PLXconnect/NetworkManager.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/RequestBodyFactory.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"

using plxconnect::NetworkManager;
using plxconnect::OptoutMethod;
using plxconnect::PLXSDKManager;
using plxconnect::RequestBodyFactory;
using plxconnect::RequestError;
using plxconnect::ResponseModel;

namespace {

// Checks when the network manager sends, refuses or skips a request, and in which order its
// effects show. Log entries, notifications, delegate calls and completions all go into the
// recorder's one event list, so a single comparison proves their order. Most tests first call
// setupAndWait, which gets the initial request answered and empties the recorder. They then send,
// wait for the completion count to rise, drain the network and compare the list.
class RecordingDelegate : public plxconnect::PLXKeywordsUpdateDelegate {
public:
    explicit RecordingDelegate(plxtest::Recorder& recorder) : recorder_(recorder) {}
    void didUpdateKeywords(const std::vector<std::string>& keywords) override {
        std::string joined;
        // Two keywords are recorded as [wohnung,zuerich] and an empty list as [], so a call
        // without keywords still leaves a visible event.
        for (const auto& keyword : keywords) joined += (joined.empty() ? "" : ",") + keyword;
        recorder_.record("delegate [" + joined + "]");
    }

private:
    plxtest::Recorder& recorder_;
};

class NetworkManagerTest : public plxtest::PLXTest {
protected:
    const std::shared_ptr<NetworkManager>& network = NetworkManager::shared();
    // The recorder is given the names of all three notifications the tests expect, so one that is
    // posted for the wrong request shows up as an extra event.
    plxtest::Recorder recorder{{std::string(NetworkManager::didSendInitRequestNotification),
                                std::string(NetworkManager::didSendGPSRequestNotification),
                                std::string(NetworkManager::didSendKeywordsRequestNotification)}};
    // Counts every completion that runs, whichever request it belongs to. Tests wait on it and
    // also use 0 to prove that a refused request never calls back.
    int completions = 0;

    // Builds a completion that records its name, followed by the error code if there is one, as in
    // "completion keywords 503". It copies the name but holds a pointer to the fixture, so it must
    // not run after the fixture is gone.
    plxconnect::RequestCompletion completion(std::string name) {
        return [this, name](std::optional<ResponseModel>, std::optional<RequestError> error) {
            ++completions;
            // Appended: GCC 12 at -O3 takes "literal" + std::string&& for an oversized copy
            // (a false -Wstringop-overflow).
            std::string line = "completion ";
            line += name;
            if (error) {
                line += ' ';
                line += std::to_string(error->code);
            }
            recorder.record(line);
        };
    }
    // The smallest upload body the GPS tests need: a payload made from one fixed location.
    static plxconnect::RequestModel gpsBody() {
        return RequestBodyFactory::makeRequestModel(
            plxconnect::makePayloadModel(corelocation::CLLocation(47.3769, 8.5417)));
    }
    // Setup itself sends the initial request, so the helper waits for its answer before a test
    // goes on. The completion count and the transport's addresses are left as they are, so the
    // initial request still counts there.
    void setupAndWait(std::optional<OptoutMethod> method = OptoutMethod::system) {
        PLXSDKManager::shared()->setup("token", "de", method);
        EXPECT_TRUE(waitFor([&] { return network->initialRequestCompleted(); }));
        // Draining has to come before the clearing, or late entries of the initial request would
        // land in the emptied lists and upset the comparison.
        drainNetwork();
        recorder.events.clear();
        recorder.log.clear();
    }
    std::vector<std::string> without(const std::string& prefix) const {
        std::vector<std::string> kept;
        // Searching backwards from position 0 can match just at the start, so an event that
        // contains the prefix further on is kept.
        for (const auto& event : recorder.events)
            if (event.rfind(prefix, 0) != 0) kept.push_back(event);
        return kept;
    }
};

}  // namespace

TEST_F(NetworkManagerTest, BeforeAnAnsweredInitialRequestUploadsAreRefusedAndKeywordsSkipped) {
    // Setup was never called, so the gate is still closed. The two requests are turned away
    // differently: keywords silently, GPS with an error entry.
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    network->sendGPSRequest(false, gpsBody(), completion("gps"));
    settle();
    EXPECT_TRUE(transport->addresses().empty()) << "nothing is sent";
    // A refused request does not run its completion, so callers cannot count on being called back.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"log URL - /gps\nERROR - SDK Not initialized\nRESPONSE CODE - -10"}))
        << "the keywords request leaves no trace";
}

TEST_F(NetworkManagerTest, TheManualOptoutRefusesUploadsWithGPSFailedAndSkipsKeywords) {
    setupAndWait(OptoutMethod::manual);
    // The flag is set after the initial request was answered, so the opt-out is the one thing left
    // that can block the two requests.
    PLXSDKManager::shared()->setManualOptout(true);
    network->sendGPSRequest(false, gpsBody(), completion("gps"));
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    settle();
    // The one address belongs to the initial request from setupAndWait.
    EXPECT_EQ(transport->addresses().size(), 1u) << "only the initial request went out";
    EXPECT_EQ(completions, 0);
    // One entry for two requests: the upload is reported as failed, and the skipped keywords
    // request writes nothing.
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_EQ(recorder.log[0].text, "GPS Failed");
    EXPECT_EQ(recorder.log[0].type, plxconnect::LogType::error);

    // With the system method the same stored flag blocks nothing.
    setupAndWait(OptoutMethod::system);
    PLXSDKManager::shared()->setManualOptout(true);
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    // The count was still 0 after the refused requests, so reaching 1 shows that this request went
    // through.
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    drainNetwork();
}

TEST_F(NetworkManagerTest, UploadsAreLoggedAndAnnouncedBeforeTheirCompletionRuns) {
    setupAndWait();
    // Capturing must start before the send, because the retry flag is printed to standard output
    // and does not appear in the recorder.
    testing::internal::CaptureStdout();
    network->sendGPSRequest(true, gpsBody(), completion("gps"));
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    drainNetwork();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("RETRY true\n"), std::string::npos);
    // Passing true as the first argument adds [RETRY] to the entry. The order matters to
    // listeners: when the completion runs, the log entry and the notification have already been
    // seen.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "log GPS request sent [RETRY]",
                                   "log URL - gps\nRESPONSE CODE - 200",
                                   "notification didSendGPSRequest",
                                   "completion gps",
                               }));
    auto seen = server->seen("/sdk/v1/event/gps/");
    ASSERT_EQ(seen.size(), 1u);
    // The coordinate is compared in single precision, because 47.3769 narrowed to a float and
    // widened again is no longer equal to the double.
    EXPECT_EQ(static_cast<float>(*seen[0].json()["payload"]["latitude"].asDouble()), 47.3769f);
}

TEST_F(NetworkManagerTest, KeywordAnswersReachTheLogAndTheDelegateBeforeTheCompletion) {
    auto delegate = std::make_shared<RecordingDelegate>(recorder);
    // The delegate is set before setup; whatever the initial request causes is cleared from the
    // recorder before the checks begin.
    PLXSDKManager::shared()->setDelegate(delegate);
    setupAndWait();
    server->setKeywords({"wohnung", "zuerich"});
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    // Each request is finished before the next answer is scripted, so every answer meets its own
    // request and the three groups of events cannot mix.
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    server->script("/sdk/v1/keywords/", {200, "{}"});
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    ASSERT_TRUE(waitFor([&] { return completions == 2; }));
    // A failed request still calls the delegate, with an empty list, and logs EMPTY; the
    // completion alone carries the 503.
    server->script("/sdk/v1/keywords/", {503, "busy"});
    network->sendKeywordsRequest(RequestBodyFactory::makeRequestModel(), completion("keywords"));
    ASSERT_TRUE(waitFor([&] { return completions == 3; }));
    drainNetwork();

    // The KEYWORDS entry follows the completion because the logger posts it later on the main
    // queue. The entries about the request itself are filtered out.
    EXPECT_EQ(without("log URL - keywords"), (std::vector<std::string>{
                                                 "notification didSendKeywordsRequest",
                                                 "delegate [wohnung,zuerich]",
                                                 "completion keywords",
                                                 "log KEYWORDS\nwohnung\nzuerich",
                                                 "notification didSendKeywordsRequest",
                                                 "delegate []",
                                                 "completion keywords",
                                                 "log KEYWORDS\nEMPTY",
                                                 "notification didSendKeywordsRequest",
                                                 "delegate []",
                                                 "completion keywords 503",
                                                 "log KEYWORDS\nEMPTY",
                                             }));
    auto body = server->seen("/sdk/v1/keywords/").at(0).json();
    EXPECT_FALSE(body.asDictionary()->contains("payload")) << "a keywords body has the shape of an initialize body";
}

TEST_F(NetworkManagerTest, EveryInitialRequestIsSentAndAnnouncedAlsoAfterTheGateOpened) {
    setupAndWait();
    // Setup has already sent one initial request, so this is the second, and it must neither be
    // dropped nor close the gate again.
    network->sendInitRequest(RequestBodyFactory::makeRequestModel(), completion("init"));
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    drainNetwork();
    EXPECT_EQ(without("log URL - initialize"), (std::vector<std::string>{
                                                   "log Initialize request sent",
                                                   "notification didSendInitRequest",
                                                   "completion init",
                                               }));
    EXPECT_TRUE(network->initialRequestCompleted());
}
