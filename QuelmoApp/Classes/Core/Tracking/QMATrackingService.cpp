#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"

#include <algorithm>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/SDKs/Analytics/AnalyticsClient.hpp"
#include "Platform/SDKs/CrashReporting/CrashReporter.hpp"

namespace quelmoapp {

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The byte length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

const std::shared_ptr<QMATrackingService>& QMATrackingService::sharedInstance() {
    static const auto* instance = new std::shared_ptr<QMATrackingService>(
        std::make_shared<QMATrackingService>(QMAVelmarTracking::sharedInstance()));
    return *instance;
}

std::shared_ptr<quelmodal::QMDTrackingServiceInterface> QMATrackingService::shared() { return sharedInstance(); }

void QMATrackingService::setShared(const std::shared_ptr<quelmodal::QMDTrackingServiceInterface>& newValue) {
    auto* object = dynamic_cast<const foundation::NSObject*>(newValue.get());
    foundation::fatalError("Shouldn't set newValue: " +
                           (newValue ? (object ? object->className() : std::string("an object")) : std::string("nil")));
}

QMATrackingService::QMATrackingService(std::shared_ptr<QMAVelmarTracking> velmarTracking)
    : velmarTracking_(std::move(velmarTracking)) {}

void QMATrackingService::trackToGtmForEvent(const std::string& event, const foundation::ValueDictionary& parameter) {
    firebaseLogEventWithName(event, parameter);
}

void QMATrackingService::firebaseLogEventWithName(const std::string& name,
                                                  const foundation::ValueDictionary& parameter) {
    const auto cleanedName = checkLengthOf(replaceAllSpecialChars(name, false, true), nameLengthLimit);
    analytics::AnalyticsClient::shared().logEventWithValues(cleanedName,
                                                            sharedInstance()->verifyFirebaseConformance(parameter));
}

foundation::ValueDictionary QMATrackingService::verifyFirebaseConformance(
    const foundation::ValueDictionary& parameter) const {
    foundation::ValueDictionary conformed;
    conformed.reserve(parameter.size());
    for (const auto& entry : parameter) {
        auto key = checkLengthOf(replaceAllSpecialChars(entry.key, false, true), nameLengthLimit);
        if (const auto* text = entry.value.asString()) {
            conformed.set(std::move(key), checkLengthOf(*text, valueLengthLimit));
        } else if (entry.value.isNumber() || entry.value.isBool()) {
            conformed.set(std::move(key), entry.value);
        }
        // Other kinds are not accepted by the client and are left out.
    }
    return conformed;
}

std::string QMATrackingService::checkLengthOf(std::string_view text, std::size_t cutIfNeededTo) {
    // Count UTF-16 units: four-byte sequences are two units, every other sequence one.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto length = std::min(utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        units += length == 4 ? 2 : 1;
        i += length;
    }
    if (units < cutIfNeededTo) return std::string(text);
    const std::size_t keep = cutIfNeededTo == 0 ? 0 : cutIfNeededTo - 1;
    std::size_t kept = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto length = std::min(utf8SequenceLength(static_cast<unsigned char>(text[end])), text.size() - end);
        const std::size_t width = length == 4 ? 2 : 1;
        if (kept + width > keep) break;
        kept += width;
        end += length;
    }
    return std::string(text.substr(0, end));
}

std::string QMATrackingService::replaceAllSpecialChars(std::string_view text, bool removeDigits, bool replaceSpaces) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (unsigned char c : text) {
        if (isAsciiLetter(c) || c == '_' || (!removeDigits && isAsciiDigit(c))) cleaned.push_back(static_cast<char>(c));
    }
    if (replaceSpaces) std::erase(cleaned, ' ');
    return cleaned;
}

void QMATrackingService::velmarTrackingTrackEventWithTopic(const std::string& topic,
                                                           const foundation::Value::Dictionary& payload) {
    velmarTracking_->velmarTrackingTrackEventWithTopic(topic, payload);
}

void QMATrackingService::velmarTrackingTrackDetailpageForItem(const std::shared_ptr<const quelmodal::QMDEItem>& item) {
    if (!item) return;
    velmarTracking_->velmarTrackingTrackDetailpageForItem(item);
}

void QMATrackingService::logToCrashlytics(const std::string& log) {
    crashreporting::CrashReporter::sharedInstance().log(log);
}

void QMATrackingService::logToCrashlyticsQmError(const foundation::ErrorPtr& qmError) {
    if (!qmError) return;
    std::string category, message;
    long code = 0;
    if (const auto* shaped = qmutils::asQMError(qmError)) {
        category = shaped->category();
        code = shaped->code();
        message = shaped->message();
    } else {
        category = qmError->domain();
        code = qmError->code();
        message = qmError->localizedDescription();
    }
    logToCrashlytics("category: " + category + " code: " + std::to_string(code) + " message: " + message);
}

void QMATrackingService::logNonFatalToCrashlytics(const foundation::ErrorPtr& error) {
    if (!error) return;
    crashreporting::CrashReporter::sharedInstance().recordError(*error);
}

void QMATrackingService::logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr& qmError) {
    if (!qmError) return;
    const auto* shaped = qmutils::asQMError(qmError);
    if (!shaped) {
        logNonFatalToCrashlytics(qmError);
        return;
    }
    foundation::NSError reported(shaped->category(), shaped->code(),
                                 {{foundation::NSLocalizedDescriptionKey, shaped->message()}});
    crashreporting::CrashReporter::sharedInstance().recordError(reported);
}

}  // namespace quelmoapp
