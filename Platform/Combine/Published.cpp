#include "Platform/Combine/Published.hpp"

namespace combine {

ObservableObjectPublisher::ObservableObjectPublisher() : subject_(PassthroughSubject<Void, Never>::create()) {}

void ObservableObjectPublisher::send() { subject_->send(Void{}); }

void ObservableObjectPublisher::receive(std::shared_ptr<Subscriber<Void, Never>> subscriber) {
    subject_->receiveErased(std::move(subscriber));
}

void ObservableObjectPublisher::receiveErased(std::shared_ptr<detail::ErasedSubscriber> subscriber) {
    subject_->receiveErased(std::move(subscriber));
}

ObservableObject::ObservableObject() : objectWillChange_(std::make_shared<ObservableObjectPublisher>()) {}

}  // namespace combine
