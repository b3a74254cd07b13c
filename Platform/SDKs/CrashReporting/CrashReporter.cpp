#include "Platform/SDKs/CrashReporting/CrashReporter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace crashreporting {

namespace {

// Filled before the handlers are installed; the handler only reads it.
char crashMarkerPathBuffer[4096];

constexpr int crashReporterSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// Async-signal-safe: fixed buffers, open/write/close, then the default action.
void writeCrashMarkerAndReraise(int signal) {
    int fd = ::open(crashMarkerPathBuffer, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        char text[64] = "{\"signal\": ";
        std::size_t length = std::strlen(text);
        char digits[12];
        int count = 0;
        for (int n = signal; count == 0 || n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
        while (count > 0) text[length++] = digits[--count];
        text[length++] = '}';
        text[length++] = '\n';
        ssize_t ignored = ::write(fd, text, length);
        (void)ignored;
        ::close(fd);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = writeCrashMarkerAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal : crashReporterSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::string CrashReporter::crashMarkerPath() {
    auto folder = sdksupport::sdkStateDirectory();
    return (folder.ok() ? folder.value() : foundation::Sandbox::libraryDirectory()) + "/CrashMarker.json";
}

CrashReporter& CrashReporter::sharedInstance() {
    static auto* reporter = new CrashReporter();
    return *reporter;
}

CrashReporter::CrashReporter() : sink_(sdksupport::EventSink::named("crashreporting")) {
    const std::string marker = crashMarkerPath();
    auto& files = foundation::FileManager::defaultManager();
    if (files.fileExists(marker)) {
        previousRunCrashed_ = true;
        auto text = files.stringContentsOfFile(marker);
        auto value = text.ok() ? foundation::JSONSerialization::jsonObject(text.value())
                               : foundation::Result<foundation::Value>(text.error());
        foundation::Value::Dictionary record{{"event", "previousCrash"}};
        if (value.ok()) {
            if (auto signal = value.value()["signal"].asInt64()) record.set("signal", *signal);
        }
        sink_->append(record);
        (void)files.removeItem(marker);
    }
    if (marker.size() < sizeof crashMarkerPathBuffer) {
        std::memcpy(crashMarkerPathBuffer, marker.c_str(), marker.size() + 1);
        installCrashSignalHandlers();
    }
}

void CrashReporter::log(const std::string& line) { sink_->append({{"event", "log"}, {"line", line}}); }

void CrashReporter::recordError(const foundation::Error& error) {
    sink_->append({{"event", "nonFatal"},
                   {"domain", error.domain()},
                   {"code", static_cast<std::int64_t>(error.code())},
                   {"description", error.localizedDescription()}});
}

}  // namespace crashreporting
