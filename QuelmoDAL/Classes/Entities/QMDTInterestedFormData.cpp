#include "QuelmoDAL/Classes/Entities/QMDTInterestedFormData.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"

namespace quelmodal {

namespace {

bool isBlankContactField(const std::optional<std::string>& text) {
    return qmcore::QMCUtilities::isNilOrEmpty(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

[[noreturn]] void raiseMandatoryContactField(std::string_view exception, std::string_view field) {
    foundation::NSException::raise(std::string(exception),
                                   "The field '" + std::string(field) + "' must be set to a non-empty value!");
}

[[noreturn]] void raiseIllegalContactInitializer(std::string_view exception, std::string_view initializer,
                                                 const std::string& className) {
    foundation::NSException::raise(std::string(exception), "You must use the designated initializer '" +
                                                               std::string(initializer) +
                                                               "' to create an instance of '" + className + "'!");
}

}  // namespace

QMDTInterestedFormData::QMDTInterestedFormData(const std::optional<std::string>& advID,
                                               const std::optional<std::string>& firstName,
                                               const std::optional<std::string>& lastName,
                                               const std::optional<std::string>& message,
                                               const std::optional<std::string>& eMail,
                                               const std::optional<std::string>& phone) {
    constexpr std::string_view exception = "QMDTInterestedFormMandatoryFieldNotSetException";
    if (isBlankContactField(advID)) raiseMandatoryContactField(exception, "advID");
    if (isBlankContactField(firstName)) raiseMandatoryContactField(exception, "firstName");
    if (isBlankContactField(lastName)) raiseMandatoryContactField(exception, "lastName");
    if (isBlankContactField(message)) raiseMandatoryContactField(exception, "message");
    if (isBlankContactField(eMail) && isBlankContactField(phone))
        raiseMandatoryContactField(exception, "eMail OR phone");
    advID_ = advID;
    firstName_ = firstName;
    lastName_ = lastName;
    eMail_ = eMail && !eMail->empty() ? eMail : std::nullopt;
    phone_ = phone && !phone->empty() ? phone : std::nullopt;
    message_ = message;
}

QMDTInterestedFormData::QMDTInterestedFormData() {
    raiseIllegalContactInitializer("QMDTInterestedFormIllegalInitializerException",
                                   "initWithAdvertisementID:firstName:lastName:message:eMail:phone:", className());
}

InterestedFormDataPayload QMDTInterestedFormData::payload() const {
    InterestedFormDataPayload payload;
    payload.id = advID_.value_or("");
    payload.firstName = firstName_.value_or("");
    payload.lastName = lastName_.value_or("");
    payload.email = eMail_;
    payload.phone = phone_;
    payload.street = street_;
    payload.zip = zip_;
    payload.city = city_;
    payload.message = message_.value_or("");
    payload.language = std::string(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current())));
    payload.platform = "iPhone";
    payload.owner = sellerLead_;
    return payload;
}

QMDTContactInquiryData::QMDTContactInquiryData(const std::optional<std::string>& advID,
                                               const std::optional<std::string>& contactType,
                                               const std::optional<std::string>& contactValue) {
    constexpr std::string_view exception = "QMDTContactInquiryMandatoryFieldNotSetException";
    if (isBlankContactField(advID)) raiseMandatoryContactField(exception, "advID");
    if (isBlankContactField(contactType)) raiseMandatoryContactField(exception, "contactType");
    if (isBlankContactField(contactValue)) raiseMandatoryContactField(exception, "contactValue");
    advID_ = *advID;
    contactType_ = *contactType;
    contactValue_ = *contactValue;
}

QMDTContactInquiryData::QMDTContactInquiryData() {
    raiseIllegalContactInitializer("QMDTContactInquiryIllegalInitializerException",
                                   "initWithAdvertisementID:contactType:contactValue:", className());
}

}  // namespace quelmodal
