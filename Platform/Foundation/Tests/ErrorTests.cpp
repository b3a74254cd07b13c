/*
 * Checks how failures are carried and reported: through Result, as fatal exits and as exceptions,
 * along with the overrides of environment values and the location of the sandbox folders. Errors
 * travel as shared objects, so a Result made from another one must hold the very same object,
 * which can then be asked for by its concrete type.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {
class CustomError : public Error {
public:
    std::string domain() const override { return "Custom"; }
    long code() const override { return 7; }
    std::string localizedDescription() const override { return "custom failure"; }
};
}  // namespace

TEST(Result, CarriesTheSameErrorObjectAndItsKind) {
    auto error = std::make_shared<const CustomError>();
    Result<int> failed = ErrorPtr(error);
    // There is no int to convert, so map only changes the value type and hands the error on.
    // Comparing the pointers shows that it was neither copied nor wrapped.
    Result<std::string> passedOn = failed.map([](int v) { return std::to_string(v); });
    ASSERT_FALSE(passedOn.ok());
    EXPECT_EQ(passedOn.error().get(), error.get());
    EXPECT_NE(passedOn.errorAs<CustomError>(), nullptr);
    EXPECT_EQ(passedOn.errorAs<NSError>(), nullptr);

    Result<int> good = 41;
    EXPECT_EQ(good.map([](int v) { return v + 1; }).value(), 42);
    Result<void> none;
    EXPECT_TRUE(none.ok());
    // Asking a success for its error gives null, the same answer as asking a failure for the wrong
    // type.
    EXPECT_EQ(none.errorAs<CustomError>(), nullptr);
}

TEST(NSErrorDescription, FallsBackToDomainAndCode) {
    // Without a description of its own, the error builds this sentence from its domain and code.
    EXPECT_EQ(NSError("NSURLErrorDomain", -1001).localizedDescription(),
              "The operation couldn\u2019t be completed. (NSURLErrorDomain error -1001.)");
    EXPECT_EQ(NSError::withDescription("D", 1, "Bad thing")->localizedDescription(), "Bad thing");
}

TEST(ResultDeathTest, ValueOfFailureIsFatalWithMessage) {
    Result<int> failed = NSError::withDescription("D", 1, "broken pipe");
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH((void)failed.value(), "Fatal error: value\\(\\) of a failed Result: broken pipe");
}

TEST(FatalErrorDeathTest, PrintsItsMessage) { EXPECT_DEATH(fatalError("no store"), "Fatal error: no store"); }

TEST(NSException, CarriesNameReasonAndUserInfo) {
    try {
        NSException::raise("QMCNMissingCompletion", "completion is required", {{"path", "/x"}});
        // Reached only if raise returns instead of throwing.
        FAIL();
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "QMCNMissingCompletion");
        EXPECT_EQ(e.reason(), "completion is required");
        EXPECT_EQ(e.userInfo().at("path"), "/x");
    }
}

TEST(ProcessEnvironment, OverridesHideAndReplaceWithoutTouchingTheRealEnvironment) {
    auto& info = ProcessInfo::processInfo();
    ASSERT_TRUE(info.environmentValue("TZ").has_value());
    // An override without a value hides the variable from both the single lookup and the full map.
    // Removing the override uncovers the real value, which shows that the environment itself was
    // left as it was.
    info.setEnvironmentOverride("TZ", std::nullopt);
    EXPECT_FALSE(info.environmentValue("TZ").has_value());
    EXPECT_EQ(info.environment().count("TZ"), 0u);
    info.setEnvironmentOverride("apiBaseUrl", "http://127.0.0.1:1/");
    EXPECT_EQ(info.environment().at("apiBaseUrl"), "http://127.0.0.1:1/");
    info.removeEnvironmentOverride("TZ");
    EXPECT_TRUE(info.environmentValue("TZ").has_value());
}

TEST(Sandbox, LivesInTheFreshTestHome) {
    EXPECT_EQ(Sandbox::homeDirectory(), quelmo::test::testHome());
    EXPECT_EQ(Sandbox::preferencesDirectory(), quelmo::test::testHome() + "/Library/Preferences");
    EXPECT_TRUE(std::filesystem::is_directory(Sandbox::documentsDirectory()));
}
