#pragma once
// A running listing service per test, and a plain HTTP client for it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestSupport/ListingService.hpp"

namespace listingservice::test {

struct Answer {
    int status = 0;
    std::string body;
    /// Set when no complete answer arrived.
    std::optional<httplib::Error> error;

    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

inline Answer get(int port, const std::string& path, const httplib::Params& query = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(120));
    auto result = client.Get(path, query, httplib::Headers{});
    if (!result) return Answer{0, {}, result.error()};
    return Answer{result->status, result->body, std::nullopt};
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

    Answer get(const std::string& path, const httplib::Params& query = {}) {
        return listingservice::test::get(service->port(), path, query);
    }

    std::shared_ptr<quelmo::test::ListingService> service;
};

}  // namespace listingservice::test
