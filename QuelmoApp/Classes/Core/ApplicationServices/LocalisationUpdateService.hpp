#pragma once
// Reads the over-the-air localisation switch; joins with the smaller launch services.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class LocalisationUpdateService : public QMAApplicationService {};

}  // namespace quelmoapp
