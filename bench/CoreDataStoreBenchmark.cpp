// Writing 1,000 listing records of 80 attributes through the object-graph store
// (insert, set every value, save in one transaction) and reading them back by
// an id list in a fresh context, beside the same rows written and read with
// plain prepared SQLite statements in one transaction. The ratios, printed at
// the end, are the store's overhead over SQLite itself.
//
// Where the rest goes (callgrind): reading, the look-up of each value by its name
// and the copy of it handed out (about a sixth of the store's instructions), and
// making, registering and freeing the objects; writing, the look-up and move of
// each value into its object and the objects' own making and freeing. The SQL
// work, binding and reading cells cost about what they cost the plain side.

#include "bench/RatioReporter.hpp"
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/CoreData/NSPredicate.hpp"

namespace {

using coredata::NSAttributeType;
using foundation::Value;

constexpr int kRecords = 1000;
constexpr int kAttributes = 80;

// The mix of a listing record: texts, whole numbers, decimals, flags and dates.
NSAttributeType typeOf(int column) {
    if (column < 40) return NSAttributeType::string;
    if (column < 56) return NSAttributeType::integer64;
    if (column < 68) return NSAttributeType::double_;
    if (column < 74) return NSAttributeType::boolean;
    return NSAttributeType::date;
}

std::string nameOf(int column) {
    return column == 0 ? std::string("advID") : std::string("a").append(std::to_string(column));
}

// The names as callers hold them, constants, so the timed loops do not format key texts.
const std::vector<std::string>& attributeNames() {
    static const auto* names = [] {
        auto* list = new std::vector<std::string>();
        for (int column = 0; column < kAttributes; ++column) list->push_back(nameOf(column));
        return list;
    }();
    return *names;
}

Value valueOf(int record, int column) {
    switch (typeOf(column)) {
        case NSAttributeType::string:
            return column == 0 ? Value(std::to_string(1000000 + record))
                               : Value("text " + std::to_string(record) + " of column " + std::to_string(column));
        case NSAttributeType::integer64:
            return Value(std::int64_t{record} * 1000 + column);
        case NSAttributeType::double_:
            return Value(record + column / 100.0);
        case NSAttributeType::boolean:
            return Value((record + column) % 2 == 0);
        default:
            return Value(foundation::Date(700000000.0 + record * 60 + column));
    }
}

std::shared_ptr<const coredata::NSManagedObjectModel> listingModel() {
    std::vector<coredata::NSAttributeDescription> attributes(kAttributes);
    for (int column = 0; column < kAttributes; ++column) {
        attributes[column].name = nameOf(column);
        attributes[column].attributeType = typeOf(column);
        attributes[column].isIndexed = column == 0;
    }
    static const auto model =
        coredata::NSManagedObjectModel::create({coredata::NSEntityDescription("Item", "", attributes, {})}).value();
    return model;
}

std::vector<Value> idList() {
    std::vector<Value> ids;
    for (int record = 0; record < kRecords; ++record) ids.push_back(valueOf(record, 0));
    return ids;
}

class Files {
public:
    Files() {
        folder_ = std::filesystem::temp_directory_path() / ("quelmo-coredata-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A path that names nothing yet. The store handed out before is closed by the time
    // the next is asked for, so its files go: a run writes a fresh store for every
    // iteration, a few gigabytes if they all stayed until exit.
    std::string fresh() {
        if (!last_.empty()) {
            std::error_code ignored;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                std::filesystem::remove(last_ + suffix, ignored);
        }
        last_ = (folder_ / ("store-" + std::to_string(next_++) + ".sqlite")).string();
        return last_;
    }

private:
    std::filesystem::path folder_;
    std::string last_;
    int next_ = 0;
};

// Destroyed at exit, which removes the folder.
Files& files() {
    static Files shared;
    return shared;
}

struct Stack {
    std::shared_ptr<coredata::NSPersistentStoreCoordinator> coordinator;
    std::shared_ptr<coredata::NSManagedObjectContext> context;
};

Stack openStack(const std::string& path) {
    Stack stack;
    stack.coordinator = coredata::NSPersistentStoreCoordinator::create(listingModel());
    if (!stack.coordinator
             ->addPersistentStore(coredata::NSSQLiteStoreType, std::nullopt, foundation::URL::fileURLWithPath(path), {})
             .ok()) {
        return {};
    }
    stack.context =
        coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
    stack.context->setPersistentStoreCoordinator(stack.coordinator);
    return stack;
}

// The timed bodies stay out of line so that a profile can count each one alone.
[[gnu::noinline]] bool writeThroughStore(coredata::NSManagedObjectContext& context) {
    const auto& names = attributeNames();
    for (int record = 0; record < kRecords; ++record) {
        auto item = context.insertNewObjectForEntityForName("Item");
        for (int column = 0; column < kAttributes; ++column)
            item->setValueForKey(valueOf(record, column), names[column]);
    }
    return context.save().ok();
}

[[gnu::noinline]] bool readThroughStore(coredata::NSManagedObjectContext& context, const std::vector<Value>& ids) {
    coredata::NSFetchRequest request("Item");
    request.setPredicate(coredata::Key("advID").in(ids));
    auto items = context.executeFetchRequest(request);
    if (!items || items.value().size() != static_cast<std::size_t>(kRecords)) return false;
    const auto& names = attributeNames();
    std::size_t seen = 0;
    for (const auto& item : items.value()) {
        for (int column = 0; column < kAttributes; ++column) seen += !item->valueForKey(names[column]).isNull();
    }
    benchmark::DoNotOptimize(seen);
    return seen == static_cast<std::size_t>(kRecords) * kAttributes;
}

void BM_ObjectStoreWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = openStack(files().fresh());
        state.ResumeTiming();
        const bool ok = stack.context && writeThroughStore(*stack.context);
        // Closing the file (its checkpoint) is left out, as on the plain side.
        state.PauseTiming();
        stack = {};
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_ObjectStoreWrite)->Unit(benchmark::kMillisecond);

void BM_ObjectStoreRead(benchmark::State& state) {
    const std::string path = files().fresh();
    {
        auto stack = openStack(path);
        if (!stack.context || !writeThroughStore(*stack.context)) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    auto stack = openStack(path);
    const auto ids = idList();
    for (auto _ : state) {
        // A fresh context each time, so every object is made from its row.
        auto context =
            coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
        context->setPersistentStoreCoordinator(stack.coordinator);
        if (!readThroughStore(*context, ids)) {
            state.SkipWithError("the fetch failed");
            break;
        }
    }
}
BENCHMARK(BM_ObjectStoreRead)->Unit(benchmark::kMillisecond);

// ---- the same with plain SQLite ----

const char* columnType(NSAttributeType type) {
    switch (type) {
        case NSAttributeType::string:
            return "TEXT";
        case NSAttributeType::integer64:
        case NSAttributeType::boolean:
            return "INTEGER";
        default:
            return "REAL";
    }
}

sqlite3* openPlain(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
    std::string ddl = "CREATE TABLE item (pk INTEGER PRIMARY KEY";
    for (int column = 0; column < kAttributes; ++column)
        ddl += ", \"" + nameOf(column) + "\" " + columnType(typeOf(column));
    ddl += ")";
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX item_advID ON item (advID)", nullptr, nullptr, nullptr);
    return db;
}

void bind(sqlite3_stmt* statement, int index, const Value& value) {
    if (const std::string* text = value.asString()) {
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (value.isBool()) {
        sqlite3_bind_int64(statement, index, *value.asBool() ? 1 : 0);
    } else if (value.kind() == Value::Kind::integer) {
        sqlite3_bind_int64(statement, index, *value.asInt64());
    } else if (value.isDate()) {
        sqlite3_bind_double(statement, index, value.asDate()->timeIntervalSinceReferenceDate);
    } else {
        sqlite3_bind_double(statement, index, *value.asDouble());
    }
}

[[gnu::noinline]] bool writePlain(sqlite3* db) {
    std::string sql = "INSERT INTO item (pk";
    std::string placeholders = "?";
    for (int column = 0; column < kAttributes; ++column) {
        sql += ", \"" + nameOf(column) + "\"";
        placeholders += ", ?";
    }
    sql += ") VALUES (" + placeholders + ")";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int record = 0; ok && record < kRecords; ++record) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, record + 1);
        for (int column = 0; column < kAttributes; ++column) bind(insert, column + 2, valueOf(record, column));
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_finalize(insert);
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

[[gnu::noinline]] bool readPlain(sqlite3* db, const std::vector<Value>& ids) {
    std::string sql = "SELECT pk";
    for (int column = 0; column < kAttributes; ++column) sql += ", \"" + nameOf(column) + "\"";
    sql += " FROM item WHERE advID IN (";
    for (int record = 0; record < kRecords; ++record) sql += record ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) return false;
    for (int record = 0; record < kRecords; ++record) bind(select, record + 1, ids[record]);
    // Read every value into the same kind of value the store hands out.
    std::vector<std::vector<Value>> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(kAttributes);
        for (int column = 0; column < kAttributes; ++column) {
            const int index = column + 1;
            switch (typeOf(column)) {
                case NSAttributeType::string:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, index)),
                                                 sqlite3_column_bytes(select, index)));
                    break;
                case NSAttributeType::integer64:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(select, index)));
                    break;
                case NSAttributeType::boolean:
                    row.emplace_back(sqlite3_column_int64(select, index) != 0);
                    break;
                case NSAttributeType::date:
                    row.emplace_back(foundation::Date(sqlite3_column_double(select, index)));
                    break;
                default:
                    row.emplace_back(sqlite3_column_double(select, index));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(rows);
    return rows.size() == static_cast<std::size_t>(kRecords);
}

void BM_PlainSQLiteWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = openPlain(files().fresh());
        state.ResumeTiming();
        const bool ok = db && writePlain(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
}
BENCHMARK(BM_PlainSQLiteWrite)->Unit(benchmark::kMillisecond);

void BM_PlainSQLiteRead(benchmark::State& state) {
    sqlite3* db = openPlain(files().fresh());
    if (!db || !writePlain(db)) {
        state.SkipWithError("the plain write failed");
        sqlite3_close(db);
        return;
    }
    const auto ids = idList();
    for (auto _ : state) {
        if (!readPlain(db, ids)) {
            state.SkipWithError("the plain read failed");
            break;
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PlainSQLiteRead)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Object store / plain SQLite, write", {"BM_ObjectStoreWrite"}, {"BM_PlainSQLiteWrite"}},
        {"Object store / plain SQLite, read", {"BM_ObjectStoreRead"}, {"BM_PlainSQLiteRead"}},
        {"Object store / plain SQLite, write and read", {"BM_ObjectStoreWrite", "BM_ObjectStoreRead"},
         {"BM_PlainSQLiteWrite", "BM_PlainSQLiteRead"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
