/*
 * Relays an object's change signals through one passthrough subject, which both typed and erased
 * subscribers join directly.
 */
#include "Platform/Combine/Published.hpp"

namespace combine {

// Passing attachObserver replaces the default attachTyped, so erased subscribers need no
// TypedSubscriberAdapter.
ObservableObjectPublisher::ObservableObjectPublisher()
    : Publisher<Void, Never>(&attachObserver), subject_(PassthroughSubject<Void, Never>::create()) {}

void ObservableObjectPublisher::send() { subject_->send(Void{}); }

void ObservableObjectPublisher::receive(std::shared_ptr<Subscriber<Void, Never>> subscriber) {
    subject_->receiveErased(std::move(subscriber));
}

void ObservableObjectPublisher::attachObserver(detail::PublisherBase& publisher,
                                               std::shared_ptr<detail::ErasedSubscriber> subscriber) {
    // The downcast holds because only this class's constructor installs this function, as its own
    // object's attach pointer.
    static_cast<ObservableObjectPublisher&>(publisher).subject_->receiveErased(std::move(subscriber));
}

ObservableObject::ObservableObject() : objectWillChange_(std::make_shared<ObservableObjectPublisher>()) {}

}  // namespace combine
