/*
 * Builds small bundles on disk and checks how Bundle opens them, finds resources, chooses a
 * localization and looks up texts. makeSampleBundle writes the folder that many of the tests open;
 * its tables differ by language on purpose, so an answer tells which table it came from. Preferred
 * languages, environment overrides and the record of missed keys are process-wide, so a test sets
 * the languages or override it depends on before looking anything up, and counts missed keys from
 * a starting value. The last test follows a plural rule from its table through look-up to the
 * formatted text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "TestSupport/Harness.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::Bundle;
using foundation::Locale;
using foundation::Value;

// Creates the parent folders first, since opening the stream would not. The stream is a temporary,
// so the file is flushed and closed when the statement ends and can be read at once.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// A bundle in the four application languages, with English as development
// localization, an XML property-list table, a damaged table and resources at
// every level.
fs::path makeSampleBundle(const std::string& name = "Sample.bundle") {
    auto root = fs::path(quelmo::test::testHome()) / name;
    // Also creates root itself, which must exist before Info.plist is written: that write does not
    // go through writeFile, which would make the folder.
    fs::create_directories(root / "de.lproj");
    Value::Dictionary info = {
        {"CFBundleIdentifier", Value("ch.quelmo.sample")},
        {"CFBundleShortVersionString", Value("7.4.1")},
        {"CFBundleVersion", Value("1234")},
        {"CFBundleName", Value("Quelmo")},
        {"CFBundleDisplayName", Value("Quelmo Sample")},
        {"CFBundleDevelopmentRegion", Value("en")},
    };
    auto plist = foundation::PropertyListSerialization::writePropertyList(Value(info), (root / "Info.plist").string(),
                                                                          foundation::PropertyListFormat::xml);
    EXPECT_TRUE(plist.ok());
    // only.english stands in this table alone, so a test can show that a German look-up does not
    // borrow from English.
    writeFile(root / "en.lproj/Localizable.strings",
              "\"greeting\" = \"Hello\";\n\"only.english\" = \"English only\";\n");
    writeFile(root / "de.lproj/Localizable.strings", "/* German */\n\"greeting\" = \"Grüezi\";\n");
    writeFile(root / "fr.lproj/Localizable.strings", "\"greeting\" = \"Bonjour\";\n");
    writeFile(root / "it.lproj/Localizable.strings", "\"greeting\" = \"Buongiorno\";\n");
    // Gives the bundle a Base.lproj folder, which must not be counted among its localizations.
    writeFile(root / "Base.lproj/Main.storyboard", "");
    // The Errors table exists only in German and only as a property list, so finding its text
    // proves that a .strings file may hold either format.
    Value::Dictionary errors = {{"error.network", Value("Keine Verbindung")}};
    auto table = foundation::PropertyListSerialization::writePropertyList(
        Value(errors), (root / "de.lproj/Errors.strings").string(), foundation::PropertyListFormat::xml);
    EXPECT_TRUE(table.ok());
    // The second quote ends the key after "unterminated = ", so x stands where the reader needs an
    // equals sign and the whole table is refused.
    writeFile(root / "de.lproj/Broken.strings", "\"unterminated = \"x\";\n");
    writeFile(root / "config.json", "{}");
    writeFile(root / "Forms/rent.plist", "");
    // legal.txt lies only in the English and German folders and not at the root, so the path
    // returned for it shows which localization was chosen.
    writeFile(root / "en.lproj/legal.txt", "English terms");
    writeFile(root / "de.lproj/legal.txt", "Deutsche Bedingungen");
    return root;
}

TEST(BundleInfo, ReadsTheInfoDictionaryAndLocalizations) {
    auto bundle = Bundle::create(makeSampleBundle().string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundleIdentifier(), "ch.quelmo.sample");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("7.4.1"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), Value("1234"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleName"), Value("Quelmo"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleDisplayName"), Value("Quelmo Sample"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").isNull());
    // The order is alphabetical and Base is left out, although the sample has a Base.lproj folder.
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"de", "en", "fr", "it"}));
    EXPECT_EQ(bundle->developmentLocalization(), "en");
    // Compares pointers, not contents: opening the same folder again, by path or by URL, must give
    // the same object.
    EXPECT_EQ(Bundle::create(bundle->bundlePath()), bundle);
    EXPECT_EQ(Bundle::create(bundle->bundleURL()), bundle);
}

TEST(BundleInfo, FoldersWithoutOrWithADamagedInfoListStillOpen) {
    auto plain = fs::path(quelmo::test::testHome()) / "Plain.bundle";
    fs::create_directories(plain);
    // A file named as a localization folder is none.
    writeFile(plain / "xx.lproj", "");
    auto damaged = fs::path(quelmo::test::testHome()) / "Damaged.bundle";
    // The XML breaks off inside a key, so the list cannot be parsed. The loop below expects such a
    // bundle to behave just like one that has no list.
    writeFile(damaged / "Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>");
    for (const auto& folder : {plain, damaged}) {
        auto bundle = Bundle::create(folder.string());
        ASSERT_NE(bundle, nullptr) << folder;
        EXPECT_TRUE(bundle->infoDictionary().empty());
        EXPECT_EQ(bundle->bundleIdentifier(), std::nullopt);
        EXPECT_TRUE(bundle->localizations().empty());
        // With no localization there is no table to search, so the key itself comes back.
        EXPECT_EQ(bundle->localizedStringForKey("greeting"), "greeting");
    }
    EXPECT_EQ(Bundle::create((plain / "missing").string()), nullptr);
    EXPECT_EQ(Bundle::create(""), nullptr);
}

TEST(BundleInfo, EverySpellingOfAFolderIsOneBundleAndAFolderGoneIsNone) {
    const auto root = makeSampleBundle();
    const auto link = fs::path(quelmo::test::testHome()) / "Linked.bundle";
    fs::create_directory_symlink(root, link);
    // Opened by its plain path first; the link, the trailing slash and the path through
    // de.lproj/.. must then lead back to this same object.
    const auto bundle = Bundle::create(root.string());
    ASSERT_NE(bundle, nullptr);
    // Each spelling asked twice: the second answer comes from what the first one learned.
    for (int round = 0; round < 2; ++round) {
        for (const auto& spelling : {link.string(), root.string() + "/", (root / "de.lproj" / "..").string()})
            EXPECT_EQ(Bundle::create(spelling), bundle) << spelling << " round " << round;
    }
    // Removes the link only; the sample folder and its open bundle remain. A remembered spelling
    // must therefore be checked against the disk again before it is answered.
    fs::remove(link);
    EXPECT_EQ(Bundle::create(link.string()), nullptr) << "a known path whose folder is gone opens nothing";
}

TEST(BundleResources, FindsResourcesUnlocalizedFirstThenByPreferredLocalization) {
    auto bundle = Bundle::create(makeSampleBundle().string());
    // Expected paths are built from bundlePath() and not from the path passed in, because the
    // bundle may spell its folder differently once links are resolved.
    const auto& root = bundle->bundlePath();
    Locale::setPreferredLanguages(std::vector<std::string>{"de-CH", "en"});
    EXPECT_EQ(bundle->pathForResource("config", "json"), root + "/config.json");
    // The extension may also be part of the name, with the extension argument left empty.
    EXPECT_EQ(bundle->pathForResource("config.json", ""), root + "/config.json");
    EXPECT_EQ(bundle->pathForResource("rent", "plist", "Forms"), root + "/Forms/rent.plist");
    // There is no de-CH.lproj, so the preference de-CH settles on the plain de folder.
    EXPECT_EQ(bundle->pathForResource("legal", "txt"), root + "/de.lproj/legal.txt");
    // A named localization overrides the preferred languages, which still put German first here.
    EXPECT_EQ(bundle->pathForResourceForLocalization("legal", "txt", "", "en"), root + "/en.lproj/legal.txt");
    // No Japanese folder exists, so the search falls back to English, the development
    // localization.
    Locale::setPreferredLanguages(std::vector<std::string>{"ja"});
    EXPECT_EQ(bundle->pathForResource("legal", "txt"), root + "/en.lproj/legal.txt");

    EXPECT_EQ(bundle->pathForResource("missing", "json"), std::nullopt);
    // This path would lead back to the existing config.json, so an empty answer shows that
    // stepping out through .. is refused, not that the file was not found. The next check does the
    // same through the resource name.
    EXPECT_EQ(bundle->pathForResource("config", "json", "../Sample.bundle"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("../Sample.bundle/config", "json"), std::nullopt);
    auto url = bundle->URLForResource("config", "json");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), root + "/config.json");
}

TEST(BundleLocalization, ChoosesThePreferredLocalizationFromTheLanguages) {
    const std::vector<std::string> app = {"de", "en", "fr", "it"};
    struct Case {
        std::vector<std::string> localizations;
        std::vector<std::string> preferences;
        std::vector<std::string> chosen;
    };
    // Preferences are tried in order before any fallback: ja then fr-CH gives fr, not en. Letter
    // case and an underscore do not matter, so EN-gb gives en and it_CH gives it. An exact de-CH
    // beats de, while a plain de accepts de-CH if that is all there is. With no match the answer
    // is en where present, otherwise the first localization, as de for {de, fr}; an empty list
    // stays empty.
    const std::vector<Case> cases = {
        {app, {"de-CH"}, {"de"}},
        {app, {"ja"}, {"en"}},
        {app, {"ja", "fr-CH"}, {"fr"}},
        {app, {"it_CH"}, {"it"}},
        {app, {"EN-gb"}, {"en"}},
        {app, {"gsw-CH", "de-CH"}, {"de"}},
        {app, {}, {"en"}},
        {{"de", "de-CH", "en"}, {"de-CH"}, {"de-CH"}},
        {{"de-CH", "en"}, {"de"}, {"de-CH"}},
        {{"de", "fr"}, {"ja"}, {"de"}},
        {{}, {"de"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bundle::preferredLocalizationsFromArray(c.localizations, c.preferences), c.chosen)
            << (c.preferences.empty() ? "" : c.preferences.front());
    }
}

TEST(BundleLocalization, LooksUpTextsInThePreferredTableWithTheKeyAsFallback) {
    auto bundle = Bundle::create(makeSampleBundle().string());
    struct Case {
        const char* language;
        const char* greeting;
    };
    for (const auto& c : {Case{"de-CH", "Grüezi"}, Case{"fr-CH", "Bonjour"}, Case{"it", "Buongiorno"},
                          Case{"en-US", "Hello"}, Case{"ja", "Hello"}}) {
        Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        // Each region code drops to its first two letters, such as de-CH to de; ja has no table
        // and lands on en.
        EXPECT_EQ(bundle->preferredLocalizations().front(),
                  c.language == std::string("ja") ? "en" : std::string(c.language).substr(0, 2));
        EXPECT_EQ(bundle->localizedStringForKey("greeting"), c.greeting) << c.language;
    }
    Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    // A key missing from the chosen table is not taken from another language.
    EXPECT_EQ(bundle->localizedStringForKey("only.english"), "only.english");
    EXPECT_EQ(bundle->localizedStringForKey("missing.key"), "missing.key");
    // A default text given by the caller takes the place of the key as the answer to a miss.
    EXPECT_EQ(bundle->localizedStringForKey("missing.key", "Fallback"), "Fallback");
    EXPECT_EQ(bundle->localizedStringForKey("error.network", "", "Errors"), "Keine Verbindung");
    // A table that fails to parse acts like one that does not exist: the look-up still answers
    // with the key.
    EXPECT_EQ(bundle->localizedStringForKey("unterminated", "", "Broken"), "unterminated");
    EXPECT_EQ(bundle->localizedStringForKey("greeting", "", "NoSuchTable"), "greeting");
}

TEST(BundleLocalization, KeysThatNoTableKnowsAreRecordedWithTheTableOfTheirFirstMiss) {
    auto bundle = Bundle::create(makeSampleBundle().string());
    Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    // The record is shared by the whole process, so earlier tests may have filled part of it; only
    // the growth is compared below.
    const auto before = Bundle::missedStringKeys().size();
    EXPECT_EQ(bundle->localizedStringForKey("error.network", "", "Errors"), "Keine Verbindung");
    EXPECT_EQ(bundle->localizedStringForKey("record.english", "Fallback"), "Fallback");
    // Missed first in Errors and then in the default table. The key is recorded once, and the
    // table of the first miss stays, so this key and record.english make the two new entries.
    EXPECT_EQ(bundle->localizedStringForKey("record.offline", "", "Errors"), "record.offline");
    EXPECT_EQ(bundle->localizedStringForKey("record.offline"), "record.offline");

    EXPECT_FALSE(Bundle::missedStringKey("error.network"));
    auto offline = Bundle::missedStringKey("record.offline");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->key, "record.offline");
    EXPECT_EQ(offline->table, "Errors");
    ASSERT_TRUE(Bundle::missedStringKey("record.english"));
    EXPECT_EQ(Bundle::missedStringKey("record.english")->table, "Localizable");
    EXPECT_EQ(Bundle::missedStringKeys().size(), before + 2);

    // The record stays bounded; look-ups go on answering.
    for (int i = 0; i < 1100; ++i) (void)bundle->localizedStringForKey("record.generated." + std::to_string(i));
    // 1100 distinct keys exceed the limit of 1024, so the record is full however many entries it
    // held before.
    EXPECT_EQ(Bundle::missedStringKeys().size(), 1024u);
    EXPECT_EQ(bundle->localizedStringForKey("record.late"), "record.late");
    // A full record takes no new keys, and the look-up above still answered.
    EXPECT_FALSE(Bundle::missedStringKey("record.late"));
}

TEST(BundleMain, IsTheFolderNamedByTheEnvironmentAndServesLocalizedStrings) {
    auto root = makeSampleBundle("Main.bundle");
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(std::string(Bundle::mainBundleEnvironmentKey),
                                                                  root.string());
    Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    auto main = Bundle::mainBundle();
    // The bundle reports its path with links resolved, so the expected path is resolved the same
    // way.
    EXPECT_EQ(main->bundlePath(), fs::weakly_canonical(root).string());
    EXPECT_EQ(foundation::NSLocalizedString("greeting", "a comment"), "Grüezi");
    EXPECT_EQ(foundation::NSLocalizedString("nope"), "nope");
    EXPECT_EQ(foundation::NSLocalizedStringFromTable("error.network", "Errors"), "Keine Verbindung");
    EXPECT_EQ(foundation::NSLocalizedStringWithDefaultValue("nope", "", nullptr, "Default"), "Default");

    // Written inside the main bundle after that was opened; named() finds the folder there by its
    // name without the .bundle ending.
    writeFile(root / "Fixture.bundle/en.lproj/Localizable.strings", "\"greeting\" = \"From the fixture\";");
    auto named = Bundle::named("Fixture");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->bundlePath(), main->bundlePath() + "/Fixture.bundle");
    EXPECT_EQ(foundation::NSLocalizedStringFromTableInBundle("greeting", "", named), "From the fixture");
    EXPECT_EQ(Bundle::named("Missing"), nullptr);
}

TEST(BundleMain, FollowsEachChangeOfTheEnvironment) {
    auto& info = foundation::ProcessInfo::processInfo();
    const std::string key(Bundle::mainBundleEnvironmentKey);
    auto first = makeSampleBundle("First.bundle");
    auto second = makeSampleBundle("Second.bundle");
    info.setEnvironmentOverride(key, first.string());
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(first).string());
    // Asked again with nothing changed, the answer must stay the same before the override moves
    // on.
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(first).string());
    info.setEnvironmentOverride(key, second.string());
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(second).string());
    // Going back to an earlier folder must work too, not only moving to a new one.
    info.setEnvironmentOverride(key, first.string());
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(first).string());
    // Another variable's change keeps the bundle; removing the override leaves the program's.
    info.setEnvironmentOverride("QUELMO_UNRELATED", "1");
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(first).string());
    info.removeEnvironmentOverride(key);
    EXPECT_NE(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(first).string());
}

TEST(BundleMain, WithoutTheEnvironmentIsBesideTheProgram) {
    // An override without a value makes the variable count as unset, even if the program was
    // started with it. Removing the override would let the program's own value through again.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(std::string(Bundle::mainBundleEnvironmentKey),
                                                                  std::nullopt);
    auto program = fs::read_symlink("/proc/self/exe");
    auto resources = program.parent_path() / (program.filename().string() + ".resources");
    // A folder named after the program with .resources added wins if it exists; otherwise the
    // program's own folder is the bundle. The test accepts whichever applies to the build it runs
    // in.
    auto expected = fs::is_directory(resources) ? resources : program.parent_path();
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(expected).string());
}

TEST(BundleCode, TheLibrarysBundleIsTheFolderBesideTheLibrary) {
    // The address of a function inside the library stands for the library, so the bundle is found
    // from where that code was loaded and not from the program's path.
    auto bundle = Bundle::forAddress(reinterpret_cast<const void*>(&foundation::Sandbox::homeDirectory));
    ASSERT_NE(bundle, nullptr);
    auto library = bundle->pathForResource("libFoundation", "so");
    ASSERT_TRUE(library.has_value()) << bundle->bundlePath();
    EXPECT_EQ(fs::weakly_canonical(*library).parent_path().string(), bundle->bundlePath());
    EXPECT_EQ(bundle->bundlePath(), fs::weakly_canonical(quelmo::test::binaryDirectory()).string());
    EXPECT_EQ(Bundle::forAddress(nullptr), nullptr);
}

}  // namespace

TEST(BundleLocalization, PluralTablesPickTheFormOfTheNumberAndWinOverPlainTexts) {
    auto root = makeSampleBundle("Plural.bundle");
    // Builds one plural entry: a format whose days variable takes its form from the rule, followed
    // by the second argument in brackets. The caller's forms are merged into the rule next to its
    // two type keys.
    auto days = [](Value::Dictionary forms) {
        Value::Dictionary rule = {{"NSStringFormatSpecTypeKey", Value("NSStringPluralRuleType")},
                                  {"NSStringFormatValueTypeKey", Value("d")}};
        for (auto& entry : forms) rule.set(entry.key, entry.value);
        return Value(Value::Dictionary{{"NSStringLocalizedFormatKey", Value("%#@days@ (%2$@)")},
                                       {"days", Value(rule)}});
    };
    Value::Dictionary english = {{"added", days({{"zero", Value("Today")},
                                                 {"one", Value("%d day ago")},
                                                 {"other", Value("%d days ago")}})}};
    // Placed in the German folder only to have a second table. It has few but neither zero nor
    // many, so the fallback to other can be seen.
    Value::Dictionary russianLike = {{"added", days({{"one", Value("%d one")},
                                                     {"few", Value("%d few")},
                                                     {"other", Value("%d other")}})}};
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(
                    Value(english), (root / "en.lproj/Localizable.stringsdict").string(),
                    foundation::PropertyListFormat::xml)
                    .ok());
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(
                    Value(russianLike), (root / "de.lproj/Localizable.stringsdict").string(),
                    foundation::PropertyListFormat::xml)
                    .ok());
    // Replaces the sample's English table with one that also has added as plain text, so the test
    // shows that the plural rule wins over it.
    writeFile(root / "en.lproj/Localizable.strings", "\"added\" = \"plain text\";\n\"greeting\" = \"Hello\";\n");
    auto bundle = Bundle::create(root.string());
    Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    // Keys without a rule, and a rule's inner names, come from the plain table as before.
    EXPECT_EQ(bundle->localizedStringForKey("greeting"), "Hello");
    // days names a variable inside the rule and is no key of its own, so it comes back unchanged.
    EXPECT_EQ(bundle->localizedStringForKey("days"), "days");
    // The look-up knows no count; the returned text still carries the rule, and stringWithFormat
    // picks the form from the argument.
    const auto format = bundle->localizedStringForKey("added");
    struct Case {
        long count;
        const char* text;
    };
    // English counts 0 as other, yet the table's own zero form is used when it has one. With 5 the
    // other form gives "5 days ago", and Mon fills the second place.
    for (const auto& c : {Case{0, "Today (Mon)"}, Case{1, "1 day ago (Mon)"}, Case{5, "5 days ago (Mon)"}}) {
        EXPECT_EQ(foundation::stringWithFormat(format, {c.count, "Mon"}, Locale("en_US")).value(), c.text);
    }
    // The plural category is the locale's: Russian has "few" for 3, and no zero form falls back to "other".
    Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    const auto other = bundle->localizedStringForKey("added");
    // The Russian locale is passed to the formatter while the table comes from the German folder,
    // so the category follows the locale argument and not the table's language.
    EXPECT_EQ(foundation::stringWithFormat(other, {3L, "x"}, Locale("ru_RU")).value(), "3 few (x)");
    EXPECT_EQ(foundation::stringWithFormat(other, {0L, "x"}, Locale("ru_RU")).value(), "0 other (x)");
    // Russian puts 21 in the same category as 1, which a simple test for the number 1 would miss.
    EXPECT_EQ(foundation::stringWithFormat(other, {21L, "x"}, Locale("ru_RU")).value(), "21 one (x)");
    // A plural variable without its argument is an error, never a wrong read.
    EXPECT_FALSE(foundation::stringWithFormat(other, {}, Locale("ru_RU")));
}
