/*
 * Formats a date as day.month.year and builds the scheme and host of the web site, where the host
 * depends on a stored user default instead of the factory's environment.
 */
#include "QuelmoDAL/Classes/Services/QMDServiceUtilities.hpp"

#include <cstdio>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmodal {

std::string QMDServiceUtilities::dateStringFromDate(foundation::Date date) {
    // Fixed to Gregorian so that the year does not follow the device's own calendar: under a
    // Buddhist one, 2024 would read 2567.
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    calendar.setTimeZone(foundation::TimeZone::current());
    auto components = calendar.dateComponents(
        {foundation::CalendarComponent::day, foundation::CalendarComponent::month, foundation::CalendarComponent::year},
        date);
    char text[64];
    // Day and month are padded to two digits: 5 March 2024 gives "05.03.2024".
    std::snprintf(text, sizeof text, "%02li.%02li.%li", components.day.value_or(0), components.month.value_or(0),
                  components.year.value_or(0));
    return text;
}

std::string QMDServiceUtilities::secureSchemeQuelmoDomainName() {
    const foundation::Value stored =
        foundation::UserDefaults::standardUserDefaults()->objectForKey(qmcore::kQMCServiceEnvironmentSelector);
    std::string_view subDomain = kQMDServiceSubDomainProdPath;
    // With nothing stored, "www" stays; a stored text must equal the production constant to keep
    // it, and differing text selects "test".
    if (!stored.isNull()) {
        const std::string text = stored.asString() ? *stored.asString() : std::string();
        subDomain =
            text == qmcore::kQMCServiceEnvironmentPROD ? kQMDServiceSubDomainProdPath : kQMDServiceSubDomainTestPath;
    }
    return std::string(kQMDServiceProtocolPath) + std::string(subDomain) + "." + std::string(kQMDServiceDomainPath);
}

}  // namespace quelmodal
