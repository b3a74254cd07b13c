#pragma once
// The application itself run in the terminal host by a test, as a person would
// start it through scripts/run: against the local listing service, in the
// test's own home, with no terminal input.

#include <string>
#include <vector>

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

}  // namespace quelmoapptest
