#pragma once
// Time zones as values, named by their IANA identifiers ("Europe/Zurich") or
// as fixed offsets from GMT. The device's zone follows TZ of the environment
// unless set explicitly; offsets and names come from ICU's zone data.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace foundation {

class TimeZone {
public:
    enum class NameStyle { standard, shortStandard, daylightSaving, shortDaylightSaving, generic, shortGeneric };

    /// The zone of an IANA identifier or a custom "GMT+01:00" form; nullopt when unknown.
    static std::optional<TimeZone> create(const std::string& identifier);
    /// A fixed offset (no daylight saving); nullopt beyond ±18 hours.
    static std::optional<TimeZone> withSecondsFromGMT(int seconds);
    static TimeZone gmt();

    /// The device's zone: the one set with setCurrent, else TZ of the environment
    /// (":Europe/Zurich" and zoneinfo paths accepted), else the host's, else GMT.
    static TimeZone current();
    /// Replaces the device's zone for the process; nullopt returns to the environment's.
    static void setCurrent(std::optional<TimeZone> zone);

    const std::string& identifier() const;
    /// Offset from GMT at `date`, daylight saving included.
    int secondsFromGMT(Date date) const;
    /// Offset from GMT now, by the process's clock.
    int secondsFromGMT() const { return secondsFromGMT(Date::now()); }
    bool isDaylightSavingTime(Date date) const;
    TimeInterval daylightSavingTimeOffset(Date date) const;
    /// The short specific name at `date` in English ("CET", "GMT+1"); nullopt when ICU has none.
    std::optional<std::string> abbreviation(Date date) const;
    /// The zone's name in a style, in `locale`'s language ("Central European Summer Time").
    std::optional<std::string> localizedName(NameStyle style, const Locale& locale) const;

    bool operator==(const TimeZone& other) const { return identifier() == other.identifier(); }

private:
    struct Impl;
    explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace foundation
