#pragma once
// The audience-measurement client: publisher configurations with persistent
// labels, added to the client's configuration, then start, view and hidden
// events. Each event is one record of the "audiencemeasurement" sink with the
// labels every registered publisher holds at that moment.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sdksupport {
class EventSink;
}

namespace audiencemeasurement {

class PublisherConfiguration {
public:
    class Builder {
    public:
        void setPublisherId(std::string publisherId) { publisherId_ = std::move(publisherId); }
        void setPersistentLabels(std::map<std::string, std::string> labels) { labels_ = std::move(labels); }

    private:
        friend class PublisherConfiguration;
        std::string publisherId_;
        std::map<std::string, std::string> labels_;
    };

    /// A configuration filled by `build`; a null builder block leaves it empty.
    static std::shared_ptr<PublisherConfiguration> create(const std::function<void(Builder&)>& build);

    std::string publisherId() const;
    std::map<std::string, std::string> persistentLabels() const;
    void setPersistentLabel(const std::string& name, const std::string& value);

    PublisherConfiguration(std::string publisherId, std::map<std::string, std::string> labels)
        : publisherId_(std::move(publisherId)), labels_(std::move(labels)) {}

private:
    mutable std::mutex mutex_;
    std::string publisherId_;
    std::map<std::string, std::string> labels_;
};

class Configuration {
public:
    /// Adds a publisher; one of the same identifier replaces the earlier one.
    void addClient(std::shared_ptr<PublisherConfiguration> publisher);
    /// The publisher of that identifier, or null.
    std::shared_ptr<PublisherConfiguration> publisherConfiguration(const std::string& publisherId) const;
    std::vector<std::shared_ptr<PublisherConfiguration>> publishers() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<PublisherConfiguration>> publishers_;
};

class Analytics {
public:
    static Analytics& shared();

    /// The client's configuration; this client always has one.
    std::shared_ptr<Configuration> configuration() const { return configuration_; }
    void start();
    void notifyViewEvent();
    void notifyHiddenEvent();
    bool isStarted() const;

private:
    Analytics();
    void record(const char* event);

    std::shared_ptr<Configuration> configuration_;
    std::shared_ptr<sdksupport::EventSink> sink_;
    mutable std::mutex mutex_;
    bool started_ = false;
};

}  // namespace audiencemeasurement
