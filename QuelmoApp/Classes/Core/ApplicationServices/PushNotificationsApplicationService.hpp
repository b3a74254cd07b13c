#pragma once
// Synchronises the saved-search alerts; joins with the push-notification work.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class PushNotificationsApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
