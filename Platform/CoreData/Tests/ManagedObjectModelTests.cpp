/*
 * Checks how entity models are searched, loaded and validated. One test builds a wide entity in
 * memory and looks its attributes up by name. Two tests write JSON model files under the test home
 * and load them through modelWithContentsOfURL, which accepts a versioned folder or a single file.
 * The last hands entity lists straight to NSManagedObjectModel::create. Loading and creating both
 * give a result holding either a model or an error, so ok() is checked before the value is taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/CoreData/Tests/CoreDataTestModel.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

namespace {

using namespace coredatatest;
using foundation::URL;

// An ofstream does not create folders, so the parents are made first. The stream is a temporary
// that closes at the end of its statement, which puts the whole text on disk before a loader reads
// it. An existing file is replaced.
void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Item.lists and List.items name each other as inverses. The folder test edits this text by
// searching for "Shop 1" and for the opening of the title attribute, so the spelling and spacing
// of both must stay as they are.
constexpr const char* kVersionOne = R"({"version": "Shop 1", "entities": [
  {"name": "Item", "class": "SHPItem",
   "attributes": [{"name": "title", "type": "string", "indexed": true},
                  {"name": "seen", "type": "boolean", "optional": false, "default": false},
                  {"name": "since", "type": "date", "default": 0},
                  {"name": "pictures", "type": "transformable", "transformer": "PictureTransformer"}],
   "relationships": [{"name": "lists", "destination": "List", "inverse": "items", "toMany": true}]},
  {"name": "List", "attributes": [{"name": "name", "type": "string"}],
   "relationships": [{"name": "items", "destination": "Item", "inverse": "lists", "toMany": true,
                      "deleteRule": "cascade"}]}]})";

// Names of every length up to past two words, each beside twins that differ from it in
// one byte anywhere: each is found at its own position, a name not among them nowhere.
TEST(ManagedObjectModel, AttributesAreFoundByNameAmongNamesThatDifferInOneByte) {
    std::vector<std::string> names;
    std::vector<std::string> absent;
    // For length 3 the base is "kmm"; "qmm", "kqm" and "kmq" are added as present, "zmm", "kzm"
    // and "kmz" as absent. No name occurs twice, so each has exactly one right position.
    for (std::size_t length = 1; length <= 26; ++length) {
        const std::string base = "k" + std::string(length - 1, 'm');
        names.push_back(base);
        for (std::size_t at = 0; at < length; ++at) {
            std::string twin = base;
            twin[at] = 'q';
            names.push_back(twin);
            twin[at] = 'z';
            absent.push_back(twin);
        }
        // One byte longer than a present name, this catches a comparison that stops at the end of
        // the shorter one.
        absent.push_back(base + "x");
    }
    std::vector<NSAttributeDescription> attributes;
    // The attributes keep the order of names, which makes the position in names the expected
    // index.
    for (const auto& name : names) attributes.push_back(attribute(name));
    const NSEntityDescription entity("Wide", "", attributes, {});
    for (std::size_t position = 0; position < names.size(); ++position) {
        EXPECT_EQ(entity.attributeIndex(names[position]), std::optional<std::size_t>(position)) << names[position];
    }
    for (const auto& name : absent) EXPECT_EQ(entity.attributeIndex(name), std::nullopt) << name;
    EXPECT_EQ(entity.attributeIndex(""), std::nullopt);
}

TEST(ManagedObjectModel, ReadsTheCurrentVersionOfAModelFolder) {
    const std::string folder = quelmo::test::testHome() + "/Shop.momd";
    writeFile(folder + "/VersionInfo.json", R"({"currentVersion": "Shop 2"})");
    writeFile(folder + "/Shop 1.mom", kVersionOne);
    std::string second = kVersionOne;
    // The first match is the version string at the start, so the entities stay untouched.
    second.replace(second.find("Shop 1"), 6, "Shop 2");
    // A replace of zero characters inserts: price lands in front of title. That gives Item five
    // attributes with price at index 0, which tells the second version apart from the first.
    second.replace(second.find("{\"name\": \"title\""), 0, R"({"name": "price", "type": "double"}, )");
    writeFile(folder + "/Shop 2.mom", second);

    auto model = NSManagedObjectModel::modelWithContentsOfURL(URL::fileURLWithPath(folder, true));
    ASSERT_TRUE(model.ok()) << model.error()->localizedDescription();
    EXPECT_EQ(model.value()->versionIdentifier(), "Shop 2");
    auto item = model.value()->entityForName("Item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->managedObjectClassName(), "SHPItem");
    ASSERT_EQ(item->attributes().size(), 5u);
    EXPECT_EQ(item->attributes()[0].name, "price");
    const auto& byName = item->attributesByName();
    EXPECT_EQ(byName.at("seen").attributeType, NSAttributeType::boolean);
    EXPECT_FALSE(byName.at("seen").isOptional);
    EXPECT_EQ(byName.at("seen").defaultValue, Value(false));
    // The file gives this default as the plain number 0; for a date attribute it has to arrive as
    // a Date, not as a number.
    EXPECT_EQ(byName.at("since").defaultValue, Value(foundation::Date(0)));
    EXPECT_TRUE(byName.at("title").isIndexed);
    EXPECT_EQ(byName.at("pictures").valueTransformerName, "PictureTransformer");
    const auto& lists = item->relationshipsByName().at("lists");
    EXPECT_TRUE(lists.isToMany);
    // The JSON says nothing about order for this relationship, so it must come out unordered.
    EXPECT_FALSE(lists.isOrdered);
    EXPECT_EQ(model.value()->inverseRelationship(lists)->name, "items");
    EXPECT_EQ(model.value()->entityForName("List")->relationshipsByName().at("items").deleteRule,
              NSDeleteRule::cascade);

    // Opened directly, a .mom file yields its own version, even though VersionInfo.json beside it
    // names Shop 2 as current.
    auto single = NSManagedObjectModel::modelWithContentsOfURL(URL::fileURLWithPath(folder + "/Shop 1.mom"));
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(single.value()->versionIdentifier(), "Shop 1");
}

TEST(ManagedObjectModel, BrokenModelFilesAreErrors) {
    const std::string folder = quelmo::test::testHome() + "/Broken";
    // Each text is paired with a label that is printed if the broken file loads after all. The
    // last three are well-formed JSON with a single bad value each, such as "no" in quotes where a
    // boolean belongs.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"not json", "{"},
        {"no entities", R"({"version": "x"})"},
        {"unknown type", R"({"entities": [{"name": "A", "attributes": [{"name": "a", "type": "money"}]}]})"},
        {"flag as text",
         R"({"entities": [{"name": "A", "attributes": [{"name": "a", "type": "string", "optional": "no"}]}]})"},
        {"unknown delete rule",
         R"({"entities": [{"name": "A", "relationships": [{"name": "r", "destination": "A", "deleteRule": "shred"}]}]})"},
    };
    for (const auto& [label, text] : files) {
        // All rounds share one path; the file is overwritten, so a load sees the text of its own
        // round only.
        writeFile(folder + "/model.mom", text);
        EXPECT_FALSE(NSManagedObjectModel::modelWithContentsOfURL(URL::fileURLWithPath(folder + "/model.mom")).ok())
            << label;
    }
    EXPECT_FALSE(NSManagedObjectModel::modelWithContentsOfURL(URL::fileURLWithPath(folder + "/missing.mom")).ok());
    // The version name here is a path that climbs out of the .momd folder.
    writeFile(folder + "/Bad.momd/VersionInfo.json", R"({"currentVersion": "../model"})");
    EXPECT_FALSE(NSManagedObjectModel::modelWithContentsOfURL(URL::fileURLWithPath(folder + "/Bad.momd", true)).ok());
}

TEST(ManagedObjectModel, ModelsThatBreakTheRulesAreRefused) {
    using A = std::vector<NSAttributeDescription>;
    using R = std::vector<NSRelationshipDescription>;
    struct Case {
        const char* label;
        std::vector<NSEntityDescription> entities;
    };
    // The cases are kept non-const because the loop below moves the entities out of them; the
    // label stays usable for messages.
    std::vector<Case> cases;
    cases.push_back({"entity name with a quote", {NSEntityDescription("Bad\"Name", "", {}, {})}});
    cases.push_back({"reserved prefix", {NSEntityDescription("Z_ITEM", "", {}, {})}});
    // SQLite ignores ASCII case in table names, so two entities like these could not each have a
    // table under their own name.
    cases.push_back({"entities differing in case",
                     {NSEntityDescription("Item", "", {}, {}), NSEntityDescription("ITEM", "", {}, {})}});
    cases.push_back({"attribute name with a blank", {NSEntityDescription("Item", "", A{attribute("a b")}, {})}});
    // The clash is between an attribute and a relationship, so the two kinds of property have to
    // be compared with each other as well.
    cases.push_back({"property names differing in case",
                     {NSEntityDescription("Item", "", A{attribute("name")}, R{relation("Name", "Item")})}});
    cases.push_back({"transformable without transformer",
                     {NSEntityDescription("Item", "", A{attribute("t", NSAttributeType::transformable)}, {})}});
    // 70000 is above 32767, the largest 16-bit signed integer.
    cases.push_back(
        {"default of the wrong kind",
         {NSEntityDescription("Item", "", A{attribute("n", NSAttributeType::integer16, true, Value(70000))}, {})}});
    cases.push_back({"unknown destination", {NSEntityDescription("Item", "", {}, R{relation("r", "Nothing")})}});
    // A.b names B.a as its inverse, but B.a names "other" instead of b.
    cases.push_back({"inverse that does not point back",
                     {NSEntityDescription("A", "", {}, R{relation("b", "B", "a")}),
                      NSEntityDescription("B", "", {}, R{relation("a", "A", "other")})}});
    // Both sides are to-many and name each other correctly, which leaves the ordering of A.b as
    // the thing to refuse.
    cases.push_back({"ordered many-to-many",
                     {NSEntityDescription("A", "", {}, R{relation("b", "B", "a", true, true)}),
                      NSEntityDescription("B", "", {}, R{relation("a", "A", "b", true)})}});
    for (auto& c : cases) {
        auto model = NSManagedObjectModel::create(std::move(c.entities));
        ASSERT_FALSE(model.ok()) << c.label;
        EXPECT_EQ(model.error()->code(), NSCoreDataError) << c.label;
    }
    // The shared test entities must pass, which shows that create does not simply refuse whatever
    // it is given.
    EXPECT_TRUE(NSManagedObjectModel::create(testEntities()).ok());
}

}  // namespace
