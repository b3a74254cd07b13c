#include "QuelmoDAL/Classes/Entities/QMDTLister.hpp"

#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

namespace quelmodal {

foundation::Result<QMDTListerAddress> QMDTListerAddress::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTListerAddress>(decoder);
}

foundation::Result<QMDTPerson> QMDTPerson::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTPerson>(decoder);
}

foundation::Result<QMDTContacts> QMDTContacts::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTContacts>(decoder);
}

foundation::Result<QMDTLister> QMDTLister::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTLister lister;
    if (auto r = decodeIfPresent(container, lister.address, "address"); !r) return r.error();
    if (auto r = decodeIfPresent(container, lister.contacts, "contacts"); !r) return r.error();
    if (auto r = decodeIfPresent(container, lister.legalName, "legalName"); !r) return r.error();
    if (auto r = decodeIfPresent(container, lister.name, "name"); !r) return r.error();
    if (auto r = decodeIfPresent(container, lister.phone, "phone"); !r) return r.error();
    if (auto r = decodeIfPresent(container, lister.mobile, "mobile"); !r) return r.error();
    std::optional<std::string> logo;
    if (auto r = decodeIfPresent(container, logo, "logoUrl"); !r) return r.error();
    if (logo) lister.logoUrl = listingDocumentURL(*logo);
    return lister;
}

}  // namespace quelmodal
