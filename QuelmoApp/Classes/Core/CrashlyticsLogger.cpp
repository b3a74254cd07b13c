#include "QuelmoApp/Classes/Core/CrashlyticsLogger.hpp"

namespace quelmoapp {

CrashlyticsLogger::CrashlyticsLogger() : CrashlyticsLogger(QMACrashReporter::sharedInstance()) {}
CrashlyticsLogger::CrashlyticsLogger(std::shared_ptr<QMACrashReporter> reporter) : reporter_(std::move(reporter)) {}

void CrashlyticsLogger::logInfo(const std::string& line) { reporter_->log(line); }
void CrashlyticsLogger::logTracking(const std::string& line) { reporter_->log(line); }
void CrashlyticsLogger::logWarning(const std::string& line) { reporter_->log(line); }
void CrashlyticsLogger::logError(const std::string& line) { reporter_->log(line); }

}  // namespace quelmoapp
