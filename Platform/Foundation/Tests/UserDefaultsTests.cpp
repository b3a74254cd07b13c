/*
 * Exercises UserDefaults from typed reads of single values up to two processes writing one app
 * group file. A write is visible at once to objects of the same suite, while the property list
 * file may lag until the main run loop turn ends, `synchronize` is called or the suite's last
 * object goes. The persistence tests therefore either destroy the object and create it again, or
 * read the file directly through `onDisk`. The app group tests fork a child and judge it by its
 * exit status alone.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using foundation::Data;
using foundation::Date;
using foundation::UserDefaults;
using foundation::Value;

// Ceiling for integer reads: both 18446744073709551615 and 1e30 are expected to come back as this
// value instead of wrapping.
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

TEST(UserDefaultsGetters, CoerceStoredValuesAsThePlatformDoes) {
    // One stored value with the result expected from each getter; `string` is nullopt where the
    // value has no text form.
    struct Row {
        const char* label;
        Value stored;
        std::optional<std::string> string;
        bool flag;
        std::int64_t integer;
        double real;
    };
    // Integer reads cut toward zero, so 3.75 gives 3 and -2.5 gives -2, while the flag follows the
    // uncut number: 0.1 is true although its integer is 0. Text is read up to its first
    // non-numeric character after leading spaces, so " 12abc" gives 12. YES and True set the flag
    // but still read as 0. Data holding the bytes "42" is not treated as text.
    const std::vector<Row> rows = {
        {"missing", Value(), std::nullopt, false, 0, 0},
        {"true", true, "1", true, 1, 1},
        {"false", false, "0", false, 0, 0},
        {"integer", 42, "42", true, 42, 42},
        {"zero", 0, "0", false, 0, 0},
        {"negative integer", -7, "-7", true, -7, -7},
        {"unsigned above int64", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615", true, int64Max,
         18446744073709551615.0},
        {"fraction", 3.75, "3.75", true, 3, 3.75},
        {"negative fraction", -2.5, "-2.5", true, -2, -2.5},
        {"tenth", 0.1, "0.1", true, 0, 0.1},
        {"huge double", 1e30, "1e+30", true, int64Max, 1e30},
        {"numeric text", "42", "42", true, 42, 42},
        {"text with leading number", " 12abc", " 12abc", true, 12, 12},
        {"decimal text", "3.9", "3.9", true, 3, 3.9},
        {"negative text", "-5", "-5", true, -5, -5},
        {"zero text", "0", "0", false, 0, 0},
        {"YES", "YES", "YES", true, 0, 0},
        {"true text", "True", "True", true, 0, 0},
        {"no", "no", "no", false, 0, 0},
        {"FALSE", "FALSE", "FALSE", false, 0, 0},
        {"word", "abc", "abc", false, 0, 0},
        {"empty text", "", "", false, 0, 0},
        {"data", Data::fromString("42"), std::nullopt, false, 0, 0},
        {"date", Date(1000), std::nullopt, false, 0, 0},
        {"array", Value::Array{Value(1)}, std::nullopt, false, 0, 0},
        {"dictionary", Value::Dictionary{{"a", Value(1)}}, std::nullopt, false, 0, 0},
    };
    auto defaults = UserDefaults::create("ch.quelmo.coercions");
    ASSERT_NE(defaults, nullptr);
    // Labels double as keys, so they must be unique: everything is stored before the first read,
    // and a repeated label would overwrite an earlier row. The "missing" row stores null, which
    // leaves its key absent.
    for (const auto& row : rows) defaults->set(row.stored, row.label);
    for (const auto& row : rows) {
        EXPECT_EQ(defaults->objectForKey(row.label), row.stored) << row.label;
        EXPECT_EQ(defaults->stringForKey(row.label), row.string) << row.label;
        EXPECT_EQ(defaults->boolForKey(row.label), row.flag) << row.label;
        EXPECT_EQ(defaults->integerForKey(row.label), row.integer) << row.label;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(row.label), row.real) << row.label;
    }
}

TEST(UserDefaultsGetters, KindGettersReadOnlyTheirKind) {
    auto defaults = UserDefaults::create("ch.quelmo.kinds");
    defaults->set(Data::fromString("blob"), "data");
    defaults->set(Value::Array{Value("a"), Value("b")}, "texts");
    // One non-text element is enough to make `stringArrayForKey` refuse the whole array, whereas
    // `arrayForKey` still returns both elements.
    defaults->set(Value::Array{Value("a"), Value(2)}, "mixed");
    defaults->set(Value::Dictionary{{"k", Value("v")}}, "dictionary");
    defaults->set("text", "text");

    EXPECT_EQ(defaults->dataForKey("data"), Data::fromString("blob"));
    EXPECT_EQ(defaults->dataForKey("text"), std::nullopt);
    EXPECT_EQ(defaults->stringArrayForKey("texts"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(defaults->stringArrayForKey("mixed"), std::nullopt);
    EXPECT_EQ(defaults->arrayForKey("mixed")->size(), 2u);
    EXPECT_EQ(defaults->arrayForKey("dictionary"), std::nullopt);
    EXPECT_EQ((*defaults->dictionaryForKey("dictionary"))["k"], Value("v"));
    EXPECT_EQ(defaults->dictionaryForKey("texts"), std::nullopt);
}

TEST(UserDefaultsWriting, NullRemovesAndNonPropertyListsAreRefused) {
    auto defaults = UserDefaults::create("ch.quelmo.writing");
    defaults->setInteger(5, "count");
    // Null at the top level means removal, in contrast to the null inside an array further down,
    // which throws.
    defaults->set(Value(), "count");
    EXPECT_TRUE(defaults->objectForKey("count").isNull());
    defaults->set(std::optional<std::string>("v"), "text");
    EXPECT_EQ(defaults->stringForKey("text"), "v");
    defaults->set(std::optional<std::string>(), "text");
    EXPECT_TRUE(defaults->objectForKey("text").isNull());
    defaults->setBool(true, "flag");
    defaults->removeObject("flag");
    EXPECT_FALSE(defaults->dictionaryRepresentation().contains("flag"));

    EXPECT_THROW(defaults->set(Value::object(std::make_shared<int>(1)), "object"), foundation::NSException);
    EXPECT_THROW(defaults->set(Value::Array{Value()}, "null inside"), foundation::NSException);
    // Every key accepted earlier has been removed by now, so an empty suite shows that neither
    // refused write left anything behind.
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

TEST(UserDefaultsWriting, TextsThatAreNoPropertyListTextAreRefusedAndTheSuiteSurvives) {
    const std::string suite = "ch.quelmo.bad-texts";
    {
        // The inner scope destroys the only object of the suite, so the `create` after it has to
        // load what reached the file.
        auto defaults = UserDefaults::create(suite);
        defaults->set("kept", "key");
        // In order: an overlong UTF-8 encoding, a three-byte sequence cut after two bytes, a byte
        // that never occurs in UTF-8, and an embedded NUL. The last needs its explicit length of
        // 10, since construction from a plain C string would stop after "nul".
        const std::string bad[] = {"\xC0\xAF", "cut\xE2\x82", "\xFF", std::string("nul\0inside", 10)};
        for (const auto& text : bad) {
            EXPECT_THROW(defaults->set(Value(text), "text"), foundation::NSException);
            EXPECT_THROW(defaults->set(Value::Array{Value(text)}, "list"), foundation::NSException);
            // Keys are held to the same rule as values, both inside a nested dictionary and as the
            // name a value is stored under.
            EXPECT_THROW(defaults->set(Value::Dictionary{{text, 1}}, "map"), foundation::NSException);
            EXPECT_THROW(defaults->set(Value(1), text), foundation::NSException);
        }
        defaults->set("later", "after");
    }
    auto relaunched = UserDefaults::create(suite);
    // One write came before the refusals and one after, so this shows that a refused text neither
    // spoils the saved file nor blocks later saves.
    EXPECT_EQ(relaunched->dictionaryRepresentation(), (Value::Dictionary{{"key", "kept"}, {"after", "later"}}));
}

TEST(UserDefaultsSuites, RefusesNamesThePlatformRefusesAndNamesThatAreNoFileName) {
    // The name becomes part of the file path, so the dot names and those with a slash could point
    // outside the preferences directory.
    for (const char* name : {"", "NSGlobalDomain", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(UserDefaults::create(name), nullptr) << name;
    }
    auto suite = UserDefaults::create("ch.quelmo.named");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->filePath(), foundation::Sandbox::preferencesDirectory() + "/ch.quelmo.named.plist");
    EXPECT_FALSE(suite->isShared());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->filePath(),
              foundation::Sandbox::preferencesDirectory() + "/" + foundation::ProcessInfo::processInfo().processName() +
                  ".plist");
    // The app group suite reports itself as shared and lives under the group's own directory
    // instead of the process's preferences directory.
    auto group = UserDefaults::create("group.ch.quelmo");
    EXPECT_TRUE(group->isShared());
    EXPECT_EQ(group->filePath(),
              quelmo::test::testHome() + "/Shared/AppGroup/group.ch.quelmo/Library/Preferences/group.ch.quelmo.plist");
}

TEST(UserDefaultsPersistence, AFreshObjectAfterARelaunchReadsTheSameValues) {
    const std::string suite = "ch.quelmo.relaunch";
    // Values chosen for what a file format could lose: a non-ASCII letter, the difference between
    // a flag and a number, a blob with a NUL byte (hence the length 3), a half second in the date,
    // and an empty array inside a dictionary.
    Value::Dictionary written = {
        {"text", Value("Zürich")},
        {"flag", Value(true)},
        {"count", Value(std::int64_t{-3})},
        {"ratio", Value(0.25)},
        {"blob", Value(Data::fromString(std::string("\0\x01\xFF", 3)))},
        {"when", Value(Date(700000000.5))},
        {"list", Value(Value::Array{Value("a"), Value(1)})},
        {"nested", Value(Value::Dictionary{{"inner", Value(Value::Array{})}})},
    };
    std::string path;
    {
        auto defaults = UserDefaults::create(suite);
        for (const auto& entry : written) defaults->set(entry.value, entry.key);
        defaults->removeObject("count");
        // Taken while the object still exists, because the checks below run after it is gone.
        path = defaults->filePath();
    }
    // Mirrors the removal made in the suite, so the comparison also proves that the removed key
    // does not return from the file.
    written.remove("count");
    ASSERT_TRUE(std::filesystem::exists(path));
    auto relaunched = UserDefaults::create(suite);
    EXPECT_EQ(relaunched->dictionaryRepresentation(), written);
    EXPECT_EQ(relaunched->stringForKey("text"), "Zürich");
    EXPECT_EQ(relaunched->objectForKey("when").asDate(), Date(700000000.5));
}

// Runs `body` in a forked child process; true when it exited with status 0.
template <class F>
pid_t forkChild(F body) {
    // The parent gets the process id back at once and runs alongside the child; passing the id to
    // `childSucceeded` is what waits for it.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child must leave through `_exit`: returning would let it carry on with the remaining
        // tests, and a normal `exit` would run the exit handlers and flush the stream buffers
        // copied from the parent. Only the bool gets out, as status 0 or 1.
        bool ok = body();
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

bool childSucceeded(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal has no exit status, so `WIFEXITED` is checked first and a crash
    // counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the file holds: the next launch's view of the suite.
Value::Dictionary onDisk(const std::string& path) {
    // Goes around UserDefaults and its values in memory. A file that is missing, unreadable or not
    // a dictionary gives an empty result, which lets callers also test for "nothing written yet".
    auto read = foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
    return read.ok() && read.value().isDictionary() ? *read.value().asDictionary() : Value::Dictionary{};
}

TEST(UserDefaultsPersistence, TheMainThreadsWritesOfOneTurnReachTheFileTogetherAtItsEnd) {
    auto defaults = UserDefaults::create("ch.quelmo.turn");
    defaults->set("one", "first");
    defaults->setInteger(2, "second");
    defaults->removeObject("first");
    defaults->setBool(true, "third");
    EXPECT_EQ(defaults->integerForKey("second"), 2) << "read back at once";
    // Four changes have been made, yet the file holds none of them because the turn has not ended;
    // the read just above was answered without it.
    EXPECT_TRUE(onDisk(defaults->filePath()).empty());
    // Ends the turn and so triggers the single write. "first" was set and removed within the turn,
    // so only "second" and "third" arrive.
    foundation::RunLoop::main().runOnce();
    const Value::Dictionary expected = {{"second", Value(std::int64_t{2})}, {"third", Value(true)}};
    EXPECT_EQ(onDisk(defaults->filePath()), expected);

    // `synchronize` writes without waiting for the turn; another thread's write goes at once.
    defaults->set("now", "synchronized");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(onDisk(defaults->filePath())["synchronized"], Value("now"));
    // The join makes sure the write has finished before the file is read, with no run loop turn in
    // between.
    std::thread([&] { defaults->set("off main", "threaded"); }).join();
    EXPECT_EQ(onDisk(defaults->filePath())["threaded"], Value("off main"));

    // A suite's last object going writes what waits, as a later launch would read it.
    defaults->set("at the end", "last");
    // Drops the suite's only object with a write still pending. The path is spelled out afterwards
    // because `filePath` can no longer be asked.
    defaults.reset();
    EXPECT_EQ(onDisk(foundation::Sandbox::preferencesDirectory() + "/ch.quelmo.turn.plist")["last"],
              Value("at the end"));
}

TEST(UserDefaultsPersistence, ObjectsOfOneSuiteShareTheirValues) {
    auto first = UserDefaults::create("ch.quelmo.shared-store");
    auto second = UserDefaults::create("ch.quelmo.shared-store");
    first->set("one", "key");
    EXPECT_EQ(second->stringForKey("key"), "one");
    EXPECT_EQ(UserDefaults::standardUserDefaults(), UserDefaults::standardUserDefaults());
}

TEST(UserDefaultsPersistence, ACorruptFileIsKeptAsideAndTheSuiteStartsEmpty) {
    auto path = foundation::Sandbox::preferencesDirectory() + "/ch.quelmo.corrupt.plist";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // `create` reads it. It breaks off after a key without a value, which makes it unparsable.
    std::ofstream(path) << "<?xml version=\"1.0\"?><plist><dict><key>a</key>";
    auto defaults = UserDefaults::create("ch.quelmo.corrupt");
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
    defaults->set("fresh", "key");
    EXPECT_EQ(UserDefaults::create("ch.quelmo.corrupt")->stringForKey("key"), "fresh");
}

TEST(UserDefaultsObservation, ObserversSeeChangesOfTheirKeyOnTheWritingThread) {
    auto defaults = UserDefaults::create("ch.quelmo.observed");
    auto other = UserDefaults::create("ch.quelmo.observed");
    // Filled by the observer on whichever thread writes. No lock is needed because the main thread
    // waits in `join` while the other thread writes.
    std::vector<foundation::UserDefaultsChange> changes;
    std::vector<std::thread::id> threads;
    auto observation = defaults->addObserver("watched", [&](const foundation::UserDefaultsChange& change) {
        changes.push_back(change);
        threads.push_back(std::this_thread::get_id());
    });
    defaults->set("a", "watched");
    defaults->set("a", "watched");  // no change
    defaults->set("x", "unwatched");
    std::thread writer([&] { other->set("b", "watched"); });
    // Read before `join`, since a joined thread object no longer reports the id of the thread it
    // ran.
    auto writerId = writer.get_id();
    writer.join();
    defaults->removeObject("watched");

    // The three changes are null to "a", "a" to "b" through the other object of the suite, and "b"
    // to null on removal. The repeated "a" and the write to "unwatched" add nothing.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].oldValue.isNull());
    EXPECT_EQ(changes[0].newValue, Value("a"));
    EXPECT_EQ(changes[1].oldValue, Value("a"));
    EXPECT_EQ(changes[1].newValue, Value("b"));
    EXPECT_EQ(threads[1], writerId);
    EXPECT_EQ(changes[2].key, "watched");
    EXPECT_TRUE(changes[2].newValue.isNull());

    observation.invalidate();
    defaults->set("c", "watched");
    {
        // Not invalidated by hand: leaving the block destroys the observation, and the write of
        // "d" must then go unseen. The count stays at 3 after both ways of ending.
        auto scoped = defaults->addObserver("watched", [&](const auto& change) { changes.push_back(change); });
    }
    defaults->set("d", "watched");
    EXPECT_EQ(changes.size(), 3u);
}

TEST(UserDefaultsConcurrency, UpdatesFromManyThreadsAreNotLost) {
    auto defaults = UserDefaults::create("ch.quelmo.threads");
    constexpr int threads = 8, perThread = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop changes it while workers run; the rest can be
        // captured by reference since all workers are joined before the test ends.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Reading and adding have to happen in one step. With a separate get and set, two
                // threads could both read 5 and both store 6, losing a count. An absent counter
                // starts from 0.
                defaults->update("counter", [](const Value& v) { return Value(v.asInt64().value_or(0) + 1); });
                defaults->setInteger(i, "thread." + std::to_string(t));
                (void)defaults->integerForKey("counter");
            }
        });
    }
    for (auto& w : workers) w.join();
    // 8 threads with 20 rounds each must give exactly 160.
    EXPECT_EQ(defaults->integerForKey("counter"), threads * perThread);
    // Eight "thread." keys plus the counter make 9 entries.
    EXPECT_EQ(UserDefaults::create("ch.quelmo.threads")->dictionaryRepresentation().size(), threads + 1u);
}

TEST(UserDefaultsAppGroup, EachProcessSeesTheOthersLastWrite) {
    auto defaults = UserDefaults::create("group.ch.quelmo");
    defaults->set("aaaa", "token");
    // The parent has now read "aaaa" itself, so the later check can pass only if it notices that
    // the file has changed.
    ASSERT_EQ(defaults->stringForKey("token"), "aaaa");
    // The child rewrites the file with a value of the same length at once, so
    // size and (often) time stamp stay the same: only the content tells.
    auto child = forkChild([] {
        auto suite = UserDefaults::create("group.ch.quelmo");
        // A false return becomes exit status 1, which the parent's ASSERT reports.
        if (suite->stringForKey("token") != "aaaa") return false;
        suite->set("bbbb", "token");
        suite->set("from the child", "child");
        return true;
    });
    ASSERT_TRUE(childSucceeded(child));
    // The same object as before must deliver the child's value, without being created again or
    // synchronized.
    EXPECT_EQ(defaults->stringForKey("token"), "bbbb");
    EXPECT_EQ(defaults->stringForKey("child"), "from the child");

    defaults->removeObject("child");
    // Repeats the exchange in the other direction with a removal: a new child must find the key
    // gone.
    child = forkChild([] { return UserDefaults::create("group.ch.quelmo")->objectForKey("child").isNull(); });
    EXPECT_TRUE(childSucceeded(child));
}

TEST(UserDefaultsAppGroup, TwoProcessesIncrementingUnderTheLockLoseNoUpdate) {
    constexpr int rounds = 60;
    auto defaults = UserDefaults::create("group.ch.quelmo");
    // Each process also writes a key of its own between counter updates. Saving the suite from a
    // stale copy would then wipe out the other process's progress, not just miscount.
    auto increment = [](UserDefaults& suite, const std::string& own) {
        for (int i = 0; i < rounds; ++i) {
            suite.update("counter", [](const Value& v) { return Value(v.asInt64().value_or(0) + 1); });
            suite.setInteger(i + 1, own);
        }
    };
    auto child = forkChild([&] {
        auto suite = UserDefaults::create("group.ch.quelmo");
        increment(*suite, "child.rounds");
        return true;
    });
    // Runs while the child does the same, so the two really compete for the file. The child is
    // awaited before any total is read.
    increment(*defaults, "parent.rounds");
    ASSERT_TRUE(childSucceeded(child));
    // 60 rounds in each process make 120, provided the counter was absent at the start; each own
    // key ends at 60, as it stores `i + 1`.
    EXPECT_EQ(defaults->integerForKey("counter"), 2 * rounds);
    EXPECT_EQ(defaults->integerForKey("parent.rounds"), rounds);
    EXPECT_EQ(defaults->integerForKey("child.rounds"), rounds);
    // Reads the file itself, so the total is confirmed on disk and not only through the parent's
    // object. The local name hides the helper function `onDisk` here.
    auto onDisk = foundation::PropertyListSerialization::propertyListWithContentsOfFile(defaults->filePath());
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(onDisk.value()["counter"], Value(2 * rounds));
}

}  // namespace
