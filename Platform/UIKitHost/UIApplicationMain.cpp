#include "Platform/UIKitHost/UIApplicationMain.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLServiceGeocodingSource.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"

namespace uikithost {

namespace {

/// Lines of standard input waiting on the main thread; only the main queue touches it.
struct HostStdinInbox {
    std::deque<std::string> lines;
    bool ended = false;
};

/// Reads standard input on its own thread and posts each line to the main queue.
/// It reads the descriptor itself, not through stdio, so no stream lock is held
/// while it waits; the thread is detached and at exit may still wait in read(),
/// which ends with the process.
void startHostStdinReader(const std::shared_ptr<HostStdinInbox>& inbox) {
    std::thread([inbox] {
        std::string pending;
        char buffer[4096];
        auto post = [&inbox](std::string line) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            foundation::DispatchQueue::main()->async([inbox, line = std::move(line)] { inbox->lines.push_back(line); });
        };
        for (;;) {
            auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(count));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                post(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) post(std::move(pending));
        foundation::DispatchQueue::main()->async([inbox] { inbox->ended = true; });
    }).detach();
}

int runHostScript(UIHostSession& session, const std::string& path) {
    std::ifstream script(path);
    if (!script) {
        std::cerr << "error: cannot read the script " << path << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(script, line)) {
        if (session.execute(line) == UIHostCommandStatus::quit) break;
    }
    return 0;
}

void runHostTerminal(UIHostSession& session, std::ostream& screen, bool prompts) {
    auto inbox = std::make_shared<HostStdinInbox>();
    startHostStdinReader(inbox);
    for (;;) {
        if (prompts) screen << "> " << std::flush;
        while (!foundation::RunLoop::main().runUntil([&] { return !inbox->lines.empty() || inbox->ended; }, 3600)) {
        }
        if (inbox->lines.empty()) return;  // end of input
        auto line = std::move(inbox->lines.front());
        inbox->lines.pop_front();
        if (session.execute(line) == UIHostCommandStatus::quit) return;
    }
}

/// What the program prints to its console (its libraries' and SDKs' own lines) belongs to the
/// log, as on the device; the screen keeps the original standard output. When the log cannot be
/// opened, both stay on standard output.
std::ostream& consoleToLog(const std::string& logPath) {
    std::cout << std::flush;
    const auto folder = std::filesystem::path(logPath).parent_path();
    if (!folder.empty()) (void)foundation::createPrivateDirectory(folder.string(), false);
    const int screen = ::dup(STDOUT_FILENO);
    const int log = foundation::openPrivateFile(logPath, O_WRONLY | O_APPEND);
    if (screen < 0 || log < 0 || ::dup2(log, STDOUT_FILENO) < 0) {
        if (screen >= 0) ::close(screen);
        if (log >= 0) ::close(log);
        return std::cout;
    }
    ::close(log);
    ::fcntl(screen, F_SETFD, FD_CLOEXEC);
    // Lives for the process, as standard output does.
    static auto* buffer = new __gnu_cxx::stdio_filebuf<char>(screen, std::ios::out);
    static auto* stream = new std::ostream(buffer);
    return *stream;
}

foundation::ErrorPtr hostStateFolderError(std::string message) {
    return foundation::NSError::make("UIKitHostStateFolder", 1,
                                     {{foundation::NSLocalizedDescriptionKey, std::move(message)}});
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
    foundation::dispatchPreconditionOnMain("UIApplicationMain");
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + std::max(argc, 0));
    auto options = parseHostOptions(arguments);
    if (!options) {
        std::cerr << "error: " << options.error()->localizedDescription() << "\n" << hostUsage() << "\n";
        return 2;
    }
    if (principalClassName && *principalClassName != "UIApplication") {
        std::cerr << "error: the principal class is UIApplication, not " << *principalClassName << "\n";
        return 2;
    }
    // A fresh start empties the state folder before anything (the log included) writes to it.
    if (options.value().fresh) {
        if (auto emptied = emptyHostStateFolder(); !emptied) {
            std::cerr << "error: " << emptied.error()->localizedDescription() << "\n";
            return 2;
        }
    }
    // Standard output is the screen's: the system's log lines go to the application's log file,
    // and to standard error only when asked.
    const std::string logPath = foundation::Sandbox::libraryDirectory() + "/Logs/" +
                                foundation::ProcessInfo::processInfo().processName() + ".log";
    foundation::setLogDestination({logPath, options.value().verbose});
    std::ostream& screenOut = consoleToLog(logPath);
    // The clock is chosen before anything reads it.
    if (options.value().manualClock) foundation::Clock::install(std::make_shared<foundation::ManualClock>());
    prepareHostLaunch(options.value());

    if (!delegateClassName) {
        std::cerr << "error: no application delegate class was named\n";
        return 2;
    }
    auto delegate = foundation::ClassRegistry::shared().create<uikit::UIApplicationDelegate>(*delegateClassName);
    if (!delegate) {
        std::cerr << "error: no application delegate class is registered as " << *delegateClassName << "\n";
        return 2;
    }
    auto application = uikit::UIApplication::sharedApplication();
    application->setDelegate(delegate);
    // The session gives the application the device's URL policy before the launch can open anything.
    UIHostSession session(options.value(), application, screenOut);
    uikit::UIApplicationDriver(application).launch();

    // A person at a terminal sees what they type; a script's or a pipe's commands are echoed into the output.
    const bool atTerminal = !options.value().script && ::isatty(STDIN_FILENO) == 1;
    session.setEchoesCommands(!atTerminal);
    session.start();
    int status = 0;
    if (options.value().script) {
        status = runHostScript(session, *options.value().script);
    } else {
        runHostTerminal(session, screenOut, atTerminal);
    }
    session.finish();
    screenOut << std::flush;
    // A failed expectation fails a script; an audit finding fails any session.
    if (status == 0 && ((session.hasFailures() && options.value().script) || session.hasAuditFindings())) status = 1;
    return status;
}

void prepareHostDevice(const UIHostOptions& options) {
    auto& screen = uikit::UIScreen::mainScreen();
    if (options.device == UIHostDevice::pad) {
        screen.setBounds({0, 0, 820, 1180});
        screen.setScale(2);
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    } else {
        screen.setBounds({0, 0, 390, 844});
        screen.setScale(3);
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
    }
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{options.language});
    const std::string region = options.region.empty() ? std::string(hostDefaultRegion) : options.region;
    foundation::Locale::setCurrent(foundation::Locale(options.language + "_" + region));
    uikit::UITraitCollection::setSystemUserInterfaceStyle(options.dark ? uikit::UIUserInterfaceStyle::dark
                                                                       : uikit::UIUserInterfaceStyle::light);
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(options.systemVersion);
}

void prepareHostLaunch(const UIHostOptions& options) {
    prepareHostDevice(options);
    uikit::registerMainBundleApplicationFonts();
    // Places are looked up at the local listing service; without one, geocoding fails as offline.
    if (auto root = sdksupport::loopbackServiceRoot())
        corelocation::CLGeocoder::setGeocodingSource(std::make_shared<corelocation::CLServiceGeocodingSource>(*root));
}

foundation::Result<void> emptyHostStateFolder() {
    namespace fs = std::filesystem;
    const fs::path home = foundation::Sandbox::homeDirectory();
    std::error_code error;
    // Only what the sandbox keeps there goes: a folder named as the home that holds anything else
    // (someone's own files) is left alone.
    constexpr std::array<std::string_view, 4> sandboxEntries{"Documents", "Library", "Shared", "tmp"};
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (std::find(sandboxEntries.begin(), sandboxEntries.end(), name) == sandboxEntries.end())
            return hostStateFolderError("--fresh leaves " + home.string() + " alone: it holds " + name +
                                        ", which is not the application's");
        entries.push_back(it->path());
    }
    if (error) return hostStateFolderError("--fresh cannot read " + home.string() + ": " + error.message());
    for (const auto& entry : entries) {
        fs::remove_all(entry, error);
        if (error) return hostStateFolderError("--fresh cannot remove " + entry.string() + ": " + error.message());
    }
    return {};
}

}  // namespace uikithost
