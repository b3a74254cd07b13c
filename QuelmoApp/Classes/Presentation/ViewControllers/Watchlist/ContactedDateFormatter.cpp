#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedDateFormatter.hpp"

#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"

namespace quelmoapp {

namespace {

std::string contactedLineFromFormat(const char* key, const std::vector<foundation::FormatArgument>& arguments) {
    const std::string format = foundation::NSLocalizedString(key);
    auto text = foundation::localizedStringWithFormat(format, arguments);
    return text ? std::move(text).value() : format;
}

/// Whole days from the start of the contact's day to the start of today; 2 when the calendar cannot tell.
long daysSinceContactDay(foundation::Date contacted) {
    const auto calendar = foundation::Calendar::current();
    const auto components =
        calendar.dateComponents({foundation::CalendarComponent::day}, calendar.startOfDay(contacted),
                                calendar.startOfDay(foundation::Date::now()));
    return components.day.value_or(2);
}

}  // namespace

ContactedDateFormatter::ContactedDateFormatter() {
    setDateStyle(Style::shortStyle);
    setTimeStyle(Style::noStyle);
}

std::string ContactedDateFormatter::string(foundation::Date from) const {
    return string(std::optional<foundation::Date>(from));
}

std::string ContactedDateFormatter::string(std::optional<foundation::Date> from) const {
    if (!from)
        return foundation::NSLocalizedString(isMessage_ ? "objectList.contacted" : "objectList.contacted.called");
    const std::string shortDate = DateFormatter::string(*from);
    if (isContactedMultipleTimes_) return contactedLineFromFormat("favourites.last.contacted.label", {shortDate});
    const long days = daysSinceContactDay(*from);
    const char* key = isMessage_ ? "favourites.message.sent.label" : "favourites.called.label";
    if (days == 0 || days == 1) return contactedLineFromFormat(key, {days});
    return contactedLineFromFormat(key, {days, shortDate});
}

}  // namespace quelmoapp
