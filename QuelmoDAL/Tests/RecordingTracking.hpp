/*
 * Turns each tracked event, log and non-fatal error into a short text line and keeps the lines in
 * the order they came in. All of them end in one list, of which a test takes a copy. One mutex
 * guards that list and the silence flag, which is stored and read back but does not stop the
 * recording.
 */
#pragma once
// A tracking implementation for tests: it records every call, so a test can
// install it in the tracking slot and check what the library reported.

#include <mutex>
#include <string>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodaltest {

class RecordingTracking : public quelmodal::QMDTrackingServiceInterface {
public:
    void trackToGtmForEvent(const std::string& event, const foundation::ValueDictionary&) override {
        add("event " + event);
    }
    bool silenceTracking() const override {
        std::lock_guard lock(mutex_);
        return silenced_;
    }
    void setSilenceTracking(bool silenceTracking) override {
        std::lock_guard lock(mutex_);
        silenced_ = silenceTracking;
    }
    void logToCrashlytics(const std::string& log) override { add("log " + log); }
    void logNonFatalToCrashlytics(const foundation::ErrorPtr& error) override {
        // An absent error is recorded as a dash, so the call itself still shows up in the list.
        add("nonfatal " + (error ? error->localizedDescription() : std::string("-")));
    }
    void logToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override { add("log " + describe(qmError)); }
    void logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override {
        add("nonfatal " + describe(qmError));
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static std::string describe(const foundation::ErrorPtr& error) {
        const auto* shape = qmutils::asQMError(error);
        // An error for which asQMError gives no shape becomes a fixed text, so the category, code
        // and message are read only from a real one.
        if (!shape) return "not a QMError";
        return shape->category() + " " + std::to_string(shape->code()) + " " + shape->message();
    }
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    bool silenced_ = false;
    std::vector<std::string> calls_;
};

}  // namespace quelmodaltest
