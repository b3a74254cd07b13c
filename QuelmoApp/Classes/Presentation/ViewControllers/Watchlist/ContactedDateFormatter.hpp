#pragma once
// The line that tells when a listing was last called or written to: today,
// yesterday, a number of days ago with the date, or the last contact with the
// date when there were several. It is a short-date formatter whose string(from:)
// answers that line, so a caller holding it as a plain formatter gets it too.

#include <optional>
#include <string>

#include "Platform/Foundation/DateFormatter.hpp"

namespace quelmoapp {

class ContactedDateFormatter : public foundation::DateFormatter {
public:
    /// Short date, no time.
    ContactedDateFormatter();

    bool isContactedMultipleTimes() const { return isContactedMultipleTimes_; }
    void setIsContactedMultipleTimes(bool value) { isContactedMultipleTimes_ = value; }
    /// A message sent through the contact form rather than a call.
    bool isMessage() const { return isMessage_; }
    void setIsMessage(bool value) { isMessage_ = value; }

    /// The contacted line; without a date, the plain contacted (or called) text.
    std::string string(std::optional<foundation::Date> from) const;
    std::string string(foundation::Date from) const override;

private:
    bool isContactedMultipleTimes_ = false;
    bool isMessage_ = false;
};

}  // namespace quelmoapp
