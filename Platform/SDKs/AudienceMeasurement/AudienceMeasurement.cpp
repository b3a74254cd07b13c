#include "Platform/SDKs/AudienceMeasurement/AudienceMeasurement.hpp"

#include "Platform/Foundation/Value.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace audiencemeasurement {

using foundation::Value;

std::shared_ptr<PublisherConfiguration> PublisherConfiguration::create(const std::function<void(Builder&)>& build) {
    Builder builder;
    if (build) build(builder);
    return std::make_shared<PublisherConfiguration>(std::move(builder.publisherId_), std::move(builder.labels_));
}

std::string PublisherConfiguration::publisherId() const {
    std::lock_guard lock(mutex_);
    return publisherId_;
}

std::map<std::string, std::string> PublisherConfiguration::persistentLabels() const {
    std::lock_guard lock(mutex_);
    return labels_;
}

void PublisherConfiguration::setPersistentLabel(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    labels_[name] = value;
}

void Configuration::addClient(std::shared_ptr<PublisherConfiguration> publisher) {
    if (!publisher) return;
    const std::string id = publisher->publisherId();
    std::lock_guard lock(mutex_);
    for (auto& existing : publishers_) {
        if (existing->publisherId() == id) {
            existing = std::move(publisher);
            return;
        }
    }
    publishers_.push_back(std::move(publisher));
}

std::shared_ptr<PublisherConfiguration> Configuration::publisherConfiguration(const std::string& publisherId) const {
    std::lock_guard lock(mutex_);
    for (const auto& publisher : publishers_)
        if (publisher->publisherId() == publisherId) return publisher;
    return nullptr;
}

std::vector<std::shared_ptr<PublisherConfiguration>> Configuration::publishers() const {
    std::lock_guard lock(mutex_);
    return publishers_;
}

Analytics& Analytics::shared() {
    static auto* client = new Analytics();
    return *client;
}

Analytics::Analytics()
    : configuration_(std::make_shared<Configuration>()), sink_(sdksupport::EventSink::named("audiencemeasurement")) {}

void Analytics::start() {
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    record("start");
}

bool Analytics::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void Analytics::notifyViewEvent() { record("view"); }
void Analytics::notifyHiddenEvent() { record("hidden"); }

void Analytics::record(const char* event) {
    Value::Array publishers;
    for (const auto& publisher : configuration_->publishers()) {
        Value::Dictionary labels;
        for (const auto& [key, value] : publisher->persistentLabels()) labels.set(key, value);
        publishers.push_back(Value::Dictionary{{"publisherId", publisher->publisherId()}, {"labels", Value(std::move(labels))}});
    }
    sink_->append({{"event", event}, {"started", isStarted()}, {"publishers", Value(std::move(publishers))}});
}

}  // namespace audiencemeasurement
