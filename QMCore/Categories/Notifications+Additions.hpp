#pragma once
// Observing a notification by a typed description: a descriptor couples a
// notification name with a converter to one payload type, and the observer
// receives that payload. Senders keep posting plain notifications under the
// name. The observation lives exactly as long as the token it returns.

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace qmcore {

template <class Payload>
struct QMCNotificationDescriptor {
    foundation::NotificationName name;
    /// Always yields a payload, whatever the notification carries.
    std::function<Payload(const foundation::Notification&)> convert;
};

/// The life of one observation: releasing the last reference removes it from its centre.
class QMCNotificationToken final {
public:
    QMCNotificationToken(std::shared_ptr<foundation::NotificationObserverToken> token,
                         std::shared_ptr<foundation::NotificationCenter> center)
        : token_(std::move(token)), center_(std::move(center)) {}
    ~QMCNotificationToken() {
        if (center_ && token_) center_->removeObserver(static_cast<const void*>(token_.get()));
    }
    QMCNotificationToken(const QMCNotificationToken&) = delete;
    QMCNotificationToken& operator=(const QMCNotificationToken&) = delete;

    const std::shared_ptr<foundation::NotificationObserverToken>& token() const { return token_; }
    const std::shared_ptr<foundation::NotificationCenter>& center() const { return center_; }

private:
    std::shared_ptr<foundation::NotificationObserverToken> token_;
    std::shared_ptr<foundation::NotificationCenter> center_;
};

/// Calls `block` with the converted payload of every notification named like the
/// descriptor, from any sender, synchronously on the posting thread. A caller
/// that drops the token at once is never called.
template <class Payload>
[[nodiscard]] std::shared_ptr<QMCNotificationToken> addObserver(
    const std::shared_ptr<foundation::NotificationCenter>& center, const QMCNotificationDescriptor<Payload>& descriptor,
    foundation::UniqueFunction<void(Payload)> block) {
    auto observer =
        center->addObserver(descriptor.name, nullptr, nullptr,
                            [convert = descriptor.convert, block = std::move(block)](
                                const foundation::Notification& notification) { block(convert(notification)); });
    return std::make_shared<QMCNotificationToken>(std::move(observer), center);
}

}  // namespace qmcore
