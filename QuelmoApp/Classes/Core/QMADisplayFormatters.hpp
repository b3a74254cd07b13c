#pragma once
// Display texts shared by the screens: a listing's availability, the section
// headers of an alert's results grouped by date, criterion ranges, the version
// line, and the whole-number amount formatter.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {
class Bundle;
class NumberFormatter;
class ProcessInfo;
}  // namespace foundation

namespace quelmoapp {

struct AvailabilityFormatter {
    /// On request without a date, the date (medium style) when it lies ahead, else "immediately".
    static std::string string(std::optional<foundation::Date> from);
};

class PastDateGroupOrganizer {
public:
    explicit PastDateGroupOrganizer(foundation::Date referenceDate) : referenceDate_(referenceDate) {}
    foundation::Date referenceDate() const { return referenceDate_; }
    /// The header of the results that arrived at `date`: days ago (with the weekday within the
    /// last week), "older" before that, empty after the reference.
    std::string convertWeekDayRelative(foundation::Date from) const;

private:
    foundation::Date referenceDate_;
};

struct QMAUtilities {
    /// "<prefix><from> - <to>", an end that is absent or whose integer value is 0 written as the
    /// minimum or maximum word.
    static std::string rangeDescriptionFrom(std::optional<double> from, std::optional<double> to,
                                            const std::string& prefix, bool decimal, bool uppercase);
    /// "<display name> v<short version> (<build>)", name and build as the flags say.
    static std::string versionStringWithName(bool name, bool withBuild, bool withConfig);
};

/// Whole amounts with apostrophe groups and no currency sign ("1'250"). Main thread.
foundation::NumberFormatter& currencyFormatter();

/// Runs `block` at once on the main thread, else queues it on the main queue.
void dispatchAsyncOnMainThread(foundation::UniqueFunction<void()> block);
/// Runs `block` at once on the main thread, else on the main queue and waits for it.
void dispatchSyncOnMainThread(foundation::UniqueFunction<void()> block);

/// "CFBundleVersion" and "CFBundleShortVersionString" of the bundle's information dictionary.
std::optional<std::string> buildNumber(const foundation::Bundle& bundle);
std::optional<std::string> shortVersionString(const foundation::Bundle& bundle);

/// Whether the process was started by the interface tests ("isUITestRunning" among its arguments).
bool isRunningUITests(const foundation::ProcessInfo& processInfo);

}  // namespace quelmoapp
