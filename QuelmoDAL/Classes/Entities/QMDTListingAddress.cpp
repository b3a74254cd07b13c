/*
 * Decodes both records through the shared field decoder, driven by each struct's codingFields
 * table, so a new JSON key needs only a table entry.
 */
#include "QuelmoDAL/Classes/Entities/QMDTListingAddress.hpp"

namespace quelmodal {

foundation::Result<QMDTGeoCoordinates> QMDTGeoCoordinates::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTGeoCoordinates>(decoder);
}

foundation::Result<QMDTListingAddress> QMDTListingAddress::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTListingAddress>(decoder);
}

}  // namespace quelmodal
