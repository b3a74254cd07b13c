#pragma once
// One step that brings data of older application versions into the current
// shape. Each migrator decides from the stored version of the last migration
// whether it has work to do: it acts only when that version is ordered
// strictly before its own. Nothing stored means a fresh installation (or one
// older than the bookkeeping), which only the user-defaults migrators handle.

#include <memory>
#include <string>

namespace quelmoapp {

class UserAccountStore;

class Migratable {
public:
    virtual ~Migratable() = default;
    virtual const std::string& version() const = 0;
    virtual void migrate() = 0;
};

/// Whether a migrator of `version` acts, given the stored last migrated version.
bool migrationIsPending(const UserAccountStore& store, const std::string& version);

}  // namespace quelmoapp
