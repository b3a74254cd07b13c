/*
 * Builds form configurations from nested dictionaries and from plist files on disk, then checks
 * the sections, rows, options and collected values that result. A null result from parse() means
 * the description was rejected, so the tests assert a non-null form before they read from it. Rows
 * are reached by index path, which depends on the extended mode, or by name, which does not. The
 * fixture prepares the process with "de", and both the language filter and the localized text
 * expected below rest on that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::QMUIVCFormConfiguration;
using qmuiviewcontrollers::QMUIVCFormHeaderTypes;

namespace {

// Starts with the name and then copies the extra entries over one by one, so a test spells out
// just the keys it is about.
Dict namedRow(const std::string& name, Dict extra = {}) {
    Dict row{{"Name", name}};
    for (const auto& entry : extra) row.set(entry.key, entry.value);
    return row;
}

// Wraps the codes in the shape a row expects under SupportedLanguages: {"fr", "it"} becomes an
// array of two dictionaries with one ISOCode each.
Value languages(std::initializer_list<const char*> codes) {
    Array list;
    for (const char* code : codes) list.push_back(Value(Dict{{"ISOCode", code}}));
    return list;
}

// The stream is a temporary, so it is flushed and closed at the end of its statement and the bytes
// are on disk before the function returns. An existing folder is no error, which lets one test
// write several files into it.
std::string writeDescriptionFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name) << bytes;
    return folder;
}

}  // namespace

class FormConfiguration : public ::testing::Test {
protected:
    void SetUp() override { prepareFormProcess("de"); }
};

// Faults are placed at different depths, from the form header down to a language entry, and some
// have correct neighbours: row "a" is fine and goodOption is fine, yet the option without
// OptionValue still makes the whole result null.
TEST_F(FormConfiguration, OneFaultyPartFailsTheWholeDescription) {
    const Dict goodOption{{"LabelKey", "a"}, {"OptionValue", 1}};
    struct Case {
        const char* what;
        Dict description;
    };
    const Case cases[] = {
        {"form header without LabelKey", Dict{{"Header", Dict{{"HeaderType", "Annotation"}}}}},
        {"form footer without LabelKey", Dict{{"Footer", Dict{{"InfoKey", "i"}}}}},
        {"section header without LabelKey",
         Dict{{"Sections", Array{Dict{{"Header", Dict{}}, {"Rows", Array{namedRow("a")}}}}}}},
        {"option without OptionValue",
         formWithRows({namedRow("a"), namedRow("b", {{"Options", Array{goodOption, Dict{{"LabelKey", "x"}}}}})})},
        {"option without LabelKey", formWithRows({namedRow("b", {{"Options", Array{Dict{{"OptionValue", 2}}}}})})},
        {"language without ISOCode", formWithRows({namedRow("c", {{"SupportedLanguages", Array{Dict{}}}})})},
        {"row that is no dictionary", formWithRows({namedRow("a"), Value("row")})},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide the ones after it; the text in
    // what tells them apart.
    for (const auto& c : cases) EXPECT_EQ(parse(c.description), nullptr) << c.what;

    // The counterpart with no fault, so that the nulls above can't come from a parser that rejects
    // everything. The section is lifted out of the form built by formWithRows to put it beside a
    // name and a header.
    auto good = parse(
        Dict{{"Name", "f"},
             {"TitleKey", "t"},
             {"Header", Dict{{"LabelKey", "h"}, {"HeaderType", "GTCPrivacyPolicy"}}},
             {"Sections", Array{formWithRows({namedRow("b", {{"Options", Array{goodOption}}})})["Sections"][0]}}});
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->name(), "f");
    EXPECT_FALSE(good->extendedViewMode());
    EXPECT_EQ(good->header()->headerType(), QMUIVCFormHeaderTypes::gtcPrivacyPolicy);
    // Parsing also has to set the links upwards: header and section lead to this same form object,
    // and a row leads to its section.
    EXPECT_EQ(good->header()->configuration(), good);
    EXPECT_EQ(good->sections()[0]->configuration(), good);
    EXPECT_EQ(good->sections()[0]->rows()[0]->section(), good->sections()[0]);
    // An option must turn back into the dictionary it was read from, with no key added or lost.
    EXPECT_EQ(good->sections()[0]->rows()[0]->options()[0]->dictionaryRepresentation(), goodOption);
}

TEST_F(FormConfiguration, HeaderTypesFallBackToAnnotation) {
    using qmuiviewcontrollers::QMUIVCFormHeader;
    EXPECT_EQ(QMUIVCFormHeader::typeForHeaderType("Annotation"), QMUIVCFormHeaderTypes::annotation);
    EXPECT_EQ(QMUIVCFormHeader::typeForHeaderType("InfoAnnotation"), QMUIVCFormHeaderTypes::infoAnnotation);
    EXPECT_EQ(QMUIVCFormHeader::typeForHeaderType("GTCPrivacyPolicy"), QMUIVCFormHeaderTypes::gtcPrivacyPolicy);
    // The match is case-sensitive: a wrongly cased name gives the plain annotation, not
    // infoAnnotation, and no error.
    EXPECT_EQ(QMUIVCFormHeader::typeForHeaderType("infoannotation"), QMUIVCFormHeaderTypes::annotation);
    EXPECT_EQ(QMUIVCFormHeader::typeForHeaderType(std::nullopt), QMUIVCFormHeaderTypes::annotation);
}

// Null data is not a fault. It gives a usable form without sections, name or header, whereas null
// is the answer to a faulty description.
TEST_F(FormConfiguration, MissingOrEmptyDescriptionsGiveEmptyForms) {
    auto none = QMUIVCFormConfiguration::initWithConfigurationData(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->sections().empty());
    EXPECT_FALSE(none->name().has_value());
    EXPECT_EQ(none->header(), nullptr);

    auto noSections = parse(Dict{{"Name", "empty"}});
    ASSERT_NE(noSections, nullptr);
    EXPECT_TRUE(noSections->collectFormData().empty());
    // With no sections, index path 0/0 is already out of range and must give null instead of
    // reading past the end.
    EXPECT_EQ(noSections->formRowAtIndexPath(0, 0), nullptr);
}

// Four rows go in and two remain. "everywhere" names no languages and is kept, "german" matches
// "de", "frenchItalian" has no matching entry, and "DE" fails because case counts.
TEST_F(FormConfiguration, LanguageFilterComparesTheStartOfTheFirstPreferredLanguageExactly) {
    auto form = parse(formWithRows({
        namedRow("everywhere", {{"DefaultValue", 1}}),
        namedRow("german", {{"SupportedLanguages", languages({"de"})}, {"DefaultValue", 2}}),
        namedRow("frenchItalian", {{"SupportedLanguages", languages({"fr", "it"})}, {"DefaultValue", 3}}),
        namedRow("upperCase", {{"SupportedLanguages", languages({"DE"})}, {"DefaultValue", 4}}),
    }));
    ASSERT_NE(form, nullptr);
    const auto& section = form->sections()[0];
    ASSERT_EQ(section->rows().size(), 2u);
    EXPECT_EQ(section->rows()[0]->name(), "everywhere");
    EXPECT_EQ(section->rows()[1]->name(), "german");
    // A row of another language is missing from the extended list too, so switching the mode can't
    // bring it back, and neither the search by name nor the collected data sees it.
    EXPECT_EQ(section->extendedRows().size(), 2u);
    EXPECT_EQ(form->findRowByName("frenchItalian"), nullptr);
    EXPECT_EQ(form->collectFormData(), (Dict{{"everywhere", 1}, {"german", 2}}));
}

// The section keeps two lists, rows as a, b and extendedRows as a, extra, b. The mode selects the
// list that index paths count in, so 0/1 means "b" at first and "extra" once the mode is on.
TEST_F(FormConfiguration, ExtendedRowsAreShownOnlyInExtendedModeButAlwaysFound) {
    auto form = parse(formWithRows({namedRow("a"), namedRow("extra", {{"ExtendedView", true}}), namedRow("b")}));
    ASSERT_NE(form, nullptr);
    const auto& section = form->sections()[0];
    ASSERT_EQ(section->rows().size(), 2u);
    ASSERT_EQ(section->extendedRows().size(), 3u);
    EXPECT_EQ(section->rows()[1], section->extendedRows()[2]);  // the same object in both lists

    EXPECT_EQ(form->formRowAtIndexPath(0, 1)->name(), "b");
    // Index 2 exists in the extended list but equals the size of the plain one, so it is out of
    // range until the mode changes.
    EXPECT_EQ(form->formRowAtIndexPath(0, 2), nullptr);
    EXPECT_NE(form->findRowByName("extra"), nullptr);
    form->setExtendedViewMode(true);
    EXPECT_EQ(form->formRowAtIndexPath(0, 1)->name(), "extra");
    EXPECT_EQ(form->formRowAtIndexPath(0, 2)->name(), "b");
    EXPECT_EQ(form->formRowAtIndexPath(1, 0), nullptr);  // section index equal to the count
    EXPECT_EQ(form->findRowByName("extra"), section->extendedRows()[1]);

    // section was taken by reference from the form, so nothing below may read it once the sections
    // are gone.
    form->removeAllSections();
    EXPECT_TRUE(form->sections().empty());
}

// Covers what ends up in the collected data. "empty" has no value and is left out, as is the row
// without a name. The later "dup" replaces "first" with "second" even though it is an extended row
// and the mode is off. The second "onlyFirst" has no value, so it leaves the 1 in place.
TEST_F(FormConfiguration, CollectedDataHasRangePairsAndTheLastValueOfAName) {
    Dict section1{
        {"Rows", Array{namedRow("dup", {{"DefaultValue", "first"}}), namedRow("price", {{"CellType", "PickerControl"}}),
                       namedRow("rooms", {{"CellType", "PickerControl"}}), namedRow("empty"),
                       Dict{{"DefaultValue", "no name"}}}}};
    Dict section2{{"Rows", Array{namedRow("dup", {{"DefaultValue", "second"}, {"ExtendedView", true}}),
                                 namedRow("onlyFirst", {{"DefaultValue", 1}}), namedRow("onlyFirst")}}};
    auto form = parse(Dict{{"Sections", Array{section1, section2}}});
    ASSERT_NE(form, nullptr);
    // Sets the lower value alone. A PickerControl row still delivers a pair, with null for the
    // missing upper value, and "rooms" delivers a pair of two nulls.
    form->findRowByName("price")->setRowValue(1000);

    const Dict expected{
        {"dup", "second"},
        {"price", Dict{{"value", 1000}, {"upperValue", nullptr}}},
        {"rooms", Dict{{"value", nullptr}, {"upperValue", nullptr}}},
        {"onlyFirst", 1},
    };
    EXPECT_EQ(form->collectFormData(), expected);
    // The search by name returns the first match, while collecting keeps the last value, so the
    // two disagree on a repeated name.
    EXPECT_EQ(form->findRowByName("dup")->rowValue(), Value("first"));
    EXPECT_NE(form->description().find("\"onlyFirst\""), std::string::npos);
}

TEST_F(FormConfiguration, ChangeNotificationNamesTheConfiguration) {
    auto form = parse(formWithRows({namedRow("a")}));
    ASSERT_NE(form, nullptr);
    std::shared_ptr<QMUIVCFormConfiguration> received;
    int count = 0;
    // The callback writes to received and count by reference, so it must not run after these
    // locals are gone.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(qmuiviewcontrollers::QMUIVCFormConfigurationChangedNotification), nullptr, nullptr,
        [&](const foundation::Notification& notification) {
            received = notification.objectAs<QMUIVCFormConfiguration>();
            ++count;
            EXPECT_FALSE(notification.userInfo.has_value());
        });
    form->findRowByName("a")->setRowValue("x");
    EXPECT_EQ(count, 0);  // storing a value posts nothing by itself
    // The count is read straight after this call without waiting, so the observer has to run
    // before the post returns.
    form->postConfigurationChangedNotification();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(received, form);
}

TEST_F(FormConfiguration, LoadingFromAPlistFailsWithOneLogLineForEveryFault) {
    auto log = CapturedFormLog::install();
    const std::string folder = quelmo::test::testHome() + "/Forms.bundle";
    writeDescriptionFile(folder, "Good.plist",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Name</key><string>good</string>"
                         "<key>Sections</key><array><dict><key>Rows</key><array><dict><key>Name</key><string>r"
                         "</string></dict></array></dict></array></dict></plist>");
    // The three bad files fail at different stages: a valid plist whose root is an array, bytes
    // that are no plist, and a readable dictionary whose header lacks its LabelKey.
    writeDescriptionFile(folder, "Array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    writeDescriptionFile(folder, "Garbage.plist", "not a property list");
    writeDescriptionFile(folder, "Faulty.plist",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Header</key><dict/></dict></plist>");
    auto bundle = foundation::Bundle::create(folder);
    ASSERT_NE(bundle, nullptr);

    auto good = qmuiviewcontrollers::loadFormConfigurationFromPlist(bundle, "Good");
    ASSERT_NE(good, nullptr);
    EXPECT_NE(good->findRowByName("r"), nullptr);
    EXPECT_FALSE(log->contains("Can't create configuration from definition !"));

    for (const std::optional<std::string>& name :
         {std::optional<std::string>(), std::optional<std::string>("Missing"), std::optional<std::string>("Array"),
          std::optional<std::string>("Garbage"), std::optional<std::string>("Faulty")}) {
        // A new capture for each name, so that a line logged for one fault is not taken for the
        // next one's.
        auto failedLog = CapturedFormLog::install();
        EXPECT_EQ(qmuiviewcontrollers::loadFormConfigurationFromPlist(bundle, name), nullptr)
            << name.value_or("no name");
        EXPECT_TRUE(failedLog->waitFor("Can't create configuration from definition !")) << name.value_or("no name");
    }

    // The older loader gives an empty form for a missing file, and nothing for a faulty one.
    auto missing = QMUIVCFormConfiguration::LoadFromBundle(bundle, "Missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->sections().empty());
    EXPECT_EQ(QMUIVCFormConfiguration::LoadFromBundle(bundle, "Faulty"), nullptr);
    EXPECT_EQ(QMUIVCFormConfiguration::LoadFromBundle(bundle, "Good")->name(), "good");
}

TEST_F(FormConfiguration, LocalizationFallsBackToTheKey) {
    using qmuiviewcontrollers::QMUIVCFormConfigurationEntity;
    EXPECT_EQ(QMUIVCFormConfigurationEntity::localizationForKey(std::optional<std::string>()), "");
    EXPECT_EQ(QMUIVCFormConfigurationEntity::localizationForKey("no.such.key"), "no.such.key");
    // "Zimmer" is the German text, so this depends on the language set in SetUp.
    EXPECT_EQ(QMUIVCFormConfigurationEntity::localizationForKey("search.rooms"), "Zimmer");
}
