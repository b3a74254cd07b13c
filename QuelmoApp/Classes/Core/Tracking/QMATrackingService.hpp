#pragma once
// The application's one tracking object for the older screens and the data
// layer: tag-parameter events reach the analytics-event client with names and
// parameters brought into the form that client accepts; media-group events
// pass on to the media-group tracker; crash-reporter lines and non-fatal
// errors go to the crash reporter. It fills the data layer's tracking slot.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmoapp {

class QMATrackingService final : public foundation::NSObject, public quelmodal::QMDTrackingServiceInterface {
public:
    /// Names and keys keep at most this many UTF-16 units minus one.
    static constexpr std::size_t nameLengthLimit = 40;
    /// Text values keep at most this many UTF-16 units minus one.
    static constexpr std::size_t valueLengthLimit = 100;

    /// The one facade, made on first use (which also makes the media-group tracker); any thread.
    static const std::shared_ptr<QMATrackingService>& sharedInstance();

    /// The data layer's view of the facade: always the shared instance.
    static std::shared_ptr<quelmodal::QMDTrackingServiceInterface> shared();
    /// Replacing the facade is a programming error: stops with "Shouldn't set newValue: …".
    [[noreturn]] static void setShared(const std::shared_ptr<quelmodal::QMDTrackingServiceInterface>& newValue);

    explicit QMATrackingService(std::shared_ptr<QMAVelmarTracking> velmarTracking);

    // Tag-parameter events.
    void trackToGtmForEvent(const std::string& event, const foundation::ValueDictionary& parameter) override;
    /// Cleans the name, conforms the parameters and logs one event; an empty name is still logged.
    void firebaseLogEventWithName(const std::string& name, const foundation::ValueDictionary& parameter);
    /// Keys cleaned and cut, texts cut, numbers kept, every other value left out; of two keys
    /// that clean alike the later wins.
    foundation::ValueDictionary verifyFirebaseConformance(const foundation::ValueDictionary& parameter) const;
    /// Unchanged below `limit` UTF-16 units, else its first `limit` - 1 (never half a pair).
    static std::string checkLengthOf(std::string_view text, std::size_t cutIfNeededTo);
    /// Removes what is not an ASCII letter, digit (kept unless `removeDigits`) or "_";
    /// then the spaces when `replaceSpaces`.
    static std::string replaceAllSpecialChars(std::string_view text, bool removeDigits, bool replaceSpaces);

    // Media-group events.
    void velmarTrackingTrackEventWithTopic(const std::string& topic, const foundation::Value::Dictionary& payload);
    /// None sends nothing.
    void velmarTrackingTrackDetailpageForItem(const std::shared_ptr<const quelmodal::QMDEItem>& item);

    /// Read by no operation here; the search mask writes it.
    bool silenceTracking() const override { return silenceTracking_.load(); }
    void setSilenceTracking(bool silenceTracking) override { silenceTracking_.store(silenceTracking); }

    // Crash reporting, on the caller's thread.
    void logToCrashlytics(const std::string& log) override;
    /// "category: C code: N message: M"; an error of another shape gives its domain, code and
    /// description in the same form.
    void logToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override;
    void logNonFatalToCrashlytics(const foundation::ErrorPtr& error) override;
    /// A platform error of domain = category, code = code and the message as its description;
    /// an error of another shape is recorded as it is.
    void logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr& qmError) override;

private:
    std::shared_ptr<QMAVelmarTracking> velmarTracking_;
    std::atomic<bool> silenceTracking_{false};
};

}  // namespace quelmoapp
