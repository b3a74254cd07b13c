// The criteria table against what it names: the rows of the shipped search
// forms, the stored parameter's model and the attributes the query mapping
// reads, and the query document's members; and the mapping as a function that
// only reads the parameter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"

namespace {

using coredata::NSAttributeType;
using foundation::Value;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchCriteria;
using quelmodal::SearchCriterionID;
using quelmodal::SearchCriterionValueType;
using DocumentTree = nlohmann::json;

DocumentTree queryTree(const quelmodal::SearchListingsQueryPayload& query) {
    auto data = foundation::JSONEncoder().encode(query);
    EXPECT_TRUE(data.ok());
    return data.ok() ? DocumentTree::parse(data.value().toString()) : DocumentTree();
}

std::shared_ptr<const quelmodal::QMDEGeoArea> taggedArea(const std::string& tag) {
    return std::make_shared<const quelmodal::QMDEGeoArea>(tag, tag, tag, quelmodal::GeoAreaType::zip);
}

std::filesystem::path sourceRoot() {
    const char* root = std::getenv("QUELMO_SOURCE_DIR");
    return root ? root : ".";
}

// The value types a form row's "ValueType" may be stored as ("" for a picker of texts).
bool rowTypeFits(const std::string& rowType, SearchCriterionValueType stored) {
    using T = SearchCriterionValueType;
    static const std::map<std::string, std::set<T>> fitting{
        {"", {T::text}},          {"Integer", {T::whole, T::decimal}},
        {"Currency", {T::whole}}, {"Decimal", {T::decimal}},
        {"Date", {T::date}},      {"Boolean", {T::flag}}};
    auto found = fitting.find(rowType);
    return found != fitting.end() && found->second.count(stored) > 0;
}

TEST(SearchCriteriaTable, EveryRowOfTheShippedSearchFormsHasItsCriterion) {
    std::size_t forms = 0;
    std::set<std::string> rowNames;
    for (const auto& entry : std::filesystem::directory_iterator(sourceRoot() / "QuelmoApp/Resources")) {
        if (entry.path().extension() != ".plist") continue;
        auto read = foundation::PropertyListSerialization::propertyListWithContentsOfFile(entry.path().string());
        ASSERT_TRUE(read.ok()) << entry.path();
        const auto* form = read.value().asDictionary();
        if (!form) continue;
        // A search form is named by its choose type; the contact forms are not search criteria.
        const auto* name = form->find("Name") ? form->find("Name")->asString() : nullptr;
        if (!name || !quelmodal::chooseTypeFromRawValue(*name)) continue;
        ++forms;
        const auto* sections = form->find("Sections") ? form->find("Sections")->asArray() : nullptr;
        ASSERT_TRUE(sections) << *name;
        for (const auto& section : *sections) {
            const auto* rows = section.asDictionary() && section.asDictionary()->find("Rows")
                                   ? section.asDictionary()->find("Rows")->asArray()
                                   : nullptr;
            if (!rows) continue;
            for (const auto& rowValue : *rows) {
                const auto* row = rowValue.asDictionary();
                ASSERT_TRUE(row && row->find("Name") && row->find("Name")->asString()) << *name;
                const std::string rowName = *row->find("Name")->asString();
                rowNames.insert(rowName);
                const auto* criterion = quelmodal::searchCriterionForFormRow(rowName);
                ASSERT_NE(criterion, nullptr) << "row " << rowName << " of " << *name;
                const auto* type = row->find("ValueType");
                const std::string rowType = type && type->asString() ? *type->asString() : "";
                EXPECT_TRUE(rowTypeFits(rowType, criterion->valueType)) << rowName << " is a " << rowType << " row";
                const auto* components = row->find("Components");
                const bool twoBounds = components && components->asInt64() == 2;
                EXPECT_EQ(twoBounds, criterion->isRange()) << rowName << ": a range row sets both bounds";
            }
        }
    }
    EXPECT_EQ(forms, 17u) << "every shipped search form is read";
    EXPECT_EQ(rowNames.size(), 19u) << "the forms' rows name 19 criteria";
    for (const auto& criterion : quelmodal::searchCriteriaTable()) {
        if (criterion.formRowName.empty()) continue;
        EXPECT_TRUE(rowNames.count(std::string(criterion.formRowName))) << criterion.formRowName << " is shipped";
    }
}

TEST(SearchCriteriaTable, NamesAttributesOfTheModelAndEachSavedSearchKeyOnce) {
    auto store = entitytest::openStore();
    auto parameter = entitytest::insert<QMDESearchParameter>(*store);
    const auto& entity = *parameter->entity();
    std::set<quelmodal::SearchRequestParameters::CodingKeys> keys;
    for (const auto& criterion : quelmodal::searchCriteriaTable()) {
        EXPECT_EQ(&quelmodal::searchCriterion(criterion.id), &criterion);
        for (auto attribute : {criterion.storedAttribute, criterion.storedUpperAttribute}) {
            if (attribute.empty()) continue;
            const auto* described = entity.attributeNamed(attribute);
            ASSERT_NE(described, nullptr) << attribute << " is an attribute of " << entity.name();
            using T = SearchCriterionValueType;
            const auto type = described->attributeType;
            const bool isInteger = type == NSAttributeType::integer16 || type == NSAttributeType::integer32 ||
                                   type == NSAttributeType::integer64;
            switch (criterion.valueType) {
                case T::text:
                    EXPECT_EQ(type, NSAttributeType::string) << attribute;
                    break;
                case T::whole:
                    EXPECT_TRUE(isInteger) << attribute;
                    break;
                case T::decimal:
                    EXPECT_EQ(type, NSAttributeType::double_) << attribute;
                    break;
                case T::date:
                    EXPECT_EQ(type, NSAttributeType::date) << attribute;
                    break;
                case T::flag:
                    EXPECT_TRUE(isInteger || type == NSAttributeType::boolean) << attribute;
                    break;
                case T::geoAreas:
                    EXPECT_EQ(type, NSAttributeType::transformable) << attribute;
                    break;
            }
            EXPECT_EQ(quelmodal::searchCriterionForStoredAttribute(attribute), &criterion) << attribute;
        }
        for (auto key : {criterion.savedSearchKey, criterion.savedSearchUpperKey}) {
            if (!key) continue;
            EXPECT_TRUE(keys.insert(*key).second) << quelmodal::SearchRequestParameters::stringValue(*key);
        }
        EXPECT_EQ(criterion.savedSearchUpperKey.has_value(), criterion.isRange() && criterion.savedSearchKey)
            << criterion.storedAttribute;
    }
}

// Values an attribute of each stored type is tried with: texts that each vocabulary knows.
std::vector<Value> probeValues(const coredata::NSAttributeDescription& attribute) {
    switch (attribute.attributeType) {
        case NSAttributeType::string:
            return {Value("purchland"), Value("APPT,2"), Value("eg"), Value("sale"), Value("46.2,6.1"), Value("x")};
        case NSAttributeType::integer16:
        case NSAttributeType::integer32:
        case NSAttributeType::integer64:
            return {Value(std::int64_t{3}), Value(std::int64_t{1})};
        case NSAttributeType::double_:
            return {Value(2.5), Value(5.0)};
        case NSAttributeType::boolean:
            return {Value(true)};
        case NSAttributeType::date:
            return {Value(foundation::Date(86400.0 * 20000 + 43200))};
        case NSAttributeType::transformable:
            return {Value(Value::Array{Value::object(taggedArea("geo-zip-1206"))})};
        default:
            return {};
    }
}

TEST(SearchCriteriaTable, EveryAttributeTheQueryReadsHasItsCriterionAndEveryQueryMemberIsRead) {
    auto store = entitytest::openStore();
    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    // A plain area search, and one with a radius, which a centre or an outline replaces.
    const std::vector<std::function<void(QMDESearchParameter&)>> baselines = {
        [](QMDESearchParameter&) {},
        [](QMDESearchParameter& p) { p.setWithinDistance(5); },
    };
    const auto& entity = *entitytest::insert<QMDESearchParameter>(*store)->entity();
    std::set<std::string> read;
    for (const auto& attribute : entity.attributes()) {
        for (const auto& baseline : baselines) {
            auto plain = entitytest::insert<QMDESearchParameter>(*store);
            baseline(*plain);
            const auto before = queryTree(mapper.convert(*plain, std::nullopt, std::nullopt));
            for (const auto& value : probeValues(attribute)) {
                auto probed = entitytest::insert<QMDESearchParameter>(*store);
                baseline(*probed);
                probed->setValueForKey(value, attribute.name);
                if (queryTree(mapper.convert(*probed, std::nullopt, std::nullopt)) != before)
                    read.insert(attribute.name);
            }
        }
    }
    EXPECT_GE(read.size(), 20u) << "the probes reach the query";
    for (const auto& name : read)
        EXPECT_NE(quelmodal::searchCriterionForStoredAttribute(name), nullptr)
            << "the query reads " << name << ", which no criterion names";
    for (const auto& criterion : quelmodal::searchCriteriaTable()) {
        if (criterion.queryMember.empty()) continue;
        EXPECT_TRUE(read.count(std::string(criterion.storedAttribute)))
            << criterion.storedAttribute << " has the query member " << criterion.queryMember << " but is not read";
    }
}

// A typical value of each criterion that has a query member.
void setTypicalValue(SearchCriteria& criteria, const quelmodal::SearchCriterion& criterion) {
    using T = SearchCriterionValueType;
    static const std::map<SearchCriterionID, std::string> texts{{SearchCriterionID::chooseType, "rentoffice"},
                                                                {SearchCriterionID::objectType, "APPT,1"},
                                                                {SearchCriterionID::offerType, "sale"},
                                                                {SearchCriterionID::floor, "eg"},
                                                                {SearchCriterionID::polygonPath, "_p~iF~ps|U"}};
    switch (criterion.valueType) {
        case T::text:
            criteria.set(criterion.id, texts.at(criterion.id));
            break;
        case T::whole:
            criteria.set(criterion.id, std::int64_t{3}, std::int64_t{7});
            break;
        case T::decimal:
            criteria.set(criterion.id, 2.5, 4.5);
            break;
        case T::flag:
            criteria.set(criterion.id, std::int64_t{1});
            break;
        case T::date:
            criteria.set(criterion.id, foundation::Date(86400.0 * 20000 + 43200));
            break;
        case T::geoAreas:
            criteria.set(criterion.id, quelmodal::SearchCriterionAreas{taggedArea("geo-zip-1206")});
            break;
    }
}

DocumentTree memberOf(const DocumentTree& document, std::string_view path) {
    const DocumentTree* at = &document;
    std::size_t start = 0;
    while (true) {
        const auto dot = path.find('.', start);
        const std::string name(path.substr(start, dot == std::string_view::npos ? path.npos : dot - start));
        if (!at->is_object() || !at->contains(name)) return nullptr;
        at = &(*at)[name];
        if (dot == std::string_view::npos) return *at;
        start = dot + 1;
    }
}

TEST(SearchCriteriaTable, EachCriterionBecomesTheQueryMemberItNamesWithoutAStore) {
    const auto empty = queryTree(quelmodal::searchListingsQuery(SearchCriteria(), std::nullopt, std::nullopt));
    std::size_t withMember = 0;
    for (const auto& criterion : quelmodal::searchCriteriaTable()) {
        if (criterion.queryMember.empty()) continue;
        ++withMember;
        SearchCriteria criteria;
        setTypicalValue(criteria, criterion);
        const auto query = queryTree(quelmodal::searchListingsQuery(criteria, std::nullopt, std::nullopt));
        const auto member = memberOf(query, criterion.queryMember);
        EXPECT_FALSE(member.is_null()) << criterion.queryMember << " is written: " << query.dump();
        EXPECT_NE(member, memberOf(empty, criterion.queryMember)) << criterion.queryMember << " carries the criterion";
    }
    EXPECT_EQ(withMember, 23u);
}

TEST(SearchCriteriaMapping, TheQueryAndTheSavedSearchOnlyReadTheParameter) {
    auto store = entitytest::openStore();
    auto parameter = entitytest::insert<QMDESearchParameter>(*store);
    parameter->setNearBy("46.2,6.1");
    parameter->setWithinRange("5km");
    parameter->setRentFrom(1000);
    store->saveData();
    ASSERT_FALSE(store->hasChanges());
    ASSERT_FALSE(parameter->searchTypeValue());

    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    const auto query = queryTree(mapper.convert(*parameter, 20, 1));
    EXPECT_EQ(query["monthlyRent"], DocumentTree::parse(R"({"from":1000})"));
    const quelmodal::SearchRequestParameters saved(parameter);
    EXPECT_EQ(saved.nearBy(), "46.2,6.1") << "a radius search, derived from the centre";

    EXPECT_FALSE(parameter->searchTypeValue()) << "the derived search type is not stored";
    EXPECT_FALSE(store->hasChanges()) << "reading the criteria leaves the record as it was";
    EXPECT_EQ(SearchCriteria::read(*parameter).searchType(), parameter->searchType())
        << "the criteria derive the type the parameter does";
}

}  // namespace
