#pragma once
// Start tracking: tracking slots, consent, app-open and view events; they join with the tracking work.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAAppStartTrackingApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
