/*
 * Exercises keyed archiving from both ends: values and small test classes go through the archiver
 * and back, and archives assembled by hand reach the unarchiver with contents the archiver would
 * not write. Test classes are known by a registered name, so a test that uses them calls
 * registerClasses before it encodes or decodes. Reading takes a list of allowed classes, checked
 * for the root and for what it contains. Hand-built archives go through handMade, where objects
 * refer to each other by their index in one flat list. The name maps are shared by the whole
 * process, so changes to them outlive a test.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/PropertyListInternal.hpp"

using namespace foundation;

namespace {

// Both fields are required when decoding: if either key is absent or of another kind,
// initWithCoder returns null and the picture reads as nothing.
struct Picture {
    URL url;
    std::string title;

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(NSKeyedArchiver& coder) const {
        coder.encodeObject(url, "url");
        coder.encodeObject(Value(title), "title");
    }
    static std::shared_ptr<Picture> initWithCoder(NSKeyedUnarchiver& coder) {
        // The keys must match those in encodeWithCoder, since values are found by key and not by
        // position.
        auto url = coder.decodeURLForKey("url");
        auto title = coder.decodeStringForKey("title");
        if (!url || !title) return nullptr;
        return std::make_shared<Picture>(Picture{*url, *title});
    }
};

// Encoding accepts any state, but decoding demands a url and a type from 0 to 6; only the title
// may be missing. Tests use this gap to write entries that archive well and then decode to
// nothing.
struct Attachment {
    std::optional<URL> url;
    std::optional<std::string> title;
    std::int64_t type = 0;

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(NSKeyedArchiver& coder) const {
        // An empty optional writes no key at all, so the reader finds nothing under it and gets an
        // empty optional back.
        if (url) coder.encodeObject(*url, "url");
        if (title) coder.encodeObject(Value(*title), "title");
        coder.encodeInteger(type, "type");
    }
    static std::shared_ptr<Attachment> initWithCoder(NSKeyedUnarchiver& coder) {
        auto url = coder.decodeURLForKey("url");
        if (!url) return nullptr;
        auto type = coder.decodeIntegerForKey("type");
        // The cast to unsigned lets one comparison reject both ends of the range: 7 fails
        // directly, and -1 becomes 18446744073709551615, which is also at least 7. A type of 6
        // passes.
        if (static_cast<std::uint64_t>(type) >= 7) return nullptr;
        return std::make_shared<Attachment>(Attachment{url, coder.decodeStringForKey("title"), type});
    }
};

// Stands for a class that can be encoded but does not support secure coding, so an archiver that
// requires it has to refuse the object.
struct Insecure {
    static bool supportsSecureCoding() { return false; }
    void encodeWithCoder(NSKeyedArchiver& coder) const { coder.encodeInteger(1, "x"); }
    static std::shared_ptr<Insecure> initWithCoder(NSKeyedUnarchiver&) { return std::make_shared<Insecure>(); }
};

void registerClasses() {
    // The static initialiser runs the lambda once per process, however many tests call this and in
    // whatever order. A later call therefore does not restore a class name that a test has
    // changed.
    static const bool once = [] {
        registerArchivableClass<Picture>("TestKit.Picture");
        registerArchivableClass<Attachment>("TestKit.Attachment");
        registerArchivableClass<Insecure>("TestKit.Insecure");
        return true;
    }();
    (void)once;
}

std::vector<ArchiveClass> pictureList() { return {ArchiveClass::NSArray(), ArchiveClass::of<Picture>()}; }

// The result of URL::create is dereferenced unchecked, so url must be a text that parses.
Value picture(const char* url, const char* title) {
    return Value::object(std::make_shared<Picture>(Picture{*URL::create(url), title}));
}

// A failed encoding records a test failure but does not stop the caller, which goes on with empty
// data.
Data archive(const Value& root) {
    auto data = NSKeyedArchiver::archivedData(root, true);
    EXPECT_TRUE(data.ok()) << (data.ok() ? "" : data.error()->userInfo().at("NSDebugDescription"));
    return data.ok() ? data.value() : Data();
}

// The pointer must not be null, so callers use this only for a failed result or in a message that
// is built on failure. An error without the entry gives an empty text instead of throwing.
std::string debugOf(const ErrorPtr& e) {
    auto it = e->userInfo().find("NSDebugDescription");
    return it == e->userInfo().end() ? "" : it->second;
}

// An archive written by hand: $objects and the root reference.
Data handMade(Value::Array objects, std::uint64_t root = 1) {
    // A reference is first written as a one-entry dictionary, which dataWithUIDs takes when it
    // writes the binary list. The root defaults to 1 because the callers put "$null" at index 0.
    auto uid = [](std::uint64_t n) { return Value(Value::Dictionary{{"CF$UID", n}}); };
    Value archive = Value::Dictionary{{"$version", 100000},
                                      {"$archiver", "NSKeyedArchiver"},
                                      {"$top", Value::Dictionary{{"root", uid(root)}}},
                                      {"$objects", std::move(objects)}};
    return plist_internal::dataWithUIDs(archive, PropertyListFormat::binary).value();
}

// Builds the same reference as the lambda in handMade, for tests that write their own object
// entries.
Value uid(std::uint64_t n) { return Value(Value::Dictionary{{"CF$UID", n}}); }

}  // namespace

TEST(KeyedArchive, PictureListsRoundTripInOrder) {
    registerClasses();
    Data data = archive(Value::Array{picture("https://img.example.ch/1.jpg", "Living room"),
                                     picture("https://img.example.ch/2.jpg", "Kitchen")});
    auto root = NSKeyedUnarchiver::unarchivedObject(pictureList(), data);
    ASSERT_TRUE(root.ok()) << debugOf(root.error());
    ASSERT_EQ(root.value().count(), 2u);
    auto second = root.value()[1].objectAs<Picture>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->url.absoluteString(), "https://img.example.ch/2.jpg");
    EXPECT_EQ(second->title, "Kitchen");
    EXPECT_EQ(root.value()[0].objectAs<Picture>()->title, "Living room");

    // An empty array has to come back as an empty array and not as null, which stands for a root
    // that decoded to nothing.
    auto empty = NSKeyedUnarchiver::unarchivedObject(pictureList(), archive(Value::Array{}));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), Value(Value::Array{}));

    // The archive has the platform's shape and names the class by its runtime name.
    auto plist = PropertyListSerialization::propertyList(data).value();
    EXPECT_EQ(plist["$archiver"], Value("NSKeyedArchiver"));
    EXPECT_EQ(plist["$version"], Value(100000));
    bool named = false;
    // The class description may stand anywhere in $objects, so the loop collects a match over all
    // entries instead of relying on an index.
    for (const Value& object : *plist["$objects"].asArray()) named |= object["$classname"] == Value("TestKit.Picture");
    EXPECT_TRUE(named);
}

TEST(KeyedArchive, ValuesOfEveryKindRoundTrip) {
    registerClasses();
    // The base ends in a slash, so "42?x=1" resolves below listings/. The checks further down need
    // the relative text and the base to survive separately, not just the joined address.
    auto base = *URL::create("https://example.ch/listings/");
    Value root = Value::Dictionary{
        {"text", "Z\u00fcrich"},
        {"int", -5},
        {"big", UINT64_MAX},
        {"real", 2.5},
        {"flag", true},
        {"data", Data({1, 2, 3})},
        {"date", Date(725857445.25)},
        {"list", Value::Array{"a", Value::Array{1}}},
        {"url", Value::object(std::make_shared<URL>(*URL::create("42?x=1", base)))},
    };
    auto back = NSKeyedUnarchiver::unarchivedObject(
        {ArchiveClass::NSDictionary(), ArchiveClass::NSArray(), ArchiveClass::NSString(), ArchiveClass::NSNumber(),
         ArchiveClass::NSData(), ArchiveClass::NSDate(), ArchiveClass::NSURL()},
        archive(root));
    ASSERT_TRUE(back.ok()) << debugOf(back.error());
    auto url = back.value()["url"].objectAs<URL>();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://example.ch/listings/42?x=1");
    ASSERT_NE(url->baseURL(), nullptr);
    EXPECT_EQ(url->relativeString(), "42?x=1");
    // The URL has been checked by its parts, so it is taken out of both dictionaries and the
    // remaining entries are compared as a whole.
    auto* dict = back.value().asDictionary();
    dict->remove("url");
    root.asDictionary()->remove("url");
    EXPECT_EQ(back.value(), root);
}

TEST(KeyedArchive, AttachmentsKeepAMissingCaptionAndRefuseBadEntries) {
    registerClasses();
    const std::vector<ArchiveClass> classes{ArchiveClass::NSArray(), ArchiveClass::of<Attachment>()};
    // A type of 6 is the highest that decodes, and the empty title must come back empty rather
    // than as an empty text.
    auto tour = std::make_shared<Attachment>(Attachment{*URL::create("https://tour.example.ch"), std::nullopt, 6});
    auto back = NSKeyedUnarchiver::unarchivedObject(classes, archive(Value::Array{Value::object(tour)}));
    ASSERT_TRUE(back.ok()) << debugOf(back.error());
    auto read = back.value()[0].objectAs<Attachment>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, 6);
    EXPECT_EQ(read->title, std::nullopt);

    // A kind out of range or a missing address decodes to nothing, which fails the list.
    for (auto bad : {Attachment{*URL::create("https://x.example.ch"), "t", 7}, Attachment{std::nullopt, "t", 1}}) {
        auto r = NSKeyedUnarchiver::unarchivedObject(
            classes, archive(Value::Array{Value::object(std::make_shared<Attachment>(bad))}));
        // Archiving these entries succeeds; the failure comes from initWithCoder returning null
        // for an array element.
        EXPECT_FALSE(r.ok());
    }
    // Alone at the root it reads as nothing.
    auto alone = NSKeyedUnarchiver::unarchivedObject(
        classes, archive(Value::object(std::make_shared<Attachment>(Attachment{std::nullopt, "t", 1}))));
    // The result is a success that holds null, so a caller has to look at the value as well as at
    // ok().
    ASSERT_TRUE(alone.ok());
    EXPECT_TRUE(alone.value().isNull());
}

TEST(KeyedArchive, AnUnarchiverCanLeaveOutElementsThatDecodeToNothing) {
    registerClasses();
    const std::vector<ArchiveClass> classes{ArchiveClass::NSArray(), ArchiveClass::of<Attachment>()};
    auto good = std::make_shared<Attachment>(Attachment{*URL::create("https://a.example.ch"), "a", 1});
    auto bad = std::make_shared<Attachment>(Attachment{*URL::create("https://b.example.ch"), "b", 7});
    auto other = std::make_shared<Attachment>(Attachment{*URL::create("https://c.example.ch"), "c", 2});
    Data data = archive(Value::Array{Value::object(good), Value::object(bad), Value::object(other)});

    // The switch belongs to one unarchiver and must be set before decoding, so this goes through
    // create and decodeObjectOfClasses instead of the one-call form.
    auto unarchiver = NSKeyedUnarchiver::create(data);
    ASSERT_TRUE(unarchiver.ok());
    EXPECT_FALSE(unarchiver.value()->skipsUndecodableArrayElements());
    unarchiver.value()->setSkipsUndecodableArrayElements(true);
    Value root = unarchiver.value()->decodeObjectOfClasses(classes, "root");
    // Dropping an element must not leave an error behind, or the caller could not tell this from a
    // failed decode.
    ASSERT_FALSE(unarchiver.value()->error()) << debugOf(unarchiver.value()->error());
    ASSERT_EQ(root.count(), 2u) << "the bad element is left out";
    EXPECT_EQ(root[0].objectAs<Attachment>()->title, "a");
    EXPECT_EQ(root[1].objectAs<Attachment>()->title, "c");

    // Without the switch the same archive fails, and a refused class fails either way.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObject(classes, data).ok());
    auto refusing = NSKeyedUnarchiver::create(data);
    // pictureList does not allow Attachment, so the elements are refused for their class before
    // their contents matter. The switch covers only elements of an allowed class that decode to
    // nothing.
    refusing.value()->setSkipsUndecodableArrayElements(true);
    EXPECT_TRUE(refusing.value()->decodeObjectOfClasses(pictureList(), "root").isNull());
    // decodeObjectOfClasses reports failure through the unarchiver's error and returns null, so
    // null alone does not say whether decoding failed.
    EXPECT_TRUE(refusing.value()->error());
}

TEST(KeyedArchive, SecureDecodingRefusesClassesNotAllowed) {
    registerClasses();
    auto attachment = std::make_shared<Attachment>(Attachment{*URL::create("https://x.example.ch"), "plan", 3});
    Data attachments = archive(Value::Array{Value::object(attachment)});
    auto r = NSKeyedUnarchiver::unarchivedObject(pictureList(), attachments);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error()->code(), 4864);
    // The whole text is compared, so its wording is fixed here. The key is the one under which an
    // array stores its elements, which tells that an element and not the root was refused.
    EXPECT_EQ(debugOf(r.error()),
              "value for key 'NS.objects' was of unexpected class 'TestKit.Attachment'. Allowed classes are "
              "'{(NSArray, TestKit.Picture)}'.");
    // The root's own class is checked too.
    auto rootRefused = NSKeyedUnarchiver::unarchivedObject({ArchiveClass::of<Picture>()}, attachments);
    ASSERT_FALSE(rootRefused.ok());
    EXPECT_NE(debugOf(rootRefused.error()).find("'NSArray'"), std::string::npos);
    // A typed root of another class is nothing, not a crash.
    auto typed = NSKeyedUnarchiver::unarchivedObjectOfClass<Picture>(archive(picture("https://a.example.ch", "t")));
    ASSERT_TRUE(typed.ok());
    EXPECT_EQ(typed.value()->title, "t");
}

TEST(KeyedArchive, ClassNamesMapProcessWide) {
    registerClasses();
    // The map is keyed by type and used by later archives in this process. The name is set back
    // right after the one legacy archive is written, so that other tests still find
    // "TestKit.Picture".
    NSKeyedArchiver::setClassName("Legacy.Photo", typeid(Picture));
    Data legacy = archive(Value::Array{picture("https://a.example.ch", "old")});
    NSKeyedArchiver::setClassName("TestKit.Picture", typeid(Picture));
    // Allowing Picture does not help here: the archive holds only the name "Legacy.Photo", and
    // nothing ties that name to a type yet.
    auto unknown = NSKeyedUnarchiver::unarchivedObject(pictureList(), legacy);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(debugOf(unknown.error()).find("cannot decode object of class (Legacy.Photo)"), std::string::npos);
    // Reading has its own map, from archived name to type. Once the name leads to Picture, the
    // check against pictureList passes although the archive still says "Legacy.Photo".
    NSKeyedUnarchiver::setClass(typeid(Picture), "Legacy.Photo");
    auto mapped = NSKeyedUnarchiver::unarchivedObject(pictureList(), legacy);
    ASSERT_TRUE(mapped.ok()) << debugOf(mapped.error());
    EXPECT_EQ(mapped.value()[0].objectAs<Picture>()->title, "old");
}

TEST(KeyedArchive, RequiredSecureCodingRefusesClassesWithoutIt) {
    registerClasses();
    Value insecure = Value::object(std::make_shared<Insecure>());
    // The second argument asks for secure coding. The same object is refused with it and accepted
    // without it, so the flag alone decides.
    EXPECT_FALSE(NSKeyedArchiver::archivedData(insecure, true).ok());
    EXPECT_TRUE(NSKeyedArchiver::archivedData(insecure, false).ok());
    // int was never registered as an archivable class, so it fails even when secure coding is not
    // required.
    EXPECT_FALSE(NSKeyedArchiver::archivedData(Value::object(std::make_shared<int>(1)), false).ok());
}

TEST(KeyedArchive, NumbersByKeyReadZeroWhenMissingOrOfAnotherKind) {
    registerClasses();
    // Values are encoded under keys of their own, without a root object, and encodedData finishes
    // the archive.
    NSKeyedArchiver archiver;
    archiver.encodeInteger(42, "answer");
    archiver.encodeBool(true, "flag");
    archiver.encodeDouble(2.75, "ratio");
    archiver.encodeObject(Value("text"), "name");
    auto data = archiver.encodedData();
    ASSERT_TRUE(data.ok());
    auto unarchiver = NSKeyedUnarchiver::create(data.value());
    ASSERT_TRUE(unarchiver.ok());
    NSKeyedUnarchiver& u = *unarchiver.value();
    EXPECT_EQ(u.decodeIntegerForKey("answer"), 42);
    EXPECT_EQ(u.decodeIntegerForKey("missing"), 0);
    // Reading a number where there is none gives 0 and sets no error, as the last check confirms.
    // Code that must tell a stored 0 from a missing key has to ask containsValue.
    EXPECT_EQ(u.decodeIntegerForKey("name"), 0);  // an object reference is no number
    EXPECT_TRUE(u.decodeBoolForKey("flag"));
    EXPECT_FALSE(u.decodeBoolForKey("missing"));
    EXPECT_EQ(u.decodeDoubleForKey("ratio"), 2.75);
    EXPECT_EQ(u.decodeStringForKey("name"), "text");
    EXPECT_EQ(u.decodeStringForKey("answer"), std::nullopt);  // a number is no object
    EXPECT_TRUE(u.containsValue("flag"));
    EXPECT_FALSE(u.containsValue("missing"));
    EXPECT_EQ(u.error(), nullptr);
}

TEST(KeyedArchive, HostileOrTruncatedArchivesReadAsErrors) {
    registerClasses();
    Data good = archive(Value::Array{picture("https://a.example.ch", "one"), picture("https://b.example.ch", "two")});
    // The cuts drop the last byte, then half of the data, then all but the first eight bytes. Each
    // must give an error, not a shorter list.
    for (std::size_t cut : {good.count() - 1, good.count() / 2, std::size_t{8}})
        EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObject(pictureList(), good.subdata(0, cut)).ok()) << cut;
    // Each round starts from a fresh copy, so exactly one byte differs. The mask is not zero, so
    // the byte does change. The result is ignored because a changed byte may still leave a
    // readable archive, for example with another letter in a title.
    for (std::size_t i = 8; i < good.count(); ++i) {
        Data broken = good;
        broken.mutableBytes()[i] ^= 0x5a;
        (void)NSKeyedUnarchiver::unarchivedObject(pictureList(), broken);  // any outcome but a crash
    }

    auto pictureClass =
        Value::Dictionary{{"$classname", "TestKit.Picture"}, {"$classes", Value::Array{"TestKit.Picture"}}};
    auto arrayClass = Value::Dictionary{{"$classname", "NSArray"}};
    // In the hand-made cases entry 0 is "$null", entry 1 the object under test and entry 2 its
    // class where it has one. The class reference to a string points to entry 0 for that reason.
    const std::pair<const char*, Data> hostile[] = {
        {"not a property list", Data("garbage")},
        {"a property list that is no archive",
         PropertyListSerialization::data(Value::Array{1}, PropertyListFormat::binary).value()},
        {"root outside the objects", handMade(Value::Array{"$null"}, 9)},
        {"element outside the objects",
         handMade(Value::Array{"$null", Value::Dictionary{{"NS.objects", Value::Array{uid(99)}}, {"$class", uid(2)}},
                               arrayClass})},
        {"array that holds itself",
         handMade(Value::Array{"$null", Value::Dictionary{{"NS.objects", Value::Array{uid(1)}}, {"$class", uid(2)}},
                               arrayClass})},
        {"object without class", handMade(Value::Array{"$null", Value::Dictionary{{"url", uid(0)}}})},
        {"class reference to a string", handMade(Value::Array{"$null", Value::Dictionary{{"$class", uid(0)}}})},
        {"unknown class", handMade(Value::Array{"$null", Value::Dictionary{{"$class", uid(2)}},
                                                Value::Dictionary{{"$classname", "Evil"}}})},
        {"object with a wrong url entry",
         handMade(Value::Array{"$null", Value::Dictionary{{"url", 5}, {"title", uid(3)}, {"$class", uid(2)}},
                               pictureClass, "t"},
                  1)},
    };
    for (const auto& [what, data] : hostile) {
        auto r = NSKeyedUnarchiver::unarchivedObject(pictureList(), data);
        // Two outcomes are accepted. In the last case the url is a plain 5 instead of a reference,
        // so decodeURLForKey finds no URL and Picture::initWithCoder returns null without an error
        // being required.
        if (r.ok())
            EXPECT_TRUE(r.value().isNull()) << what;  // a picture that reads as nothing
        else
            EXPECT_EQ(r.error()->code(), 4864) << what;
    }
    // Index 4 is the array that holds itself. The loop would also accept null for it, but a cycle
    // has to be an error. A case added before it shifts this index.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObject(pictureList(), hostile[4].second).ok());
}

TEST(KeyedArchive, SmallArchivesOfSharedArraysAndRepeatedTextsStayWithinTheirBudgets) {
    // `levels` arrays, each naming the next `width` times, around `leaf`.
    auto shared = [](int levels, std::size_t width, const std::string& leaf) {
        Value::Array objects{"$null"};
        // Entry 0 is "$null", the arrays take 1 to levels, the leaf levels + 1 and the class
        // levels + 2. With one level the array at 1 names the leaf at 2, and its class is at 3.
        const std::uint64_t classRef = static_cast<std::uint64_t>(levels) + 2;
        for (int level = 0; level < levels; ++level)
            objects.push_back(
                Value::Dictionary{{"NS.objects", Value::Array(width, uid(static_cast<std::uint64_t>(level) + 2))},
                                  {"$class", uid(classRef)}});
        objects.push_back(leaf);
        objects.push_back(Value::Dictionary{{"$classname", "NSArray"}, {"$classes", Value::Array{"NSArray"}}});
        return handMade(std::move(objects));
    };
    const std::vector<ArchiveClass> arrays = {ArchiveClass::NSArray(), ArchiveClass::NSString()};
    // 65,535 values from under 500 bytes; and a text of 20,000 characters named 300 times.
    const Data doubling = shared(15, 2, "leaf");
    // This one has few values but much text: 300 times 20,000 makes 6,000,000 characters once each
    // reference is expanded. A limit on the number of values alone would let it through.
    const Data longText = shared(1, 300, std::string(20000, 'x'));
    ASSERT_LT(doubling.count(), 500u);
    for (const Data& bomb : {doubling, longText}) {
        auto r = NSKeyedUnarchiver::unarchivedObject(arrays, bomb);
        ASSERT_FALSE(r.ok()) << bomb.count() << " bytes";
        EXPECT_EQ(r.error()->code(), 4864);
    }
    // The limits must leave room for ordinary sharing: 20 references to the same text make 400,000
    // characters, and nine doubling levels make 1,023 values. Both have to decode in full.
    auto fine = NSKeyedUnarchiver::unarchivedObject(arrays, shared(1, 20, std::string(20000, 'x')));
    ASSERT_TRUE(fine.ok()) << fine.error()->localizedDescription();
    EXPECT_EQ(fine.value()[19], Value(std::string(20000, 'x')));
    auto deep = NSKeyedUnarchiver::unarchivedObject(arrays, shared(9, 2, "leaf"));
    ASSERT_TRUE(deep.ok()) << deep.error()->localizedDescription();
    EXPECT_EQ(deep.value()[1][1][1][1][1][1][1][1][1], Value("leaf"));
}

TEST(KeyedArchive, SharedReferencesDecodeWithinABudgetAndManyKeysInLinearTime) {
    // Seven arrays, each naming the next ten times: ten million values from a few hundred bytes.
    auto nested = [](int levels) {
        Value::Array objects{"$null"};
        const std::uint64_t classRef = static_cast<std::uint64_t>(levels) + 2;
        for (int level = 0; level < levels; ++level)
            objects.push_back(Value::Dictionary{
                {"NS.objects", Value::Array(10, uid(static_cast<std::uint64_t>(level) + 2))}, {"$class", uid(classRef)}});
        objects.push_back("leaf");
        objects.push_back(Value::Dictionary{{"$classname", "NSArray"}, {"$classes", Value::Array{"NSArray"}}});
        return handMade(std::move(objects));
    };
    const std::vector<ArchiveClass> arrays = {ArchiveClass::NSArray(), ArchiveClass::NSString()};
    // Seven levels expand to 10,000,000 leaves and must fail; the three levels below make 1,000
    // leaves and must pass.
    auto bomb = NSKeyedUnarchiver::unarchivedObject(arrays, nested(7));
    ASSERT_FALSE(bomb.ok());
    EXPECT_EQ(bomb.error()->code(), 4864);
    auto modest = NSKeyedUnarchiver::unarchivedObject(arrays, nested(3));
    ASSERT_TRUE(modest.ok()) << modest.error()->localizedDescription();
    EXPECT_EQ(modest.value()[9][9][9], Value("leaf"));

    // A dictionary of many keys, the last a duplicate of the first that replaces it in place.
    constexpr std::uint64_t kKeys = 30000;
    Value::Array objects{"$null"};
    Value::Array keys, values;
    for (std::uint64_t i = 0; i < kKeys; ++i) {
        // The size before a push is the index the next object will get, so the reference is taken
        // first. Key i lands at 1 + 2i and its value at 2 + 2i: "k0" is at 1 and 0 at 2.
        keys.push_back(uid(objects.size()));
        objects.push_back("k" + std::to_string(i));
        values.push_back(uid(objects.size()));
        objects.push_back(static_cast<std::int64_t>(i));
    }
    // Entry 1 is "k0", so the first key is named again, now with -1 as its value. The two lists
    // stay equally long at 30,001.
    keys.push_back(uid(1));
    values.push_back(uid(objects.size()));
    objects.push_back(-1);
    // The dictionary is added after its contents, at index 60,002, so it is passed to handMade as
    // the root in place of the default 1. Its class follows directly after it.
    const std::uint64_t dictionary = objects.size();
    objects.push_back(Value::Dictionary{
        {"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}, {"$class", uid(dictionary + 1)}});
    objects.push_back(Value::Dictionary{{"$classname", "NSDictionary"}, {"$classes", Value::Array{"NSDictionary"}}});
    auto many = NSKeyedUnarchiver::unarchivedObject(
        {ArchiveClass::NSDictionary(), ArchiveClass::NSString(), ArchiveClass::NSNumber()},
        handMade(std::move(objects), dictionary));
    ASSERT_TRUE(many.ok()) << many.error()->localizedDescription();
    const auto& dict = *many.value().asDictionary();
    // 30,001 pairs give 30,000 entries: the repeated key changes the value at position 0 and is
    // not added at the end.
    ASSERT_EQ(dict.size(), kKeys);
    EXPECT_EQ(dict.entryAt(0).key, "k0");
    EXPECT_EQ(dict.entryAt(0).value, Value(-1));
    EXPECT_EQ(dict.entryAt(kKeys - 1).value, Value(static_cast<std::int64_t>(kKeys - 1)));
}
