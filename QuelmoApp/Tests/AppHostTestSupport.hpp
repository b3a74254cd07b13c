#pragma once
// The application itself run in the terminal host by a test, as a person would
// start it through scripts/run: against the local listing service, in the
// test's own home, with no terminal input.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"

namespace quelmoapptest {

/// The host's run of the application with `arguments`, against the listing service at `apiBaseUrl`.
inline quelmo::test::ChildRun runQuelmoApp(const std::vector<std::string>& arguments, const std::string& apiBaseUrl) {
    std::vector<std::string> argv{quelmo::test::binaryDirectory() + "/QuelmoApp"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    quelmo::test::ChildOptions options;
    options.environment = {"apiBaseUrl=" + apiBaseUrl, "QUELMO_HOME=" + quelmo::test::testHome()};
    options.noInput = true;
    return quelmo::test::runChild(argv, {}, options);
}

/// `script` walked in English with the screen audit on.
inline quelmo::test::ChildRun runAuditedScript(const std::string& script, const std::string& apiBaseUrl) {
    return runQuelmoApp({"--audit", "--language", "en", "--script", script}, apiBaseUrl);
}

/// A path named `name` in the test's home, for a script or a screenshot.
inline std::string homePath(const std::string& name) {
    return (std::filesystem::path(quelmo::test::testHome()) / name).string();
}

/// `script` written to `name` in the test's home; its path, for the host's --script.
inline std::string writeScript(const std::string& name, const std::string& script) {
    const auto path = homePath(name);
    std::ofstream(path) << script;
    return path;
}

/// The number the host gave the first element whose label matches the regular expression
/// `labelPattern` from its start, on the screens printed from the command line `command` on.
inline std::string elementNumberMatching(const std::string& output, const std::string& command,
                                         const std::string& labelPattern) {
    const auto from = output.find("> " + command);
    if (from == std::string::npos) return {};
    std::smatch number;
    const auto after = output.substr(from);
    if (!std::regex_search(after, number, std::regex("\\[(\\d+) " + labelPattern))) return {};
    return number[1].str();
}

/// The number the host gave the element labelled `label` on the screens printed from `command` on.
inline std::string elementNumber(const std::string& output, const std::string& command, const std::string& label) {
    return elementNumberMatching(output, command, label + "\\]");
}

/// A phone screenshot's pixels (780 by 1688, scale 2) as a test reads them.
class PhoneShot {
public:
    using Pixel = std::array<int, 3>;

    explicit PhoneShot(const std::string& path) : image_(uikit::UIImage::imageWithContentsOfFile(path)) {}
    /// Read and of the phone's size.
    bool ok() const { return image_ && image_->pixelWidth() == 780 && image_->pixelHeight() == 1688; }
    Pixel pixel(int x, int y) const {
        const auto& rgba = image_->rgba();
        const auto at = (static_cast<std::size_t>(y) * 780 + static_cast<std::size_t>(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    /// How many pixels of the rectangle `matches` accepts.
    template <class Matches>
    int countIn(int left, int top, int right, int bottom, Matches&& matches) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) count += matches(pixel(x, y)) ? 1 : 0;
        }
        return count;
    }

    static bool magenta(const Pixel& p) { return p[0] > p[1] + 80 && p[2] > p[1] + 20; }
    static constexpr Pixel white{255, 255, 255};

private:
    uikit::UIImagePtr image_;
};

/// A walk of the application against a listing service of its own, started before each test and
/// stopped after it, so no test leaves a service running when one of its assertions ends it early.
class HostWalk : public ::testing::Test {
protected:
    using DataSet = quelmo::test::ListingService::DataSet;
    explicit HostWalk(DataSet dataSet = DataSet::small) : dataSet_(dataSet) {}

    void SetUp() override {
        auto started = quelmo::test::ListingService::start(dataSet_);
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
    }
    void TearDown() override {
        if (service) {
            EXPECT_TRUE(service->stop().ok());
        }
    }

    std::shared_ptr<quelmo::test::ListingService> service;

private:
    DataSet dataSet_;
};

/// The service's remote-configuration entries with `values` set over its current ones. Its own
/// entries turn the start screen and the new location picker on; a walk of the search form or of
/// the older geo-area screen turns them off, as scripts/run turns the start screen off.
inline void setRemoteEntries(quelmo::test::ListingService& service, const std::map<std::string, std::string>& values) {
    auto answer = service.controlAnswer("GET", "remote-config", "");
    ASSERT_TRUE(answer.ok());
    auto state = foundation::JSONSerialization::jsonObject(answer.value());
    ASSERT_TRUE(state.ok());
    auto entries = *state.value()["entries"].asDictionary();
    for (const auto& [key, value] : values) entries.set(key, value);
    foundation::Value::Dictionary body;
    body.set("entries", foundation::Value(std::move(entries)));
    auto text = foundation::JSONSerialization::string(foundation::Value(std::move(body)));
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(service.controlAnswer("POST", "remote-config", text.value()).ok());
}

/// A walk of the search tab: the full data set, the start screen turned off as scripts/run turns
/// it off, `entries` set over the service's own, and the application's texts in this process for
/// the titles the test compares.
class SearchTabWalk : public HostWalk {
protected:
    explicit SearchTabWalk(std::map<std::string, std::string> entries = {})
        : HostWalk(DataSet::full), entries_(std::move(entries)) {
        entries_.emplace("newStartScreenEnabled", "false");
    }

    void SetUp() override {
        useApplicationMainBundle();
        HostWalk::SetUp();
        if (HasFatalFailure()) return;
        setRemoteEntries(*service, entries_);
    }

private:
    std::map<std::string, std::string> entries_;
};

/// The screen the host printed after the `nth` (from 1) occurrence of the command line `command`.
inline std::string screenAfter(const std::string& output, const std::string& command, int nth = 1) {
    std::size_t from = 0;
    for (int i = 0; i < nth; ++i) {
        from = output.find("> " + command + "\n", from);
        if (from == std::string::npos) return {};
        from += command.size() + 3;
    }
    const auto to = output.find("\n> ", from);
    return output.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

/// The rows of the result list on each screen the host printed: 0-based row number → the row's
/// element line (its label, or, for a row without one, its first inner element's).
inline std::map<int, std::string> rowsShown(const std::string& output) {
    std::map<int, std::string> rows;
    std::istringstream lines(output);
    std::string line;
    const std::regex range(R"(^\[\d+ list\]  rows (\d+)–(\d+) of \d+)");
    const std::regex row(R"(^  \[\d+( [^\]]*)?\]$)");
    const std::regex inner(R"(^    \[\d+ ([^\]]*)\])");
    int next = -1, last = -1;
    bool rowOpen = false;
    std::string pending;
    auto close = [&] {
        if (rowOpen && next <= last) rows.emplace(next++, pending);
        rowOpen = false;
    };
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_search(line, match, range)) {
            close();
            next = std::stoi(match[1]) - 1;
            last = std::stoi(match[2]) - 1;
        } else if (next >= 0 && std::regex_match(line, match, row)) {
            close();
            const auto label = match[1].str();
            // The section header's sort button is no row.
            if (label == " Top offers" || label == " Latest") continue;
            rowOpen = true;
            pending = label;
        } else if (rowOpen && pending.empty() && std::regex_search(line, match, inner)) {
            pending = match[1].str();
        } else if (!line.starts_with("  ")) {
            close();
            if (!line.starts_with("[")) next = -1;
        }
    }
    close();
    return rows;
}

/// What the service's search answers a query.
struct ListingSearchAnswer {
    std::int64_t total = -1;
    /// "street, postal code locality" of the first hit; empty without one.
    std::string firstAddress;
};

/// The service's search (POST search/listings) asked with `query` (the request's "query"
/// member), its first hit in `sortBy` descending order.
inline ListingSearchAnswer askListingSearch(int port, const foundation::Value& query,
                                            const std::string& sortBy = "listingType") {
    using foundation::Value;
    ListingSearchAnswer answer;
    Value::Dictionary body;
    body.set("query", query);
    body.set("from", Value(std::int64_t{0}));
    body.set("size", Value(std::int64_t{1}));
    body.set("sortBy", Value(sortBy));
    body.set("sortDirection", Value(std::string("desc")));
    body.set("trackTotalHits", Value(true));
    auto text = foundation::JSONSerialization::string(Value(std::move(body)));
    EXPECT_TRUE(text.ok());
    if (!text.ok()) return answer;
    auto searched = quelmo::test::httpCall(
        port, {.method = "POST", .path = "/search/listings", .body = text.value(), .contentType = "application/json"});
    EXPECT_TRUE(searched && searched->status == 200) << (searched ? searched->body : std::string("no answer"));
    if (!searched || searched->status != 200) return answer;
    auto page = foundation::JSONSerialization::jsonObject(searched->body);
    EXPECT_TRUE(page.ok());
    if (!page.ok()) return answer;
    if (auto total = page.value()["total"].asInt64()) answer.total = *total;
    const auto& address = page.value()["results"][0]["listing"]["address"];
    const auto* street = address["street"].asString();
    const auto* zip = address["postalCode"].asString();
    const auto* locality = address["locality"].asString();
    if (street && zip && locality) answer.firstAddress = *street + ", " + *zip + " " + *locality;
    return answer;
}

}  // namespace quelmoapptest
