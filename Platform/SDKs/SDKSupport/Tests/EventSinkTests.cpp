/*
 * Checks the sink's file format by a write and read round trip, and the choice of service root by
 * a table of environment values. The sink test also writes to the file directly, as another
 * process might.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace {

using foundation::ProcessInfo;

TEST(EventSink, RecordsComeBackInOrderAndAMalformedLineIsAnError) {
    auto sink = sdksupport::EventSink::named("sink-test");
    // The same name must give the same object, not merely an equal path.
    EXPECT_EQ(sink, sdksupport::EventSink::named("sink-test"));
    sink->append({{"event", "one"}});
    sink->append({{"event", "two"}, {"url", "http://a/b"}});
    auto records = sink->records();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 2u);
    EXPECT_EQ(records.value()[1]["event"].stringOr(""), "two");
    EXPECT_EQ(records.value()[1]["url"].stringOr(""), "http://a/b");

    // Goes around the sink to add an unfinished object. The two good records before it do not
    // rescue the read: one bad line makes the whole result an error.
    FILE* file = std::fopen(sink->path().c_str(), "a");
    ASSERT_NE(file, nullptr);
    std::fputs("{\"cut\": \n", file);
    std::fclose(file);
    EXPECT_FALSE(sink->records().ok());
}

TEST(LoopbackServiceRoot, OnlyLoopbackHostsOfApiBaseUrlGiveARoot) {
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> root;
    };
    // The accepted rows lose their path or trailing slash and have the host in small letters; the
    // others fail for a missing value, a foreign host, a scheme other than http or https, or text
    // that is no URL.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"http://localhost:8080/", "http://localhost:8080"},
        {"http://127.0.0.1:9/api", "http://127.0.0.1:9"},
        {"http://LOCALHOST:7", "http://localhost:7"},
        {"https://api.example.test/", std::nullopt},
        {"ftp://localhost/", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases) {
        ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", c.value);
        EXPECT_EQ(sdksupport::loopbackServiceRoot(), c.root) << c.value.value_or("(none)");
    }
}

}  // namespace
