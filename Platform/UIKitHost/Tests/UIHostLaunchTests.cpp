#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLServiceGeocodingSource.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKitHost/UIHostOptions.hpp"

namespace {

TEST(UIHostLaunch, InstallsTheServiceGeocodingSourceOnlyForALoopbackApiBaseUrl) {
    struct Case {
        const char* behaviour;
        std::optional<std::string> apiBaseUrl;
        std::optional<std::string> root;
    };
    const Case cases[] = {
        {"a loopback service", "http://127.0.0.1:5601/", "http://127.0.0.1:5601"},
        {"localhost", "http://localhost:5602", "http://localhost:5602"},
        {"a remote host", "https://api.example.org/", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        corelocation::CLGeocoder::setGeocodingSource(nullptr);
        foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", c.apiBaseUrl);
        uikithost::prepareHostLaunch(uikithost::UIHostOptions{});
        auto source = std::dynamic_pointer_cast<corelocation::CLServiceGeocodingSource>(
            corelocation::CLGeocoder::geocodingSource());
        ASSERT_EQ(source != nullptr, c.root.has_value());
        if (source) {
            EXPECT_EQ(source->serviceRoot(), *c.root);
        }
    }
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", std::nullopt);
    corelocation::CLGeocoder::setGeocodingSource(nullptr);
}

}  // namespace
