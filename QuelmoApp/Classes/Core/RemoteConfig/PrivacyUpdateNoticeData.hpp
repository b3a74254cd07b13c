#pragma once
// The privacy-policy update notice of the search screens, a remote JSON
// document: the notice text and the address of the policy, each per language.

#include "Platform/Foundation/Coder.hpp"
#include "QuelmoApp/Classes/Core/LocalizedString.hpp"

namespace quelmoapp {

struct PrivacyUpdateNoticeData {
    LocalizedString text{};
    LocalizedString externalURL{};

    /// Both "text" and "externalURL" are required; other keys are ignored.
    static foundation::Result<PrivacyUpdateNoticeData> decode(foundation::Decoder& decoder);

    friend bool operator==(const PrivacyUpdateNoticeData&, const PrivacyUpdateNoticeData&) = default;
};

}  // namespace quelmoapp
