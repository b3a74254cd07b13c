#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/StringsTable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::QMUIVCDataEntryCellTypes;
using qmuiviewcontrollers::QMUIVCDataEntryValueTypes;
using qmuiviewcontrollers::QMUIVCFormConfiguration;

namespace {

constexpr const char* shippedChooseTypes[] = {
    "rentflat",    "rentflatonly", "rentofh",     "rentfurnflat", "rentgarage",  "rentoffice",
    "rentstorage", "rentbobj",     "rentworking", "purchflat",    "purchfaofh",  "purchofh",
    "purchland",   "purchbobj",    "purchbof",    "purchofhbobj", "purchgarage",
};

std::shared_ptr<QMUIVCFormConfiguration> shippedForm(const std::string& name) {
    return qmuiviewcontrollers::loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), name);
}

void collectTextKeys(const Value& value, std::set<std::string>& keys) {
    static const std::set<std::string> keyFields{"LabelKey",
                                                 "PlaceholderKey",
                                                 "ValidationKey",
                                                 "TitleKey",
                                                 "HeaderLabelKey",
                                                 "FooterLabelKey",
                                                 "InfoKey",
                                                 "GTCURLKey",
                                                 "PrivacyPolicyURLKey",
                                                 "PromptKey",
                                                 "MinValueOverrideLabelKey",
                                                 "MaxValueOverrideLabelKey",
                                                 "InfoMessageKey"};
    if (const auto* dictionary = value.asDictionary()) {
        for (const auto& entry : *dictionary) {
            if (keyFields.count(entry.key) && entry.value.isString()) keys.insert(*entry.value.asString());
            collectTextKeys(entry.value, keys);
        }
    } else if (const auto* array = value.asArray()) {
        for (const auto& element : *array) collectTextKeys(element, keys);
    }
}

}  // namespace

class ShippedForms : public ::testing::Test {
protected:
    void SetUp() override { prepareFormProcess("de"); }
};

TEST_F(ShippedForms, EverySearchFormLoadsUnderItsChooseTypeAndOffersItsRanges) {
    for (const std::string code : shippedChooseTypes) {
        auto form = shippedForm(code);
        ASSERT_NE(form, nullptr) << code;
        EXPECT_EQ(form->name(), code);
        ASSERT_FALSE(form->sections().empty()) << code;
        const bool rent = code.starts_with("rent");
        EXPECT_NE(form->findRowByName(rent ? "search.rent" : "search.price"), nullptr) << code;
        for (const auto& row : form->sections()[0]->extendedRows()) {
            ASSERT_TRUE(row->name()) << code;
            if (row->cellType() != QMUIVCDataEntryCellTypes::PickerControl) continue;
            EXPECT_GT(row->fromRange().size(), 2u) << code << " " << *row->name();
            EXPECT_EQ(row->toRange().empty(), row->pickerComponents() != 2) << code << " " << *row->name();
            EXPECT_TRUE(row->rowValue().isNull()) << code << " " << *row->name();  // an empty range to start
            row->setRowValue(row->minValue());
            EXPECT_TRUE(row->itemValueTitle().has_value()) << code << " " << *row->name();
        }
    }

    auto options = foundation::PropertyListSerialization::propertyListWithContentsOfFile(
        *foundation::Bundle::mainBundle()->pathForResource("choosetypes", "plist"));
    ASSERT_TRUE(options.ok());
    std::set<std::string> offered;
    for (const char* list : {"OptionsRent", "OptionsBuy"}) {
        for (const auto& option : *options.value()[list].asArray()) offered.insert(option["OptionValue"].stringOr(""));
    }
    EXPECT_EQ(offered, std::set<std::string>(std::begin(shippedChooseTypes), std::end(shippedChooseTypes)));
}

TEST_F(ShippedForms, ContactFormsHoldTheRowsTheContactFormReads) {
    for (const char* name : {"ContactFormAddress", "ContactFormNormal"}) {
        auto form = shippedForm(name);
        ASSERT_NE(form, nullptr) << name;
        ASSERT_EQ(form->sections().size(), 4u) << name;
        for (const char* row : {"firstname", "lastname", "email", "phone", "message"}) {
            EXPECT_NE(form->findRowByName(row), nullptr) << name << " " << row;
        }
        EXPECT_TRUE(form->findRowByName("message")->required());
        EXPECT_EQ(form->findRowByName("email")->valueType(), QMUIVCDataEntryValueTypes::Email);
        // Only the third section holds rows the user touches.
        for (std::size_t s : {0u, 1u, 3u}) {
            for (const auto& row : form->sections()[s]->extendedRows()) {
                EXPECT_EQ(row->cellType(), QMUIVCDataEntryCellTypes::ContainerView) << name << " " << s;
            }
        }
        EXPECT_EQ(form->sections()[0]->rows()[0]->embeddedType(), "Preview");
        EXPECT_EQ(form->sections()[1]->rows()[0]->embeddedType(), "Contact");
        EXPECT_EQ(form->sections()[3]->rows()[0]->embeddedType(), "Note");
        // An untouched form is valid except for what must be filled in: the required e-mail row.
        EXPECT_FALSE(form->findRowByName("email")->isValid());
        EXPECT_TRUE(form->findRowByName("firstname")->isValid());
    }
    auto address = shippedForm("ContactFormAddress");
    for (const char* row : {"street", "zip", "city", "country", "birthdate", "nationality", "occupation", "employer",
                            "income", "civilstatus", "numberpeople"}) {
        EXPECT_NE(address->findRowByName(row), nullptr) << row;
    }
    EXPECT_EQ(shippedForm("ContactFormNormal")->findRowByName("street"), nullptr);
}

TEST_F(ShippedForms, EveryChoiceRowShowsAChoiceBeforeTheUserPicksOne) {
    std::vector<std::string> names(std::begin(shippedChooseTypes), std::end(shippedChooseTypes));
    names.insert(names.end(), {"ContactFormAddress", "ContactFormNormal"});
    int choiceRows = 0;
    for (const auto& name : names) {
        auto form = shippedForm(name);
        ASSERT_NE(form, nullptr) << name;
        for (const auto& section : form->sections()) {
            for (const auto& row : section->extendedRows()) {
                if (row->cellType() != QMUIVCDataEntryCellTypes::Picker) continue;
                ++choiceRows;
                // The row's value button shows the option its default names, never an empty title.
                EXPECT_FALSE(row->labelForOptionWithValue(row->defaultValue()).empty())
                    << name << " " << row->name().value_or("?");
            }
        }
    }
    EXPECT_GE(choiceRows, 15);
}

TEST_F(ShippedForms, TheCalculatorFormTakesTwoAmounts) {
    auto form = qmuiviewcontrollers::loadFormConfigurationFromPlist(
        qmuiviewcontrollers::viewControllersResourcesBundle(), "QMUIVCAffordabilityCalculatorForm");
    ASSERT_NE(form, nullptr);
    for (const char* name : {"ownAssets", "personIncome"}) {
        auto row = form->findRowByName(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->valueType(), QMUIVCDataEntryValueTypes::Currency);
        EXPECT_TRUE(row->required());
        row->setEdited(true);
        row->setRowValue(120000);
        EXPECT_TRUE(row->isValid());
    }
}

TEST_F(ShippedForms, EveryTextKeyHasATextInAllFourLanguages) {
    std::set<std::string> keys{"search.picker.labelformat.nomin",
                               "search.picker.labelformat.nomax",
                               "search.picker.labelformat.availability",
                               "search.picker.labelformat.undefined",
                               "search.picker.currency.abbreviation.thousands",
                               "search.picker.currency.abbreviation.millions"};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(quelmo::test::sourcePath("QuelmoApp/Resources"))) {
        const auto stem = entry.path().stem();
        // Every property list of the application's resources is a form, but the styling, the font,
        // the remote-configuration defaults, the bundle's own information and the coach-mark scenarios.
        if (entry.path().extension() == ".plist" && stem != "FormStyling" && stem != "OpenSans" &&
            stem != "QuelmoApp-FirebaseRemoteConfig" && stem != "Info" &&
            !stem.string().starts_with("OnboardingScenario_")) {
            files.push_back(entry.path());
        }
    }
    files.push_back(qmuiviewcontrollers::viewControllersResourcesBundle()->bundlePath() +
                    "/QMUIVCAffordabilityCalculatorForm.plist");
    ASSERT_EQ(files.size(), 21u);
    for (const auto& file : files) {
        auto description = foundation::PropertyListSerialization::propertyListWithContentsOfFile(file);
        ASSERT_TRUE(description.ok()) << file;
        collectTextKeys(description.value(), keys);
    }
    const std::string ids[] = {"surface", "rooms", "price", "radius", "year", "availableFrom"};
    for (const auto& id : ids) {
        for (const char* suffix : {".toisgreater", ".equalvalues", ".onlyto", ".onlyfrom"}) {
            keys.insert("search.picker.labelformat." + id + suffix);
        }
    }

    for (const char* language : {"de", "fr", "it", "en"}) {
        auto table = foundation::StringsTable::read(
            quelmo::test::sourcePath(std::string("QuelmoApp/Resources/") + language + ".lproj/Localizable.strings"));
        ASSERT_TRUE(table.ok()) << language << ": " << table.error()->localizedDescription();
        for (const auto& key : keys) EXPECT_TRUE(table.value().count(key)) << language << " lacks " << key;
        // Label formats take two texts (to-is-greater) or one, and nothing else.
        for (const auto& id : ids) {
            const auto& between = table.value()["search.picker.labelformat." + id + ".toisgreater"];
            auto filled = foundation::stringWithFormat(between, {std::string("LOW"), std::string("HIGH")});
            ASSERT_TRUE(filled.ok()) << language << " " << id;
            EXPECT_NE(filled.value().find("LOW"), std::string::npos) << language << " " << id;
            EXPECT_NE(filled.value().find("HIGH"), std::string::npos) << language << " " << id;
            for (const char* suffix : {".equalvalues", ".onlyto", ".onlyfrom"}) {
                auto one = foundation::stringWithFormat(table.value()["search.picker.labelformat." + id + suffix],
                                                        {std::string("ONE")});
                ASSERT_TRUE(one.ok()) << language << " " << id << suffix;
                EXPECT_NE(one.value().find("ONE"), std::string::npos) << language << " " << id << suffix;
            }
        }
    }
}
