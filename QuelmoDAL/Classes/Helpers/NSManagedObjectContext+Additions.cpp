#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

#include "QMCore/Classes/QMCLog.hpp"

namespace quelmodal {

void saveContext(const std::shared_ptr<coredata::NSManagedObjectContext>& context,
                 const std::shared_ptr<coredata::NSManagedObjectContext>& backgroundContext) {
    const auto& target = backgroundContext ? backgroundContext : context;
    if (!target) return;
    target->performAndWait([&target] {
        if (!target->hasChanges()) return;
        auto saved = target->save();
        if (!saved) qmcore::logWarning("Failed to save data: " + saved.error()->localizedDescription());
    });
}

}  // namespace quelmodal
