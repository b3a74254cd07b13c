#include "Platform/UserNotifications/UNNotificationServiceExtension.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UserNotifications/UNNotificationCodingInternal.hpp"

namespace usernotifications {

void UNNotificationServiceExtension::didReceive(const UNNotificationRequest& request, ContentHandler contentHandler) {
    contentHandler(request.content);
}

namespace {

// Reads one line from `fd`; false at the end of the input.
bool readExtensionLine(int fd, std::string& buffer, std::string& line) {
    while (true) {
        auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return true;
        }
        char chunk[4096];
        auto count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

void writeExtensionLine(int fd, std::string line) {
    line += '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        auto count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

int UNNotificationServiceExtensionMain(
    const std::function<std::shared_ptr<UNNotificationServiceExtension>()>& factory) {
    // The answer has standard output to itself: anything else printed goes to standard error.
    int answerFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    std::string buffer;
    std::string line;
    if (!readExtensionLine(STDIN_FILENO, buffer, line)) return 1;
    auto request = detail::decodeExtensionRequest(line);
    if (!request) {
        std::fprintf(stderr, "UNNotificationServiceExtension: unreadable request: %s\n",
                     request.error()->localizedDescription().c_str());
        return 1;
    }

    auto extension = factory();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    UNNotificationServiceExtension::ContentHandler contentHandler = [answered, answerFd](
                                                                        const UNNotificationContent& content) {
        if (answered->exchange(true)) return;  // the first answer counts
        auto encoded = detail::encodeExtensionContent(content);
        if (encoded) {
            writeExtensionLine(answerFd, encoded.value());
        } else {
            std::fprintf(stderr, "UNNotificationServiceExtension: content not encodable: %s\n",
                         encoded.error()->localizedDescription().c_str());
        }
        ::close(answerFd);
        foundation::RunLoop::main().stop();
    };

    foundation::DispatchQueue::main()->async([extension, request = std::move(request).value(), contentHandler] {
        extension->didReceive(request, contentHandler);
    });
    // The system's later word (the time runs out) arrives while the main thread serves the
    // extension; it is queued after the request, so will-expire never runs before didReceive.
    std::thread listener([extension, buffer]() mutable {
        std::string command;
        while (readExtensionLine(STDIN_FILENO, buffer, command)) {
            if (command == detail::extensionExpiryLine) {
                foundation::DispatchQueue::main()->async([extension] { extension->serviceExtensionTimeWillExpire(); });
            }
        }
    });

    foundation::RunLoop::main().run();
    // The system closes its end once it has the answer, which ends the listener.
    listener.join();
    return 0;
}

}  // namespace usernotifications
