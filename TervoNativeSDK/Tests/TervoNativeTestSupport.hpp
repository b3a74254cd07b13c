#pragma once
// What the SDK's tests share: a manual clock installed before anything reads
// the clock, and a view of the SDK's log lines as they reach the system log.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TestSupport/Harness.hpp"

namespace tervotest {

class ClockedTest : public ::testing::Test {
protected:
    foundation::ManualClock& clock = quelmo::test::useManualClock();
};

/// Collects the texts of the log messages that reach it, from any thread.
class LineSink final : public tervonativesdk::TervoNativeLogSink {
public:
    void logMessage(const tervonativesdk::TervoNativeLogMessage& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(message.message);
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

/// Starts the SDK with both settings bases ("/v2/", "/v3/") below `serverRoot`, a loopback
/// server's "http://127.0.0.1:<port>": no test resolves the SDK's remote hosts. Returns the
/// core, to wait for with `stopSDK`.
inline std::weak_ptr<tervonativesdk::TervoNativeSDK> startSDK(const std::string& serverRoot,
                                                              const std::string& applicationID = "quelmo",
                                                              bool startWithDevelopmentURL = false,
                                                              std::optional<std::string> gaClientID = std::nullopt) {
    using tervonativesdk::TervoNative;
    TervoNative::initializeSDKWithApplicationID(
        applicationID, startWithDevelopmentURL, *foundation::URL::create(serverRoot + "/v2/"),
        *foundation::URL::create(serverRoot + "/v3/"), std::move(gaClientID), nullptr);
    return TervoNative::sharedInstance()->sdk();
}

/// Drops the running core and waits until `core` is gone, which its start-up settings fetch
/// allows once it has ended.
inline bool stopSDK(const std::weak_ptr<tervonativesdk::TervoNativeSDK>& core) {
    tervonativesdk::TervoNative::deInit();
    return foundation::RunLoop::main().runUntil([&] { return core.expired(); });
}

/// The SDK's lines in the system log, once the logger's dispatcher has written everything.
inline std::vector<std::string> sdkLines(const oslog::LogCapture& capture) {
    if (auto dispatcher = tervonativesdk::TervoNativeLogger::defaultLogger()->ddlog()) dispatcher->flushLog();
    std::vector<std::string> lines;
    for (const auto& entry : capture.entries())
        if (entry.subsystem == "ch.velmar.data-analytics.TervoNativeSDK" && entry.category == "TervoNative")
            lines.push_back(entry.message);
    return lines;
}

}  // namespace tervotest
