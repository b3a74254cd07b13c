// The alerts client against the local listing service's alert routes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/QMDESearchParameter+Import.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/AlertsService.hpp"
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/RecordingTracking.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using namespace entitytest;
using quelmo::test::ListingServiceFault;
using quelmodal::AlertsService;
using quelmodal::AlertsServiceError;
using quelmodal::QMDEItem;
using quelmodal::QMDESearchParameter;
using quelmodal::QMDESNSSubscription;
using SearchAlert = AlertsService::SearchAlert;

template <class T>
struct Outcome {
    bool called = false;
    bool onMainThread = false;
    std::optional<foundation::Result<T>> result;
};

std::string categoryOf(const foundation::ErrorPtr& error) {
    const auto* shape = qmutils::asQMError(error);
    return shape ? shape->category() : std::string("other");
}

class AlertsClient : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("de_CH"));
        quelmodal::QMDTracking::setShared(tracking);
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        store = openStore();
        // The listings client writes into the test's store: a second store on the same file
        // (the shared object service's) would lock it.
        service = std::make_shared<AlertsService>(
            quelmodal::ListingsService::create(
                std::make_shared<quelmodal::QMDListingDataMapper>(store->managedObjectContext()),
                qmnetwork::URLSessionQMSession::shared()),
            qmnetwork::URLSessionQMSession::shared(), quelmodal::AlertsDataMapper(),
            quelmodal::QMDServiceFactory::cognitoAuthenticationService());
    }
    void TearDown() override {
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }

    template <class T, class Start>
    foundation::Result<T> run(Start start, bool* onMain = nullptr) {
        auto outcome = std::make_shared<Outcome<T>>();
        start([outcome](foundation::Result<T> result) {
            outcome->called = true;
            outcome->onMainThread = foundation::Thread::isMainThread();
            outcome->result.emplace(std::move(result));
        });
        EXPECT_TRUE(clock.runUntil([&] { return outcome->called; }, 60));
        if (onMain) *onMain = outcome->onMainThread;
        if (!outcome->result) return foundation::NSError::withDescription("test", 1, "no completion");
        return std::move(*outcome->result);
    }

    std::shared_ptr<QMDESNSSubscription> subscription(const std::string& name, const std::string& tag) {
        auto parameter = insert<QMDESearchParameter>(*store);
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            std::make_shared<quelmodal::QMDEGeoArea>(tag, tag, tag, quelmodal::GeoAreaType::place)});
        parameter->setOffertype("rent");
        auto alert = insert<QMDESNSSubscription>(*store);
        alert->setName(name);
        alert->setParameter(parameter);
        return alert;
    }
    foundation::Result<quelmodal::AlertPayload> create(const std::shared_ptr<QMDESNSSubscription>& alert,
                                                       const std::string& token = "aa01") {
        return run<quelmodal::AlertPayload>([&](auto done) { service->createAlert(alert, token, std::move(done)); });
    }
    foundation::Result<std::vector<SearchAlert>> fetch(const std::string& token = "aa01") {
        return run<std::vector<SearchAlert>>([&](auto done) { service->fetchAlerts(token, std::move(done)); });
    }

    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<quelmodaltest::RecordingTracking> tracking = std::make_shared<quelmodaltest::RecordingTracking>();
    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<AlertsService> service;
};

TEST_F(AlertsClient, CreateLinksTheSubscriptionAndFetchListsIt) {
    auto alert = subscription("Flats", "geo-a");
    bool onMain = false;
    auto created =
        run<quelmodal::AlertPayload>([&](auto done) { service->createAlert(alert, "aa01", std::move(done)); }, &onMain);
    ASSERT_TRUE(created) << created.error()->localizedDescription();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(alert->subscriptionID(), created.value().identifier);
    EXPECT_EQ(alert->recipient(), "aa01");

    auto listed = fetch();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].identifier, *alert->subscriptionID());
    EXPECT_EQ(listed.value()[0].status, SearchAlert::Status::active);
    EXPECT_EQ(listed.value()[0].offerType(), "rent");
    EXPECT_TRUE(AlertsService::subtract(listed.value(), {alert}).empty());

    auto stranger = insert<QMDESNSSubscription>(*store);
    EXPECT_EQ(AlertsService::subtract(listed.value(), {stranger}).size(), 1u);

    ASSERT_TRUE(
        listing->controlAnswer("POST", "alerts/" + *alert->subscriptionID() + "/status", R"({"status":"PAUSED"})"));
    auto paused = fetch();
    ASSERT_FALSE(paused) << "an unknown status fails the whole fetch";
    const auto* shape = qmutils::asQMError(paused.error());
    ASSERT_TRUE(shape);
    EXPECT_NE(shape->message().find("Parsing failed"), std::string::npos) << shape->message();
    EXPECT_NE(shape->message().find("PAUSED"), std::string::npos) << shape->message();
}

TEST_F(AlertsClient, CreateAlertsWritesEachAnswerIntoItsOwnSubscription) {
    auto first = subscription("Same", "geo-a");
    auto second = subscription("Same", "geo-b");
    auto created = run<std::vector<quelmodal::AlertPayload>>([&](auto done) {
        service->createAlerts({first, second}, "aa01", std::move(done));
    });
    ASSERT_TRUE(created);
    EXPECT_EQ(created.value().size(), 2u);
    ASSERT_TRUE(first->subscriptionID() && second->subscriptionID());
    EXPECT_NE(*first->subscriptionID(), *second->subscriptionID());
    auto listed = fetch().value();
    for (const auto& alert : listed) {
        const auto& owner = alert.identifier == *first->subscriptionID() ? first : second;
        EXPECT_NE(alert.query.find(owner == first ? "loc=geo-a" : "loc=geo-b"), std::string::npos) << alert.query;
    }
    bool onMain = false;
    auto none = run<std::vector<quelmodal::AlertPayload>>(
        [&](auto done) { service->createAlerts({}, "aa01", std::move(done)); }, &onMain);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
    EXPECT_TRUE(onMain);
}

TEST_F(AlertsClient, PatchIsConfirmedOnlyByTheSameIdentifierNameAndQuery) {
    auto alert = subscription("Flats", "geo-a");
    ASSERT_TRUE(create(alert));
    auto patched = run<void>([&](auto done) { service->patchAlert(alert, alert->parameter(), std::move(done)); });
    EXPECT_TRUE(patched) << patched.error()->localizedDescription();

    for (const std::string& answer :
         {R"({"identifier":")" + *alert->subscriptionID() +
              R"(","name":"Other","language":"de","query":"cht=rentflat&loc=geo-a"})",
          std::string(R"({"identifier":"another","name":"Flats","language":"de","query":"cht=rentflat&loc=geo-a"})")}) {
        ASSERT_TRUE(listing->setFault({.route = "sns/inquiries/(.+)", .body = answer, .times = 1}));
        auto refused = run<void>([&](auto done) { service->patchAlert(alert, alert->parameter(), std::move(done)); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(categoryOf(refused.error()), "patchOperationFailed");
    }
    auto unlinked = subscription("New", "geo-b");
    auto noIdentifier =
        run<void>([&](auto done) { service->patchAlert(unlinked, unlinked->parameter(), std::move(done)); });
    ASSERT_FALSE(noIdentifier);
    EXPECT_EQ(qmutils::asQMError(noIdentifier.error())->message(), "Invalid identifier!");
    EXPECT_FALSE(unlinked->subscriptionID());
}

TEST_F(AlertsClient, APatchAnswerConfirmsOnlyTheQuerySentInAnyOrderOfItsPieces) {
    auto alert = subscription("Flats", "geo-a");
    ASSERT_TRUE(create(alert));
    auto listed = fetch();
    ASSERT_TRUE(listed && listed.value().size() == 1u);
    const std::string sent = listed.value()[0].query;
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= sent.size();) {
        const auto end = std::min(sent.find('&', start), sent.size());
        pieces.push_back(sent.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GE(pieces.size(), 3u) << sent;
    auto joined = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const auto& part : parts) text += (text.empty() ? "" : "&") + part;
        return text;
    };
    auto withOtherArea = sent;
    const auto at = withOtherArea.find("loc=geo-a");
    ASSERT_NE(at, std::string::npos) << sent;
    withOtherArea.replace(at, 9, "loc=geo-b");
    const std::vector<std::string> reversed(pieces.rbegin(), pieces.rend());
    std::vector<std::string> shorter = pieces;
    shorter.erase(std::remove_if(shorter.begin(), shorter.end(),
                                 [](const std::string& piece) {
                                     return !piece.starts_with("loc=") && !piece.starts_with("cht=");
                                 }),
                  shorter.end());
    ASSERT_LT(shorter.size(), pieces.size());

    struct Case {
        std::string query;
        bool confirmed;
        const char* name;
    };
    const std::vector<Case> cases = {
        {joined(reversed), true, "the same pieces in another order"},
        {withOtherArea, false, "another area"},
        {sent + "&ani=true", false, "a piece more"},
        {joined(shorter), false, "pieces fewer"},
        {sent + "&" + pieces.front(), false, "a piece twice"},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = {
            {"identifier", *alert->subscriptionID()}, {"name", "Flats"}, {"language", "de"}, {"query", c.query}};
        ASSERT_TRUE(listing->setFault({.route = "sns/inquiries/(.+)", .body = answer.dump(), .times = 1}));
        auto patched = run<void>([&](auto done) { service->patchAlert(alert, alert->parameter(), std::move(done)); });
        if (c.confirmed) {
            EXPECT_TRUE(patched) << c.name << ": " << patched.error()->localizedDescription();
        } else {
            ASSERT_FALSE(patched) << c.name;
            EXPECT_EQ(categoryOf(patched.error()), "patchOperationFailed") << c.name;
        }
    }
}

TEST_F(AlertsClient, DeleteOneAndManyWithEscapedIdentifiers) {
    auto first = subscription("A", "geo-a");
    auto second = subscription("B", "geo-b");
    ASSERT_TRUE(create(first));
    ASSERT_TRUE(create(second));
    EXPECT_TRUE(run<void>([&](auto done) { service->deleteAlert(*first->subscriptionID(), std::move(done)); }));
    bool onMain = false;
    auto many = run<void>(
        [&](auto done) {
            service->deleteAlerts({*second->subscriptionID(), "x/../y"}, std::move(done));
        },
        &onMain);
    EXPECT_FALSE(many) << "one of two failed";
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(fetch().value().empty()) << "the one that succeeded is deleted";
    auto log = nlohmann::json::parse(listing->controlAnswer("GET", "requests").value());
    bool escaped = false;
    for (const auto& entry : log) escaped = escaped || entry["target"] == "/sns/inquiries/x%2F..%2Fy";
    EXPECT_TRUE(escaped) << "the identifier is one path segment";
    EXPECT_TRUE(run<void>([&](auto done) { service->deleteAlerts({}, std::move(done)); }));
}

TEST_F(AlertsClient, AnAreaTagWithQuerySyntaxStaysOneValueThroughTheServer) {
    auto alert = subscription("Injected", "geo&cht=buyhouse");
    ASSERT_TRUE(create(alert));
    auto listed = fetch();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 1u);
    foundation::ValueDictionary pieces;
    const std::string& query = listed.value()[0].query;
    std::size_t start = 0;
    int chooseTypes = 0;
    while (start < query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const auto piece = query.substr(start, end - start);
        const auto equals = piece.find('=');
        ASSERT_NE(equals, std::string::npos) << query;
        if (piece.substr(0, equals) == "cht") ++chooseTypes;
        pieces.set(piece.substr(0, equals), piece.substr(equals + 1));
        start = end + 1;
    }
    EXPECT_EQ(chooseTypes, 1) << query;
    auto model = quelmodal::DictionaryDecoder::decode<quelmodal::SearchRequestParameters>(pieces);
    ASSERT_TRUE(model);
    EXPECT_EQ(quelmodal::queryValueDecoded(model.value().location().value_or("")), "geo&cht=buyhouse");
    auto imported = quelmodal::makeSearchParameter(model.value(), {}, listed.value()[0].offerType(),
                                                   *store->managedObjectContext());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->choosetype(), "rentflat");
    EXPECT_EQ(imported->offertype(), "rent");
}

TEST_F(AlertsClient, LoadItemsForAlertUnlinksWhatTheServerNoLongerReturnsFromThisAlertOnly) {
    auto& alerts = service;
    EXPECT_EQ(alerts->managedObjectContext(), store->managedObjectContext());
    auto alert = subscription("Flats", "geo-a");
    auto other = subscription("Houses", "geo-b");
    auto stored = [&](const std::string& id, std::vector<std::shared_ptr<QMDESNSSubscription>> links) {
        auto item = insert<QMDEItem>(*store);
        item->setAdvID(id);
        item->setSubscriptions(links);
        return item;
    };
    auto first = stored("3000000001", {alert});
    auto second = stored("3000000011", {alert});
    auto withdrawn = stored("3000000021", {alert, other});
    store->saveData();
    ASSERT_TRUE(listing->controlAnswer("PATCH", "listings", R"({"id":"3000000021","deleted":true})"));

    using Items = std::vector<std::shared_ptr<QMDEItem>>;
    auto load = [&](bool* onMain) {
        return run<Items>([&](auto done) { alerts->loadItemsForAlert(alert, std::move(done)); }, onMain);
    };
    bool onMain = false;
    auto loaded = load(&onMain);
    ASSERT_TRUE(loaded) << loaded.error()->localizedDescription();
    EXPECT_TRUE(onMain);
    ASSERT_EQ(loaded.value().size(), 2u);
    EXPECT_NE(first->timestamp(), second->timestamp()) << "the listings' own update times";
    const auto& newer = first->timestamp() > second->timestamp() ? first : second;
    const auto& older = newer == first ? second : first;
    EXPECT_EQ(loaded.value(), (Items{newer, older})) << "newest first";
    EXPECT_EQ(withdrawn->subscriptions(), std::vector<std::shared_ptr<QMDESNSSubscription>>{other})
        << "the withdrawn listing stays in its other alert";
    EXPECT_EQ(alert->itemsArray().size(), 2u);
    EXPECT_FALSE(store->hasChanges()) << "the context is saved";

    older->setHasSeen(true);
    auto again = load(nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), (Items{older, newer})) << "seen first";

    // None returned: nothing is unlinked or saved.
    newer->setHasSeen(true);
    ASSERT_TRUE(listing->setFault({.route = "listings/listings", .body = R"({"listings":[]})", .times = 1}));
    auto none = load(nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
    EXPECT_EQ(alert->itemsArray().size(), 2u);
    EXPECT_TRUE(store->hasChanges()) << "the seen flag is still unsaved";

    // No stored listings: at once, nothing sent.
    auto empty = subscription("Empty", "geo-c");
    bool called = false;
    alerts->loadItemsForAlert(empty, [&](foundation::Result<Items> result) {
        called = true;
        EXPECT_TRUE(result && result.value().empty());
    });
    EXPECT_TRUE(called);
}

TEST_F(AlertsClient, TheBridgeIsNamedAlertsServiceAndPassesRecordsAndIdentifiers) {
    auto bridge = std::dynamic_pointer_cast<quelmodal::AlertsServiceObjc>(
        foundation::ClassRegistry::shared().create("AlertsService"));
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->className(), "AlertsService");
    quelmodal::AlertsServiceObjc onStore(store->managedObjectContext());
    EXPECT_EQ(onStore.service()->managedObjectContext(), store->managedObjectContext());

    auto alert = subscription("Flats", "geo-a");
    std::optional<std::string> identifier;
    foundation::ErrorPtr error;
    bool created = false;
    onStore.createAlertFor(alert, "aa01", [&](std::optional<std::string> id, foundation::ErrorPtr e) {
        created = true;
        identifier = std::move(id);
        error = std::move(e);
    });
    ASSERT_TRUE(clock.runUntil([&] { return created; }, 60));
    ASSERT_FALSE(error) << error->localizedDescription();
    EXPECT_EQ(identifier, alert->subscriptionID());

    auto item = insert<QMDEItem>(*store);
    item->setAdvID("3000000001");
    item->setSubscriptions({alert});
    ASSERT_TRUE(listing->setFault({.route = "listings/listings", .status = 503}));
    bool loaded = false;
    std::vector<std::shared_ptr<QMDEItem>> items{item};
    onStore.loadItemsForAlert(alert, [&](std::vector<std::shared_ptr<QMDEItem>> records, foundation::ErrorPtr e) {
        loaded = true;
        items = std::move(records);
        error = std::move(e);
    });
    ASSERT_TRUE(clock.runUntil([&] { return loaded; }, 60));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(error);
    EXPECT_EQ(item->subscriptions().size(), 1u) << "a failed load unlinks nothing";
}

TEST_F(AlertsClient, WithoutATokenNothingIsSent) {
    ASSERT_TRUE(listing->setFault({.route = "oauth2/token", .status = 401}));
    auto alert = subscription("Flats", "geo-a");
    auto created = create(alert);
    ASSERT_FALSE(created);
    EXPECT_EQ(qmutils::asQMError(created.error())->message(), "Invalid access token !");
    EXPECT_EQ(qmutils::asQMError(created.error())->code(), -1);
    auto log = nlohmann::json::parse(listing->controlAnswer("GET", "requests").value());
    for (const auto& entry : log) EXPECT_EQ(entry["target"].get<std::string>().find("/sns/"), std::string::npos);
}

TEST_F(AlertsClient, ARevokedTokenIsAnHttpFailure) {
    auto alert = subscription("Flats", "geo-a");
    ASSERT_TRUE(create(alert));
    ASSERT_TRUE(listing->controlAnswer("POST", "tokens/revoke"));
    auto listed = fetch();
    ASSERT_FALSE(listed);
    const auto* http = dynamic_cast<const qmutils::HttpError*>(listed.error().get());
    ASSERT_TRUE(http) << listed.error()->localizedDescription();
    EXPECT_EQ(http->statusCode(), 401);
}

}  // namespace
