#pragma once
// The tag-manager tracking's place in the list: it keeps every default.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAGtmTrackingManagerService : public QMAApplicationService {};

}  // namespace quelmoapp
