/*
 * Plays the system's side of notifications inside the process: it decides authorization, takes in
 * remote payloads and records how notifications were presented. A payload becomes a request for
 * the current notification centre, added directly or, when an extension is set and the payload
 * asks for it, after a child process has had its chance to replace the content. If the child
 * fails, the request is added with the content it already had. The state is guarded by mutex_,
 * which is released before a delegate is called or the centre's own mutex is taken.
 */
#include "Platform/UserNotifications/UNNotificationSystem.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UserNotifications/UNNotificationCodingInternal.hpp"

extern char** environ;

namespace usernotifications {

namespace {

using ExtensionClock = std::chrono::steady_clock;

// One extension process: spawned with a socket as its standard input and
// output, so writes to a process that died fail instead of raising SIGPIPE.
class ServiceExtensionProcess {
public:
    // Covers every way out that does not pass through finish(), such as a run without an answer.
    // The test on pid_ matters because kill() with pid 0 would signal the caller's whole process
    // group.
    ~ServiceExtensionProcess() {
        if (socket_ >= 0) ::close(socket_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }

    // Returns an empty string on success and the reason otherwise. The members are set only on
    // success, so after a failure the destructor has nothing to close or kill.
    std::string start(const UNNotificationSystem::ServiceExtension& extension) {
        int sockets[2];
        // Close-on-exec keeps the child from inheriting the parent's end; holding it, the child
        // would never see the end of its input when the parent closes.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            return std::string("socketpair failed: ") + std::strerror(errno);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates made by dup2 do not carry the close-on-exec flag, so these two
        // descriptors survive the exec while the originals go.
        posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
        std::vector<std::string> words{extension.executablePath};
        words.insert(words.end(), extension.arguments.begin(), extension.arguments.end());
        // The pointers refer into the strings of words, so words must be complete before this loop
        // and outlive the spawn call. The list ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number instead of setting errno, which is why status goes
        // to strerror below.
        int status = ::posix_spawn(&pid, extension.executablePath.c_str(), &actions, nullptr, argv.data(), environ);
        // The parent then gives up its copy of the child's end. While it stayed open, the death of
        // the child would not show as end of input on sockets[0].
        posix_spawn_file_actions_destroy(&actions);
        ::close(sockets[1]);
        if (status != 0) {
            ::close(sockets[0]);
            return "cannot start " + extension.executablePath + ": " + std::strerror(status);
        }
        pid_ = pid;
        socket_ = sockets[0];
        return {};
    }

    // Adds the newline that ends a message and repeats until all bytes are taken, since a stream
    // socket may accept only part of them. False means the peer can no longer be written to.
    bool send(std::string line) {
        line += '\n';
        std::size_t sent = 0;
        while (sent < line.size()) {
            auto written = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            sent += static_cast<std::size_t>(written);
        }
        return true;
    }

    // One line of the answer before `deadline`; none on time-out or when the process closed its end.
    std::optional<std::string> receiveLine(ExtensionClock::time_point deadline, bool& closed) {
        // Each turn looks in the buffer first, then at closed, then at the clock. A full line that
        // has already arrived is therefore returned even when the peer has closed or the deadline
        // has passed.
        while (true) {
            auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                auto line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            // A last fragment without a newline is not an answer; it stays in the buffer and the
            // caller gets none.
            if (closed) return std::nullopt;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ExtensionClock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd entry{socket_, POLLIN, 0};
            // The cap keeps the wait within the range of int. With 90,000 ms left, poll waits
            // 60,000, returns 0, and the next turn waits for the remaining 30,000.
            int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60'000)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[4096];
            auto count = ::recv(socket_, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR) continue;
            // Zero is the orderly end of the stream and a negative count an error; both end
            // reading, and the next turn still checks the buffer.
            if (count <= 0) {
                closed = true;
                continue;
            }
            buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // Closes the process's input and output; it ends on its own once it has answered.
    void finish(ExtensionClock::time_point deadline) {
        ::close(socket_);
        // Marks the descriptor as gone so that the destructor does not close the number again,
        // which might by then belong to another file.
        socket_ = -1;
        // A pidfd becomes readable when the process ends, which gives a wait with a time limit
        // that waitpid lacks. If none can be opened, the wait is skipped and the process is killed
        // at once.
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ExtensionClock::now()).count();
            pollfd entry{pidfd, POLLIN, 0};
            // Only an interrupted poll is repeated, with the time left worked out anew; an exit or
            // a time-out leaves the loop.
            while (left > 0 && ::poll(&entry, 1, static_cast<int>(left)) < 0 && errno == EINTR) {
                left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ExtensionClock::now()).count();
            }
            ::close(pidfd);
        }
        ::kill(pid_, SIGKILL);
        // Until it is reaped, an ended child keeps its pid as a zombie, so the kill before this
        // cannot hit an unrelated process.
        reap();
    }

private:
    // Collects the exit status so that no zombie remains, and clears pid_ so that the destructor
    // does not signal a number the system may have given out again.
    void reap() {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

    pid_t pid_ = 0;
    int socket_ = -1;
    // Kept between calls of receiveLine: half a line read before the first deadline is completed
    // by what arrives during the grace period.
    std::string buffer_;
};

// Fractions of a millisecond are cut off: 0.25 seconds gives 250, 0.0015 gives 1.
std::chrono::milliseconds extensionMilliseconds(foundation::TimeInterval seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Runs the extension for one request; the content it answered, or none.
std::optional<UNNotificationContent> runServiceExtension(const UNNotificationSystem::ServiceExtension& extension,
                                                         const UNNotificationRequest& request,
                                                         UNNotificationSystem::ServiceExtensionRun& run) {
    auto line = detail::encodeExtensionRequest(request);
    if (!line) {
        run.failure = line.error()->localizedDescription();
        return std::nullopt;
    }
    ServiceExtensionProcess process;
    run.failure = process.start(extension);
    if (!run.failure.empty()) {
        run.killed = true;
        return std::nullopt;
    }
    // If the request could not be sent, closed is true from the start and receiveLine returns at
    // once instead of waiting out the time limit.
    bool closed = !process.send(line.value());
    auto answer = process.receiveLine(ExtensionClock::now() + extensionMilliseconds(extension.timeLimit), closed);
    // Only a process that is still connected is told that time is up. With a timeLimit of 2 and an
    // expiryGracePeriod of 1, an answer after 2.5 seconds is still used, with expired set; with
    // none after 3 seconds the run is given up.
    if (!answer && !closed) {
        run.expired = true;
        closed = !process.send(std::string(detail::extensionExpiryLine));
        answer = process.receiveLine(ExtensionClock::now() + extensionMilliseconds(extension.expiryGracePeriod), closed);
    }
    if (!answer) {
        // Returning from here destroys process, and its destructor does the actual killing.
        run.killed = true;
        if (run.failure.empty()) run.failure = closed ? "the extension ended without an answer" : "no answer in time";
        return std::nullopt;
    }
    // The answer is already in hand, so the child gets one more grace period merely to exit by
    // itself.
    process.finish(ExtensionClock::now() + extensionMilliseconds(extension.expiryGracePeriod));
    // Set before decoding: an answer that cannot be decoded counts as answered but also leaves a
    // failure text and yields no content.
    run.answered = true;
    auto content = detail::decodeExtensionContent(*answer);
    if (!content) {
        run.failure = content.error()->localizedDescription();
        return std::nullopt;
    }
    return std::move(content).value();
}

bool isMutablePayload(const foundation::Value::Dictionary& payload) {
    const auto* aps = payload["aps"].asDictionary();
    // asInt64() gives an optional, and an empty one never equals 1, so a missing flag means not
    // mutable.
    return aps && (*aps)["mutable-content"].asInt64() == 1;
}

}  // namespace

UNNotificationSystem::UNNotificationSystem()
    : extensionQueue_(foundation::DispatchQueue::serial("UNNotificationServiceExtension",
                                                        foundation::QualityOfService::utility)) {
    // A fixed, recognisable token: bytes 0x00, 0x01, ... 0x1f.
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    deviceToken_ = foundation::Data(bytes);
}

UNNotificationSystem& UNNotificationSystem::shared() {
    // Living until the process ends keeps the this pointer valid in jobs still queued on
    // extensionQueue_ and in completion handlers a delegate has kept.
    static auto* system = new UNNotificationSystem();  // never destroyed
    return *system;
}

UNAuthorizationStatus UNNotificationSystem::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// Sets the decision without a prompt. Allowing adds alert, badge and sound to what was granted
// before; denying leaves grantedOptions_ alone, because settings() ignores it while nothing is
// allowed.
void UNNotificationSystem::setAuthorizationStatus(UNAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
    if (status == UNAuthorizationStatus::authorized || status == UNAuthorizationStatus::provisional) {
        grantedOptions_ |= UNAuthorizationOptionAlert | UNAuthorizationOptionBadge | UNAuthorizationOptionSound;
    }
}

void UNNotificationSystem::setPromptAnswer(bool allow) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = allow;
}

void UNNotificationSystem::failNextAuthorizationRequest(foundation::ErrorPtr error) {
    std::lock_guard lock(mutex_);
    nextAuthorizationError_ = std::move(error);
}

std::vector<UNAuthorizationOptions> UNNotificationSystem::authorizationRequests() const {
    std::lock_guard lock(mutex_);
    return authorizationRequests_;
}

int UNNotificationSystem::promptCount() const {
    std::lock_guard lock(mutex_);
    return promptCount_;
}

// The platform asks only while nothing is decided, or to turn a provisional
// permission into a full one; otherwise the recorded decision answers.
UNNotificationSystem::AuthorizationAnswer UNNotificationSystem::answerAuthorizationRequest(UNAuthorizationOptions options) {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is known, so requests that fail are listed too.
    authorizationRequests_.push_back(options);
    // The injected error serves one request: it is cleared here, and status, options and prompt
    // count stay as they were.
    if (nextAuthorizationError_) {
        auto error = std::move(nextAuthorizationError_);
        nextAuthorizationError_ = nullptr;
        return {false, error};
    }
    bool provisionalRequest = (options & UNAuthorizationOptionProvisional) != 0;
    // An undecided app asking for provisional permission gets it without a prompt, so promptCount_
    // does not change.
    if (status_ == UNAuthorizationStatus::notDetermined && provisionalRequest) {
        status_ = UNAuthorizationStatus::provisional;
        grantedOptions_ = options;
    } else if (status_ == UNAuthorizationStatus::notDetermined ||
               (status_ == UNAuthorizationStatus::provisional && !provisionalRequest)) {
        // Reached when undecided, or when a provisional app asks for full permission. A refusal in
        // the second case turns provisional into denied, and later requests then return false
        // without another prompt.
        ++promptCount_;
        status_ = promptAnswer_ ? UNAuthorizationStatus::authorized : UNAuthorizationStatus::denied;
        if (promptAnswer_) grantedOptions_ = options;
    }
    // Worked out from the status after any change above. A repeated provisional request on a
    // provisional status is granted with nothing altered.
    bool granted = status_ == UNAuthorizationStatus::authorized ||
                   (status_ == UNAuthorizationStatus::provisional && provisionalRequest) ||
                   status_ == UNAuthorizationStatus::ephemeral;
    return {granted, nullptr};
}

UNNotificationSettings UNNotificationSystem::settings() const {
    std::lock_guard lock(mutex_);
    UNNotificationSettings settings;
    settings.authorizationStatus = status_;
    bool allowed = status_ == UNAuthorizationStatus::authorized || status_ == UNAuthorizationStatus::provisional ||
                   status_ == UNAuthorizationStatus::ephemeral;
    // An option needs both an allowing status and its bit in grantedOptions_: authorized with only
    // alert and sound granted reports the badge as disabled.
    auto setting = [&](UNAuthorizationOptions option) {
        return allowed && (grantedOptions_ & option) ? UNNotificationSetting::enabled : UNNotificationSetting::disabled;
    };
    settings.alertSetting = setting(UNAuthorizationOptionAlert);
    settings.badgeSetting = setting(UNAuthorizationOptionBadge);
    settings.soundSetting = setting(UNAuthorizationOptionSound);
    settings.notificationCenterSetting = allowed ? UNNotificationSetting::enabled : UNNotificationSetting::disabled;
    return settings;
}

void UNNotificationSystem::setServiceExtension(std::optional<ServiceExtension> extension) {
    std::lock_guard lock(mutex_);
    extension_ = std::move(extension);
}

std::vector<UNNotificationSystem::ServiceExtensionRun> UNNotificationSystem::serviceExtensionRuns() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

// The payload is still needed after the content is made from it, for the check of its mutable
// flag, so it is not moved from. Each notification gets a fresh identifier and therefore does not
// share one with an earlier delivery.
void UNNotificationSystem::receiveRemoteNotification(foundation::Value::Dictionary payload) {
    UNNotificationRequest request{foundation::UUID().uuidString(), contentFromRemotePayload(payload),
                                  UNNotificationTrigger::pushTrigger()};
    std::optional<ServiceExtension> extension;
    {
        // The setting is copied so that the lock is not held while the child runs; a later
        // setServiceExtension affects only notifications that arrive afterwards.
        std::lock_guard lock(mutex_);
        extension = extension_;
    }
    if (!extension || !isMutablePayload(payload)) {
        UNUserNotificationCenter::currentNotificationCenter()->add(std::move(request));
        return;
    }
    // The queue is serial, so extensions run one at a time in order of arrival and the caller does
    // not wait. A notification that needs no extension bypasses the queue and may overtake one
    // that is waiting here.
    extensionQueue_->async([this, extension = std::move(*extension), request = std::move(request)]() mutable {
        ServiceExtensionRun run;
        run.requestIdentifier = request.identifier;
        // The identifier and trigger stay those of the original request; an answer replaces the
        // content alone.
        if (auto content = runServiceExtension(extension, request, run)) request.content = std::move(*content);
        {
            // The run is recorded before the request is added, so whoever sees the notification
            // arrive can already find its run.
            std::lock_guard lock(mutex_);
            runs_.push_back(std::move(run));
        }
        UNUserNotificationCenter::currentNotificationCenter()->add(std::move(request));
    });
}

std::vector<UNNotificationSystem::Presentation> UNNotificationSystem::presentations() const {
    std::lock_guard lock(mutex_);
    return presentations_;
}

// Settles one notification in order: permission first, then whether the app is in front, then the
// delegate's choice. Each path appends one record, the last only when the delegate calls its
// handler.
void UNNotificationSystem::present(UNNotification notification) {
    foundation::dispatchPreconditionOnMain("UNNotificationSystem::present");
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    Presentation presentation{notification.request.identifier, false, UNNotificationPresentationOptionNone, false};
    // Read through the locking accessor, so mutex_ must not be held yet; the branches below take
    // it only to append.
    auto status = authorizationStatus();
    if (status == UNAuthorizationStatus::notDetermined || status == UNAuthorizationStatus::denied) {
        presentation.suppressed = true;
        std::lock_guard lock(mutex_);
        presentations_.push_back(presentation);
        return;
    }
    auto delegate = center->delegate();
    bool inFront = uikit::UIApplication::sharedApplication()->applicationState() == uikit::UIApplicationState::active;
    if (inFront && !delegate) {
        // In front and no delegate to ask: the platform shows nothing.
        presentation.inForeground = true;
        std::lock_guard lock(mutex_);
        presentations_.push_back(presentation);
        return;
    }
    if (!inFront) {
        // In the background the notification goes to the list (provisional ones quietly).
        presentation.options = status == UNAuthorizationStatus::provisional
                                   ? UNNotificationPresentationOptionList
                                   : UNNotificationPresentationOptionList | UNNotificationPresentationOptionBanner;
        {
            // The centre's lock ends with this block before mutex_ is taken, so the two are never
            // held together and no lock order has to be kept between them.
            std::lock_guard lock(center->mutex_);
            center->delivered_.push_back(notification);
        }
        std::lock_guard lock(mutex_);
        presentations_.push_back(presentation);
        return;
    }
    presentation.inForeground = true;
    // The delegate may answer after present() has returned, so the handler owns copies of the
    // notification and the record. Neither mutex is held during the call, which lets the delegate
    // use the centre or this object.
    delegate->userNotificationCenterWillPresent(
        center, notification,
        [this, center, notification, presentation](UNNotificationPresentationOptions options) mutable {
            presentation.options = options;
            // Only these options put something on view. A choice of sound or badge alone is
            // recorded in presentations_ but adds nothing to delivered_.
            constexpr auto shown = UNNotificationPresentationOptionList | UNNotificationPresentationOptionBanner |
                                   UNNotificationPresentationOptionAlert;
            if (options & shown) {
                std::lock_guard lock(center->mutex_);
                center->delivered_.push_back(notification);
            }
            std::lock_guard lock(mutex_);
            presentations_.push_back(presentation);
        });
}

bool UNNotificationSystem::openNotification(const std::string& identifier, const std::string& actionIdentifier) {
    foundation::dispatchPreconditionOnMain("UNNotificationSystem::openNotification");
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    // Searches a local copy, so no lock is held while the delegate runs.
    auto delivered = center->deliveredNotifications();
    auto found = std::find_if(delivered.begin(), delivered.end(),
                              [&](const auto& notification) { return notification.request.identifier == identifier; });
    // False means that no delivered notification has this identifier. A match returns true even
    // without a delegate to tell, and is not removed from the centre here.
    if (found == delivered.end()) return false;
    if (auto delegate = center->delegate()) {
        delegate->userNotificationCenterDidReceive(center, UNNotificationResponse{*found, actionIdentifier},
                                                   UNCallOnceHandler("The did-receive completion handler", nullptr));
    }
    return true;
}

foundation::Data UNNotificationSystem::deviceToken() const {
    std::lock_guard lock(mutex_);
    return deviceToken_;
}

void UNNotificationSystem::setDeviceToken(foundation::Data token) {
    std::lock_guard lock(mutex_);
    deviceToken_ = std::move(token);
}

// Gives two lowercase digits for each byte, high half first: 0x1f becomes "1f", and the initial
// 32-byte token gives 64 characters. The token is copied once, so a concurrent change cannot mix
// two tokens in the text.
std::string UNNotificationSystem::deviceTokenHex() const {
    auto token = deviceToken();
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < token.count(); ++i) {
        auto byte = token.bytes()[i];
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// A non-null error reports failure to the application; null delivers the token that is current at
// the time of this call.
void UNNotificationSystem::answerRemoteNotificationRegistration(foundation::ErrorPtr error) {
    foundation::dispatchPreconditionOnMain("UNNotificationSystem::answerRemoteNotificationRegistration");
    uikit::UIApplicationDriver driver;
    if (error) {
        driver.deliverRemoteNotificationsRegistrationError(error);
    } else {
        driver.deliverRemoteNotificationsDeviceToken(deviceToken());
    }
}

}  // namespace usernotifications
