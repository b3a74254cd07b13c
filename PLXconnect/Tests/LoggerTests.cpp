// The in-SDK log: entry texts, colours, time stamps and delivery on the main queue.

#include <gtest/gtest.h>

#include <thread>

#include "PLXconnect/Logger.hpp"
#include "PLXconnect/Queue.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/URLError.hpp"

using plxconnect::Logger;
using plxconnect::LogType;
using plxconnect::Queue;
using plxconnect::RequestError;

namespace {

// Checks what the shared logger hands to its listeners: the text, type, colour and time stamp of
// each entry, and when it arrives. A test logs through the logger, then calls clock.advance(0),
// which runs the waiting main queue work without moving the time, and reads what the recorder
// collected. Reading the log before that step finds it empty. Two further tests need no fixture
// and check the colour values and the hex parser directly.
class LoggerTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the manual clock is in place before the
    // recorder and the first log call.
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    plxtest::Recorder recorder{{}};
    const std::shared_ptr<Logger>& logger = Logger::shared();

    // Delivers what is waiting and expects exactly one entry in the whole log, so a test that
    // calls it twice has to clear the log in between. EXPECT does not stop the test, so an empty
    // log returns a blank entry instead of calling front() on nothing.
    plxtest::LogEntry only() {
        clock.advance(0);
        EXPECT_EQ(recorder.log.size(), 1u);
        return recorder.log.empty() ? plxtest::LogEntry{} : recorder.log.front();
    }
};

struct ColourCase {
    const char* text;
    // The sign of red alone selects gray; green and blue are -1 just to fill the row.
    int red, green, blue;  // -1: gray
};

}  // namespace

TEST(LogType, RawValuesAreTheEntryColoursAndReadBackCaseSensitively) {
    EXPECT_EQ(rawValue(LogType::info), "#FCD12A");
    EXPECT_EQ(rawValue(LogType::request), "#578018");
    EXPECT_EQ(rawValue(LogType::error), "#FF0000");
    // This value has no # and is in lower case, unlike the other three, and reading it back
    // depends on that exact spelling.
    EXPECT_EQ(rawValue(LogType::keywords), "2832c2");
    for (auto type : {LogType::info, LogType::request, LogType::error, LogType::keywords})
        EXPECT_EQ(plxconnect::logTypeFromRawValue(rawValue(type)), type);
    EXPECT_EQ(plxconnect::logTypeFromRawValue("#fcd12a"), std::nullopt);
    EXPECT_EQ(plxconnect::logTypeFromRawValue("2832C2"), std::nullopt);

    // The missing # does not matter for the colour: 2832c2 gives 40, 50 and 194 out of 255.
    auto keywords = plxconnect::color(LogType::keywords);
    EXPECT_EQ(keywords, uikit::UIColor(0x28 / 255.0, 0x32 / 255.0, 0xC2 / 255.0, 1.0));
}

TEST(ColorFromHex, ReadsSixDigitsAndFallsBackToGrayOrWhatWasScanned) {
    // After trimming the ends and dropping one #, exactly six characters must remain, or the
    // result is gray: ##FCD12A leaves seven, #FCD12A00 eight. Characters are counted, not bytes,
    // as the six umlauts take twelve bytes in UTF-8 and still get past the length check. The
    // scanned digits form one number, so 12G456 yields 0x000012, which is blue 0x12 with red and
    // green 0.
    const ColourCase cases[] = {
        {"2832c2", 0x28, 0x32, 0xC2},
        {"  #FCD12A\n", 0xFC, 0xD1, 0x2A},
        {"#ABC", -1, -1, -1},
        {"##FCD12A", -1, -1, -1},
        {"", -1, -1, -1},
        {"#FCD12A00", -1, -1, -1},
        {"12G456", 0x00, 0x00, 0x12},  // the scan stops at G and keeps 0x12
        {"G12345", 0, 0, 0},           // nothing scanned: black
        {"äöüäöü", 0, 0, 0},           // six characters, no digit
        {"\u00A0#fcd12a\u2028", 0xFC, 0xD1, 0x2A},  // Unicode spaces at the ends are trimmed too
        {"\u00A0\u00A0", -1, -1, -1},
        {"#\u00A0fcd12", 0, 0, 0},  // a space inside is a character: scanned to nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto colour = Queue::colorFromHex(c.text);
        if (c.red < 0) {
            EXPECT_EQ(colour, uikit::UIColor::grayColor());
        } else {
            // Dividing by 255.0 keeps the fraction; with an integer 255 each channel below full
            // would become 0.
            EXPECT_EQ(colour, uikit::UIColor(c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0));
        }
    }
}

TEST_F(LoggerTest, KeywordEntriesListTheKeywordsOrSayEmpty) {
    // No list and an empty list must give the same text, so a reader of the log cannot tell them
    // apart.
    logger->logKeywords(std::nullopt);
    logger->logKeywords(std::vector<std::string>{});
    logger->logKeywords(std::vector<std::string>{"wohnung", "zuerich"});
    clock.advance(0);
    ASSERT_EQ(recorder.texts(),
              (std::vector<std::string>{"KEYWORDS\nEMPTY", "KEYWORDS\nEMPTY", "KEYWORDS\nwohnung\nzuerich"}));
    for (const auto& entry : recorder.log) {
        EXPECT_EQ(entry.type, LogType::keywords);
        EXPECT_TRUE(entry.uniformlyColoured);
    }
}

TEST_F(LoggerTest, ErrorEntriesShowEndpointBodyAndCode) {
    // Without a body the ERROR line is left out, while the URL line stays with nothing after the
    // dash. The code line comes last and has no line break after it.
    logger->logError(RequestError{-10, std::nullopt, std::nullopt});
    // This ready-made error has the same code -10 as the one above but brings its own endpoint,
    // with a leading slash, and its own body.
    logger->logError(RequestError::PLXNotInitializedError());
    logger->logError(RequestError{404, "{\"detail\":\"Not found.\"}", "keywords"});
    clock.advance(0);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{
                                    "URL - \nRESPONSE CODE - -10",
                                    "URL - /gps\nERROR - SDK Not initialized\nRESPONSE CODE - -10",
                                    "URL - keywords\nERROR - {\"detail\":\"Not found.\"}\nRESPONSE CODE - 404",
                                }));
    for (const auto& entry : recorder.log) {
        EXPECT_EQ(entry.type, LogType::error);
        EXPECT_TRUE(entry.uniformlyColoured);
    }
}

TEST_F(LoggerTest, RequestEntriesNameTheLastPathComponentTheErrorAndTheHttpStatus) {
    // The address ends in a slash, yet the entry must name keywords and not an empty component.
    foundation::URLRequest request(foundation::URL::create("https://partner.example/sdk/v1/keywords/"));
    auto url = *request.url();
    logger->logRequest(request, foundation::HTTPURLResponse::create(url, 200), nullptr, std::nullopt);
    // The optional last argument becomes the first line of the entry. With no response there is no
    // code line, so the text ends with the line break after the error.
    logger->logRequest(request, nullptr, foundation::URLError::make(foundation::URLError::Code::timedOut, url),
                       std::string("retry"));
    // A response that is no HTTP response has no code line.
    logger->logRequest(request, std::make_shared<foundation::URLResponse>(url, std::nullopt, -1, std::nullopt), nullptr,
                       std::nullopt);
    logger->logRequest(foundation::URLRequest(std::nullopt), nullptr, nullptr, std::nullopt);
    clock.advance(0);
    // Stops the test here on a wrong count, because the indexed reads below would run past the end
    // of the log.
    ASSERT_EQ(recorder.log.size(), 4u);
    EXPECT_EQ(recorder.log[0].text, "URL - keywords\nRESPONSE CODE - 200");
    EXPECT_EQ(recorder.log[1].text,
              "retry\nURL - keywords\nERROR - " +
                  foundation::URLError::localizedDescriptionForCode(foundation::URLError::Code::timedOut) + "\n");
    EXPECT_EQ(recorder.log[2].text, "URL - keywords\n");
    EXPECT_EQ(recorder.log[3].text, "URL - \n");
    for (const auto& entry : recorder.log) EXPECT_EQ(entry.type, LogType::request);
}

TEST_F(LoggerTest, InfoEntriesKeepTheirTextAndCarryTheLocalTimeOfLogging) {
    logger->logInfo(LogType::info, "App entered foreground");
    auto entry = only();
    EXPECT_EQ(entry.text, "App entered foreground");
    EXPECT_EQ(entry.type, LogType::info);
    // The manual clock starts at 22:13:20 UTC, 23:13:20 in Zurich.
    EXPECT_EQ(entry.timestamp, "14.11.2023 23:13:20\n");
}

TEST_F(LoggerTest, EntriesFollowTheDevicesTimeZoneWhenItChanges) {
    logger->logInfo(LogType::info, "in Zurich");
    EXPECT_EQ(only().timestamp, "14.11.2023 23:13:20\n");
    // Without this the Zurich entry would still be in the log and only() would count two.
    recorder.log.clear();
    foundation::TimeZone::setCurrent(foundation::TimeZone::create("Asia/Tokyo"));
    logger->logInfo(LogType::info, "in Tokyo");
    // Tokyo is nine hours ahead of UTC, so 22:13:20 becomes 07:13:20 on the following day. The
    // stamp is kept in a variable so that the zone can be put back before the check.
    const auto tokyo = only().timestamp;
    foundation::TimeZone::setCurrent(std::nullopt);
    EXPECT_EQ(tokyo, "15.11.2023 07:13:20\n");
}

TEST_F(LoggerTest, AnEntryKeepsTheTimeZoneItWasLoggedInThoughItIsReadAfterAChange) {
    foundation::TimeZone::setCurrent(foundation::TimeZone::create("Asia/Tokyo"));
    logger->logInfo(LogType::info, "in Tokyo");
    // The zone changes back after logging but before delivery. A stamp worked out on delivery
    // would read 14.11.2023 23:13:20, so the zone has to be fixed at the moment of the log call.
    foundation::TimeZone::setCurrent(std::nullopt);
    EXPECT_EQ(only().timestamp, "15.11.2023 07:13:20\n");
}

TEST_F(LoggerTest, EntriesArePostedLaterOnTheMainQueueInTheOrderTheyWereLogged) {
    logger->logInfo(LogType::info, "first");
    EXPECT_TRUE(recorder.log.empty()) << "posting waits for the main queue";
    // The thread starts after the first entry was logged and is joined before the queue runs, so
    // the order of the three calls is certain and the captured references stay valid.
    std::thread([&] {
        logger->logInfo(LogType::error, "second");
        logger->logInfo(LogType::request, "third");
    }).join();
    clock.advance(0);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"first", "second", "third"}));
}
