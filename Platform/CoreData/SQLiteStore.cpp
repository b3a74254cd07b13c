/*
 * Keeps the objects of a model in one SQLite file: a table per entity, plus a link table for each
 * relationship or pair of inverse relationships. open checks the file, creates or migrates its
 * tables and loads the highest keys; reading and writing come after that. Predicates become SQL
 * with bound parameters, rows become values in the entity's attribute order, and a save or batch
 * delete is one transaction that rolls back on an early return. The SQL shares one connection and
 * a cache of prepared statements found by their text, so one thread at a time may use a store.
 */
#include "Platform/CoreData/SQLiteStore.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <utility>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace coredata::detail {

using foundation::ErrorPtr;
using foundation::Result;
using foundation::Value;

namespace {

// How long SQLite retries while another connection holds a lock before it reports the database as
// busy.
constexpr int kBusyTimeoutMilliseconds = 5000;
// Keeps an IN list below SQLite's default cap on bound parameters: 1200 keys are read in chunks of
// 500, 500 and 200.
constexpr std::size_t kKeysPerStatement = 500;
constexpr const char* kStoreFormat = "1";

// Names are identifiers checked by the model, so quoting them is enough.
std::string q(const std::string& name) { return "\"" + name + "\""; }

// The declared type sets the column's affinity, the conversion SQLite applies to what is stored.
// Dates are REAL because they are bound as seconds since the reference date, booleans INTEGER
// because they are bound as 0 or 1, and URIs TEXT because their absolute string is bound.
// Transformable values are BLOB, as their transformer has turned them into Data.
const char* columnType(NSAttributeType type) {
    switch (type) {
        case NSAttributeType::string:
        case NSAttributeType::URI:
            return "TEXT";
        case NSAttributeType::integer16:
        case NSAttributeType::integer32:
        case NSAttributeType::integer64:
        case NSAttributeType::boolean:
            return "INTEGER";
        case NSAttributeType::double_:
        case NSAttributeType::date:
            return "REAL";
        case NSAttributeType::binaryData:
        case NSAttributeType::transformable:
            return "BLOB";
    }
    return "BLOB";
}

// Booleans count as numbers, so a boolean attribute can be compared with 1 and an integer
// attribute with true.
bool isNumeric(NSAttributeType type) {
    switch (type) {
        case NSAttributeType::integer16:
        case NSAttributeType::integer32:
        case NSAttributeType::integer64:
        case NSAttributeType::double_:
        case NSAttributeType::boolean:
            return true;
        default:
            return false;
    }
}

// Serves ordering comparisons and relationship counts. Equality on attributes is written with IS
// and IS NOT in compile instead, since = and != yield NULL for a null column.
const char* sqlOperator(NSPredicateOperatorType op) {
    switch (op) {
        case NSPredicateOperatorType::equalTo:
            return "=";
        case NSPredicateOperatorType::notEqualTo:
            return "!=";
        case NSPredicateOperatorType::lessThan:
            return "<";
        case NSPredicateOperatorType::lessThanOrEqualTo:
            return "<=";
        case NSPredicateOperatorType::greaterThan:
            return ">";
        case NSPredicateOperatorType::greaterThanOrEqualTo:
            return ">=";
    }
    return "=";
}

// Reduces a boolean or number to an int64 or a double, so that kinds do not matter in a
// comparison: true becomes 1, an unsigned 7 the integer 7, and an unsigned value above
// 9223372036854775807 a double. A real stays a double, and anything that is no number gives null.
Value numberScalar(const Value& value) {
    if (auto b = value.asBool()) return Value(static_cast<std::int64_t>(*b ? 1 : 0));
    if (value.kind() == Value::Kind::integer) return value;
    if (auto i = value.asInt64(); i && value.kind() == Value::Kind::unsignedInteger) return Value(*i);
    if (auto d = value.asDouble()) return Value(*d);
    return Value();
}

// Ranks numbers before texts and texts before the rest, which gives compareScalars an order for
// two values of different kinds.
int kindRank(const Value& value) {
    if (value.isNumber()) return 0;
    if (value.isString()) return 1;
    return 2;
}

// The schema a store file holds, as kept in its metadata.
Value schemaOf(const NSManagedObjectModel& model) {
    // Only names, attribute types and the four relationship fields below are recorded. Changing
    // just an attribute's default, optionality or index therefore leaves the schema equal, and
    // prepareSchema starts no migration for it.
    Value::Dictionary entities;
    for (const auto& entity : model.entities()) {
        Value::Dictionary attributes;
        for (const auto& attribute : entity->attributes()) {
            attributes.set(attribute.name, Value(std::string(rawValue(attribute.attributeType))));
        }
        Value::Dictionary relationships;
        for (const auto& relationship : entity->relationships()) {
            relationships.set(relationship.name, Value(Value::Dictionary{
                                                     {"destination", Value(relationship.destinationEntityName)},
                                                     {"inverse", Value(relationship.inverseName)},
                                                     {"toMany", Value(relationship.isToMany)},
                                                     {"ordered", Value(relationship.isOrdered)},
                                                 }));
        }
        entities.set(entity->name(), Value(Value::Dictionary{{"attributes", Value(std::move(attributes))},
                                                             {"relationships", Value(std::move(relationships))}}));
    }
    return Value(Value::Dictionary{{"entities", Value(std::move(entities))}});
}

}  // namespace

// ---- comparable values ----

Value comparableScalar(NSAttributeType type, const Value& value) {
    // Brings an attribute's value into the form its column is compared in. A null result stands
    // for an absent value as well as for one of a kind the attribute type does not take.
    if (value.isNull()) return Value();
    switch (type) {
        case NSAttributeType::string:
            return value.isString() ? value : Value();
        case NSAttributeType::URI:
            // A URI may come as a URL object or as plain text; both are reduced to text, so the
            // two forms can be compared with each other.
            if (auto url = value.objectAs<foundation::URL>()) return Value(url->absoluteStringView());
            return value.isString() ? value : Value();
        case NSAttributeType::integer16:
        case NSAttributeType::integer32:
        case NSAttributeType::integer64:
        case NSAttributeType::double_:
        case NSAttributeType::boolean:
            return numberScalar(value);
        case NSAttributeType::date:
            // The same unit that Statement::bind writes for a date, so values in memory and in the
            // column are directly comparable.
            if (auto date = value.asDate()) return Value(date->timeIntervalSinceReferenceDate);
            return Value();
        case NSAttributeType::binaryData:
            return value.isData() ? value : Value();
        case NSAttributeType::transformable:
            return Value();
    }
    return Value();
}

std::optional<Value> comparisonOperand(NSAttributeType type, const Value& value) {
    // No result means that the value cannot be compared with this attribute type; compile then
    // writes a constant or leaves the value out of an IN list. A null gives no result either:
    // compile handles a comparison with null before it calls this, and a null inside a list simply
    // drops out.
    if (value.isNull() || type == NSAttributeType::transformable) return std::nullopt;
    if (isNumeric(type)) {
        if (!value.isBool() && !value.isNumber()) return std::nullopt;
        return numberScalar(value);
    }
    if (type == NSAttributeType::URI && value.isString()) return value;
    if (type == NSAttributeType::date && !value.isDate()) return std::nullopt;
    if (type == NSAttributeType::string && !value.isString()) return std::nullopt;
    if (type == NSAttributeType::binaryData && !value.isData()) return std::nullopt;
    Value scalar = comparableScalar(type, value);
    if (scalar.isNull()) return std::nullopt;
    return scalar;
}

int compareScalars(const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::integer && b.kind() == Value::Kind::integer) {
        // Two integers are compared without a detour through double, which cannot tell neighbours
        // above 2^53 apart: 9007199254740993 and 9007199254740992 would come out equal.
        const auto x = *a.asInt64(), y = *b.asInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isNumber() && b.isNumber()) {
        const double x = *a.asDouble(), y = *b.asDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString() && b.isString()) {
        // std::string compares its characters as unsigned bytes, as SQLite's default BINARY
        // collation does, so both give texts the same order.
        const int c = a.asString()->compare(*b.asString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.isData() && b.isData()) {
        const int c = a.asData()->view().compare(b.asData()->view());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int x = kindRank(a), y = kindRank(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- statements ----

class SQLiteStore::Statement {
public:
    // Takes ownership of the handle and finalizes it in the destructor. Copying is disabled below
    // because two owners would finalize the same handle twice.
    Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Ends the current run and also drops the values. sqlite3_reset alone keeps them bound, which
    // after an in-place bind would leave pointers into memory that the caller is free to release.
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // For a statement whose every parameter is bound again before it runs: keeping the
    // old bindings spares SQLite freeing and growing their buffers for each row.
    void rewind() { sqlite3_reset(statement_); }
    void clearBindings() { sqlite3_clear_bindings(statement_); }
    // `inPlace` binds texts and data without a copy: the caller keeps the value unchanged
    // until the statement has run and clears the bindings before the value goes.
    int bind(int index, const Value& value, bool inPlace = false) {
        // With SQLITE_TRANSIENT, SQLite copies the bytes before the call returns, so temporaries
        // such as Value(key) can be bound. With SQLITE_STATIC it keeps only the pointer.
        const auto lifetime = inPlace ? SQLITE_STATIC : SQLITE_TRANSIENT;
        switch (value.kind()) {
            case Value::Kind::null:
                return sqlite3_bind_null(statement_, index);
            case Value::Kind::boolean:
                return sqlite3_bind_int64(statement_, index, *value.asBool() ? 1 : 0);
            case Value::Kind::integer:
                return sqlite3_bind_int64(statement_, index, *value.asInt64());
            case Value::Kind::unsignedInteger:
                // SQLite integers are signed 64-bit. An unsigned value that does not fit is bound
                // as a double, the same choice numberScalar makes for comparisons.
                if (auto i = value.asInt64()) return sqlite3_bind_int64(statement_, index, *i);
                return sqlite3_bind_double(statement_, index, *value.asDouble());
            case Value::Kind::real:
                return sqlite3_bind_double(statement_, index, *value.asDouble());
            case Value::Kind::string: {
                const std::string& text = *value.asString();
                return sqlite3_bind_text64(statement_, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
            }
            case Value::Kind::data: {
                const foundation::Data& data = *value.asData();
                return sqlite3_bind_blob64(statement_, index, data.bytes(), data.count(), lifetime);
            }
            case Value::Kind::date:
                return sqlite3_bind_double(statement_, index, value.asDate()->timeIntervalSinceReferenceDate);
            case Value::Kind::object:
                if (auto url = value.objectAs<foundation::URL>()) {
                    const std::string_view text = url->absoluteStringView();
                    return sqlite3_bind_text64(statement_, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
                }
                return sqlite3_bind_null(statement_, index);
            case Value::Kind::array:
            case Value::Kind::dictionary:
                // Containers, like objects other than URLs, have no column form and become NULL,
                // so a transformable value must have been turned into Data before it is bound.
                return sqlite3_bind_null(statement_, index);
        }
        return sqlite3_bind_null(statement_, index);
    }
    // Binds a text without a copy: the caller keeps it until the bindings are cleared.
    int bindTextInPlace(int index, std::string_view text) {
        return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    // Binds to consecutive parameters from `first` on, which defaults to 1 because SQLite counts
    // parameters from 1. The first failure ends the loop and leaves the remaining parameters as
    // they were.
    int bindAll(const std::vector<Value>& values, int first = 1, bool inPlace = false) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int rc = bind(first + static_cast<int>(i), values[i], inPlace);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }
    int step() { return sqlite3_step(statement_); }

    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::string text(int column) const {
        // The text is fetched before its size, because fetching it may convert the cell to UTF-8
        // and so change the byte count. Building the string from the size keeps texts with
        // embedded zero bytes whole. A NULL cell gives an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }
    // Appends the cell's value to `values`, made in place there. A row's cells are read
    // through their SQLite values: one call finds the cell, and its type and contents come
    // without the per-call checks of the column functions. The connection is used by one
    // thread at a time, as such values need.
    void appendValue(std::vector<Value>& values, int column, NSAttributeType type) const {
        sqlite3_value* cell = sqlite3_column_value(statement_, column);
        // NULL has to be tested before the typed getters below: they would turn it into 0, an
        // empty text or empty data, and an absent attribute would come back as a value.
        if (sqlite3_value_type(cell) == SQLITE_NULL) {
            values.emplace_back();
            return;
        }
        auto text = [cell] {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
            const int size = sqlite3_value_bytes(cell);
            return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
        };
        // The attribute's type decides the kind of value, since a cell knows only its storage
        // class: a stored 1 is a number for an integer attribute, true for a boolean one and a
        // point in time for a date.
        switch (type) {
            case NSAttributeType::string:
                values.emplace_back(text());
                return;
            case NSAttributeType::integer16:
            case NSAttributeType::integer32:
            case NSAttributeType::integer64:
                values.emplace_back(static_cast<std::int64_t>(sqlite3_value_int64(cell)));
                return;
            case NSAttributeType::double_:
                values.emplace_back(sqlite3_value_double(cell));
                return;
            case NSAttributeType::boolean:
                values.emplace_back(sqlite3_value_int64(cell) != 0);
                return;
            case NSAttributeType::date:
                values.emplace_back(foundation::Date(sqlite3_value_double(cell)));
                return;
            case NSAttributeType::URI:
                // A stored text that does not parse as a URL reads as an absent value, so the rest
                // of the row is still returned.
                if (auto url = foundation::URL::create(text())) {
                    values.push_back(Value::object(std::make_shared<foundation::URL>(std::move(*url))));
                } else {
                    values.emplace_back();
                }
                return;
            case NSAttributeType::binaryData:
            case NSAttributeType::transformable: {
                const void* bytes = sqlite3_value_blob(cell);
                const int size = sqlite3_value_bytes(cell);
                // SQLite gives no pointer for a blob of length zero. NULL cells were handled
                // above, so this case is data that is empty, not data that is absent.
                values.emplace_back(bytes ? foundation::Data(bytes, static_cast<std::size_t>(size)) : foundation::Data());
                return;
            }
        }
        values.emplace_back();
    }

private:
    sqlite3_stmt* statement_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    ~Transaction() {
        // Takes effect on a return between begin and a successful commit, which lets the methods
        // below leave on an error with a plain return.
        if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    int begin() {
        // IMMEDIATE takes the write lock at the start. A deferred transaction would ask for it at
        // its first write and could be refused there, after reading a state that another
        // connection has changed since.
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        open_ = rc == SQLITE_OK;
        return rc;
    }
    int commit() {
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        // A commit that fails, for example because the database is busy, can leave the transaction
        // open. open_ then stays true and the destructor rolls back.
        if (rc == SQLITE_OK) open_ = false;
        return rc;
    }

private:
    sqlite3* db_;
    bool open_ = false;
};

// ---- opening ----

SQLiteStore::SQLiteStore(sqlite3* db, std::shared_ptr<const NSManagedObjectModel> model)
    : db_(db), model_(std::move(model)) {
    // Where each relationship's links live.
    for (const auto& entity : model_->entities()) {
        // Builds the SQL text that the rows of an entity share. Its column order is a contract:
        // Z_PK is column 0, Z_OPT column 1 and attribute i column i + 2, which is where readRows
        // looks. In the insert the key is parameter 1 and attribute i parameter i + 2, which is
        // how save binds them.
        EntityInfo info;
        info.selectColumns = "t.\"Z_PK\", t.\"Z_OPT\"";
        info.insertAll = "INSERT INTO " + q(entity->name()) + " (\"Z_PK\", \"Z_OPT\"";
        // A new row starts at version 1, a literal that takes up no parameter. An entity Ad with
        // title and price gets ("Z_PK", "Z_OPT", "title", "price") VALUES (?, 1, ?, ?).
        std::string placeholders = "?, 1";
        for (const auto& attribute : entity->attributes()) {
            info.selectColumns += ", t." + q(attribute.name);
            info.insertAll += ", " + q(attribute.name);
            placeholders += ", ?";
        }
        info.insertAll += ") VALUES (" + placeholders + ")";
        for (const auto& relationship : entity->relationships()) {
            const NSRelationshipDescription* inverse = model_->inverseRelationship(relationship);
            // Two inverse relationships share one link table, and one of them is its source. The
            // rules below must give matching answers from both ends, since each end works out the
            // table name for itself; otherwise the two would read and write different tables. A
            // relationship without an inverse is the source of its own table.
            bool thisSide = true;
            if (inverse) {
                if (relationship.isOrdered != inverse->isOrdered) {
                    // The ordered side has to be the source, because Z_ORD numbers the links of
                    // one source object.
                    thisSide = relationship.isOrdered;
                } else if (relationship.isToMany != inverse->isToMany) {
                    // With equal ordering the to-many side is the source: Folder.items (to-many)
                    // and Item.folder (to-one) use Z_Folder_items, with the folder in Z_SRC and
                    // the item in Z_DST.
                    thisSide = relationship.isToMany;
                } else {
                    // When both sides are alike, the smaller name wins: Ad.tags and Tag.ads arrive
                    // at Z_Ad_tags from either end. With < in place of <=, a relationship that is
                    // its own inverse would have no source side.
                    thisSide = entity->name() + "." + relationship.name <=
                               relationship.destinationEntityName + "." + inverse->name;
                }
            }
            const std::string table = thisSide ? "Z_" + entity->name() + "_" + relationship.name
                                               : "Z_" + relationship.destinationEntityName + "_" + inverse->name;
            info.relationships.push_back({table, thisSide});
            if (thisSide) linkTables_[table] = LinkTable{table, relationship.isOrdered};
        }
        entities_.emplace(entity->name(), std::move(info));
    }
}

SQLiteStore::~SQLiteStore() {
    // Finalizes the statements before the connection closes; sqlite3_close_v2 would otherwise keep
    // the connection alive until the last of them is gone.
    statements_.clear();
    if (db_) sqlite3_close_v2(db_);
}

// Describes the connection's latest failure, which a further SQLite call can replace. SQLite's own
// code and message travel along as the underlying error, while the outer code only separates a
// damaged file from other failures. Without a connection, which happens when SQLite cannot
// allocate one, a general text is used.
ErrorPtr SQLiteStore::sqliteError(const std::string& what) const {
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_ERROR;
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    auto underlying = foundation::NSError::withDescription(NSSQLiteErrorDomain, code, message);
    // The low byte of an extended result code is its primary code. SQLITE_CORRUPT_VTAB, for
    // example, is 267, and 267 & 0xff gives 11, SQLITE_CORRUPT, so it is still reported as a
    // corrupt file.
    const int primary = code & 0xff;
    const long cocoaCode =
        (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? NSFileReadCorruptFileError : NSSQLiteError;
    return coreDataError(cocoaCode, what + ": " + message, {}, underlying);
}

SQLiteStore::EntityInfo& SQLiteStore::mutableInfo(const NSEntityDescription& entity) {
    // The cast is permitted because entities_ is not a const object and this method is not const.
    // Writers need the access to keep their prepared statements in the entry.
    return const_cast<EntityInfo&>(info(entity));
}

const SQLiteStore::EntityInfo& SQLiteStore::info(const NSEntityDescription& entity) const {
    auto found = entities_.find(entity.name());
    // An entity of another model is treated as a programming error and ends in fatalError, not in
    // an error the caller could handle.
    if (found == entities_.end())
        foundation::fatalError("SQLiteStore: entity " + entity.name() + " is not in the store's model");
    return found->second;
}

const SQLiteStore::RelationshipStorage& SQLiteStore::relationshipStorage(const NSEntityDescription& entity,
                                                                         std::size_t relationship) const {
    const auto& relationships = info(entity).relationships;
    // The constructor pushes one entry per relationship in the model's order, so the index is the
    // same as in entity.relationships().
    if (relationship >= relationships.size()) {
        foundation::fatalError("SQLiteStore: entity " + entity.name() + " has no relationship " +
                               std::to_string(relationship));
    }
    return relationships[relationship];
}

Result<void> SQLiteStore::execute(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return sqliteError("SQL failed");
    return {};
}

// Returns the cached statement for exactly this text, reset and without bindings, or prepares a
// new one. The store owns it until the destructor runs, so the pointer stays valid while other
// statements are added. Callers using the same text share one statement: asking for it again ends
// a run that is still in progress and drops its values.
Result<SQLiteStore::Statement*> SQLiteStore::statement(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        it->second->reset();
        return it->second.get();
    }
    sqlite3_stmt* raw = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long, so it avoids
    // taking scarce short-term memory for it.
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
        SQLITE_OK) {
        return sqliteError("Cannot prepare a statement");
    }
    auto owned = std::make_unique<Statement>(raw);
    Statement* pointer = owned.get();
    statements_.emplace(sql, std::move(owned));
    return pointer;
}

// Works in a fixed order: restrict the file's permissions, refuse a file that is no usable
// database, connect, switch to the write-ahead log, then bring the tables in line with the model.
// Once the connection is made, an error return destroys the store object, which closes it.
Result<std::unique_ptr<SQLiteStore>> SQLiteStore::open(const std::string& path,
                                                       std::shared_ptr<const NSManagedObjectModel> model,
                                                       Options options) {
    // The store holds the user's data: its file is 0600 before SQLite opens it, and
    // SQLite gives the side files it makes the database file's mode. Files an earlier
    // run left open to others are closed first. When this fails, SQLite's open says why.
    (void)foundation::makeFilePrivate(path, true);
    for (const char* side : {"-wal", "-shm", "-journal"}) (void)foundation::makeFilePrivate(path + side, false);
    // A file that is no database is refused before SQLite opens it: closing a
    // connection to it would delete the side files lying next to it. So is an empty
    // or unreadable one beside a write-ahead log or its index: SQLite would drop the
    // log of an empty file, and with it every transaction not yet checkpointed.
    std::error_code ignored;
    const bool hasSideFiles = std::filesystem::exists(path + "-wal", ignored) ||
                              std::filesystem::exists(path + "-shm", ignored);
    std::ifstream file(path, std::ios::binary);
    // An unopened stream means that the file is missing or unreadable. That counts as a new store
    // only if no log or index lies beside it.
    bool creating = !file;
    if (!file && hasSideFiles) {
        return coreDataError(NSFileReadCorruptFileError,
                             "The store file " + path + " cannot be read while its write-ahead log is there");
    }
    if (file) {
        char header[16] = {};
        file.read(header, sizeof header);
        const auto read = file.gcount();
        // The header is 16 bytes long: the 15 characters of the literal and its closing zero byte.
        // A file of 1 to 15 bytes is refused for being too short, while one of 0 bytes goes on to
        // the test for an empty file.
        if (read > 0 && (read < static_cast<std::streamsize>(sizeof header) ||
                         std::memcmp(header, "SQLite format 3", sizeof header) != 0)) {
            auto underlying =
                foundation::NSError::withDescription(NSSQLiteErrorDomain, SQLITE_NOTADB, "file is not a database");
            return coreDataError(NSFileReadCorruptFileError, "The store file " + path + " is not a database", {},
                                 underlying);
        }
        if (read == 0 && hasSideFiles) {
            return coreDataError(NSFileReadCorruptFileError,
                                 "The store file " + path + " is empty while its write-ahead log is there");
        }
        creating = read == 0;
    }
    file.close();
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so the callers have to keep two
    // threads from using the store at the same time.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The store takes over the connection before the result is checked: SQLite normally hands one
    // out even when opening fails, and it is needed for the error message and must then be closed.
    std::unique_ptr<SQLiteStore> store(new SQLiteStore(db, std::move(model)));
    if (rc != SQLITE_OK) return store->sqliteError("Cannot open the store file " + path);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    // A new file holds nothing yet: writing its header, switching it to the write-ahead log and
    // creating its tables need not wait for the disk. A system crash before the disk has them
    // leaves a file without tables, made anew at the next open, or one that is no database,
    // which the store's owner sets aside.
    if (creating) (void)store->execute("PRAGMA synchronous=OFF");
    // Reading the journal mode reads the file's header first, which is where a
    // file that is no database shows.
    if (auto wal = store->execute("PRAGMA journal_mode=WAL"); !wal) {
        return store->sqliteError("Cannot read the store file " + path);
    }
    if (auto schema = store->prepareSchema(options); !schema) return schema.error();
    // With the write-ahead log, NORMAL keeps every committed transaction through a crash of the
    // program and the file consistent through a crash of the system, and syncs at checkpoints
    // rather than at every commit.
    if (auto synchronous = store->execute("PRAGMA synchronous=NORMAL"); !synchronous) return synchronous.error();
    return store;
}

// A usable file takes one of three paths: without tables it receives the model's schema, with an
// equal schema it is left as it is, and with a different one it is migrated if the options permit.
// The highest keys are loaded last on each path, because they are read from the entity tables,
// which must exist by then.
Result<void> SQLiteStore::prepareSchema(Options options) {
    std::set<std::string> tables;
    {
        auto list = statement("SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!list) return list.error();
        Statement& s = *list.value();
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) tables.insert(s.text(0));
        if (rc != SQLITE_DONE) return sqliteError("Cannot read the store's tables");
    }

    if (tables.empty()) {
        identifier_ = foundation::UUID().uuidString();
        // One transaction covers the creation of the tables and the metadata. A failure half-way
        // rolls back to a file without tables, and the next open comes through this branch again.
        Transaction transaction(db_);
        if (transaction.begin() != SQLITE_OK) return sqliteError("Cannot create the store");
        for (const char* ddl : {"CREATE TABLE \"Z_METADATA\" (\"Z_KEY\" TEXT PRIMARY KEY, \"Z_VALUE\" TEXT)",
                                "CREATE TABLE \"Z_PRIMARYKEY\" (\"Z_ENTITYNAME\" TEXT PRIMARY KEY, \"Z_MAX\" INTEGER "
                                "NOT NULL)"}) {
            if (auto done = execute(ddl); !done) return done.error();
        }
        for (const auto& entity : model_->entities()) {
            if (auto done = createEntity(*entity); !done) return done.error();
        }
        for (const auto& entity : model_->entities()) {
            if (auto done = createLinkTables(*entity); !done) return done.error();
        }
        if (auto done = writeMetadata(true); !done) return done.error();
        if (transaction.commit() != SQLITE_OK) return sqliteError("Cannot create the store");
        return loadPrimaryKeys();
    }

    // These two tables mark a file as one of this store's. A database of another program passes
    // the header check in open but stops here.
    if (!tables.count("Z_METADATA") || !tables.count("Z_PRIMARYKEY")) {
        return coreDataError(NSPersistentStoreIncompatibleSchemaError, "The file is not a store of this program");
    }
    std::optional<std::string> identifier, schemaText;
    {
        auto read = statement("SELECT \"Z_KEY\", \"Z_VALUE\" FROM \"Z_METADATA\"");
        if (!read) return read.error();
        Statement& s = *read.value();
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            const std::string key = s.text(0);
            if (key == "identifier") identifier = s.text(1);
            if (key == "schema") schemaText = s.text(1);
        }
        if (rc != SQLITE_DONE) return sqliteError("Cannot read the store's metadata");
    }
    // A missing schema entry is made into an error Result, so the single test below covers a
    // missing schema, unreadable JSON and an identifier that is absent or no UUID.
    auto storedSchema = schemaText
                            ? foundation::JSONSerialization::jsonObject(*schemaText)
                            : Result<Value>(coreDataError(NSPersistentStoreIncompatibleSchemaError, "no schema"));
    if (!identifier || !foundation::UUID::create(*identifier) || !storedSchema) {
        return coreDataError(NSPersistentStoreIncompatibleSchemaError, "The store's metadata is damaged");
    }
    identifier_ = *identifier;
    if (!(storedSchema.value() == schemaOf(*model_))) {
        // Both options are required, since migrate derives its steps from the two schemas and
        // knows no other kind of migration. Without them a differing model is an error, and the
        // tables stay as they are.
        if (!options.migrateAutomatically || !options.inferMappingModel) {
            return coreDataError(NSPersistentStoreIncompatibleVersionHashError,
                                 "The model used to open the store is incompatible with the one used to create the "
                                 "store");
        }
        if (auto migrated = migrate(storedSchema.value(), options); !migrated) return migrated.error();
    }
    return loadPrimaryKeys();
}

// Z_PK, being an INTEGER PRIMARY KEY, is the table's rowid, so a look-up by key needs no further
// index. Z_OPT is the row's version, which updates test and raise. Attribute columns are declared
// without NOT NULL even when the attribute is mandatory, so SQLite itself does not enforce that.
Result<void> SQLiteStore::createEntity(const NSEntityDescription& entity) {
    std::string ddl = "CREATE TABLE " + q(entity.name()) + " (\"Z_PK\" INTEGER PRIMARY KEY, \"Z_OPT\" INTEGER NOT NULL";
    for (const auto& attribute : entity.attributes())
        ddl += ", " + q(attribute.name) + " " + columnType(attribute.attributeType);
    ddl += ")";
    if (auto done = execute(ddl); !done) return done.error();
    for (const auto& attribute : entity.attributes()) {
        if (!attribute.isIndexed) continue;
        // The name is formed from entity and attribute, for instance Z_Ad_title. migrate builds it
        // the same way, so IF NOT EXISTS recognises an index that is already there.
        if (auto done = execute("CREATE INDEX IF NOT EXISTS " + q("Z_" + entity.name() + "_" + attribute.name) +
                                " ON " + q(entity.name()) + " (" + q(attribute.name) + ")");
            !done) {
            return done.error();
        }
    }
    return {};
}

// The source side creates the table, and the inverse side is skipped because it uses the same one.
// The index on (Z_SRC, Z_ORD) delivers the links of a source in order; the one on Z_DST serves the
// way back and the clean-up after a delete. IF NOT EXISTS lets migrate call this for entities
// whose link tables are already there.
Result<void> SQLiteStore::createLinkTables(const NSEntityDescription& entity) {
    const EntityInfo& entityInfo = info(entity);
    for (const auto& storage : entityInfo.relationships) {
        if (!storage.isSource) continue;
        const std::string t = q(storage.table);
        for (const std::string& ddl :
             {"CREATE TABLE IF NOT EXISTS " + t +
                  " (\"Z_SRC\" INTEGER NOT NULL, \"Z_DST\" INTEGER NOT NULL, \"Z_ORD\" INTEGER NOT NULL)",
              "CREATE INDEX IF NOT EXISTS " + q(storage.table + "_SRC") + " ON " + t + " (\"Z_SRC\", \"Z_ORD\")",
              "CREATE INDEX IF NOT EXISTS " + q(storage.table + "_DST") + " ON " + t + " (\"Z_DST\")"}) {
            if (auto done = execute(ddl); !done) return done.error();
        }
    }
    return {};
}

// The identifier is written only for a fresh store, so it stays the same through migrations. This
// has to run inside the caller's transaction, so that the recorded schema and the tables change
// together.
Result<void> SQLiteStore::writeMetadata(bool fresh) {
    auto schemaText = foundation::JSONSerialization::string(schemaOf(*model_), {.sortedKeys = true});
    if (!schemaText) return schemaText.error();
    std::vector<std::pair<std::string, std::string>> entries = {
        {"schema", schemaText.value()}, {"modelVersion", model_->versionIdentifier()}, {"format", kStoreFormat}};
    if (fresh) entries.emplace_back("identifier", identifier_);
    for (const auto& [key, value] : entries) {
        auto write = statement("INSERT OR REPLACE INTO \"Z_METADATA\" (\"Z_KEY\", \"Z_VALUE\") VALUES (?, ?)");
        if (!write) return write.error();
        Statement& s = *write.value();
        s.bind(1, Value(key));
        s.bind(2, Value(value));
        if (s.step() != SQLITE_DONE) return sqliteError("Cannot write the store's metadata");
    }
    return {};
}

// Compares the stored schema with the model and applies what can be derived: added entities,
// attributes and relationships. A changed attribute type or relationship cannot be, and returning
// that error rolls back the steps already taken. Tables and columns that the model no longer has
// stay in the file, which is why the code below reckons with leftovers. Something renamed counts
// as new, and its data remains under the old name.
Result<void> SQLiteStore::migrate(const Value& storedSchema, Options) {
    auto cannotInfer = [](const std::string& what) {
        return coreDataError(NSInferredMappingModelError, "Cannot infer a mapping model: " + what);
    };
    Transaction transaction(db_);
    if (transaction.begin() != SQLITE_OK) return sqliteError("Cannot migrate the store");
    const Value& storedEntities = storedSchema["entities"];
    for (const auto& entity : model_->entities()) {
        const Value& stored = storedEntities[entity->name()];
        // The stored schema lacks the entity, yet its table may remain from an earlier model.
        // Dropping it keeps old rows from reappearing as objects of the new entity.
        if (stored.isNull()) {
            if (auto done = execute("DROP TABLE IF EXISTS " + q(entity->name())); !done) return done.error();
            if (auto done = createEntity(*entity); !done) return done.error();
            continue;
        }
        std::set<std::string> columns;
        {
            auto list = statement("SELECT name FROM pragma_table_info(?)");
            if (!list) return list.error();
            Statement& s = *list.value();
            s.bind(1, Value(entity->name()));
            int rc;
            while ((rc = s.step()) == SQLITE_ROW) columns.insert(s.text(0));
            if (rc != SQLITE_DONE) return sqliteError("Cannot read the columns of " + entity->name());
        }
        for (const auto& attribute : entity->attributes()) {
            const Value& storedType = stored["attributes"][attribute.name];
            if (!storedType.isNull()) {
                if (storedType.stringOr("") != rawValue(attribute.attributeType)) {
                    return cannotInfer("the type of " + entity->name() + "." + attribute.name + " changed");
                }
                continue;
            }
            // Rows that already exist would have no value for such an attribute. An optional one
            // may stay NULL, and one with a default is filled below.
            if (!attribute.isOptional && attribute.defaultValue.isNull()) {
                return cannotInfer("the mandatory attribute " + entity->name() + "." + attribute.name +
                                   " was added without a default value");
            }
            // Adding a column that already exists is an error in SQLite, hence the test against
            // the columns found in the file.
            if (!columns.count(attribute.name)) {
                if (auto done = execute("ALTER TABLE " + q(entity->name()) + " ADD COLUMN " + q(attribute.name) + " " +
                                        columnType(attribute.attributeType));
                    !done) {
                    return done.error();
                }
            }
            // A column left behind by an earlier version holds stale values.
            auto fill = statement("UPDATE " + q(entity->name()) + " SET " + q(attribute.name) + " = ?");
            if (!fill) return fill.error();
            // Each existing row gets the default, or NULL when there is none: an attribute added
            // with the default 0 reads as 0 for the old objects.
            fill.value()->bind(1, attribute.defaultValue);
            if (fill.value()->step() != SQLITE_DONE) return sqliteError("Cannot fill " + attribute.name);
            // createEntity makes indexes only together with a new table, so an attribute added to
            // an existing one gets its index here.
            if (attribute.isIndexed) {
                if (auto done =
                        execute("CREATE INDEX IF NOT EXISTS " + q("Z_" + entity->name() + "_" + attribute.name) +
                                " ON " + q(entity->name()) + " (" + q(attribute.name) + ")");
                    !done) {
                    return done.error();
                }
            }
        }
        for (const auto& relationship : entity->relationships()) {
            const Value& storedRelationship = stored["relationships"][relationship.name];
            if (storedRelationship.isNull()) continue;
            // A field missing from the stored schema also counts as a change: asBool then gives an
            // empty optional, which equals neither true nor false.
            if (storedRelationship["destination"].stringOr("") != relationship.destinationEntityName ||
                storedRelationship["inverse"].stringOr("") != relationship.inverseName ||
                storedRelationship["toMany"].asBool() != std::optional<bool>(relationship.isToMany) ||
                storedRelationship["ordered"].asBool() != std::optional<bool>(relationship.isOrdered)) {
                return cannotInfer("the relationship " + entity->name() + "." + relationship.name + " changed");
            }
        }
    }
    // Link tables of added relationships (existing ones are kept with their links).
    for (const auto& entity : model_->entities()) {
        const Value& stored = storedEntities[entity->name()];
        // This second pass runs after the checks on all entities have succeeded. A link table
        // whose relationship the stored schema does not know is a leftover, and its old links
        // could tie together objects that have nothing to do with each other, so it is dropped and
        // made again empty.
        for (std::size_t i = 0; i < entity->relationships().size(); ++i) {
            const auto& storage = info(*entity).relationships[i];
            if (!storage.isSource) continue;
            const bool known = !stored.isNull() && !stored["relationships"][entity->relationships()[i].name].isNull();
            if (!known) {
                if (auto done = execute("DROP TABLE IF EXISTS " + q(storage.table)); !done) return done.error();
            }
        }
        if (auto done = createLinkTables(*entity); !done) return done.error();
    }
    if (auto done = writeMetadata(false); !done) return done.error();
    if (transaction.commit() != SQLITE_OK) return sqliteError("Cannot migrate the store");
    return {};
}

// A new key has to lie above those of deleted rows as well. With rows up to 7 and a recorded
// maximum of 9, because 8 and 9 were deleted, the highest is 9 and the next key 10.
Result<void> SQLiteStore::loadPrimaryKeys() {
    for (const auto& entity : model_->entities()) {
        auto max = statement("SELECT MAX(\"Z_PK\") FROM " + q(entity->name()));
        if (!max) return max.error();
        if (max.value()->step() != SQLITE_ROW) return sqliteError("Cannot read the keys of " + entity->name());
        // MAX over an empty table returns a row holding NULL, which reads as 0. With nothing
        // recorded either, the first key handed out is 1.
        std::int64_t highest = max.value()->integer(0);
        auto recorded = statement("SELECT \"Z_MAX\" FROM \"Z_PRIMARYKEY\" WHERE \"Z_ENTITYNAME\" = ?");
        if (!recorded) return recorded.error();
        recorded.value()->bind(1, Value(entity->name()));
        if (recorded.value()->step() == SQLITE_ROW) highest = std::max(highest, recorded.value()->integer(0));
        maxKeys_[entity->name()] = highest;
    }
    return {};
}

// Counts in memory; the number reaches the file with the next save. A failed save does not give
// keys back, which leaves gaps but keeps a key from being handed out twice while the store is
// open.
std::int64_t SQLiteStore::allocatePrimaryKey(const std::string& entityName) { return ++maxKeys_[entityName]; }

// Called within save's transaction, so the recorded maximum and the rows that use it are committed
// together.
Result<void> SQLiteStore::savePrimaryKeys() {
    for (const auto& [entity, highest] : maxKeys_) {
        auto write = statement("INSERT OR REPLACE INTO \"Z_PRIMARYKEY\" (\"Z_ENTITYNAME\", \"Z_MAX\") VALUES (?, ?)");
        if (!write) return write.error();
        write.value()->bind(1, Value(entity));
        write.value()->bind(2, Value(highest));
        if (write.value()->step() != SQLITE_DONE) return sqliteError("Cannot record the primary keys");
    }
    return {};
}

// ---- predicates ----

Result<void> SQLiteStore::compile(const NSEntityDescription& entity, const NSPredicate& predicate, std::string& sql,
                                  std::vector<Value>& bindings) const {
    using Kind = NSPredicate::Kind;
    // Appends the SQL of the predicate and, for each ? in it, one value to `bindings` in the same
    // order. The caller must give the entity's table the alias t. The pieces are built to yield 0
    // or 1 where plain SQL would yield NULL, because NOT of NULL is NULL again and such a row
    // would match neither a predicate nor its negation. After an error `sql` is incomplete and has
    // to be discarded.
    switch (predicate.kind()) {
        case Kind::constant:
            sql += predicate.constantValue() ? "1" : "0";
            return {};
        case Kind::andPredicate:
        case Kind::orPredicate: {
            const auto& children = predicate.subpredicates();
            const bool isAnd = predicate.kind() == Kind::andPredicate;
            // Empty parentheses are no valid SQL, so the result of an empty list is written as a
            // constant.
            if (children.empty()) {
                sql += isAnd ? "1" : "0";
                return {};
            }
            // The parentheses keep the grouping, as AND binds tighter than OR in SQL: a AND (b OR
            // c) would otherwise be read as (a AND b) OR c.
            sql += "(";
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (i) sql += isAnd ? " AND " : " OR ";
                if (auto done = compile(entity, children[i], sql, bindings); !done) return done;
            }
            sql += ")";
            return {};
        }
        case Kind::notPredicate:
            sql += "(NOT ";
            if (auto done = compile(entity, predicate.subpredicates().front(), sql, bindings); !done) return done;
            sql += ")";
            return {};
        case Kind::count:
        case Kind::comparison:
        case Kind::in:
            break;
    }

    const std::string& key = predicate.key();
    // A count is kept out of this block even if the key is an attribute; it goes on to the
    // relationship look-up, which decides whether the key is usable.
    if (const NSAttributeDescription* attribute = entity.attributeNamed(key);
        attribute && predicate.kind() != Kind::count) {
        const std::string column = "t." + q(key);
        if (predicate.kind() == Kind::in) {
            std::vector<Value> operands;
            for (const Value& value : predicate.values()) {
                // Values that cannot be compared with the attribute drop out: {"1", 5} on a text
                // attribute leaves one operand and one ?. If none is left, the test is written as
                // a constant 0.
                if (auto operand = comparisonOperand(attribute->attributeType, value)) operands.push_back(std::move(*operand));
            }
            if (operands.empty()) {
                sql += "0";
                return {};
            }
            // NULL IN (...) is NULL. With the IS NOT NULL test in front, a row without a value
            // gives 0 AND NULL, which is 0, and a surrounding NOT turns that into 1.
            sql += "(" + column + " IS NOT NULL AND " + column + " IN (";
            for (std::size_t i = 0; i < operands.size(); ++i) sql += i ? ", ?" : "?";
            sql += "))";
            for (auto& operand : operands) bindings.push_back(std::move(operand));
            return {};
        }
        const auto op = predicate.operatorType();
        const bool equality = op == NSPredicateOperatorType::equalTo || op == NSPredicateOperatorType::notEqualTo;
        if (predicate.value().isNull()) {
            if (!equality) {
                sql += "0";
            } else {
                sql += "(" + column + (op == NSPredicateOperatorType::equalTo ? " IS NULL)" : " IS NOT NULL)");
            }
            return {};
        }
        auto operand = comparisonOperand(attribute->attributeType, predicate.value());
        // Decided here and not left to SQLite, which places texts above numbers: a number column
        // compared with < "abc" would match each row that has a number.
        if (!operand) {
            sql += op == NSPredicateOperatorType::notEqualTo ? "1" : "0";
            return {};
        }
        if (equality) {
            // IS treats NULL as an ordinary value. For a row without the attribute, IS ? gives 0
            // and IS NOT ? gives 1, where = and != would both give NULL.
            sql += "(" + column + (op == NSPredicateOperatorType::equalTo ? " IS ?)" : " IS NOT ?)");
        } else {
            // For a row without a timestamp, a test timestamp < ? becomes 0 AND NULL, which is 0,
            // and its negation is 1. A bare < would leave NULL and lose the row in both cases.
            sql += "(" + column + " IS NOT NULL AND " + column + " " + sqlOperator(op) + " ?)";
        }
        bindings.push_back(std::move(*operand));
        return {};
    }

    auto index = entity.relationshipIndex(key);
    if (!index) return coreDataError(NSCoreDataError, "The entity " + entity.name() + " has no key " + key);
    const RelationshipStorage& storage = info(entity).relationships[*index];
    // Selects the links of the current row t from this relationship's end: the source stands in
    // Z_SRC, the inverse side in Z_DST. The %s is replaced by the lambda below; it comes before
    // the table name in the text, so find meets it first.
    const std::string links = "SELECT %s FROM " + q(storage.table) + " AS l WHERE l." +
                              (storage.isSource ? "\"Z_SRC\"" : "\"Z_DST\"") + " = t.\"Z_PK\"";
    auto subquery = [&](const char* what) {
        std::string text = links;
        text.replace(text.find("%s"), 2, what);
        return text;
    };
    if (predicate.kind() == Kind::count) {
        // COUNT(*) gives 0 for an object without links, so a comparison of the count with 0 finds
        // it. The finished piece has the form ((SELECT COUNT(*) ...) = ?).
        sql += "((" + subquery("COUNT(*)") + ") " + sqlOperator(predicate.operatorType()) + " ?)";
        bindings.push_back(predicate.value());
        return {};
    }
    if (predicate.kind() != Kind::comparison || !predicate.value().isNull()) {
        return coreDataError(NSCoreDataError, "The relationship " + key + " is only compared with null");
    }
    const bool isNull = predicate.operatorType() == NSPredicateOperatorType::equalTo;
    // EXISTS can stop at the first link it finds, so no counting is needed to learn whether the
    // relationship is empty.
    sql += std::string(isNull ? "(NOT EXISTS (" : "(EXISTS (") + subquery("1") + "))";
    return {};
}

// ---- reading ----

Result<std::vector<StoreRow>> SQLiteStore::readRows(Statement& s, const NSEntityDescription& entity,
                                                    const std::function<bool(std::int64_t)>& held) {
    // Expects a statement that selects the entity's selectColumns, with its parameters already
    // bound. Resetting it is left to the caller, who knows how long the bound values live.
    std::vector<StoreRow> rows;
    const auto& attributes = entity.attributes();
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        StoreRow row;
        row.primaryKey = s.integer(0);
        row.version = s.integer(1);
        // For a key that `held` accepts, the row carries just its key and version and `values`
        // stays empty, which saves copying texts and data. Whoever passes `held` must therefore
        // not index `values` of such rows.
        if (held && held(row.primaryKey)) {
            rows.push_back(std::move(row));
            continue;
        }
        row.values.reserve(attributes.size());
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            s.appendValue(row.values, static_cast<int>(i) + 2, attributes[i].attributeType);
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) return sqliteError("Cannot read rows of " + entity.name());
    return rows;
}

Result<std::vector<StoreRow>> SQLiteStore::fetchRows(const NSEntityDescription& entity, const NSPredicate* predicate,
                                                     const std::vector<NSSortDescriptor>& sort, std::size_t limit,
                                                     const std::function<bool(std::int64_t)>& held) {
    std::string sql = "SELECT " + info(entity).selectColumns + " FROM " + q(entity.name()) + " AS t";
    std::vector<Value> bindings;
    if (predicate) {
        sql += " WHERE ";
        if (auto done = compile(entity, *predicate, sql, bindings); !done) return done.error();
    }
    // Key order alone is restored below: SQLite would copy every row through its sorter.
    const bool keyOrderOnly = sort.empty() && limit == 0;
    if (!keyOrderOnly) sql += " ORDER BY ";
    for (const auto& descriptor : sort) {
        // The sort key becomes part of the SQL text, where no parameter can stand for a column
        // name, so it is checked against the model first.
        if (!entity.attributeNamed(descriptor.key)) {
            return coreDataError(NSCoreDataError,
                                 "The entity " + entity.name() + " has no attribute " + descriptor.key);
        }
        sql += "t." + q(descriptor.key) + (descriptor.ascending ? " ASC, " : " DESC, ");
    }
    // With the key as the last criterion the order is complete: rows that agree in each sort
    // attribute follow in ascending key order, the order in which the keys were allocated.
    if (!keyOrderOnly) sql += "t.\"Z_PK\" ASC";
    if (limit > 0) {
        sql += " LIMIT ?";
        // LIMIT takes a signed number, and SQLite reads a negative one as no limit. The cap keeps
        // a size above 9223372036854775807 from turning negative in the cast.
        bindings.push_back(Value(static_cast<std::int64_t>(
            std::min<std::size_t>(limit, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())))));
    }
    auto prepared = statement(sql);
    if (!prepared) return prepared.error();
    Statement& s = *prepared.value();
    // The bindings outlive the rows' reading, and reset clears them before they go.
    if (s.bindAll(bindings, 1, true) != SQLITE_OK) {
        s.reset();
        return sqliteError("Cannot bind a fetch");
    }
    auto rows = readRows(s, entity, held);
    s.reset();
    if (rows && keyOrderOnly) {
        auto byKey = [](const StoreRow& a, const StoreRow& b) { return a.primaryKey < b.primaryKey; };
        auto& list = rows.value();
        // A plain table scan delivers rows in key order already. If SQLite went through an
        // attribute's index instead, the rows come in that index's order and are sorted here.
        if (!std::is_sorted(list.begin(), list.end(), byKey)) std::sort(list.begin(), list.end(), byKey);
    }
    return rows;
}

// Rows come in the order in which SQLite finds them, not in that of `keys`, and a key without a
// row is passed over in silence, so results have to be matched by primaryKey. A key repeated
// within one chunk gives one row; repeated in different chunks, it gives one row for each.
Result<std::vector<StoreRow>> SQLiteStore::fetchRowsWithKeys(const NSEntityDescription& entity,
                                                             const std::vector<std::int64_t>& keys) {
    std::vector<StoreRow> rows;
    for (std::size_t start = 0; start < keys.size(); start += kKeysPerStatement) {
        const std::size_t count = std::min(kKeysPerStatement, keys.size() - start);
        std::string sql =
            "SELECT " + info(entity).selectColumns + " FROM " + q(entity.name()) + " AS t WHERE t.\"Z_PK\" IN (";
        // The number of ? is part of the SQL text, so each chunk size has its own cached
        // statement. Full chunks share one.
        for (std::size_t i = 0; i < count; ++i) sql += i ? ", ?" : "?";
        sql += ")";
        auto prepared = statement(sql);
        if (!prepared) return prepared.error();
        Statement& s = *prepared.value();
        for (std::size_t i = 0; i < count; ++i) s.bind(static_cast<int>(i) + 1, Value(keys[start + i]));
        auto chunk = readRows(s, entity);
        s.reset();
        if (!chunk) return chunk.error();
        for (auto& row : chunk.value()) rows.push_back(std::move(row));
    }
    return rows;
}

// Returns the keys of the rows whose attribute equals one of `texts`, ascending and without
// duplicates; a text without a row adds nothing. `attribute` must be a valid index into
// entity.attributes(), and the texts have to live until the call returns, because they are bound
// in place.
Result<std::vector<std::int64_t>> SQLiteStore::keysMatchingTexts(const NSEntityDescription& entity,
                                                                 std::size_t attribute,
                                                                 const std::vector<std::string_view>& texts) {
    std::vector<std::int64_t> keys;
    if (texts.empty()) return keys;
    // Each text is looked up through the column's index with one prepared statement, in the
    // order given (text order reads the index in order): a list of alternatives would have
    // SQLite build and sort a table of them for every fetch. Only the keys are read: the
    // caller holds most of the objects already, and makes the others from their rows, read
    // by key. One read transaction spans the look-ups, so they see one state of the file and
    // take its locks once.
    auto probe = statement("SELECT t.\"Z_PK\" FROM " + q(entity.name()) + " AS t WHERE t." +
                           q(entity.attributes()[attribute].name) + " = ?");
    if (!probe) return probe.error();
    Statement& s = *probe.value();
    // Autocommit is off while a transaction is open. SQLite does not nest BEGIN, so a transaction
    // of the caller is used as it is and left open.
    const bool ownTransaction = sqlite3_get_autocommit(db_) != 0;
    // BEGIN and COMMIT go through the statement cache too, which saves parsing them at each call.
    // step reports their success as SQLITE_DONE, which is mapped to SQLITE_OK for the callers
    // below.
    auto run = [this](const char* sql) -> int {
        auto prepared = statement(sql);
        if (!prepared) return SQLITE_ERROR;
        const int rc = prepared.value()->step();
        prepared.value()->reset();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    if (ownTransaction && run("BEGIN") != SQLITE_OK) return sqliteError("Cannot read rows of " + entity.name());
    int rc = SQLITE_DONE;
    for (const std::string_view text : texts) {
        s.rewind();
        if (s.bindTextInPlace(1, text) != SQLITE_OK) {
            rc = SQLITE_ERROR;
            break;
        }
        while ((rc = s.step()) == SQLITE_ROW) keys.push_back(s.integer(0));
        if (rc != SQLITE_DONE) break;
    }
    // Drops the pointer to the last text before the caller's memory can go, and ends a read that
    // an error cut short before COMMIT runs.
    s.reset();
    // After a failed COMMIT the transaction could stay open and the next BEGIN would be refused,
    // so it is rolled back. The keys remain usable, since nothing was written.
    if (ownTransaction && run("COMMIT") != SQLITE_OK) (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE) return sqliteError("Cannot read rows of " + entity.name());
    // The texts {"a", "b", "a"} find the rows of "a" twice. Sorting puts equal keys side by side,
    // which std::unique needs in order to remove them.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The order depends on the side. From the source, links follow Z_ORD, and rowid settles equal
// positions; the inverse side has no stored position, so its objects come by key. A key without
// links gives an empty list.
Result<std::vector<std::int64_t>> SQLiteStore::relatedKeys(const NSEntityDescription& entity, std::size_t relationship,
                                                           std::int64_t key) {
    const RelationshipStorage& storage = relationshipStorage(entity, relationship);
    const std::string sql =
        storage.isSource
            ? "SELECT \"Z_DST\" FROM " + q(storage.table) + " WHERE \"Z_SRC\" = ? ORDER BY \"Z_ORD\", rowid"
            : "SELECT \"Z_SRC\" FROM " + q(storage.table) + " WHERE \"Z_DST\" = ? ORDER BY \"Z_SRC\"";
    auto prepared = statement(sql);
    if (!prepared) return prepared.error();
    Statement& s = *prepared.value();
    s.bind(1, Value(key));
    std::vector<std::int64_t> keys;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) keys.push_back(s.integer(0));
    s.reset();
    if (rc != SQLITE_DONE)
        return sqliteError("Cannot read the relationship " + entity.relationships()[relationship].name);
    return keys;
}

// ---- writing ----

// Each entity keeps its row writes prepared: the insert of every attribute, and one update
// per set of changed columns, so a save of many objects neither builds nor looks up SQL text
// per row.
Result<SQLiteStore::Statement*> SQLiteStore::insertStatement(const NSEntityDescription& entity) {
    // The first call takes the statement from the cache and remembers the pointer; later calls
    // skip the look-up by text. They also find the previous row's values still bound, so the
    // caller must bind each parameter again before it steps.
    EntityInfo& entityInfo = mutableInfo(entity);
    if (entityInfo.insertAllStatement) {
        entityInfo.insertAllStatement->rewind();
        return entityInfo.insertAllStatement;
    }
    auto prepared = statement(entityInfo.insertAll);
    // Kept only on success, so a statement that could not be prepared is tried again at the next
    // call.
    if (prepared) entityInfo.insertAllStatement = prepared.value();
    return prepared;
}

// Each set of changed columns has its own statement. For the attributes title, price and city with
// changed {true, false, true}, it sets "title" = ? and "city" = ?; parameters 1 and 2 are those
// values, 3 is the key and 4 the expected version. With no column changed it still raises the
// version.
Result<SQLiteStore::Statement*> SQLiteStore::updateStatement(const NSEntityDescription& entity,
                                                             const std::vector<bool>& changed) {
    EntityInfo& entityInfo = mutableInfo(entity);
    if (auto found = entityInfo.updateStatements.find(changed); found != entityInfo.updateStatements.end()) {
        found->second->rewind();
        return found->second;
    }
    std::string sql = "UPDATE " + q(entity.name()) + " SET \"Z_OPT\" = \"Z_OPT\" + 1";
    for (std::size_t column = 0; column < changed.size(); ++column) {
        if (changed[column]) sql += ", " + q(entity.attributes()[column].name) + " = ?";
    }
    // The test on Z_OPT makes the update match no row if the version has moved on since the object
    // was read. save learns this from the number of changed rows.
    sql += " WHERE \"Z_PK\" = ? AND \"Z_OPT\" = ?";
    auto prepared = statement(sql);
    if (prepared) entityInfo.updateStatements.emplace(changed, prepared.value());
    return prepared;
}

// Has to run inside the caller's transaction, because the row and its links are removed by several
// statements. A key without a row is no error, as DELETE then matches nothing, and the row's
// version is not tested.
Result<void> SQLiteStore::deleteRow(const NSEntityDescription& entity, std::int64_t key) {
    auto remove = statement("DELETE FROM " + q(entity.name()) + " WHERE \"Z_PK\" = ?");
    if (!remove) return remove.error();
    remove.value()->bind(1, Value(key));
    if (remove.value()->step() != SQLITE_DONE) return sqliteError("Cannot delete from " + entity.name());
    // Links from and to the object: those of its own relationships, and those of
    // relationships without inverse that point at its entity.
    std::set<std::pair<std::string, bool>> cleanups;
    // Table and side together form an entry: two inverse relationships within the same entity
    // share one table, and the object can stand at either end of its links, so both columns must
    // be cleaned.
    for (const auto& storage : info(entity).relationships) cleanups.emplace(storage.table, storage.isSource);
    for (const auto& other : model_->entities()) {
        for (std::size_t i = 0; i < other->relationships().size(); ++i) {
            const auto& relationship = other->relationships()[i];
            // Without an inverse, this entity has no storage entry for the relationship, so its
            // links would be left pointing at a deleted key. The other entity is the source of
            // such a table, which puts this object in Z_DST.
            if (relationship.inverseName.empty() && relationship.destinationEntityName == entity.name()) {
                cleanups.emplace(info(*other).relationships[i].table, false);
            }
        }
    }
    for (const auto& [table, isSource] : cleanups) {
        auto unlink =
            statement("DELETE FROM " + q(table) + (isSource ? " WHERE \"Z_SRC\" = ?" : " WHERE \"Z_DST\" = ?"));
        if (!unlink) return unlink.error();
        unlink.value()->bind(1, Value(key));
        if (unlink.value()->step() != SQLITE_DONE) return sqliteError("Cannot delete links of " + entity.name());
    }
    return {};
}

// Writes the whole change set or nothing. Deletes follow the link writes, so links that this same
// save has stored from or to a deleted object are removed with it.
Result<void> SQLiteStore::save(const SaveChanges& changes) {
    // The row writes bind the objects' values in place; none stays bound past the save.
    struct Unbind {
        std::unordered_map<std::string, EntityInfo>& entities;
        // Runs on each way out of save, early returns included. The link, delete and key
        // statements need no such care, because their values are bound by copy.
        ~Unbind() {
            for (auto& [name, entityInfo] : entities) {
                if (entityInfo.insertAllStatement) entityInfo.insertAllStatement->clearBindings();
                for (auto& [columns, update] : entityInfo.updateStatements) update->clearBindings();
            }
        }
    } unbind{entities_};
    Transaction transaction(db_);
    if (transaction.begin() != SQLITE_OK) return sqliteError("Cannot begin the save");

    for (const RowWrite& insert : changes.inserts) {
        auto prepared = insertStatement(*insert.entity);
        if (!prepared) return prepared.error();
        Statement& s = *prepared.value();
        int rc = s.bind(1, Value(insert.primaryKey));
        const std::size_t count = insert.entity->attributes().size();
        // A failed bind, such as a text beyond SQLite's size limit, ends the loop, and the test
        // after it keeps the incomplete row from being written.
        for (std::size_t i = 0; i < count && rc == SQLITE_OK; ++i) {
            rc = s.bind(static_cast<int>(i) + 2, insert.storedValue(i), true);
        }
        if (rc != SQLITE_OK || s.step() != SQLITE_DONE) {
            return sqliteError("Cannot insert into " + insert.entity->name());
        }
    }

    for (const RowWrite& update : changes.updates) {
        auto prepared = updateStatement(*update.entity, *update.changed);
        if (!prepared) return prepared.error();
        Statement& s = *prepared.value();
        int rc = SQLITE_OK;
        int next = 1;
        // `next` advances only for changed columns, in step with the ? that updateStatement wrote.
        // After the loop it is the position of the key, and next + 1 that of the version.
        for (std::size_t i = 0; i < update.changed->size() && rc == SQLITE_OK; ++i) {
            if ((*update.changed)[i]) rc = s.bind(next++, update.storedValue(i), true);
        }
        if (rc != SQLITE_OK || s.bind(next, Value(update.primaryKey)) != SQLITE_OK ||
            s.bind(next + 1, Value(update.expectedVersion)) != SQLITE_OK || s.step() != SQLITE_DONE) {
            return sqliteError("Cannot update " + update.entity->name());
        }
        // No changed row means that key and version did not match together. An object read at
        // version 3 and saved by another connection since then is at version 4, so Z_OPT = 3 finds
        // nothing and the whole save is rolled back. The count refers to the latest write, so it
        // must be read before another one runs.
        if (sqlite3_changes(db_) == 0) {
            return coreDataError(
                NSManagedObjectMergeError,
                "An object of " + update.entity->name() + " was changed or deleted in the store since it was read");
        }
    }

    for (const RelationshipWrite& write : changes.relationships) {
        const RelationshipStorage& storage = relationshipStorage(*write.entity, write.relationship);
        // Links are written from the source side alone, as both sides share the table. A change
        // handed over for the inverse side writes nothing, so the source's own entry has to be in
        // the change set.
        if (!storage.isSource) continue;
        // The given list replaces the stored one completely, since positions may have shifted.
        // Destinations {5, 9} become the rows (source, 5, 0) and (source, 9, 1); an empty list
        // leaves the object without links.
        auto clear = statement("DELETE FROM " + q(storage.table) + " WHERE \"Z_SRC\" = ?");
        if (!clear) return clear.error();
        clear.value()->bind(1, Value(write.source));
        if (clear.value()->step() != SQLITE_DONE) return sqliteError("Cannot write links of " + write.entity->name());
        for (std::size_t i = 0; i < write.destinations.size(); ++i) {
            auto link =
                statement("INSERT INTO " + q(storage.table) + " (\"Z_SRC\", \"Z_DST\", \"Z_ORD\") VALUES (?, ?, ?)");
            if (!link) return link.error();
            Statement& s = *link.value();
            s.bind(1, Value(write.source));
            s.bind(2, Value(write.destinations[i]));
            s.bind(3, Value(static_cast<std::int64_t>(i)));
            if (s.step() != SQLITE_DONE) return sqliteError("Cannot write links of " + write.entity->name());
        }
    }

    for (const ObjectDelete& remove : changes.deletes) {
        if (auto done = deleteRow(*remove.entity, remove.primaryKey); !done) return done;
    }
    if (auto done = savePrimaryKeys(); !done) return done;
    if (transaction.commit() != SQLITE_OK) return sqliteError("Cannot commit the save");
    return {};
}

// Takes the write lock before selecting, so no other connection can change which rows match
// between the select and the deletes. A limit of 0 means no limit; otherwise the lowest keys go
// first. The deleted keys are returned in ascending order.
Result<std::vector<std::int64_t>> SQLiteStore::batchDelete(const NSEntityDescription& entity,
                                                           const NSPredicate* predicate, std::size_t limit) {
    Transaction transaction(db_);
    if (transaction.begin() != SQLITE_OK) return sqliteError("Cannot begin the batch delete");
    std::string sql = "SELECT t.\"Z_PK\" FROM " + q(entity.name()) + " AS t";
    std::vector<Value> bindings;
    if (predicate) {
        sql += " WHERE ";
        if (auto done = compile(entity, *predicate, sql, bindings); !done) return done.error();
    }
    sql += " ORDER BY t.\"Z_PK\"";
    if (limit > 0) {
        sql += " LIMIT ?";
        bindings.push_back(Value(static_cast<std::int64_t>(limit)));
    }
    std::vector<std::int64_t> keys;
    {
        auto prepared = statement(sql);
        if (!prepared) return prepared.error();
        Statement& s = *prepared.value();
        if (s.bindAll(bindings) != SQLITE_OK) return sqliteError("Cannot bind the batch delete");
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) keys.push_back(s.integer(0));
        // The select is finished and its keys are collected before the first delete, because
        // SQLite leaves open whether a running select still sees rows that are changed under it.
        s.reset();
        if (rc != SQLITE_DONE) return sqliteError("Cannot select the rows to delete");
    }
    for (std::int64_t key : keys) {
        if (auto done = deleteRow(entity, key); !done) return done.error();
    }
    if (transaction.commit() != SQLITE_OK) return sqliteError("Cannot commit the batch delete");
    return keys;
}

}  // namespace coredata::detail
