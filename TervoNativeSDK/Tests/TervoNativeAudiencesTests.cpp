/*
 * Exercises the audiences lookup against a loopback HTTP server and the real cache folder. Each
 * question goes through the fixture's ask, which runs the main run loop until the callback has
 * fired and returns what it delivered and on which thread. The server records each request target,
 * so the tests tell a cached answer from a fetched one by counting paths. File ages are set by
 * rewriting timestamps, which lets the one-day limit be tested without waiting.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TervoNativeSDK/Source/AudiencesService.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

using namespace tervonativesdk;
using foundation::Value;

namespace {

using tervotest::LineSink;

// Shared between the waiting test and the callback, which may run on another thread, so the fields
// are read and written under the mutex until done is seen.
struct AudienceAnswer {
    std::mutex mutex;
    bool done = false;
    bool onCallingThread = false;
    std::optional<Value> audiences;
};

/// Answers "/aud/<group>/<ref>" with a body and status chosen per group, and records each path.
class AudienceServer {
public:
    AudienceServer() {
        // Segments are read from the raw target: the decoded path would hide an escaped "/".
        listener_.get(R"(/aud/.*)",
                      [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                          std::lock_guard lock(mutex_);
                          // Recorded before the checks below, so rejected requests count in
                          // paths() too.
                          paths_.push_back(request.target);
                          // The 5 is the length of "/aud/". For "/aud/sport/ref1?key=k" the "?" is
                          // at 15, which leaves 10 characters, "sport/ref1". Without a query, npos
                          // minus 5 is still huge and substr stops at the end of the text.
                          const std::string rest = request.target.substr(5, request.target.find('?') - 5);
                          const auto slash = rest.find('/');
                          // Exactly one "/" may remain. An unescaped slash inside a group or
                          // reference would add another and get a 400 with no body.
                          if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) {
                              response.status = 400;
                              return;
                          }
                          const std::string group = rest.substr(0, slash);
                          response.status = 200;
                          // The body echoes the raw segments, so an answer shows which group and
                          // reference were asked for, with escapes left as sent.
                          std::string body = "{\"audiences\":[\"" + group + "\",\"" + rest.substr(slash + 1) + "\"]}";
                          // These group names select the odd answers: an object with an error
                          // status, a body that is not JSON, an array root, and an object without
                          // "audiences". Other groups get 200 and the echo.
                          if (group == "missing") {
                              response.status = 404;
                              body = "{\"audiences\":[\"fallback\"]}";
                          } else if (group == "broken") {
                              response.status = 500;
                              body = "<html>oops</html>";
                          } else if (group == "list") {
                              body = "[1,2]";
                          } else if (group == "bare") {
                              body = "{\"other\":1}";
                          }
                          response.setContent(body, "application/json");
                      });
        listener_.start();
    }
    std::string endpoint() const { return listener_.url("/aud"); }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> paths_;
    // Declared last so that it is destroyed first, while the mutex and the vector its handler uses
    // still exist.
    quelmo::test::LoopbackListener listener_;
};

// Sets access and modification time to whole seconds in the past. A failed ASSERT leaves only this
// helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void setAge(const std::string& path, std::time_t seconds) {
    const std::time_t when = std::time(nullptr) - seconds;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Several tests compare whole folder listings or exact request counts, so each must start with no
// cached files.
class TervoNativeAudiencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher->addLogger(sink);
        // The default logger outlives a single test, so each SetUp points it at this fixture's own
        // dispatcher; loggedStartingWith then sees this test's lines.
        TervoNativeLogger::defaultLogger()->setDdlog(dispatcher);
        TervoNativeLogger::defaultLogger()->setIsEnabled(true);
    }

    std::shared_ptr<AudienceAnswer> ask(const std::optional<std::string>& group, const std::string& clientRef,
                                const std::optional<std::string>& endpoint) {
        // The callback shares ownership of the answer, so one that arrives after the wait has
        // given up still writes to live memory.
        auto answer = std::make_shared<AudienceAnswer>();
        const auto caller = std::this_thread::get_id();
        AudiencesService::getAudiencesForGroup(group, clientRef, endpoint,
                                               [answer, caller](std::optional<Value> audiences) {
                                                   std::lock_guard lock(answer->mutex);
                                                   answer->audiences = std::move(audiences);
                                                   answer->onCallingThread = std::this_thread::get_id() == caller;
                                                   answer->done = true;
                                                   // The callback may be on a background thread; waking
                                                   // the main loop makes it check the condition again.
                                                   foundation::RunLoop::main().wakeUp();
                                               });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
            std::lock_guard lock(answer->mutex);
            return answer->done;
        }));
        return answer;
    }
    std::shared_ptr<AudienceAnswer> ask(const std::string& group, const std::string& clientRef = "ref1") {
        return ask(group, clientRef, server.endpoint());
    }

    // Takes the client reference first and the group second, the reverse of ask. Both are strings,
    // so swapped arguments would compile.
    static std::string cacheFile(const std::string& clientRef, const std::string& group) {
        return AudiencesService::audiencesCacheDir() + "/" + AudiencesService::cacheFileName(clientRef, group);
    }
    static bool exists(const std::string& path) { return foundation::FileManager::defaultManager().fileExists(path); }
    // The visible effect alone is not enough: the utility queue must also have nothing pending, or
    // later checks and questions could race with a cleaning still at work.
    static void waitForCleaning(const std::function<bool()>& done) {
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
            return done() &&
                   foundation::DispatchQueue::global(foundation::QualityOfService::utility)->pendingCount() == 0;
        }));
    }
    bool loggedStartingWith(const std::string& prefix) {
        // Flushing first brings lines still queued in the dispatcher to the sink before they are
        // read.
        dispatcher->flushLog();
        auto all = sink->lines();
        return std::any_of(all.begin(), all.end(), [&](const std::string& line) { return line.starts_with(prefix); });
    }

    AudienceServer server;
    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();
    std::shared_ptr<TervoNativeLogDispatcher> dispatcher = TervoNativeLogDispatcher::create();
};

}  // namespace

TEST_F(TervoNativeAudiencesTest, AFreshFileAnswersWithoutARequestAndAStaleOneIsFetchedAgain) {
    auto first = ask("sport");
    EXPECT_EQ(first->audiences, Value(Value::Array{"sport", "ref1"}));
    EXPECT_FALSE(first->onCallingThread);
    ASSERT_EQ(server.paths(), std::vector<std::string>{"/aud/sport/ref1"});
    const auto file = cacheFile("ref1", "sport");
    EXPECT_EQ(foundation::FileManager::defaultManager().stringContentsOfFile(file).value(),
              "{\"audiences\":[\"sport\",\"ref1\"]}");

    // Ten seconds short of the 86400 in a day, which leaves room for a slow run before the file
    // turns stale.
    ASSERT_NO_FATAL_FAILURE(setAge(file, 86390));
    auto cached = ask("sport");
    EXPECT_EQ(cached->audiences, first->audiences);
    EXPECT_FALSE(cached->onCallingThread) << "a cached answer arrives on a background queue";
    EXPECT_EQ(server.paths().size(), 1u) << "no request while the file is fresh";

    ASSERT_NO_FATAL_FAILURE(setAge(file, 86401));
    // Checked before the next question, because that question rewrites the file and makes it fresh
    // again.
    EXPECT_FALSE(AudiencesService::wasFileModifiedLessThanDayAgo(file));
    EXPECT_EQ(ask("sport")->audiences, first->audiences);
    EXPECT_EQ(server.paths().size(), 2u);
    EXPECT_TRUE(AudiencesService::wasFileModifiedLessThanDayAgo(file)) << "rewritten";
    EXPECT_FALSE(AudiencesService::wasFileModifiedLessThanDayAgo(file + ".missing"));
}

TEST_F(TervoNativeAudiencesTest, EachClientReferenceHasItsOwnFile) {
    ask("sport", "ref1");
    auto other = ask("sport", "ref2");
    EXPECT_EQ(other->audiences, Value(Value::Array{"sport", "ref2"}));
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/aud/sport/ref1", "/aud/sport/ref2"}));
    EXPECT_EQ(
        foundation::FileManager::defaultManager().contentsOfDirectory(AudiencesService::audiencesCacheDir()).value(),
        (std::vector<std::string>{"ref1_sport", "ref2_sport"}));
}

TEST_F(TervoNativeAudiencesTest, AnEmptyGroupOrNoEndpointAnswersAtOnceAndAnEmptyGroupTouchesNothing) {
    const std::string sdkCaches = foundation::Sandbox::cachesDirectory() + "/TervoNativeSDK";
    for (const std::optional<std::string>& group : {std::optional<std::string>(""), std::optional<std::string>()}) {
        auto answer = ask(group, "ref1", server.endpoint());
        EXPECT_TRUE(answer->onCallingThread);
        EXPECT_FALSE(answer->audiences);
    }
    // Checked before the endpoint cases below, for which the test makes no claim about the disk.
    EXPECT_FALSE(exists(sdkCaches)) << "no disk";
    for (const std::optional<std::string>& endpoint : {std::optional<std::string>(""), std::optional<std::string>()}) {
        auto answer = ask("sport", "ref1", endpoint);
        EXPECT_TRUE(answer->onCallingThread);
        EXPECT_FALSE(answer->audiences);
    }
    EXPECT_TRUE(server.paths().empty()) << "no network";
}

TEST_F(TervoNativeAudiencesTest, HostileNamesStayInsideTheCacheFolderAndInOnePathSegment) {
    // The explicit length keeps all three characters; built from the literal alone, the string
    // would end at the NUL and be just "a".
    const std::string nul("a\0b", 3);
    // The last two pairs would both become "a_b_c" if reference and group were simply joined with
    // "_", so they show that the separator itself is escaped or otherwise told apart.
    const std::pair<std::string, std::string> cases[] = {
        {"../../escape", "sport"},
        {"ref", "../../../etc/x"},
        {"..", ".."},
        {"ref/sub", "a/b"},
        {nul, "g" + nul},
        {"a_b", "c"},
        {"a", "b_c"},
    };
    const auto folder = AudiencesService::audiencesCacheDir();
    std::vector<std::string> names;
    for (const auto& [clientRef, group] : cases) {
        SCOPED_TRACE(clientRef + " / " + group);
        const auto name = AudiencesService::cacheFileName(clientRef, group);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".."), std::string::npos);
        EXPECT_EQ(name.find('\0'), std::string::npos);
        names.push_back(name);
        // A value that broke into two segments would get the server's empty 400 and deliver no
        // audiences.
        EXPECT_TRUE(ask(group, clientRef)->audiences);
    }
    // adjacent_find sees only neighbours, so equal names must be sorted together first; the folder
    // listing below is compared in the same order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no two inputs share a file";
    EXPECT_EQ(foundation::FileManager::defaultManager().contentsOfDirectory(folder).value(), names);
    // Looks one level up, where a name that climbed out of the folder would appear beside
    // "audiences".
    EXPECT_EQ(foundation::FileManager::defaultManager()
                  .contentsOfDirectory(foundation::Sandbox::cachesDirectory() + "/TervoNativeSDK")
                  .value(),
              std::vector<std::string>{"audiences"});
    // Two inputs sharing a file would also show here, since the second would be answered from the
    // cache and leave fewer than seven paths.
    EXPECT_EQ(server.paths().size(), std::size(cases)) << "every value reached the one route as a single segment";
    EXPECT_EQ(server.paths()[0], "/aud/sport/%2E%2E%2F%2E%2E%2Fescape");
}

TEST_F(TervoNativeAudiencesTest, GroupAndClientReferenceArePathComponentsBeforeTheEndpointsQuery) {
    const std::pair<std::string, std::string> cases[] = {
        {"?key=k", "/aud/sport/ref1?key=k"},
        {"/?key=k&v=2", "/aud/news/ref1?key=k&v=2"},
        {"/", "/aud/home/ref1"},
    };
    // A different group for each case keeps the cache out of it; a repeated group and reference
    // would be answered from the file, and the path count would stay behind i + 1.
    const std::string groups[] = {"sport", "news", "home"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        auto answer = ask(groups[i], "ref1", server.endpoint() + cases[i].first);
        EXPECT_EQ(answer->audiences, Value(Value::Array{groups[i], "ref1"}));
        ASSERT_EQ(server.paths().size(), i + 1);
        EXPECT_EQ(server.paths()[i], cases[i].second);
    }
}

TEST_F(TervoNativeAudiencesTest, OnlyA2xxObjectAnswerIsCached) {
    auto notFound = ask("missing");
    EXPECT_EQ(notFound->audiences, Value(Value::Array{"fallback"})) << "an object body is still delivered";
    EXPECT_FALSE(exists(cacheFile("ref1", "missing")));
    ask("missing");
    // The count shows that the 404 answer was delivered without being stored: a stored one would
    // have left it at 1.
    EXPECT_EQ(server.paths().size(), 2u) << "and asked again";

    EXPECT_FALSE(ask("broken")->audiences);
    EXPECT_TRUE(loggedStartingWith("getAudiences JSON decoding failed: "));
    EXPECT_FALSE(ask("list")->audiences) << "an array is no answer";
    EXPECT_FALSE(exists(cacheFile("ref1", "broken")));
    EXPECT_FALSE(exists(cacheFile("ref1", "list")));

    auto bare = ask("bare");
    EXPECT_FALSE(bare->audiences) << "no \"audiences\" key";
    // Caching depends on the status and on the root being an object, not on the key being there,
    // so this file exists although nothing was delivered.
    EXPECT_TRUE(exists(cacheFile("ref1", "bare"))) << "yet a successful answer";
}

TEST_F(TervoNativeAudiencesTest, ANetworkFailureLeavesTheOlderFileAlone) {
    ask("sport");
    const auto file = cacheFile("ref1", "sport");
    // Two days old, so the next question has to go to the network instead of using the file.
    ASSERT_NO_FATAL_FAILURE(setAge(file, 2 * 86400));
    // Nothing is expected to listen on this port, so the connection itself fails and no HTTP
    // answer arrives.
    EXPECT_FALSE(ask("sport", "ref1", "http://127.0.0.1:1/aud")->audiences);
    EXPECT_TRUE(loggedStartingWith("getAudiences failed: "));
    EXPECT_FALSE(AudiencesService::wasFileModifiedLessThanDayAgo(file));
    EXPECT_EQ(foundation::FileManager::defaultManager().stringContentsOfFile(file).value(),
              "{\"audiences\":[\"sport\",\"ref1\"]}");

    // Writing the file also renews its modification time, so it counts as fresh while its content
    // no longer parses.
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(file, std::string_view("{broken")));
    EXPECT_FALSE(ask("sport")->audiences) << "a fresh but unreadable answer is not replaced by a request";
    // Only the first question reached this server: the second went to the other port and the third
    // stopped at the file.
    EXPECT_EQ(server.paths().size(), 1u);
}

TEST_F(TervoNativeAudiencesTest, CleaningRemovesStaleItemsOrEverything) {
    ask("fresh");
    ask("stale");
    const auto folder = AudiencesService::audiencesCacheDir();
    ASSERT_NO_FATAL_FAILURE(setAge(cacheFile("ref1", "stale"), 86401));
    // A subfolder with one old and one new file shows that age is judged for each nested file, not
    // for the folder as a whole.
    const auto nested = folder + "/nested";
    ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(nested, true));
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(nested + "/old", std::string_view("x")));
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(nested + "/new", std::string_view("y")));
    ASSERT_NO_FATAL_FAILURE(setAge(nested + "/old", 3 * 86400));
    AudiencesService::cleanOutdatedCachedResponsesForcing(false);
    waitForCleaning([&] { return !exists(cacheFile("ref1", "stale")) && !exists(nested + "/old"); });
    // Checked after the queue has gone idle, so a wrong removal would already have happened.
    EXPECT_TRUE(exists(cacheFile("ref1", "fresh")));
    EXPECT_TRUE(exists(nested + "/new"));

    AudiencesService::cleanOutdatedCachedResponsesForcing(true);
    // Forcing removes the folder itself, fresh files included, where the earlier pass left it in
    // place.
    waitForCleaning([&] { return !exists(folder); });
    ask("fresh");
    // Two questions at the start and this one make three; a surviving "fresh" file would have kept
    // the count at 2.
    EXPECT_EQ(server.paths().size(), 3u) << "after a full clean the question goes to the network";
}
