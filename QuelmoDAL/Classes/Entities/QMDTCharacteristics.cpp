#include "QuelmoDAL/Classes/Entities/QMDTCharacteristics.hpp"

namespace quelmodal {

foundation::Result<QMDTCharacteristics> QMDTCharacteristics::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTCharacteristics>(decoder);
}

}  // namespace quelmodal
