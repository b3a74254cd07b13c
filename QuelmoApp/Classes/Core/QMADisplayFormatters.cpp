#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"

#include <algorithm>
#include <cstdint>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "QMCore/Categories/Date+Additions.hpp"

namespace quelmoapp {

using foundation::Date;

std::string AvailabilityFormatter::string(std::optional<Date> from) {
    if (!from) return foundation::NSLocalizedString("detail.availableOnRequest");
    if (*from > Date::now()) {
        foundation::DateFormatter formatter;
        formatter.setDateStyle(foundation::DateFormatter::Style::mediumStyle);
        formatter.setTimeStyle(foundation::DateFormatter::Style::noStyle);
        return formatter.string(*from);
    }
    return foundation::NSLocalizedString("detail.availableImmediately");
}

namespace {

// Only its weekday names are used: short dates, relative formatting, the user's locale.
const foundation::DateFormatter& relativeDateFormatter() {
    static auto* formatter = [] {
        auto* made = new foundation::DateFormatter();
        made->setDateStyle(foundation::DateFormatter::Style::shortStyle);
        made->setTimeStyle(foundation::DateFormatter::Style::noStyle);
        made->setDoesRelativeDateFormatting(true);
        return made;
    }();
    return *formatter;
}

std::string localizedFormatOrKey(const char* key, const std::vector<foundation::FormatArgument>& arguments) {
    const std::string format = foundation::NSLocalizedString(key);
    auto text = foundation::localizedStringWithFormat(format, arguments);
    return text ? std::move(text).value() : format;
}

}  // namespace

std::string PastDateGroupOrganizer::convertWeekDayRelative(Date from) const {
    const long days = qmcore::daysSinceLastWeek(from, referenceDate_);
    if (days > 7) return {};
    if (days == 6 || days == 7) {
        return localizedFormatOrKey("resultList.alerts.sectionHeader.addedWeekDay", {7 - days});
    }
    if (days >= 1) {
        // The date's own weekday (1 is Sunday, as the names begin), whichever day the user's week starts on.
        const long weekdayNumber =
            foundation::Calendar::current().component(foundation::CalendarComponent::weekday, from);
        const auto names = relativeDateFormatter().weekdaySymbols();
        const auto index = static_cast<std::size_t>(((weekdayNumber - 1) % 7 + 7) % 7);
        const std::string weekday = index < names.size() ? names[index] : std::string();
        return localizedFormatOrKey("resultList.alerts.sectionHeader.addedWeekDay", {7 - days, weekday});
    }
    return localizedFormatOrKey("resultList.alerts.sectionHeader.addedWeekOld", {days == 0 ? 0L : 1L});
}

std::string QMAUtilities::rangeDescriptionFrom(std::optional<double> from, std::optional<double> to,
                                               const std::string& prefix, bool decimal, bool uppercase) {
    auto word = [uppercase](const char* key) {
        std::string text = foundation::NSLocalizedString(key);
        if (uppercase) std::replace(text.begin(), text.end(), 'm', 'M');
        return text;
    };
    auto end = [&](std::optional<double> value, const char* openKey) {
        if (!value || static_cast<std::int64_t>(*value) == 0) return word(openKey);
        if (decimal) return foundation::stringWithFormatOrPlainText("%.1f", {static_cast<double>(static_cast<float>(*value))});
        return foundation::stringWithFormatOrPlainText("%li", {static_cast<std::uint64_t>(*value)});
    };
    return prefix + end(from, "rangeSlider.minimum") + " - " + end(to, "rangeSlider.maximum");
}

std::string QMAUtilities::versionStringWithName(bool name, bool withBuild, bool /*withConfig*/) {
    const auto& bundle = *foundation::Bundle::mainBundle();
    std::string text;
    if (name) {
        const auto* displayName = bundle.objectForInfoDictionaryKey("CFBundleDisplayName").asString();
        text += (displayName ? *displayName : std::string()) + " ";
    }
    text += "v" + shortVersionString(bundle).value_or("");
    if (withBuild) text += " (" + buildNumber(bundle).value_or("") + ")";
    return text;
}

foundation::NumberFormatter& currencyFormatter() {
    static auto* formatter = [] {
        auto* made = new foundation::NumberFormatter();
        made->setDecimalSeparator(".");
        made->setGroupingSeparator("'");
        made->setPositiveFormat("#,##0");
        return made;
    }();
    return *formatter;
}

void dispatchAsyncOnMainThread(foundation::UniqueFunction<void()> block) {
    if (foundation::isMainThread()) {
        block();
    } else {
        foundation::DispatchQueue::main()->async(std::move(block));
    }
}

void dispatchSyncOnMainThread(foundation::UniqueFunction<void()> block) {
    if (foundation::isMainThread()) {
        block();
    } else {
        foundation::DispatchQueue::main()->sync(std::move(block));
    }
}

std::optional<std::string> buildNumber(const foundation::Bundle& bundle) {
    const auto* text = bundle.objectForInfoDictionaryKey("CFBundleVersion").asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> shortVersionString(const foundation::Bundle& bundle) {
    const auto* text = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool isRunningUITests(const foundation::ProcessInfo& processInfo) {
    const auto arguments = processInfo.arguments();
    return std::find(arguments.begin(), arguments.end(), "isUITestRunning") != arguments.end();
}

}  // namespace quelmoapp
