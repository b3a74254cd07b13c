#pragma once
// The slot through which the data layer reaches the application's tag
// tracking and crash reporting. The application installs its implementation
// while it finishes launching, before any data-layer work; the library calls
// only the installed implementation.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

class QMDTrackingServiceInterface {
public:
    virtual ~QMDTrackingServiceInterface() = default;

    /// Sends one tag-tracking event with its parameters.
    virtual void trackToGtmForEvent(const std::string& event, const foundation::ValueDictionary& parameter) = 0;
    /// While true, the implementation drops analytics events.
    virtual bool silenceTracking() const = 0;
    virtual void setSilenceTracking(bool silenceTracking) = 0;
    /// Appends one line to the crash reporter's log.
    virtual void logToCrashlytics(const std::string& log) = 0;
    /// Records a non-fatal error with the crash reporter.
    virtual void logNonFatalToCrashlytics(const foundation::ErrorPtr& error) = 0;
    /// Logs an error of the system's error shape (it adopts qmutils::QMError: category, code,
    /// message) to the crash reporter's log.
    virtual void logToCrashlyticsQmError(const foundation::ErrorPtr& qmError) = 0;
    /// Records such an error as a non-fatal error.
    virtual void logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr& qmError) = 0;
};

/// The holder of the tracking slot. Its own operations are placeholders that no caller uses:
/// calling one is a programming error and stops the program.
class QMDTracking : public QMDTrackingServiceInterface {
public:
    QMDTracking() = default;

    /// The installed implementation, or null until the application installs one. Any thread.
    static std::shared_ptr<QMDTrackingServiceInterface> shared();
    /// Installs `implementation` (null empties the slot), releasing the previous one.
    static void setShared(std::shared_ptr<QMDTrackingServiceInterface> implementation);

    bool silenceTracking() const override { return silenceTracking_; }
    void setSilenceTracking(bool silenceTracking) override { silenceTracking_ = silenceTracking; }

    void trackToGtmForEvent(const std::string& event, const foundation::ValueDictionary& parameter) override;
    void logToCrashlytics(const std::string& log) override;
    void logNonFatalToCrashlytics(const foundation::ErrorPtr& error) override;
    void logToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override;
    void logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override;

private:
    bool silenceTracking_ = false;
};

}  // namespace quelmodal
