/*
 * Exercises an alert record in a store that is saved and opened again: its preview image list, its
 * local flag and its links to listings and a search parameter. Each test fills records in memory
 * first, then swaps in the reopened store and fetches the alert anew, so the later checks read
 * what was persisted. The second test also reaches the alert through the store's own list and a
 * fetch request.
 */
#include <gtest/gtest.h>

#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"

namespace {

using namespace entitytest;
using quelmodal::QMDEItem;
using quelmodal::QMDESearchParameter;
using quelmodal::QMDESNSSubscription;

std::vector<std::string> texts(const std::vector<foundation::URL>& urls) {
    std::vector<std::string> out;
    for (const auto& u : urls) out.push_back(u.absoluteString());
    return out;
}

TEST(QMDESNSSubscription, PreviewImagesKeepTheThreeNewestFirstThroughTheStoreFile) {
    auto store = openStore();
    auto alert = insert<QMDESNSSubscription>(*store);
    EXPECT_EQ(alert->previewImageURLs(), std::vector<foundation::URL>{}) << "a fresh alert has none";
    EXPECT_EQ(alert->previewImageURLsRaw(), std::nullopt);
    // Each address goes to the front and the list is cut to three, so after a, b, c, d the first
    // one, a, has dropped out.
    for (const char* name : {"a", "b", "c", "d"})
        alert->addPreviewImageURL(url(std::string("https://img.test/") + name));
    EXPECT_EQ(texts(alert->previewImageURLs()),
              (std::vector<std::string>{"https://img.test/d", "https://img.test/c", "https://img.test/b"}));

    store = saveAndReopen(store);
    // The earlier pointer came from the store before reopening, so the alert has to be fetched
    // again.
    alert = onlyOf<QMDESNSSubscription>(*store);
    ASSERT_TRUE(alert);
    EXPECT_EQ(texts(alert->previewImageURLs()),
              (std::vector<std::string>{"https://img.test/d", "https://img.test/c", "https://img.test/b"}));
    // Adding d to d, c, b gives d, d, c: the existing d is neither moved nor merged, and b falls
    // off the end.
    alert->addPreviewImageURL(url("https://img.test/d"));
    EXPECT_EQ(texts(alert->previewImageURLs()),
              (std::vector<std::string>{"https://img.test/d", "https://img.test/d", "https://img.test/c"}))
        << "duplicates are kept";
}

TEST(QMDESNSSubscription, ListingsCriteriaAndTheLocalFlag) {
    auto store = openStore();
    auto alert = insert<QMDESNSSubscription>(*store);
    EXPECT_TRUE(alert->itemsArray().empty());
    EXPECT_TRUE(alert->isLocalSubscription());
    // An empty id counts like a missing one, so the alert stays local until it has a real id.
    alert->setSubscriptionID("");
    EXPECT_TRUE(alert->isLocalSubscription());
    alert->setSubscriptionID("alert-17");
    EXPECT_FALSE(alert->isLocalSubscription());

    auto parameter = insert<QMDESearchParameter>(*store);
    alert->setParameter(parameter);
    for (const char* id : {"1", "2"}) {
        auto item = insert<QMDEItem>(*store);
        item->setAdvID(id);
        // The link is set from the listing's side alone; itemsArray() on the alert must pick it up
        // through the inverse.
        item->setSubscriptions({alert});
    }
    store = saveAndReopen(store);
    alert = onlyOf<QMDESNSSubscription>(*store);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->subscriptionID(), "alert-17");
    EXPECT_EQ(alert->itemsArray().size(), 2u);
    ASSERT_TRUE(alert->parameter());
    EXPECT_EQ(alert->parameter()->snsSubscription(), alert);

    auto listed = store->snsSubscriptions();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front(), alert);
    auto fetched = store->managedObjectContext()->executeFetchRequest(QMDESNSSubscription::fetchRequest());
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(fetched.value().size(), 1u);
    EXPECT_EQ(QMDEItem::fetchRequest().entityName(), "Item");
}

}  // namespace
