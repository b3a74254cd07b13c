#pragma once
// Continues deep links (the became-active notification and web-page activities); the deep-link handling joins with the
// deep-link manager.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMADeeplinkingManagerApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
