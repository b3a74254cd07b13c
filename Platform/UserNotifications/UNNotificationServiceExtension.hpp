#pragma once
// The notification-service extension: the program the system runs, as a child
// process, for each remote notification that may be changed before it is
// shown. Its main function hands a factory to
// UNNotificationServiceExtensionMain, which reads the request, calls
// didReceive on the main thread (whose run loop it runs), writes the content
// given to the content handler (the first call; later ones are ignored) and
// ends. When the system says the time runs out, serviceExtensionTimeWillExpire
// runs on the main thread; the extension should answer at once.

#include <functional>
#include <memory>

#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"

namespace usernotifications {

class UNNotificationServiceExtension {
public:
    using ContentHandler = std::function<void(const UNNotificationContent&)>;

    virtual ~UNNotificationServiceExtension() = default;
    /// The default answers the request's content unchanged.
    virtual void didReceive(const UNNotificationRequest& request, ContentHandler contentHandler);
    virtual void serviceExtensionTimeWillExpire() {}
};

/// Runs one request through the extension the factory makes; the exit status
/// of the program (0 after an answer, 1 when the request could not be read).
/// Call it from main(); the standard output is the answer's alone (what the
/// extension writes there goes to the standard error).
int UNNotificationServiceExtensionMain(const std::function<std::shared_ptr<UNNotificationServiceExtension>()>& factory);

}  // namespace usernotifications
