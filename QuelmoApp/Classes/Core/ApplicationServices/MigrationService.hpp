#pragma once
// Runs the pending version migrations in will-finish-launching; its migrators join with the migration work.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class MigrationService : public QMAApplicationService {};

}  // namespace quelmoapp
