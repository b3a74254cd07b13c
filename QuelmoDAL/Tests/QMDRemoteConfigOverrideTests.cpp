/*
 * Checks the remote config overrides, which are named entries with an active flag, a value type
 * and a value held as bytes, and the source that keeps them in a property list file. Entries are
 * set up and added in memory, reach the disk only through writeEntries, and are read back when a
 * source is constructed or reloaded. All sources here work on the one path that overrideFileURL
 * gives, so what a new source holds depends on what lies there at that moment. Several tests
 * therefore write that path themselves before they construct a source, and others count on finding
 * no entries at the start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"

namespace {

using foundation::Data;
using foundation::Date;
using foundation::Value;
using quelmodal::QMDRemoteConfigOverrideEntry;
using quelmodal::QMDRemoteConfigOverrideSource;
using Entry = QMDRemoteConfigOverrideEntry;

// An entry made this way has a name but no value, and it is inactive until setIsActive is called.
std::shared_ptr<Entry> named(const std::string& name) { return Entry::initWithName(name); }

// Keeps the order of the entries. One without a name shows up as "-", so it is visible in a failed
// comparison.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<Entry>>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry->name().value_or("-"));
    return names;
}

TEST(QMDRemoteConfigOverrideSource, EveryValueTypeAndAnEntryWithoutValueSurviveTheFileIntoANewSource) {
    // The fraction checks that parts of a second survive the file. A quarter is exact in binary,
    // so the dates can be compared for equality.
    const Date date(700000000.25);
    {
        // This source goes away at the end of the block, so the checks after it can get their
        // values only from the file.
        QMDRemoteConfigOverrideSource source;
        EXPECT_TRUE(source.allEntries().empty());
        EXPECT_TRUE(source.allParameterNames().empty());
        auto text = named("AB_text");
        text->setStringValue("grün");
        text->setIsActive(true);
        auto integer = named("AB_integer");
        // The largest unsigned 64-bit number. It fits neither a signed 64-bit integer nor,
        // exactly, a double, so a detour through either would change it.
        integer->setIntegerValue(18446744073709551615u);
        auto number = named("AB_number");
        number->setNumberValue(Value(2.5));
        auto when = named("AB_date");
        when->setDateValue(date);
        auto flag = named("AB_flag");
        flag->setBoolValue(true);
        auto bytes = named("AB_bytes");
        // A zero byte and 0xFF would not survive being handled as a C string or as UTF-8 text.
        bytes->setDataValue(Data{0, 1, 0xFF});
        for (const auto& entry : {text, integer, number, when, flag, bytes, named("AB_unset")})
            source.addOverrideEntry(entry);
        source.writeEntries();
    }
    auto file = foundation::PropertyListSerialization::propertyListWithContentsOfFile(
        QMDRemoteConfigOverrideSource::overrideFileURL());
    ASSERT_TRUE(file);
    // An entry without a value is written without the key, not with empty data. That keeps "no
    // value" apart from "empty value" when the file is read again.
    EXPECT_FALSE(file.value()["AB_unset"].asDictionary()->contains("Value"));
    // The type is stored as its plain number, so renumbering the value types would change the
    // meaning of files already on disk.
    EXPECT_EQ(file.value()["AB_text"]["ValueType"], Value(0));

    QMDRemoteConfigOverrideSource reloaded;
    EXPECT_EQ(reloaded.allParameterNames().size(), 7u);
    // A lost entry is reported and replaced by an empty one, so the checks that follow fail one by
    // one and do not dereference null.
    auto entry = [&](const char* name) {
        auto found = reloaded.overrideEntryForParameterName(std::string(name));
        EXPECT_TRUE(found) << name;
        return found ? found : named("missing");
    };
    EXPECT_EQ(entry("AB_text")->stringValue(), "grün");
    EXPECT_TRUE(entry("AB_text")->isActive());
    EXPECT_FALSE(entry("AB_flag")->isActive());
    EXPECT_EQ(entry("AB_integer")->integerValue(), 18446744073709551615u);
    EXPECT_EQ(entry("AB_number")->numberValue(), Value(2.5));
    EXPECT_EQ(entry("AB_date")->dateValue(), date);
    EXPECT_TRUE(entry("AB_flag")->boolValue());
    EXPECT_EQ(entry("AB_bytes")->dataValue(), (Data{0, 1, 0xFF}));
    EXPECT_EQ(entry("AB_unset")->value(), std::nullopt);
    EXPECT_EQ(entry("AB_unset")->valueType(), Entry::valueTypeUnknown);
    EXPECT_EQ(entry("AB_bytes")->valueType(), Entry::valueTypeData);
}

TEST(QMDRemoteConfigOverrideEntry, ReadersAnswerOnlyForTheirOwnValueType) {
    // A typed setter stores the bytes together with their type, and a reader of another type gives
    // its empty result: no value, 0 or false. A 0 or false alone therefore does not tell a stored
    // value from a type mismatch.
    auto flag = named("AB_flag");
    flag->setBoolValue(true);
    EXPECT_TRUE(flag->boolValue());
    EXPECT_EQ(flag->valueType(), Entry::valueTypeBoolean);
    EXPECT_EQ(flag->stringValue(), std::nullopt);
    EXPECT_EQ(flag->integerValue(), 0u);
    EXPECT_EQ(flag->numberValue(), std::nullopt);
    EXPECT_FALSE(flag->isActive());

    auto integer = named("AB_integer");
    integer->setIntegerValue(42);
    EXPECT_EQ(integer->integerValue(), 42u);
    // The unsigned integer and the number are separate types: 42 stored as the one is not readable
    // as the other.
    EXPECT_EQ(integer->numberValue(), std::nullopt);
    EXPECT_FALSE(integer->boolValue());

    auto text = named("AB_text");
    text->setStringValue("on");
    EXPECT_EQ(text->stringValue(), "on");
    EXPECT_EQ(text->dataValue(), std::nullopt);
    EXPECT_EQ(text->dateValue(), std::nullopt);

    // Bytes that do not decode as the type's encoding read as its empty result.
    auto broken = named("AB_broken");
    for (std::uint64_t type : {Entry::valueTypeUInteger, Entry::valueTypeNumber, Entry::valueTypeDate,
                               Entry::valueTypeBoolean, Entry::valueTypeString}) {
        // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so the bytes are no
        // valid string either. For each type its own reader has to fail at decoding and the others
        // at the type. The data reader is left out because any bytes are valid data.
        broken->setValue(Data{0xC3, 0x28});
        broken->setValueType(type);
        EXPECT_EQ(broken->integerValue(), 0u) << type;
        EXPECT_EQ(broken->numberValue(), std::nullopt) << type;
        EXPECT_EQ(broken->dateValue(), std::nullopt) << type;
        EXPECT_FALSE(broken->boolValue()) << type;
        EXPECT_EQ(broken->stringValue(), std::nullopt) << type;
    }
    // A date archive is no number.
    auto when = named("AB_date");
    // Changing the type afterwards leaves the archived date in place under the number type. The
    // reader has to check what the archive holds as well as the type.
    when->setDateValue(Date(1));
    when->setValueType(Entry::valueTypeNumber);
    EXPECT_EQ(when->numberValue(), std::nullopt);

    // The position is the type number, from 0 for String to 5 for Data. 6 and 7 lie past the last
    // type and give the fallback text.
    const char* texts[] = {"String",  "UInteger", "Number",         "Date",
                           "Boolean", "Data",     "<UNKNOWN TYPE>", "<UNKNOWN TYPE>"};
    for (std::uint64_t type = 0; type < 8; ++type) EXPECT_EQ(Entry::descriptionForValueType(type), texts[type]);
}

TEST(QMDRemoteConfigOverrideSource, EntriesComeInReverseNameOrderAndAddingReplacesByName) {
    QMDRemoteConfigOverrideSource source;
    // The names are added in an order that is neither sorted nor the reverse of the expected list,
    // so gamma, beta, alpha can only come from sorting.
    for (const char* name : {"AB_beta", "AB_alpha", "AB_gamma"}) source.addOverrideEntry(named(name));
    EXPECT_EQ(namesOf(source.allEntries()), (std::vector<std::string>{"AB_gamma", "AB_beta", "AB_alpha"}));

    // The new entry takes the place of the old one with the same name, so the count stays at
    // three. The lookup gives back this very object, not a copy.
    auto replacement = named("AB_beta");
    replacement->setBoolValue(true);
    source.addOverrideEntry(replacement);
    // A null entry and one without a name have no key to be stored under and are ignored.
    source.addOverrideEntry(nullptr);
    source.addOverrideEntry(std::make_shared<Entry>());
    EXPECT_EQ(source.allParameterNames().size(), 3u);
    EXPECT_EQ(source.overrideEntryForParameterName(std::string("AB_beta")), replacement);
    EXPECT_EQ(source.overrideEntryForParameterName(std::nullopt), nullptr);

    // Only the first call finds something to remove. An unknown name and no name at all change
    // nothing.
    source.removeOverrideEntryForParameterName(std::string("AB_alpha"));
    source.removeOverrideEntryForParameterName(std::string("AB_unknown"));
    source.removeOverrideEntryForParameterName(std::nullopt);
    EXPECT_EQ(namesOf(source.allEntries()), (std::vector<std::string>{"AB_gamma", "AB_beta"}));

    // Unsaved changes go when the file is reloaded.
    source.reloadEntries();
    EXPECT_TRUE(source.allEntries().empty());
}

TEST(QMDRemoteConfigOverrideSource, FileKeysWinOverNamesAndAnUnreadableFileIsAnEmptyStore) {
    const std::string path = QMDRemoteConfigOverrideSource::overrideFileURL();
    // The key in the file and the inner name differ on purpose. The entry is found under AB_outer
    // but keeps AB_inner as its name. Type 4 is Boolean and there is no value, so boolValue reads
    // false.
    foundation::ValueDictionary form{{"Name", Value("AB_inner")}, {"Active", Value(true)}, {"ValueType", Value(4)}};
    foundation::ValueDictionary root{{"AB_outer", Value(form)}};
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(Value(root), path,
                                                                         foundation::PropertyListFormat::xml));
    {
        QMDRemoteConfigOverrideSource source;
        EXPECT_EQ(source.allParameterNames(), std::vector<std::string>{"AB_outer"});
        auto entry = source.overrideEntryForParameterName(std::string("AB_outer"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name(), "AB_inner");
        EXPECT_TRUE(entry->isActive());
        EXPECT_FALSE(entry->boolValue());
    }

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next source reads the file.
    std::ofstream(path, std::ios::trunc) << "not a property list";
    QMDRemoteConfigOverrideSource unreadable;
    EXPECT_TRUE(unreadable.allEntries().empty());
}

// A file beyond the bounds was not written by the application (which keeps an entry per A/B switch
// of its defaults): it is not read, and the launch does not wait for it.
TEST(QMDRemoteConfigOverrideSource, AFileOverItsEntriesOrBytesIsLoggedAndStartsEmpty) {
    const std::string path = QMDRemoteConfigOverrideSource::overrideFileURL();
    // A null logged text means that the file has to load in full. Otherwise it is the message
    // expected beside an empty store.
    struct BoundCase {
        std::string name;
        std::size_t entries;
        std::size_t valueBytes;
        const char* logged;
    };
    // The bounds themselves are allowed: 10000 entries load, 10001 do not. The count cases use
    // empty values to keep the file small. In the byte case the value alone is 1048576 bytes, so
    // the keys around it push the file over.
    const std::vector<BoundCase> cases = {
        {"one entry over the count", QMDRemoteConfigOverrideSource::maximumOverrideEntries + 1, 0,
         "entries, more than 10000; the overrides start empty"},
        {"one entry of more than the bytes", 1, QMDRemoteConfigOverrideSource::maximumOverrideFileBytes,
         "bytes, more than 1048576; it is not read and the overrides start empty"},
        {"as many entries as the bound", QMDRemoteConfigOverrideSource::maximumOverrideEntries, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed before the source is constructed, because the reading and its log message
        // happen in the constructor.
        auto log = objectstoretest::CapturedLog::install();
        foundation::ValueDictionary root;
        // The names AB0, AB1 and so on never repeat, so the root holds exactly as many keys as the
        // case asks for.
        for (std::size_t i = 0; i < c.entries; ++i) {
            const std::string name = "AB" + std::to_string(i);
            root.appendUnchecked(name, Value(foundation::ValueDictionary{
                                           {"Name", Value(name)},
                                           {"Value", Value(Data(std::string(c.valueBytes, 'x')))},
                                           {"ValueType", Value(5)}}));
        }
        // Each case replaces the file of the one before it.
        ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(Value(std::move(root)), path,
                                                                             foundation::PropertyListFormat::binary));
        QMDRemoteConfigOverrideSource source;
        if (c.logged) {
            EXPECT_TRUE(source.allParameterNames().empty());
            EXPECT_TRUE(log->waitFor(c.logged));
        } else {
            EXPECT_EQ(source.allParameterNames().size(), c.entries);
            // Counting from zero, AB9999 is the last of 10000 entries, so nothing was cut off at
            // the end.
            EXPECT_TRUE(source.overrideEntryForParameterName(std::string("AB9999")));
        }
    }
}

TEST(QMDRemoteConfigOverrideSource, AFailedWriteIsLoggedAndKeepsTheEntriesInMemory) {
    auto log = objectstoretest::CapturedLog::install();
    const std::string path = QMDRemoteConfigOverrideSource::overrideFileURL();
    // A folder where the file belongs: reading finds no dictionary and writing fails.
    ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(path, true));
    QMDRemoteConfigOverrideSource source;
    source.addOverrideEntry(named("AB_kept"));
    // The failure shows only in the log. The call returns normally and the entry stays in the
    // source.
    source.writeEntries();
    EXPECT_TRUE(log->contains("RemoteConfigOverrideEntries.plist could not be written"));
    EXPECT_EQ(source.allParameterNames(), std::vector<std::string>{"AB_kept"});
}

TEST(QMDRemoteConfigOverrideSource, WritingUnchangedEntriesLeavesTheFileAloneAndAChangeReplacesIt) {
    const std::string path = QMDRemoteConfigOverrideSource::overrideFileURL();
    // The inode number stands for the identity of the file. It stays while the file is left alone
    // and changes when a newly created file takes its place.
    auto inode = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_ino;
    };
    QMDRemoteConfigOverrideSource source;
    source.addOverrideEntry(named("AB_first"));
    source.writeEntries();
    const auto written = inode();
    // An earlier run's file open to others is closed even when its bytes stay.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The entries are unchanged, so the content is not written, but the mode still has to go back
    // from 0644 to 0600.
    source.writeEntries();
    EXPECT_EQ(inode(), written) << "the same bytes are not written again";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    source.addOverrideEntry(named("AB_second"));
    source.writeEntries();
    EXPECT_NE(inode(), written);
    // A fresh source reads both names from the replaced file. The names come in ascending order
    // here, while allEntries lists its entries in descending order.
    EXPECT_EQ(QMDRemoteConfigOverrideSource().allParameterNames(), (std::vector<std::string>{"AB_first", "AB_second"}));
}

}  // namespace
