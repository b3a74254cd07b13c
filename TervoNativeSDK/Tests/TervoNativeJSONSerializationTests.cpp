/*
 * Checks the JSON text that zba_dataWithJSONObject writes for dictionaries and arrays, and that
 * other inputs give a result that tests false.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TervoNativeSDK/Source/JSONSerialization/NSJSONSerialization+TervoNative.hpp"

using namespace tervonativesdk;
using foundation::Value;

TEST(TervoNativeJSONSerialization, SlashesAreWrittenPlainFromSystem13On) {
    auto& process = foundation::ProcessInfo::processInfo();
    const Value object = Value::Dictionary{{"url", "https://a.example/b"}};

    process.setOperatingSystemVersion(foundation::OperatingSystemVersion{13, 0, 0});
    EXPECT_EQ(zba_dataWithJSONObject(object)->toString(), R"({"url":"https://a.example/b"})");
    process.setOperatingSystemVersion(foundation::OperatingSystemVersion{12, 4, 0});
    EXPECT_EQ(zba_dataWithJSONObject(object)->toString(), R"({"url":"https:\/\/a.example\/b"})");
}

TEST(TervoNativeJSONSerialization, OnlyEncodableDictionariesAndArraysGiveBytes) {
    EXPECT_EQ(zba_dataWithJSONObject(Value::Array{1, nullptr})->toString(), "[1,null]");
    EXPECT_FALSE(zba_dataWithJSONObject(Value(42)));
    EXPECT_FALSE(zba_dataWithJSONObject(Value("text")));
    // JSON has no form for NaN, so one such value makes the whole dictionary fail.
    EXPECT_FALSE(zba_dataWithJSONObject(Value::Dictionary{{"nan", std::nan("")}}));
}
