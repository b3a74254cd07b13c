#pragma once
// A custom logger of QMCLog that writes every line, whatever its type,
// unchanged to the crash reporter's log.

#include <memory>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/QMACrashReporter.hpp"

namespace quelmoapp {

class CrashlyticsLogger : public foundation::NSObject, public qmcore::CustomLoggable {
public:
    CrashlyticsLogger();
    explicit CrashlyticsLogger(std::shared_ptr<QMACrashReporter> reporter);

    void logInfo(const std::string& line) override;
    void logTracking(const std::string& line) override;
    void logWarning(const std::string& line) override;
    void logError(const std::string& line) override;

private:
    std::shared_ptr<QMACrashReporter> reporter_;
};

}  // namespace quelmoapp
