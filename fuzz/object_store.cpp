// The object store opening a damaged file: a store written by the store itself,
// damaged by the input (each three bytes set one byte: a 16-bit offset and the
// value; a last single byte cuts the file to that share of its length), gives an
// error or objects, and saving into it an error or success, never a crash.

#include <filesystem>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Data.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace coredata;
using foundation::Value;

namespace {

// Every attribute is optional, so a record given only its text, as the entry point inserts, still
// meets the model. The pointer is built on the first call and never deleted, so it stays valid
// through static destruction at exit.
std::shared_ptr<const NSManagedObjectModel> model() {
    static const auto* shared = [] {
        auto attribute = [](std::string name, NSAttributeType type) {
            NSAttributeDescription description;
            description.name = std::move(name);
            description.attributeType = type;
            description.isOptional = true;
            return description;
        };
        auto made = NSManagedObjectModel::create(
            {NSEntityDescription("Record", "",
                                 {attribute("text", NSAttributeType::string), attribute("count", NSAttributeType::integer64),
                                  attribute("blob", NSAttributeType::binaryData), attribute("when", NSAttributeType::date)},
                                 {})},
            "Fuzz 1");
        if (!made) quelmofuzz::broken("the model is valid");
        return new std::shared_ptr<const NSManagedObjectModel>(made.value());
    }();
    return *shared;
}

// Members are destroyed in reverse order, so the context lets go of the coordinator before this
// struct's own reference to it ends.
struct Opened {
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator;
    std::shared_ptr<NSManagedObjectContext> context;
};

// An empty result means the store refused the file. That is an ordinary outcome for a damaged
// file, while pristine() treats it as a broken setup.
std::optional<Opened> open(const std::string& path) {
    Opened opened;
    opened.coordinator = NSPersistentStoreCoordinator::create(model());
    auto store = opened.coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt,
                                                        foundation::URL::fileURLWithPath(path), {});
    if (!store) return std::nullopt;
    opened.context = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::mainQueue);
    opened.context->setPersistentStoreCoordinator(opened.coordinator);
    return opened;
}

// SQLite keeps its log, shared memory and rollback journal beside the database. One left from an
// earlier run could be applied to a new file of the same name, so all four go together; removing a
// missing file is no error.
void removeStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
}

// The bytes of a store of a few records, made once.
const std::string& pristine() {
    static const std::string* bytes = [] {
        const std::string path = quelmofuzz::home() + "/pristine.sqlite";
        removeStore(path);
        {
            // The inner scope releases the context and coordinator before the file is read below,
            // so the bytes are not taken while this code still holds the store open.
            auto opened = open(path);
            if (!opened) quelmofuzz::broken("a new store opens");
            // Values differ per record: i = 3 gives "record 3", 3000 and a date three seconds
            // after the first, while the blob is the same throughout.
            for (int i = 0; i < 8; ++i) {
                auto record = opened->context->insertNewObjectForEntityForName("Record");
                record->setValueForKey(Value("record " + std::to_string(i)), "text");
                record->setValueForKey(Value(i * 1000), "count");
                record->setValueForKey(Value(foundation::Data(std::string_view("\x01\x02\x03"))), "blob");
                record->setValueForKey(Value(foundation::Date(7e8 + i)), "when");
            }
            if (!opened->context->save()) quelmofuzz::broken("a new store saves");
        }
        auto data = foundation::Data::contentsOfFile(path);
        if (!data) quelmofuzz::broken("the new store's file reads");
        return new std::string(data.value().toString());
    }();
    return *bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy, so the damage of one input never reaches the next.
    std::string file = pristine();
    std::size_t i = 0;
    // Bytes 01 02 FF set offset 258 to FF. The remainder keeps the offset inside the file, and a
    // later triple may overwrite an earlier one.
    for (; i + 3 <= size; i += 3) file[((std::size_t{data[i]} << 8) | data[i + 1]) % file.size()] = static_cast<char>(data[i + 2]);
    // A leftover byte of 128 keeps half the file, 0 empties it, and 255 still cuts a little. With
    // two bytes left over, the first sets the length and the second is unused; with none, the
    // length stays.
    if (i < size) file.resize(file.size() * data[i] / 256);
    const std::string path = quelmofuzz::home() + "/damaged.sqlite";
    removeStore(path);
    if (!foundation::Data(file).writeToFile(path, false)) quelmofuzz::broken("the damaged file is written");
    {
        auto opened = open(path);
        if (opened) {
            auto all = opened->context->executeFetchRequest(NSFetchRequest("Record"));
            if (all)
                for (const auto& record : all.value()) (void)record->valueForKey("text");
            // The insert and save run even when the fetch failed, so writing into a damaged store
            // is tried too.
            auto record = opened->context->insertNewObjectForEntityForName("Record");
            if (record) record->setValueForKey(Value("added"), "text");
            (void)opened->context->save();
        }
    }
    // The store's handles went out of scope with the block above, so the files are removed only
    // after that.
    removeStore(path);
    return 0;
}
