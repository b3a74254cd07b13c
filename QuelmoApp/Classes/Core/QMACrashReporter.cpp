#include "QuelmoApp/Classes/Core/QMACrashReporter.hpp"

#include "Platform/SDKs/CrashReporting/CrashReporter.hpp"

namespace quelmoapp {

namespace {

class QMAPlatformCrashReporter final : public QMACrashReporter {
public:
    void log(const std::string& line) override { crashreporting::CrashReporter::sharedInstance().log(line); }
    void recordError(const foundation::ErrorPtr& error) override {
        if (error) crashreporting::CrashReporter::sharedInstance().recordError(*error);
    }
    bool didCrashDuringPreviousExecution() const override {
        return crashreporting::CrashReporter::sharedInstance().didCrashDuringPreviousExecution();
    }
};

}  // namespace

const std::shared_ptr<QMACrashReporter>& QMACrashReporter::sharedInstance() {
    static const auto* reporter = new std::shared_ptr<QMACrashReporter>(std::make_shared<QMAPlatformCrashReporter>());
    return *reporter;
}

}  // namespace quelmoapp
