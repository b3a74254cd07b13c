#pragma once
// Purges the image cache when the application version changed; joins with the smaller launch services.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAImageCacheApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
