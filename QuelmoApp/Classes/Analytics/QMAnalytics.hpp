#pragma once
// The few analytics events the toolkit sends, and where a sent event goes.
// Events are values: building one sends nothing, `track()` hands it to the
// installed sink (none installed: the event is dropped, as a failed send is).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelmoapp {

class AnalyticsEvent;

class AnalyticsEventSink {
public:
    virtual ~AnalyticsEventSink() = default;
    virtual void send(const AnalyticsEvent& event) = 0;
};

class AnalyticsEvent {
public:
    explicit AnalyticsEvent(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    /// Sends the event (main thread); failures are not reported.
    void track() const;

    /// Where `track()` sends events; empty drops them.
    static void setSink(std::shared_ptr<AnalyticsEventSink> sink);

    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;

private:
    std::string name_;
};

/// Keeps every event sent to it, oldest first.
class RecordingAnalyticsSink final : public AnalyticsEventSink {
public:
    void send(const AnalyticsEvent& event) override;
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    /// Called with each event as it arrives, to see what else had happened by then.
    std::function<void(const AnalyticsEvent&)> onSend;

private:
    std::vector<AnalyticsEvent> events_;
};

namespace QMAnalytics::DetailPage {
/// The store-review request.
AnalyticsEvent requestReview();
}  // namespace QMAnalytics::DetailPage

}  // namespace quelmoapp
