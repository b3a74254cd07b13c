// The service's category rules of alert queries against the client's
// vocabularies, entry by entry: a choose type or object type selects the same
// categories, in the same order, and leaves out the same ones.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "tools/listing-service/AlertQueryFilter.hpp"

namespace {

using Categories = std::vector<std::string>;

// A code without a rule keeps every category, as the client's empty list does.
std::pair<Categories, Categories> serviceRuleOf(std::string_view code) {
    const auto* rule = listingservice::alertCategoryRule(code);
    if (!rule) return {};
    return {rule->categories, rule->excluded};
}

template <class Kind>
std::vector<Kind> everyCase(std::size_t count) {
    std::vector<Kind> cases;
    for (std::size_t i = 0; i < count; ++i) cases.push_back(static_cast<Kind>(i));
    return cases;
}

TEST(CategoryVocabulary, EveryChooseTypeAndObjectTypeSelectsTheClientsCategories) {
    std::set<std::string> clientCodes;
    for (auto kind : everyCase<quelmodal::ChooseType>(33)) {
        const std::string code(quelmodal::rawValue(kind));
        ASSERT_EQ(quelmodal::chooseTypeFromRawValue(code), kind) << "33 choose types";
        clientCodes.insert(code);
        const auto [categories, excluded] = serviceRuleOf(code);
        EXPECT_EQ(categories, quelmodal::categories(kind)) << code;
        EXPECT_EQ(excluded, quelmodal::excludeCategories(kind).value_or(Categories{})) << code;
    }
    for (auto kind : everyCase<quelmodal::ObjectType>(44)) {
        const std::string code(quelmodal::rawValue(kind));
        ASSERT_EQ(quelmodal::objectTypeFromRawValue(code), kind) << "44 object types";
        clientCodes.insert(code);
        const auto [categories, excluded] = serviceRuleOf(code);
        EXPECT_EQ(categories, quelmodal::categories(kind)) << code;
        EXPECT_EQ(excluded, quelmodal::excludeCategories(kind)) << code;
    }
    for (const auto& code : listingservice::alertCategoryRuleCodes())
        EXPECT_TRUE(clientCodes.count(code)) << code << " is no code of the client";
}

}  // namespace
