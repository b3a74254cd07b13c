#pragma once
// Small class operations of the data layer's services.

#include <string>

#include "Platform/Foundation/Date.hpp"

namespace quelmodal {

class QMDServiceUtilities {
public:
    /// Day, month and year in the Gregorian calendar and the device's time zone, "%02li.%02li.%li".
    static std::string dateStringFromDate(foundation::Date date);
    /// "https://", the sub-domain of the environment the user defaults select under
    /// "ENVIRONMENT_SELECTED" ("www" when unset or "PROD", "test" for anything else), ".", the
    /// product domain; no trailing "/".
    static std::string secureSchemeQuelmoDomainName();
};

}  // namespace quelmodal
