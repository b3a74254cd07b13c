#pragma once
// A running listing service per test, and a plain HTTP client for it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "tools/listing-service/Credentials.hpp"

namespace listingservice::test {

struct Answer {
    int status = 0;
    std::string body;
    /// Set when no complete answer arrived: which step failed ("Connection", "Read", ...).
    std::optional<std::string> error;

    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

/// One request to the service at `port`.
inline Answer call(int port, const quelmo::test::HttpCall& request) {
    std::string failure;
    auto answer = quelmo::test::httpCall(port, request, &failure);
    if (!answer) return Answer{0, {}, failure};
    return Answer{answer->status, answer->body, std::nullopt};
}

inline Answer get(int port, const std::string& path, const quelmo::test::QueryParams& query = {}) {
    return call(port, {.path = path, .params = query});
}

/// The access token the first configured client is given for the alert scope; empty when none came.
inline std::string alertScopeToken(int port) {
    const auto client = tokenClientPairs().front();
    auto answer = quelmo::test::httpCall(
        port, {.method = "POST",
               .path = "/oauth2/token",
               .headers = {{"Authorization", basicAuthorizationField(client.user, client.password)}},
               .body = "grant_type=client_credentials&client_id=" + std::string(client.user) + "&scope=sn/default",
               .contentType = "application/x-www-form-urlencoded"});
    if (!answer) return {};
    auto body = nlohmann::json::parse(answer->body, nullptr, false);
    const auto token = body.is_object() ? body.find("access_token") : body.end();
    return token != body.end() && token->is_string() ? token->get<std::string>() : std::string();
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
    }
    void TearDown() override {
        if (!service) return;
        auto stopped = service->stop();
        EXPECT_TRUE(stopped) << stopped.error()->localizedDescription();
    }

    Answer get(const std::string& path, const quelmo::test::QueryParams& query = {}) {
        return listingservice::test::get(service->port(), path, query);
    }

    std::shared_ptr<quelmo::test::ListingService> service;
};

}  // namespace listingservice::test
