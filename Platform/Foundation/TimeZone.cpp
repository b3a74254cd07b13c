#include "Platform/Foundation/TimeZone.hpp"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Platform/Foundation/ProcessInfo.hpp"

namespace foundation {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

UDate zoneUDate(Date date) { return date.timeIntervalSince1970() * millisecondsPerSecond; }

std::unique_ptr<icu::TimeZone> makeZone(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    // ICU answers an unknown identifier with its "Etc/Unknown" zone.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct ZoneSettings {
    std::mutex mutex;
    std::optional<TimeZone> current;
};

ZoneSettings& zoneSettings() {
    static auto* instance = new ZoneSettings();
    return *instance;
}

// TZ may carry a leading colon or a path into the zoneinfo folder.
std::string identifierFromTZ(std::string value) {
    if (!value.empty() && value.front() == ':') value.erase(0, 1);
    constexpr std::string_view marker = "zoneinfo/";
    if (auto at = value.find(marker); at != std::string::npos) value = value.substr(at + marker.size());
    return value;
}

}  // namespace

struct TimeZone::Impl {
    std::string identifier;
    // ICU zones are not documented as safe for concurrent use, even const.
    mutable std::mutex mutex;
    std::unique_ptr<icu::TimeZone> zone;
};

std::optional<TimeZone> TimeZone::create(const std::string& identifier) {
    auto zone = makeZone(identifier);
    if (!zone) return std::nullopt;
    auto impl = std::make_shared<Impl>();
    icu::UnicodeString id;
    zone->getID(id);
    impl->identifier = utf8(id);
    impl->zone = std::move(zone);
    return TimeZone(std::move(impl));
}

std::optional<TimeZone> TimeZone::withSecondsFromGMT(int seconds) {
    constexpr int limit = 18 * 3600;
    if (seconds < -limit || seconds > limit) return std::nullopt;
    if (seconds == 0) return gmt();
    int minutes = std::abs(seconds) / 60;
    char name[16];
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    auto impl = std::make_shared<Impl>();
    impl->identifier = name;
    impl->zone = makeZone(name);
    if (!impl->zone) return std::nullopt;
    return TimeZone(std::move(impl));
}

TimeZone TimeZone::gmt() {
    static const auto* instance = new TimeZone(*create("GMT"));
    return *instance;
}

TimeZone TimeZone::current() {
    {
        auto& s = zoneSettings();
        std::lock_guard lock(s.mutex);
        if (s.current) return *s.current;
    }
    if (auto tz = ProcessInfo::processInfo().environmentValue("TZ"); tz && !tz->empty()) {
        if (auto zone = create(identifierFromTZ(*tz))) return *zone;
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host && *host != icu::TimeZone::getUnknown()) {
        icu::UnicodeString id;
        host->getID(id);
        if (auto zone = create(utf8(id))) return *zone;
    }
    return gmt();
}

void TimeZone::setCurrent(std::optional<TimeZone> zone) {
    auto& s = zoneSettings();
    std::lock_guard lock(s.mutex);
    s.current = std::move(zone);
}

const std::string& TimeZone::identifier() const { return impl_->identifier; }

int TimeZone::secondsFromGMT(Date date) const {
    std::lock_guard lock(impl_->mutex);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(zoneUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const { return daylightSavingTimeOffset(date) != 0; }

TimeInterval TimeZone::daylightSavingTimeOffset(Date date) const {
    std::lock_guard lock(impl_->mutex);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(zoneUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return dst / millisecondsPerSecond;
}

std::optional<std::string> TimeZone::abbreviation(Date date) const {
    std::lock_guard lock(impl_->mutex);
    UErrorCode status = U_ZERO_ERROR;
    bool daylight = impl_->zone->inDaylightTime(zoneUDate(date), status);
    icu::UnicodeString name;
    impl_->zone->getDisplayName(U_SUCCESS(status) && daylight, icu::TimeZone::SHORT, icu::Locale::getEnglish(), name);
    if (name.isEmpty()) return std::nullopt;
    return utf8(name);
}

std::optional<std::string> TimeZone::localizedName(NameStyle style, const Locale& locale) const {
    icu::TimeZone::EDisplayType type = icu::TimeZone::LONG;
    bool daylight = false;
    switch (style) {
        case NameStyle::standard:
            type = icu::TimeZone::LONG;
            break;
        case NameStyle::shortStandard:
            type = icu::TimeZone::SHORT;
            break;
        case NameStyle::daylightSaving:
            type = icu::TimeZone::LONG;
            daylight = true;
            break;
        case NameStyle::shortDaylightSaving:
            type = icu::TimeZone::SHORT;
            daylight = true;
            break;
        case NameStyle::generic:
            type = icu::TimeZone::LONG_GENERIC;
            break;
        case NameStyle::shortGeneric:
            type = icu::TimeZone::SHORT_GENERIC;
            break;
    }
    std::lock_guard lock(impl_->mutex);
    icu::UnicodeString name;
    impl_->zone->getDisplayName(daylight, type, icu::Locale(locale.identifier().c_str()), name);
    if (name.isEmpty()) return std::nullopt;
    return utf8(name);
}

}  // namespace foundation
