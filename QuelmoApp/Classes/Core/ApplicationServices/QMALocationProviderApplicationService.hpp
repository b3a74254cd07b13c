#pragma once
// Installs the location-permission handlers; joins with the smaller launch services.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMALocationProviderApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
