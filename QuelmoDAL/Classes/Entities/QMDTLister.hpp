#pragma once
// The advertiser of a listing: names, phone numbers, logo, postal address and
// the two contact persons (inquiries and viewings). Every field is optional and
// kept as sent; a value of another type fails the record and every record
// around it. Only the logo is not copied: its text becomes a URL.

#include <optional>
#include <string>
#include <tuple>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

struct QMDTListerAddress {
    std::optional<std::string> locality;
    std::optional<std::string> postalCode;
    std::optional<std::string> street;

    static foundation::Result<QMDTListerAddress> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("locality", &QMDTListerAddress::locality),
                          field("postalCode", &QMDTListerAddress::postalCode),
                          field("street", &QMDTListerAddress::street)};
    }
};

struct QMDTPerson {
    std::optional<std::string> givenName;
    std::optional<std::string> familyName;
    std::optional<std::string> note;
    std::optional<std::string> phone;
    std::optional<std::string> mobile;

    static foundation::Result<QMDTPerson> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("givenName", &QMDTPerson::givenName), field("familyName", &QMDTPerson::familyName),
                          field("note", &QMDTPerson::note), field("phone", &QMDTPerson::phone),
                          field("mobile", &QMDTPerson::mobile)};
    }
};

struct QMDTContacts {
    /// The person to address with inquiries.
    std::optional<QMDTPerson> inquiry;
    /// The person who shows the property.
    std::optional<QMDTPerson> viewing;

    static foundation::Result<QMDTContacts> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("inquiry", &QMDTContacts::inquiry), field("viewing", &QMDTContacts::viewing)};
    }
};

struct QMDTLister {
    std::optional<QMDTListerAddress> address;
    std::optional<QMDTContacts> contacts;
    std::optional<std::string> legalName;
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> mobile;
    /// The "logoUrl" text escaped and parsed; none when it forms no URL (no error then).
    std::optional<foundation::URL> logoUrl;

    static foundation::Result<QMDTLister> decode(foundation::Decoder& decoder);
};

}  // namespace quelmodal
