#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

#include "Platform/Foundation/MainThread.hpp"

namespace quelmoapp {

namespace {
std::shared_ptr<AnalyticsEventSink>& installedAnalyticsEventSink() {
    static auto* sink = new std::shared_ptr<AnalyticsEventSink>();  // never destroyed
    return *sink;
}
}  // namespace

void AnalyticsEvent::setSink(std::shared_ptr<AnalyticsEventSink> sink) {
    foundation::dispatchPreconditionOnMain("AnalyticsEvent::setSink");
    installedAnalyticsEventSink() = std::move(sink);
}

void AnalyticsEvent::track() const {
    foundation::dispatchPreconditionOnMain("AnalyticsEvent::track");
    // A copy, so a sink that replaces itself while sending stays alive.
    if (auto sink = installedAnalyticsEventSink()) {
        sink->send(*this);
    }
}

void RecordingAnalyticsSink::send(const AnalyticsEvent& event) {
    if (onSend) {
        onSend(event);
    }
    events_.push_back(event);
}

AnalyticsEvent QMAnalytics::DetailPage::requestReview() { return AnalyticsEvent("requestReview"); }

}  // namespace quelmoapp
