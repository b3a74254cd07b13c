#pragma once
// Runs the repeat-last-search shortcut from its activity; the shortcut joins with the quick-action work.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMASiriShortcutApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
