#include <gtest/gtest.h>

#include <future>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/SDKs/InstallationIdentity/Installations.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using installationidentity::InstallationAuthTokenResult;
using installationidentity::Installations;

template <class T>
foundation::Result<T> awaitAnswer(std::function<void(foundation::Completion<T>)> start) {
    auto promise = std::make_shared<std::promise<foundation::Result<T>>>();
    auto future = promise->get_future();
    start(foundation::Completion<T>([promise](foundation::Result<T> result) { promise->set_value(std::move(result)); }));
    EXPECT_EQ(future.wait_for(quelmo::test::waitLimit), std::future_status::ready);
    return future.get();
}

foundation::Result<std::string> identifier() {
    return awaitAnswer<std::string>([](auto completion) { Installations::installations().installationID(std::move(completion)); });
}

foundation::Result<InstallationAuthTokenResult> token(bool forcing) {
    return awaitAnswer<InstallationAuthTokenResult>(
        [forcing](auto completion) { Installations::installations().authTokenForcingRefresh(forcing, std::move(completion)); });
}

TEST(Installations, IdentifierIsStableAndTokensRenewWhenForcedOrExpired) {
    auto& clock = quelmo::test::useManualClock();
    auto first = identifier();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value().size(), 22u);
    EXPECT_EQ(identifier().value(), first.value());

    auto a = token(false);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(token(false).value().authToken, a.value().authToken) << "a valid token is kept";
    auto forced = token(true);
    EXPECT_NE(forced.value().authToken, a.value().authToken);
    clock.advance(Installations::tokenLifetime);
    EXPECT_NE(token(false).value().authToken, forced.value().authToken) << "an expired token is replaced";
    EXPECT_EQ(identifier().value(), first.value()) << "the identifier never changes";

    auto stored = foundation::FileManager::defaultManager().stringContentsOfFile(foundation::Sandbox::libraryDirectory() +
                                                                                 "/SDKs/Installation.json");
    ASSERT_TRUE(stored.ok());
    EXPECT_NE(stored.value().find(first.value()), std::string::npos);

    auto records = sdksupport::EventSink::named("installations")->records();
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records.value().size(), 7u);
    std::string sinkText;
    for (const auto& record : records.value()) sinkText += record.description();
    EXPECT_EQ(sinkText.find(forced.value().authToken), std::string::npos) << "the sink never holds a token";
}

TEST(Installations, UnwritableStorageIsAnErrorForBothQuestions) {
    // A file where the state folder belongs makes every write fail.
    ASSERT_TRUE(foundation::FileManager::defaultManager()
                    .writeAtomically(foundation::Sandbox::libraryDirectory() + "/SDKs", std::string_view("x"))
                    .ok());
    auto id = identifier();
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error()->domain(), installationidentity::InstallationsErrorDomain);
    EXPECT_FALSE(token(true).ok());
}

}  // namespace
