#pragma once
// Start tracking's place in the list: the tracking slots, consent, app-open and view events.

#include "QuelmoApp/Classes/Core/Tracking/QMAAppStartTrackingService.hpp"

namespace quelmoapp {

class QMAAppStartTrackingApplicationService : public QMAAppStartTrackingService {};

}  // namespace quelmoapp
