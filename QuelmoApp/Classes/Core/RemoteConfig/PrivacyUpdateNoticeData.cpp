#include "QuelmoApp/Classes/Core/RemoteConfig/PrivacyUpdateNoticeData.hpp"

namespace quelmoapp {

foundation::Result<PrivacyUpdateNoticeData> PrivacyUpdateNoticeData::decode(foundation::Decoder& decoder) {
    auto container = decoder.container();
    if (!container) return container.error();
    PrivacyUpdateNoticeData notice;
    if (auto r = container.value().decode(notice.text, "text"); !r) return r.error();
    if (auto r = container.value().decode(notice.externalURL, "externalURL"); !r) return r.error();
    return notice;
}

}  // namespace quelmoapp
