#pragma once
// How the service delivers contact inquiries for a listing and which variant of
// the contact form applies. An absent value takes its default; a text that is
// no raw value fails the record (no default then).

#include <optional>
#include <string_view>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

enum class ContactFormType { normal, json, rem, flowfact, courtiersPartenaires };
/// "NORMAL", "NORMAL_JSON", "REM", "FLOWFACT", "COURTIERS_PARTENAIRES".
std::string_view rawValue(ContactFormType type);
std::optional<ContactFormType> contactFormTypeFromRawValue(std::string_view text);

enum class ContactFormSize { flowFact, mini, noAddress, withAddress, maxi };
/// "FLOWFACT", "MINI", "NO_ADDRESS", "WITH_ADDRESS", "MAXI".
std::string_view rawValue(ContactFormSize size);
std::optional<ContactFormSize> contactFormSizeFromRawValue(std::string_view text);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::ContactFormType>
    : foundation::RawValueCodingTraits<quelmodal::ContactFormType,
                                       static_cast<std::string_view (*)(quelmodal::ContactFormType)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::contactFormTypeFromRawValue> {};
template <>
struct foundation::CodingTraits<quelmodal::ContactFormSize>
    : foundation::RawValueCodingTraits<quelmodal::ContactFormSize,
                                       static_cast<std::string_view (*)(quelmodal::ContactFormSize)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::contactFormSizeFromRawValue> {};

namespace quelmodal {

struct QMDTContactForm {
    /// `normal` when absent or null.
    ContactFormType deliveryFormat = ContactFormType::normal;
    /// `noAddress` when absent or null.
    ContactFormSize size = ContactFormSize::noAddress;

    static foundation::Result<QMDTContactForm> decode(foundation::Decoder& decoder);
};

}  // namespace quelmodal
