#pragma once
// Where remote notifications come from on this machine: payload files (one
// payload object, an array of them, or the push outbox's entries), a payload
// text (the host's push command), or the local listing service's push outbox
// "_control/pushes" of one recipient, polled for entries newer than the last
// one seen. Every payload goes to UNNotificationSystem::receiveRemoteNotification.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace usernotifications {

inline constexpr std::string_view UNPushSourceErrorDomain = "UNPushSourceErrorDomain";

class UNPushSource : public std::enable_shared_from_this<UNPushSource> {
public:
    /// The payloads of a text: an object with "aps", an array of such objects,
    /// or outbox entries (objects whose "payload" is the payload).
    static foundation::Result<std::vector<foundation::Value::Dictionary>> payloadsFromText(std::string_view text);
    static foundation::Result<std::vector<foundation::Value::Dictionary>> payloadsFromFile(const std::string& path);
    /// Hands the payloads of a text or a file to the system; how many.
    static foundation::Result<std::size_t> deliverText(std::string_view text);
    static foundation::Result<std::size_t> deliverFile(const std::string& path);

    /// A poller of the outbox below `serviceRoot` (the listing service's base URL) for `recipient`.
    static std::shared_ptr<UNPushSource> create(foundation::URL serviceRoot, std::string recipient);

    /// Fetches the entries after the last one seen and delivers their payloads in
    /// order; the completion, on the main queue, gets how many were delivered.
    void poll(foundation::Completion<std::size_t> completion);
    /// The "seq" of the last entry delivered (0 before any).
    std::int64_t lastSequence() const;

private:
    UNPushSource(foundation::URL serviceRoot, std::string recipient)
        : serviceRoot_(std::move(serviceRoot)), recipient_(std::move(recipient)) {}
    foundation::Result<std::size_t> deliverOutboxAnswer(std::string_view body);

    const foundation::URL serviceRoot_;
    const std::string recipient_;
    mutable std::mutex mutex_;
    std::int64_t lastSequence_ = 0;
};

}  // namespace usernotifications
