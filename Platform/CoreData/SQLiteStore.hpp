#pragma once
// The SQLite file behind a persistent store (internal to the object-graph
// stand-in; callers go through the coordinator and contexts). One connection,
// used under the coordinator's lock only; statements are prepared once and
// every value is bound.
//
// Links: each relationship pair (or relationship without inverse) has a table
// "Z_<entity>_<relationship>" named after its storing side with the columns
// Z_SRC (the storing side's key), Z_DST (the destination's key) and Z_ORD (the
// position within the storing side's list). The storing side is the ordered
// side, else the to-many side of a one-to-many pair, else the side whose
// "<entity>.<relationship>" sorts first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPredicate.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace coredata::detail {

/// One row of an entity's table; transformable values still as their Data.
struct StoreRow {
    std::int64_t primaryKey = 0;
    std::int64_t version = 0;
    std::vector<foundation::Value> values;
};

struct RowWrite {
    const NSEntityDescription* entity = nullptr;
    std::int64_t primaryKey = 0;
    /// Of an update: the version the row must still have.
    std::int64_t expectedVersion = 0;
    /// The object's values by attribute index, in place until the save is done.
    const std::vector<foundation::Value>* values = nullptr;
    /// Of an update: which attributes it writes (an insert writes every attribute).
    const std::vector<bool>* changed = nullptr;
    /// The stored form (Data) of the written transformable values that are not null.
    std::vector<std::pair<std::size_t, foundation::Value>> transformed;

    /// The value to store for `attribute` (transformable values as their Data).
    const foundation::Value& storedValue(std::size_t attribute) const {
        for (const auto& [index, data] : transformed) {
            if (index == attribute) return data;
        }
        return (*values)[attribute];
    }
};

/// The complete destination list of one relationship of one object.
struct RelationshipWrite {
    const NSEntityDescription* entity = nullptr;
    std::size_t relationship = 0;
    std::int64_t source = 0;
    std::vector<std::int64_t> destinations;
};

struct ObjectDelete {
    const NSEntityDescription* entity = nullptr;
    std::int64_t primaryKey = 0;
};

struct SaveChanges {
    std::vector<RowWrite> inserts;
    std::vector<RowWrite> updates;
    std::vector<ObjectDelete> deletes;
    std::vector<RelationshipWrite> relationships;
};

/// The comparable form of a stored value (see NSPredicate.hpp): texts (URIs by their
/// text), integers (booleans as 0 and 1), reals (dates as seconds) and data; null for
/// null and for transformable values.
foundation::Value comparableScalar(NSAttributeType type, const foundation::Value& value);
/// The operand of a comparison with an attribute of `type` in comparable form; none when
/// the (non-null) value cannot be compared with it.
std::optional<foundation::Value> comparisonOperand(NSAttributeType type, const foundation::Value& value);
/// Three-way comparison of two non-null comparable values of one attribute.
int compareScalars(const foundation::Value& a, const foundation::Value& b);

class SQLiteStore {
public:
    struct Options {
        bool migrateAutomatically = false;
        bool inferMappingModel = false;
    };

    static foundation::Result<std::unique_ptr<SQLiteStore>> open(const std::string& path,
                                                                 std::shared_ptr<const NSManagedObjectModel> model,
                                                                 Options options);
    ~SQLiteStore();
    SQLiteStore(const SQLiteStore&) = delete;
    SQLiteStore& operator=(const SQLiteStore&) = delete;

    const std::string& identifier() const { return identifier_; }
    std::int64_t allocatePrimaryKey(const std::string& entityName);

    /// Rows matching `predicate` (none: all), sorted (then by key), at most `limit` (0: all).
    /// A row whose key `held` answers true for comes without its values: the caller has them.
    foundation::Result<std::vector<StoreRow>> fetchRows(const NSEntityDescription& entity, const NSPredicate* predicate,
                                                        const std::vector<NSSortDescriptor>& sort, std::size_t limit,
                                                        const std::function<bool(std::int64_t)>& held = {});
    /// The rows of the given keys that exist, in no particular order.
    foundation::Result<std::vector<StoreRow>> fetchRowsWithKeys(const NSEntityDescription& entity,
                                                                const std::vector<std::int64_t>& keys);
    /// The keys, in key order and each once, of the rows whose text attribute `attribute`
    /// equals one of `texts` (the texts stay unchanged until it returns).
    foundation::Result<std::vector<std::int64_t>> keysMatchingTexts(const NSEntityDescription& entity,
                                                                    std::size_t attribute,
                                                                    const std::vector<std::string_view>& texts);
    /// The destination keys of one object's relationship (in order for an ordered one).
    foundation::Result<std::vector<std::int64_t>> relatedKeys(const NSEntityDescription& entity,
                                                              std::size_t relationship, std::int64_t key);
    /// Writes everything in one transaction; nothing on failure.
    foundation::Result<void> save(const SaveChanges& changes);
    /// Deletes the matching rows and their links in one transaction; the deleted keys.
    foundation::Result<std::vector<std::int64_t>> batchDelete(const NSEntityDescription& entity,
                                                              const NSPredicate* predicate, std::size_t limit);

private:
    class Statement;
    struct LinkTable {
        std::string table;
        bool ordered = false;
    };
    struct RelationshipStorage {
        std::string table;
        bool isSource = false;  // this side's key is Z_SRC
    };
    struct EntityInfo {
        std::string selectColumns;  // "Z_PK", "Z_OPT", then the attributes
        std::string insertAll;      // the insert of a row with every attribute
        std::vector<RelationshipStorage> relationships;
        // Prepared row writes, owned by statements_.
        Statement* insertAllStatement = nullptr;
        std::map<std::vector<bool>, Statement*> updateStatements;
    };

    SQLiteStore(sqlite3* db, std::shared_ptr<const NSManagedObjectModel> model);
    foundation::Result<void> prepareSchema(Options options);
    foundation::Result<void> createEntity(const NSEntityDescription& entity);
    foundation::Result<void> createLinkTables(const NSEntityDescription& entity);
    foundation::Result<void> migrate(const foundation::Value& storedSchema, Options options);
    foundation::Result<void> writeMetadata(bool fresh);
    foundation::Result<void> loadPrimaryKeys();
    foundation::Result<void> execute(const std::string& sql);
    foundation::Result<Statement*> statement(const std::string& sql);
    foundation::Result<void> compile(const NSEntityDescription& entity, const NSPredicate& predicate, std::string& sql,
                                     std::vector<foundation::Value>& bindings) const;
    foundation::Result<std::vector<StoreRow>> readRows(Statement& statement, const NSEntityDescription& entity,
                                                       const std::function<bool(std::int64_t)>& held = {});
    foundation::Result<void> deleteRow(const NSEntityDescription& entity, std::int64_t key);
    foundation::Result<void> savePrimaryKeys();
    foundation::ErrorPtr sqliteError(const std::string& what) const;
    const EntityInfo& info(const NSEntityDescription& entity) const;
    EntityInfo& mutableInfo(const NSEntityDescription& entity);
    foundation::Result<Statement*> insertStatement(const NSEntityDescription& entity);
    foundation::Result<Statement*> updateStatement(const NSEntityDescription& entity, const std::vector<bool>& changed);
    const RelationshipStorage& relationshipStorage(const NSEntityDescription& entity, std::size_t relationship) const;

    sqlite3* db_ = nullptr;
    std::shared_ptr<const NSManagedObjectModel> model_;
    std::string identifier_;
    std::unordered_map<std::string, EntityInfo> entities_;
    std::map<std::string, LinkTable> linkTables_;
    std::unordered_map<std::string, std::int64_t> maxKeys_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

}  // namespace coredata::detail
