/*
 * Turns push payloads from a text, a file or the polled outbox into calls of
 * UNNotificationSystem::receiveRemoteNotification. The static functions parse everything first and
 * deliver afterwards, so a malformed element means nothing is handed over. Polling works entry by
 * entry instead: poll asks for what follows lastSequence_, and deliverOutboxAnswer raises that
 * number as it goes. The mutex guards this number, which callers and network callbacks share.
 */
#include "Platform/UserNotifications/UNPushSource.hpp"

#include <fstream>
#include <sstream>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/UserNotifications/UNNotificationSystem.hpp"

namespace usernotifications {

namespace {

using foundation::Value;

// Codes used here: 1 for text that is not JSON, 2 for JSON of the wrong shape, 3 for a file that
// cannot be opened, 4 for an outbox address that cannot be built. poll also passes an HTTP status
// as the code, or 0 when the response was not HTTP.
foundation::ErrorPtr pushSourceError(long code, std::string description) {
    return foundation::NSError::withDescription(std::string(UNPushSourceErrorDomain), code, std::move(description));
}

// One element: a payload itself, or an outbox entry around it.
const Value::Dictionary* payloadOfPushElement(const Value& element) {
    // The result points into `element`, so it must be copied before the parsed value goes away. A
    // "payload" dictionary wins over "aps" beside it; with neither, the result is null.
    const auto* fields = element.asDictionary();
    if (!fields) return nullptr;
    if (const auto* payload = (*fields)["payload"].asDictionary()) return payload;
    return fields->contains("aps") ? fields : nullptr;
}

}  // namespace

// All or nothing: one bad element fails the whole list, and its zero-based index goes into the
// message. An empty array is a success with no payloads.
foundation::Result<std::vector<Value::Dictionary>> UNPushSource::payloadsFromText(std::string_view text) {
    auto parsed = foundation::JSONSerialization::jsonObject(text);
    if (!parsed) return pushSourceError(1, "The push payloads are not JSON: " + parsed.error()->localizedDescription());
    std::vector<Value::Dictionary> payloads;
    if (const auto* list = parsed->asArray()) {
        for (std::size_t index = 0; index < list->size(); ++index) {
            const auto* payload = payloadOfPushElement((*list)[index]);
            if (!payload) return pushSourceError(2, "Element " + std::to_string(index) + " holds no push payload");
            payloads.push_back(*payload);
        }
        return payloads;
    }
    const auto* payload = payloadOfPushElement(parsed.value());
    if (!payload) return pushSourceError(2, "The text holds no push payload");
    payloads.push_back(*payload);
    return payloads;
}

foundation::Result<std::vector<Value::Dictionary>> UNPushSource::payloadsFromFile(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, without line-end translation, before they
    // reach the JSON parser.
    std::ifstream file(path, std::ios::binary);
    if (!file) return pushSourceError(3, "Cannot read the push payload file " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return payloadsFromText(text.str());
}

foundation::Result<std::size_t> UNPushSource::deliverText(std::string_view text) {
    auto payloads = payloadsFromText(text);
    if (!payloads) return payloads.error();
    for (auto& payload : payloads.value()) UNNotificationSystem::shared().receiveRemoteNotification(std::move(payload));
    // Moving the payloads out empties the elements, not the vector, so its size is still the
    // number handed over.
    return payloads->size();
}

foundation::Result<std::size_t> UNPushSource::deliverFile(const std::string& path) {
    auto payloads = payloadsFromFile(path);
    if (!payloads) return payloads.error();
    for (auto& payload : payloads.value()) UNNotificationSystem::shared().receiveRemoteNotification(std::move(payload));
    return payloads->size();
}

// The constructor is private, which rules out make_shared. Shared ownership is required because
// poll calls shared_from_this.
std::shared_ptr<UNPushSource> UNPushSource::create(foundation::URL serviceRoot, std::string recipient) {
    return std::shared_ptr<UNPushSource>(new UNPushSource(std::move(serviceRoot), std::move(recipient)));
}

std::int64_t UNPushSource::lastSequence() const {
    std::lock_guard lock(mutex_);
    return lastSequence_;
}

// Entries come oldest first; one seen before (a "seq" not above the last) is skipped.
foundation::Result<std::size_t> UNPushSource::deliverOutboxAnswer(std::string_view body) {
    auto parsed = foundation::JSONSerialization::jsonObject(body);
    if (!parsed) return pushSourceError(1, "The push outbox answered no JSON: " + parsed.error()->localizedDescription());
    const auto* entries = parsed->asArray();
    if (!entries) return pushSourceError(2, "The push outbox answered no list");
    std::size_t delivered = 0;
    for (const auto& entry : *entries) {
        const auto* fields = entry.asDictionary();
        auto sequence = fields ? (*fields)["seq"].asInt64() : std::nullopt;
        const auto* payload = fields ? (*fields)["payload"].asDictionary() : nullptr;
        // An entry of the wrong shape ends the loop with an error. Entries before it have already
        // been delivered and counted in lastSequence_, so the next poll continues after them.
        if (!sequence || !payload) return pushSourceError(2, "An entry of the push outbox has no \"seq\" or \"payload\"");
        {
            // Check and update happen under one lock, so two overlapping polls that fetched the
            // same entry deliver it once. With lastSequence_ at 7, entries 6, 7 and 8 give one
            // delivery and a result of 1. The lock is released before the notification system is
            // called.
            std::lock_guard lock(mutex_);
            if (*sequence <= lastSequence_) continue;
            lastSequence_ = *sequence;
        }
        UNNotificationSystem::shared().receiveRemoteNotification(*payload);
        ++delivered;
    }
    return delivered;
}

void UNPushSource::poll(foundation::Completion<std::size_t> completion) {
    auto query = "recipient=" + foundation::addingPercentEncoding(recipient_, foundation::URLCharacterSet::urlQueryItemAllowed()) +
                 "&since=" + std::to_string(lastSequence());
    // The root may come with or without a final slash; one is added when needed, so a root ending
    // in "base" leads to "base/_control/pushes?recipient=...".
    auto root = serviceRoot_.absoluteString();
    if (root.empty() || root.back() != '/') root += '/';
    auto url = foundation::URL::create(root + "_control/pushes?" + query);
    // Each outcome, including an early failure, goes through this helper, so the completion runs
    // later on the main queue and not inside poll.
    auto finish = [](foundation::Completion<std::size_t> done, foundation::Result<std::size_t> result) {
        foundation::DispatchQueue::main()->async(
            [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    };
    if (!url) return finish(std::move(completion), pushSourceError(4, "No outbox address below " + root));
    // The callback holds this reference, so the source outlives the request even if its owner lets
    // go of it meanwhile.
    auto self = shared_from_this();
    auto task = foundation::URLSession::shared()->dataTask(
        foundation::URLRequest(*url),
        [self, finish, completion = std::move(completion)](std::optional<foundation::Data> data,
                                                          std::shared_ptr<const foundation::URLResponse> response,
                                                          foundation::ErrorPtr error) mutable {
            if (error) return finish(std::move(completion), error);
            const auto* http = dynamic_cast<const foundation::HTTPURLResponse*>(response.get());
            // Any status from 300 up counts as a failure, and lastSequence_ stays unchanged, so
            // the next poll asks for the same entries again.
            if (!http || http->statusCode() >= 300) {
                int status = http ? http->statusCode() : 0;
                return finish(std::move(completion),
                              pushSourceError(status, "The push outbox answered status " + std::to_string(status)));
            }
            std::string body = data ? std::string(data->chars(), data->count()) : std::string();
            finish(std::move(completion), self->deliverOutboxAnswer(body));
        });
    task->resume();
}

}  // namespace usernotifications
