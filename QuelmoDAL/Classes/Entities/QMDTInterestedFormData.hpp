#pragma once
// What the contact form collects for one inquiry to an advertiser, the JSON
// body sent for it, and the record of a contact by one channel. Both records
// refuse to exist without their mandatory fields: a missing one is a caller's
// programming error and raises a named exception.
//
// The fields are personal data: nothing here logs them or puts them into an
// error description.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Date.hpp"

namespace quelmodal {

inline constexpr std::string_view QMDTContactInquiryContactTypeContactMobile = "contact_mobile";
inline constexpr std::string_view QMDTContactInquiryContactTypeAgencyPhone = "agency_phone";
inline constexpr std::string_view QMDTContactInquiryContactTypeAgencyMobile = "agency_mobile";
inline constexpr std::string_view QMDTContactInquiryContactTypeVisitPhone = "visit_phone";

/// The body of one inquiry request; absent fields are left out of the JSON.
struct InterestedFormDataPayload {
    std::string id;
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> street;
    std::optional<std::string> zip;
    std::optional<std::string> city;
    std::string message;
    std::optional<std::string> language;
    std::string platform;
    std::optional<std::string> owner;

    static constexpr auto codingFields() {
        using foundation::field;
        using P = InterestedFormDataPayload;
        return std::tuple{field("id", &P::id),
                          field("firstName", &P::firstName),
                          field("lastName", &P::lastName),
                          field("email", &P::email),
                          field("phone", &P::phone),
                          field("street", &P::street),
                          field("zip", &P::zip),
                          field("city", &P::city),
                          field("message", &P::message),
                          field("language", &P::language),
                          field("platform", &P::platform),
                          field("owner", &P::owner)};
    }
};

class QMDTInterestedFormData : public foundation::NSObject {
public:
    /// Raises "QMDTInterestedFormMandatoryFieldNotSetException" naming the first of "advID",
    /// "firstName", "lastName", "message", "eMail OR phone" that is absent or blank. An empty
    /// e-mail or phone is stored as none.
    QMDTInterestedFormData(const std::optional<std::string>& advID, const std::optional<std::string>& firstName,
                           const std::optional<std::string>& lastName, const std::optional<std::string>& message,
                           const std::optional<std::string>& eMail, const std::optional<std::string>& phone);
    /// The plain initialiser is unavailable: raises "QMDTInterestedFormIllegalInitializerException".
    QMDTInterestedFormData();

    std::string className() const override { return "QMDTInterestedFormData"; }

    const std::optional<std::string>& advID() const { return advID_; }
    void setAdvID(std::optional<std::string> value) { advID_ = std::move(value); }
    const std::optional<std::string>& firstName() const { return firstName_; }
    void setFirstName(std::optional<std::string> value) { firstName_ = std::move(value); }
    const std::optional<std::string>& lastName() const { return lastName_; }
    void setLastName(std::optional<std::string> value) { lastName_ = std::move(value); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> value) { message_ = std::move(value); }
    const std::optional<std::string>& eMail() const { return eMail_; }
    void setEMail(std::optional<std::string> value) { eMail_ = std::move(value); }
    const std::optional<std::string>& phone() const { return phone_; }
    void setPhone(std::optional<std::string> value) { phone_ = std::move(value); }
    const std::optional<std::string>& street() const { return street_; }
    void setStreet(std::optional<std::string> value) { street_ = std::move(value); }
    const std::optional<std::string>& ZIP() const { return zip_; }
    void setZIP(std::optional<std::string> value) { zip_ = std::move(value); }
    const std::optional<std::string>& city() const { return city_; }
    void setCity(std::optional<std::string> value) { city_ = std::move(value); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> value) { country_ = std::move(value); }
    const std::optional<foundation::Date>& birthDate() const { return birthDate_; }
    void setBirthDate(std::optional<foundation::Date> value) { birthDate_ = value; }
    const std::optional<std::string>& nationality() const { return nationality_; }
    void setNationality(std::optional<std::string> value) { nationality_ = std::move(value); }
    const std::optional<std::string>& occupation() const { return occupation_; }
    void setOccupation(std::optional<std::string> value) { occupation_ = std::move(value); }
    const std::optional<std::string>& employer() const { return employer_; }
    void setEmployer(std::optional<std::string> value) { employer_ = std::move(value); }
    const std::optional<std::string>& income() const { return income_; }
    void setIncome(std::optional<std::string> value) { income_ = std::move(value); }
    std::int32_t civilStatus() const { return civilStatus_; }
    void setCivilStatus(std::int32_t value) { civilStatus_ = value; }
    std::uint64_t numberOfPeople() const { return numberOfPeople_; }
    void setNumberOfPeople(std::uint64_t value) { numberOfPeople_ = value; }
    bool sendCopy() const { return sendCopy_; }
    void setSendCopy(bool value) { sendCopy_ = value; }
    const std::optional<std::string>& sellerLead() const { return sellerLead_; }
    void setSellerLead(std::optional<std::string> value) { sellerLead_ = std::move(value); }

    /// The request body, built anew on each call; "language" is the app language of the
    /// current locale ("en" for any other), "platform" always "iPhone".
    InterestedFormDataPayload payload() const;

private:
    std::optional<std::string> advID_, firstName_, lastName_, message_, eMail_, phone_, street_, zip_, city_, country_;
    std::optional<foundation::Date> birthDate_;
    std::optional<std::string> nationality_, occupation_, employer_, income_;
    std::int32_t civilStatus_ = 0;
    std::uint64_t numberOfPeople_ = 0;
    bool sendCopy_ = false;
    std::optional<std::string> sellerLead_;
};

class QMDTContactInquiryData : public foundation::NSObject {
public:
    /// Raises "QMDTContactInquiryMandatoryFieldNotSetException" naming the first of "advID",
    /// "contactType", "contactValue" that is absent or blank.
    QMDTContactInquiryData(const std::optional<std::string>& advID, const std::optional<std::string>& contactType,
                           const std::optional<std::string>& contactValue);
    /// Unavailable: raises "QMDTContactInquiryIllegalInitializerException".
    QMDTContactInquiryData();

    std::string className() const override { return "QMDTContactInquiryData"; }

    const std::string& advID() const { return advID_; }
    const std::string& contactType() const { return contactType_; }
    const std::string& contactValue() const { return contactValue_; }

private:
    std::string advID_, contactType_, contactValue_;
};

}  // namespace quelmodal
