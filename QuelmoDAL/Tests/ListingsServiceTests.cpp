// The listings and listing-detail clients against the local listing service.

#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Helpers/Array+Additions.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using namespace entitytest;
using foundation::RunLoop;
using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;
using quelmodal::ListingItems;
using quelmodal::QMDEItem;
using quelmodal::QMDListingDataMapper;

/// The real URL session, recording the "ids" of every request and the order answers arrive in.
class RecordingSession final : public qmnetwork::QMSession {
public:
    RecordingSession()
        : inner_(std::make_shared<qmnetwork::URLSessionQMSession>(
              foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()))) {}

    qmnetwork::DataTask loadAny(const qmnetwork::AnyHttpResource& resource,
                                foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) override {
        std::string query = resource.urlRequest().url() ? resource.urlRequest().url()->query().value_or("") : "";
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(query);
        }
        return inner_->loadAny(
            resource, [this, query, completion = std::move(completion)](foundation::Result<std::any> outcome) mutable {
                {
                    std::lock_guard lock(mutex_);
                    arrived_.push_back(query);
                }
                RunLoop::main().wakeUp();
                completion(std::move(outcome));
            });
    }
    std::vector<std::string> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<std::string> arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    std::shared_ptr<qmnetwork::URLSessionQMSession> inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
    std::vector<std::string> arrived_;
};

std::vector<std::string> knownIds(std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(std::to_string(3000000001LL + 10LL * static_cast<long long>(i)));
    return ids;
}

std::vector<std::string> idsOf(const ListingItems& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item->advID().value_or(""));
    return ids;
}

std::size_t idCountOfQuery(const std::string& query) {
    return query.empty() ? 0 : static_cast<std::size_t>(std::count(query.begin(), query.end(), ',')) + 1;
}

struct Loaded {
    std::optional<foundation::Result<ListingItems>> result;
    bool onMain = false;
};

class ListingsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        store = openStore();
        session = std::make_shared<RecordingSession>();
        listings = quelmodal::ListingsService::create(
            std::make_shared<QMDListingDataMapper>(store->managedObjectContext()), session);
    }

    Loaded load(std::vector<std::string> ids) {
        auto loaded = std::make_shared<Loaded>();
        listings->loadListings(std::move(ids), [loaded](foundation::Result<ListingItems> result) {
            loaded->onMain = foundation::Thread::isMainThread();
            loaded->result = std::move(result);
        });
        EXPECT_FALSE(loaded->result) << "never before the call returns";
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return loaded->result.has_value(); }, 60));
        return *loaded;
    }

    std::shared_ptr<ListingService> service;
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<RecordingSession> session;
    std::shared_ptr<quelmodal::ListingsService> listings;
};

TEST_F(ListingsServiceTest, IdsGoInPiecesOfAtMost99AndComeBackMappedOnTheMainQueue) {
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
        {99, {99}}, {100, {99, 1}}, {250, {99, 99, 52}}};
    std::size_t alreadySent = 0;
    for (const auto& [count, pieces] : cases) {
        const auto ids = knownIds(count);
        auto loaded = load(ids);
        ASSERT_TRUE(loaded.result && loaded.result->ok()) << count;
        EXPECT_TRUE(loaded.onMain);
        const auto sent = session->sent();
        std::vector<std::size_t> sizes;
        for (std::size_t i = alreadySent; i < sent.size(); ++i) sizes.push_back(idCountOfQuery(sent[i]));
        alreadySent = sent.size();
        EXPECT_EQ(sizes, pieces) << count << " ids";
        auto got = idsOf(loaded.result->value());
        std::sort(got.begin(), got.end());
        auto expected = ids;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << count;
    }
    std::string firstQuery = session->sent().front();
    for (std::size_t at; (at = firstQuery.find("%2C")) != std::string::npos;) firstQuery.replace(at, 3, ",");
    std::string joined;
    for (const auto& id : knownIds(99)) joined += (joined.empty() ? "" : ",") + id;
    EXPECT_EQ(firstQuery, "ids=" + joined) << "the ids joined by commas in the given order";

    auto empty = load({});
    ASSERT_TRUE(empty.result && empty.result->ok());
    EXPECT_TRUE(empty.result->value().empty());
    EXPECT_TRUE(empty.onMain);
    EXPECT_EQ(session->sent().size(), alreadySent) << "nothing is sent for no ids";
}

TEST_F(ListingsServiceTest, AnswersAreMappedInTheirOrderOfArrival) {
    ListingServiceFault hold;
    hold.route = "listings/listings";
    hold.delayUntilReleased = true;
    hold.times = 1;
    ASSERT_TRUE(service->setFault(hold).ok());
    const auto ids = knownIds(110);
    auto loaded = std::make_shared<Loaded>();
    listings->loadListings(ids,
                           [loaded](foundation::Result<ListingItems> result) { loaded->result = std::move(result); });
    ASSERT_TRUE(service->waitUntilHeld(1).ok());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return session->arrived().size() == 1; }, 60));
    ASSERT_TRUE(service->release().ok());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return loaded->result.has_value(); }, 60));
    ASSERT_TRUE(loaded->result->ok());

    const auto arrived = session->arrived();
    ASSERT_EQ(arrived.size(), 2u);
    const auto pieces = quelmodal::chunked(ids, 99);
    const bool smallFirst = idCountOfQuery(arrived[0]) == 11;
    std::vector<std::string> expected = smallFirst ? pieces[1] : pieces[0];
    const auto& second = smallFirst ? pieces[0] : pieces[1];
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(idsOf(loaded->result->value()), expected) << "arrival order, each answer in the ids' order";
}

TEST_F(ListingsServiceTest, OneFailedPieceIsLeftOutAndAllFailedGivesTheLastErrorAndOneWarning) {
    auto log = objectstoretest::CapturedLog::install();
    ListingServiceFault failOnce;
    failOnce.route = "listings/listings";
    failOnce.status = 500;
    failOnce.times = 1;
    ASSERT_TRUE(service->setFault(failOnce).ok());
    auto partial = load(knownIds(100));
    ASSERT_TRUE(partial.result && partial.result->ok()) << "one piece answered";
    const std::size_t got = partial.result->value().size();
    EXPECT_TRUE(got == 99 || got == 1) << got;
    EXPECT_EQ(log->count("Failed to load listings data: "), 0u);

    ListingServiceFault failAll;
    failAll.route = "listings/listings";
    failAll.status = 503;
    ASSERT_TRUE(service->setFault(failAll).ok());
    auto failed = load(knownIds(100));
    ASSERT_TRUE(failed.result);
    ASSERT_FALSE(failed.result->ok());
    EXPECT_TRUE(failed.onMain);
    auto* http = dynamic_cast<const qmutils::HttpError*>(failed.result->error().get());
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 503);
    EXPECT_EQ(log->count("Failed to load listings data: "), 1u);

    // The bridge hands an empty array and the error.
    ASSERT_TRUE(service->reset().ok());
    ASSERT_TRUE(service->setFault(failAll).ok());
    quelmodal::ListingsServiceObjc bridge(store->managedObjectContext());
    std::optional<std::pair<ListingItems, foundation::ErrorPtr>> bridged;
    bridge.loadListings(knownIds(3), [&](ListingItems items, foundation::ErrorPtr error) {
        bridged.emplace(std::move(items), std::move(error));
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return bridged.has_value(); }, 60));
    EXPECT_TRUE(bridged->first.empty());
    EXPECT_TRUE(bridged->second);
    qmcore::QMCLog::sharedInstance().setCustomLoggers({});
}

TEST_F(ListingsServiceTest, DetailLoadWritesTheFullRecord) {
    auto details = quelmodal::ListingDetailsService::create(
        std::make_shared<QMDListingDataMapper>(store->managedObjectContext()), session);
    const std::string id = knownIds(1).front();
    details->loadListingDetails(id);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !fetchAllOf<QMDEItem>(*store).empty(); }, 60))
        << "a load without completion still maps";
    auto item = onlyOf<QMDEItem>(*store);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->advID(), id);
    EXPECT_TRUE(item->title().has_value());
    EXPECT_TRUE(item->featuresLabel().has_value()) << "a detail column";

    std::optional<foundation::Result<ListingItems>> unknown;
    details->loadListingDetails("1", [&](foundation::Result<ListingItems> result) { unknown = std::move(result); });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return unknown.has_value(); }, 60));
    ASSERT_TRUE(unknown->ok());
    EXPECT_TRUE(unknown->value().empty());
    EXPECT_EQ(fetchAllOf<QMDEItem>(*store).size(), 1u);
}

TEST(ArrayHelpers, ChunkedAndDifference) {
    using quelmodal::chunked;
    using quelmodal::operator-;
    EXPECT_EQ(chunked(std::vector<int>{1, 2, 3, 4, 5}, 3), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5}}));
    EXPECT_TRUE(chunked(std::vector<int>{}, 3).empty());
    EXPECT_EQ((std::vector<int>{1, 2, 2, 3} - std::vector<int>{2}), (std::vector<int>{1, 3}));
    EXPECT_EQ((std::vector<int>{1, 1} - std::vector<int>{}), (std::vector<int>{1, 1}));
}

}  // namespace
