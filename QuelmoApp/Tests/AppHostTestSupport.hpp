#pragma once
// The application itself run in the terminal host by a test, as a person would
// start it through scripts/run: against the local listing service, in the
// test's own home, with no terminal input.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "TestSupport/ListingService.hpp"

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

}  // namespace quelmoapptest
