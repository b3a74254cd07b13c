// The search client and its bridge against the local listing service: pages
// asked for at once and put back in order, failed pages, the count and its cap.

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

using foundation::RunLoop;
using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchItems;
using SearchBody = nlohmann::json;

/// The real URL session, recording each request's body and the "from" of each answer as it arrives.
class RecordingSearchSession final : public qmnetwork::QMSession {
public:
    RecordingSearchSession()
        : inner_(std::make_shared<qmnetwork::URLSessionQMSession>(
              foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()))) {}

    qmnetwork::DataTask loadAny(const qmnetwork::AnyHttpResource& resource,
                                foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) override {
        const auto& body = resource.urlRequest().httpBody();
        // A request without a body is parsed from the text null. The last argument turns
        // exceptions off, so malformed text gives a discarded value here instead of throwing.
        auto sent = SearchBody::parse(body ? body->toString() : std::string("null"), nullptr, false);
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(sent);
            // The flag is sticky: one request with the header is enough to keep it true for the
            // rest of the test.
            authorized_ = authorized_ || resource.urlRequest().valueForHTTPHeaderField("Authorization").has_value();
        }
        // The copy of the body travels with the request, so its "from" can be noted when the
        // answer comes. The note is made before the completion runs, which makes arrived() the
        // order of arrival, whatever the client does with the answers afterwards.
        return inner_->loadAny(
            resource, [this, sent, completion = std::move(completion)](foundation::Result<std::any> outcome) mutable {
                {
                    // The inner scope lets go of the mutex before the completion is called. A
                    // completion that started another request would come back to loadAny, which
                    // takes the same mutex.
                    std::lock_guard lock(mutex_);
                    arrived_.push_back(sent.value("from", -1));
                }
                // A test may be waiting in the main run loop for arrived() to grow. Adding to the
                // vector is nothing the loop would notice, so it is woken to look at its condition
                // again.
                RunLoop::main().wakeUp();
                completion(std::move(outcome));
            });
    }
    std::vector<SearchBody> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<int> arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    bool authorized() const {
        std::lock_guard lock(mutex_);
        return authorized_;
    }

private:
    std::shared_ptr<qmnetwork::URLSessionQMSession> inner_;
    mutable std::mutex mutex_;
    std::vector<SearchBody> sent_;
    std::vector<int> arrived_;
    bool authorized_ = false;
};

// What a completion handed over. The optionals stay empty until the completion has run, and the
// helpers wait for exactly that; a failed load still sets items, to an empty list, so success has
// to be read from error.
struct SearchDelivered {
    std::optional<SearchItems> items;
    std::optional<std::int64_t> count;
    foundation::ErrorPtr error;
    // Filled in by loadTotal and count; loadFirstPage leaves it false, so it says nothing about a
    // page loaded that way.
    bool onMain = false;
};

std::vector<std::string> idsOfItems(const SearchItems& items) {
    std::vector<std::string> ids;
    // A record without an id gives an empty string rather than being left out, so positions in the
    // result match positions in items.
    for (const auto& item : items) ids.push_back(item->advID().value_or(""));
    return ids;
}

// Every stored field of a record, one per line; the listed objects by their contents.
std::string storedFieldsOf(const quelmodal::QMDEItem& item) {
    // A missing URL is written as a dash, which keeps it apart from one whose text is empty.
    auto urlText = [](const std::optional<foundation::URL>& url) { return url ? url->absoluteString() : "-"; };
    std::string text;
    // The names come from the entity itself, so an attribute added to the model is compared
    // without a change here.
    for (const auto& attribute : item.entity()->attributes()) {
        text += attribute.name + "=";
        if (attribute.name == "imagesArray") {
            // Pictures are compared by URL and title because two readings of one answer build
            // separate objects. A missing list and an empty one both give no text.
            for (const auto& picture :
                 item.imagesArray().value_or(std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>>{}))
                text += picture->url().absoluteString() + " " + picture->title() + "; ";
        } else if (attribute.name == "attachmentsArray") {
            for (const auto& attachment :
                 item.attachmentsArray().value_or(std::vector<std::shared_ptr<const quelmodal::QMDEAttachment>>{}))
                text += urlText(attachment->url()) + " " + attachment->title().value_or("-") + " " +
                        std::to_string(static_cast<int>(attachment->type())) + "; ";
        } else if (attribute.name == "geoCLLocation") {
            // std::to_string writes six decimals, so latitudes of 47.1234561 and 47.1234564 would
            // both read 47.123456 and count as equal.
            if (auto location = item.geoCLLocation())
                text += std::to_string(location->coordinate().latitude) + "," +
                        std::to_string(location->coordinate().longitude);
        } else if (auto url = item.URLForKey(attribute.name)) {
            text += url->absoluteString();
        } else {
            // Reached by whatever is neither one of the three named attributes nor readable as a
            // URL, including a URL attribute for which URLForKey gives nothing.
            text += item.valueForKey(attribute.name).description();
        }
        text += "\n";
    }
    return text;
}

// Each test gets its own listing service, store, recording session and client. The client maps
// into the store's main context and sends through the session, so a test can look at the requests,
// the stored records and the log of one load.
class SearchApiServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is captured before anything else starts, so messages from the setup are in it
        // too.
        log = objectstoretest::CapturedLog::install();
        auto started = ListingService::start(ListingService::DataSet::full);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null service or client.
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        store = entitytest::openStore();
        session = std::make_shared<RecordingSearchSession>();
        client = quelmodal::SearchApiService::create(
            std::make_shared<quelmodal::SearchApiDataMapper>(store->managedObjectContext()), session);
    }

    /// A rent search of one canton (217 listings in the full data set), or of an unknown area.
    std::shared_ptr<QMDESearchParameter> cantonSearch(const char* tag = "geo-canton-val-morin") {
        auto parameter = entitytest::insert<QMDESearchParameter>(*store);
        parameter->setSearchType(quelmodal::QMDESearchTypeArea);
        parameter->setOffertype("rent");
        parameter->setChoosetype("rentall");
        // Only the tag tells the two kinds of search apart; the names stay "Val Morin" even for
        // the unknown area.
        parameter->setGeoLocationAreas(
            std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{std::make_shared<const quelmodal::QMDEGeoArea>(
                "Val Morin", "Val Morin", tag, quelmodal::GeoAreaType::canton)});
        return parameter;
    }

    SearchDelivered loadTotal(QMDESearchParameter& parameter, std::int64_t total) {
        // The state is shared with the completion, so one that runs after the wait has ended still
        // writes into live memory.
        auto delivered = std::make_shared<SearchDelivered>();
        client->loadSearchResults(parameter, total, quelmodal::SortDirection::desc, quelmodal::SortType::listingType,
                                  [delivered](SearchItems items, foundation::ErrorPtr error) {
                                      delivered->onMain = foundation::Thread::isMainThread();
                                      delivered->error = std::move(error);
                                      // items is set last because its presence is what ends the
                                      // wait; by then error and onMain are in place.
                                      delivered->items = std::move(items);
                                  });
        // The completion is delivered on the main thread, so the helper has to run the main loop
        // while it waits; simply blocking here would keep the completion from running.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delivered->items.has_value(); }, 60));
        return *delivered;
    }

    /// The first page of `size` hits, as the single-page load delivers it.
    SearchDelivered loadFirstPage(QMDESearchParameter& parameter, std::int64_t size) {
        auto delivered = std::make_shared<SearchDelivered>();
        // The overload with a start and a size sends a single request. That is why a fault set for
        // one search, as answerNextSearchWith does, can stand for the whole answer of this load.
        client->loadSearchResults(parameter, 0, size, quelmodal::SortDirection::desc, quelmodal::SortType::listingType,
                                  [delivered](SearchItems items, foundation::ErrorPtr error) {
                                      delivered->error = std::move(error);
                                      delivered->items = std::move(items);
                                  });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delivered->items.has_value(); }, 60));
        return *delivered;
    }

    /// Whether the service took to answer the next search with `body`.
    bool answerNextSearchWith(const std::string& body) {
        ListingServiceFault fault;
        fault.route = "search/listings";
        fault.body = body;
        // The body is used up by one request. serviceOrder and the direct httpCall requests post
        // to the same route, so the fault has to be set right before the load it is meant for.
        fault.times = 1;
        return service->setFault(fault).ok();
    }

    SearchDelivered count(QMDESearchParameter& parameter) {
        auto delivered = std::make_shared<SearchDelivered>();
        client->countSearchResults(parameter, [delivered](std::int64_t count, foundation::ErrorPtr error) {
            delivered->onMain = foundation::Thread::isMainThread();
            delivered->error = std::move(error);
            // A failed count sets this too, to zero, so the wait ends either way and the caller
            // tells the cases apart by error.
            delivered->count = count;
        });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delivered->count.has_value(); }, 60));
        return *delivered;
    }

    /// The ids the service answers for the query of `parameter`, in its order.
    std::vector<std::string> serviceOrder(QMDESearchParameter& parameter, int total) {
        // The expected order is fetched around the client: the query is encoded with a mapper of
        // its own and posted with httpCall, so these requests do not appear in session->sent().
        const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
        auto query = SearchBody::parse(
            foundation::JSONEncoder().encode(mapper.convert(parameter, std::nullopt, std::nullopt)).value().toString());
        std::vector<std::string> ids;
        // Steps of 200 differ on purpose from the client's pages of 100: for a total of 217 this
        // asks from 0 and from 200, getting 200 and then 17 ids. The order compared therefore does
        // not hang on how the client cuts its pages.
        for (int from = 0; from < total; from += 200) {
            // The sort has to match the one used by the loads under test, or the ids would come in
            // another order.
            SearchBody body{
                {"query", query}, {"from", from}, {"size", 200}, {"sortBy", "listingType"}, {"sortDirection", "desc"}};
            auto answer = quelmo::test::httpCall(
                service->port(),
                {.method = "POST", .path = "/search/listings", .body = body.dump(), .contentType = "application/json"});
            EXPECT_TRUE(answer && answer->status == 200);
            // The expectation above records the failure but lets the code go on, so the loop ends
            // here rather than read an answer that is not there.
            if (!answer) break;
            const auto page = SearchBody::parse(answer->body);
            for (const auto& hit : page["results"]) ids.push_back(hit["id"]);
        }
        return ids;
    }

    // Leaves out the first `skip` requests, for instance a count sent earlier, and sorts the rest.
    // Pages are asked for at once, so their sending order is not fixed: 200, 0, 100 comes back as
    // 0, 100, 200. A body without "from" shows up as -1, in front.
    std::vector<int> sentFroms(std::size_t skip = 0) const {
        std::vector<int> froms;
        auto sent = session->sent();
        for (std::size_t i = skip; i < sent.size(); ++i) froms.push_back(sent[i].value("from", -1));
        std::sort(froms.begin(), froms.end());
        return froms;
    }

    std::shared_ptr<objectstoretest::CapturedLog> log;
    std::shared_ptr<ListingService> service;
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<RecordingSearchSession> session;
    std::shared_ptr<quelmodal::SearchApiService> client;
};

TEST_F(SearchApiServiceTest, ATotalLoadAsksForPagesOf100AtOnceAndDeliversEveryRecordInOrder) {
    auto parameter = cantonSearch();
    auto counted = count(*parameter);
    ASSERT_FALSE(counted.error);
    EXPECT_TRUE(counted.onMain);
    // Stops the test on a wrong total, since the page starts and the record count expected below
    // follow from 217.
    ASSERT_EQ(counted.count, 217);

    auto loaded = loadTotal(*parameter, *counted.count);
    ASSERT_FALSE(loaded.error) << loaded.error->localizedDescription();
    EXPECT_TRUE(loaded.onMain);
    // A total of 217 needs three pages, starting at 0, 100 and 200. The one request skipped is the
    // count.
    EXPECT_EQ(sentFroms(1), (std::vector<int>{0, 100, 200}));
    for (std::size_t i = 1; i < session->sent().size(); ++i) {
        // The last page asks for 100 as well, although only 17 listings are left for it.
        EXPECT_EQ(session->sent()[i]["size"], 100);
        EXPECT_TRUE(session->sent()[i].contains("resultTemplate"));
    }
    EXPECT_FALSE(session->authorized()) << "the search sends no authorisation";
    EXPECT_EQ(idsOfItems(*loaded.items), serviceOrder(*parameter, 217));
    // One record per listing: 217 in the store means that no listing was stored twice by the
    // separate pages.
    EXPECT_EQ(entitytest::fetchAllOf<quelmodal::QMDEItem>(*store).size(), 217u) << "records of the main context";
    EXPECT_EQ((*loaded.items)[0]->managedObjectContext(), store->managedObjectContext());
}

// A total of zero needs no page, yet the completion still has to come, with an empty list and no
// error; loadTotal would otherwise record a failed wait.
TEST_F(SearchApiServiceTest, NoMatchesSendNoPageAfterTheCount) {
    auto parameter = cantonSearch("geo-canton-nowhere");
    auto counted = count(*parameter);
    ASSERT_EQ(counted.count, 0);
    auto loaded = loadTotal(*parameter, *counted.count);
    EXPECT_FALSE(loaded.error);
    EXPECT_TRUE(loaded.items->empty());
    EXPECT_EQ(session->sent().size(), 1u) << "only the count";
    // The whole body is compared, so an additional key, such as the resultTemplate that page
    // requests carry, would fail the test. The query is copied from the request itself and so is
    // not checked here.
    EXPECT_EQ(session->sent()[0], (SearchBody{{"query", session->sent()[0]["query"]},
                                              {"from", 0},
                                              {"size", 0},
                                              {"sortBy", "listingType"},
                                              {"sortDirection", "desc"},
                                              {"trackTotalHits", true}}));
}

TEST_F(SearchApiServiceTest, AnswersArrivingOutOfOrderAreDeliveredInPageOrder) {
    auto parameter = cantonSearch();
    for (const std::string from : {"0", "100", "200"}) {
        ListingServiceFault fault;
        fault.route = "search/listings";
        fault.delayUntilReleased = true;
        // The comma closes the number and the quoted key opens it, so the pattern for 0 does not
        // also match the request from 100 or 200. Each fault then holds exactly the page its label
        // names.
        fault.matchBody = "\"from\":" + from + ",";
        fault.label = "page " + from;
        fault.times = 1;
        ASSERT_TRUE(service->setFault(fault).ok());
    }
    // loadTotal cannot be used here: it waits for the result, which cannot come until the test has
    // released the held answers.
    auto delivered = std::make_shared<SearchDelivered>();
    client->loadSearchResults(*parameter, 250, quelmodal::SortDirection::desc, quelmodal::SortType::listingType,
                              [delivered](SearchItems items, foundation::ErrorPtr error) {
                                  delivered->error = std::move(error);
                                  delivered->items = std::move(items);
                              });
    // Three held requests prove that the pages are asked for at once. A client that waited for one
    // answer before sending the next request would never get past the first.
    ASSERT_TRUE(service->waitUntilHeld(3).ok());
    for (const int from : {200, 0, 100}) {
        // The number of arrivals is noted before the release, and the next page is let go only
        // once this one has come in. Without that wait, the three answers could overtake each
        // other and the order checked below would be left to chance.
        const auto before = session->arrived().size();
        ASSERT_TRUE(service->release("page " + std::to_string(from)).ok());
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return session->arrived().size() > before; }, 60));
    }
    // The last arrival is noted before its completion runs, so the merged result may still be on
    // its way at this point.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delivered->items.has_value(); }, 60));
    EXPECT_EQ(session->arrived(), (std::vector<int>{200, 0, 100}));
    ASSERT_FALSE(delivered->error);
    // The load was told 250 but the service has 217 listings; the last page is simply short, and
    // the result ends with what arrived.
    EXPECT_EQ(idsOfItems(*delivered->items), serviceOrder(*parameter, 217));
}

TEST_F(SearchApiServiceTest, AFailedPageLeavesTheOthersAndEveryPageFailedGivesTheLastError) {
    auto parameter = cantonSearch();
    ListingServiceFault fault;
    fault.route = "search/listings";
    fault.status = 500;
    fault.matchBody = "\"from\":100,";
    // Used once, by the page from 100, so the pages from 0 and 200 are answered normally.
    fault.times = 1;
    ASSERT_TRUE(service->setFault(fault).ok());
    auto partial = loadTotal(*parameter, 250);
    EXPECT_FALSE(partial.error) << "the pages that arrived are the result";
    auto expected = serviceOrder(*parameter, 217);
    // The failed page held positions 100 to 199. Taking them out of the 217 ids leaves 117: the
    // first page followed directly by the last 17, with no gap or placeholder.
    expected.erase(expected.begin() + 100, expected.begin() + 200);
    EXPECT_EQ(idsOfItems(*partial.items), expected);
    EXPECT_EQ(log->count("Failed to load the search results from 100"), 1u) << "each failed page is logged";

    // Without a body to match, the fault takes whichever searches come next, and three uses cover
    // the three pages of a total of 250.
    fault.matchBody.reset();
    fault.times = 3;
    fault.status = 503;
    ASSERT_TRUE(service->setFault(fault).ok());
    auto failed = loadTotal(*parameter, 250);
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.items->empty());
    // Every page fails with 503, so the code is the same whichever page ends last, and it cannot
    // be confused with the 500 used before.
    EXPECT_EQ(failed.error->code(), 503);
    EXPECT_TRUE(log->contains("Failed to load search results: "));
}

TEST_F(SearchApiServiceTest, TheCountIsCappedAndAFailedCountIsZeroWithTheError) {
    auto parameter = cantonSearch();
    // 12345 is above the cap and comes back as 1001, while 3 is below it and comes back unchanged.
    for (const auto& [total, expected] : std::vector<std::pair<int, int>>{{12345, 1001}, {3, 3}}) {
        ListingServiceFault fault;
        fault.route = "search/listings";
        // The result list is empty in both rounds, so the number delivered can only come from
        // "total".
        fault.body = R"({"from":0,"size":0,"total":)" + std::to_string(total) + R"(,"results":[],"maxFrom":0})";
        fault.times = 1;
        ASSERT_TRUE(service->setFault(fault).ok());
        auto counted = count(*parameter);
        EXPECT_FALSE(counted.error);
        EXPECT_EQ(counted.count, expected);
    }
    ListingServiceFault failure;
    failure.route = "search/listings";
    failure.status = 500;
    failure.times = 1;
    ASSERT_TRUE(service->setFault(failure).ok());
    auto counted = count(*parameter);
    // An empty optional does not equal 0, so this also shows that the completion ran and delivered
    // a zero.
    EXPECT_EQ(counted.count, 0);
    ASSERT_TRUE(counted.error);
    EXPECT_TRUE(counted.onMain);
}

TEST_F(SearchApiServiceTest, AnAnswerWithoutMaxFromFailsThePage) {
    auto parameter = cantonSearch();
    // The keys are those of the answers in the count test except for maxFrom, whose absence is
    // thus the reason for the failure. With a total of 0 and no results, an empty list alone would
    // look like a normal answer; the error is what tells them apart.
    ASSERT_TRUE(answerNextSearchWith(R"({"from":0,"size":20,"total":0,"results":[]})"));
    const auto delivered = loadFirstPage(*parameter, 20);
    ASSERT_TRUE(delivered.items);
    EXPECT_TRUE(delivered.items->empty());
    EXPECT_TRUE(delivered.error);
}

TEST_F(SearchApiServiceTest, APageTheDirectReadingLeavesToTheDecoderStillArrivesWithItsRecords) {
    auto parameter = cantonSearch();
    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    const auto query = SearchBody::parse(
        foundation::JSONEncoder().encode(mapper.convert(*parameter, std::nullopt, std::nullopt)).value().toString());
    // A real answer of the service serves as the template, asked for with the same query and sort
    // as the load below, so that only the change made to it is out of the ordinary.
    const SearchBody request{
        {"query", query}, {"from", 0}, {"size", 30}, {"sortBy", "listingType"}, {"sortDirection", "desc"}};
    auto answer = quelmo::test::httpCall(
        service->port(),
        {.method = "POST", .path = "/search/listings", .body = request.dump(), .contentType = "application/json"});
    ASSERT_TRUE(answer && answer->status == 200);
    auto page = SearchBody::parse(answer->body);
    ASSERT_EQ(page["results"].size(), 30u);
    // A version written as a real: the decoder reads it, the direct reading gives up on the page.
    page["results"][17]["listing"]["version"] = 7.0;
    const auto body = page.dump();
    // Makes sure that the direct reading really refuses this body. If it came to accept it, the
    // load below would pass without ever using the decoder this test is about.
    ASSERT_FALSE(quelmodal::SearchApiResponse::decodeJSONDirectly(foundation::Data(body)));
    std::vector<std::string> sentIds;
    // The ids are taken from the page that is sent, so the check also notices a hit that is
    // dropped or moved on the way.
    for (const auto& hit : page["results"]) sentIds.push_back(hit["id"]);

    ASSERT_TRUE(answerNextSearchWith(body));
    const auto delivered = loadFirstPage(*parameter, 30);
    ASSERT_TRUE(delivered.items);
    EXPECT_FALSE(delivered.error);
    EXPECT_EQ(idsOfItems(*delivered.items), sentIds);
    // Hit 17 is the changed one. Its title is looked up in the language its own "primary" names,
    // which is the text the record is expected to hold.
    const auto& localization = page["results"][17]["listing"]["localization"];
    EXPECT_EQ((*delivered.items)[17]->title(),
              localization[localization["primary"].get<std::string>()]["text"]["title"].get<std::string>());
}

// The page as the client reads and stores it gives the records the general decoder and the
// plain mapping give for the same answer, field by field, also when the records existed before.
TEST_F(SearchApiServiceTest, AStoredPageHoldsTheRecordsTheGeneralDecodingOfItsAnswerGives) {
    auto parameter = cantonSearch();
    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    const auto query = SearchBody::parse(
        foundation::JSONEncoder().encode(mapper.convert(*parameter, std::nullopt, std::nullopt)).value().toString());
    const SearchBody request{
        {"query", query}, {"from", 0}, {"size", 100}, {"sortBy", "listingType"}, {"sortDirection", "desc"}};
    auto answer = quelmo::test::httpCall(
        service->port(),
        {.method = "POST", .path = "/search/listings", .body = request.dump(), .contentType = "application/json"});
    ASSERT_TRUE(answer && answer->status == 200);

    // The same answer is loaded twice. The first round starts from an empty store, the second
    // meets the records that the first load and its mapping left behind, so both creating and
    // updating are compared.
    for (const char* round : {"new records", "records stored before"}) {
        ASSERT_TRUE(answerNextSearchWith(answer->body));
        const auto delivered = loadFirstPage(*parameter, 100);
        ASSERT_TRUE(delivered.items) << round;
        ASSERT_FALSE(delivered.error) << round;
        ASSERT_EQ(delivered.items->size(), 100u) << round;
        std::vector<std::string> read;
        // The fields are turned into text before the general mapping runs. That mapping works on
        // the same context, so texts taken later could already show its values and the comparison
        // would prove nothing.
        for (const auto& item : *delivered.items) read.push_back(storedFieldsOf(*item));

        foundation::JSONDecoder general;
        // The strategy returns the last key of the path unchanged, so the decoding goes by the key
        // names as they stand in the answer.
        general.keyDecodingStrategy = foundation::KeyDecodingStrategy::custom(
            [](const foundation::CodingPath& path) { return path.back().stringValue; });
        auto decoded = general.decode<quelmodal::SearchApiResponse>(foundation::Data(answer->body));
        ASSERT_TRUE(decoded);
        const quelmodal::ListingsResponse response{std::move(decoded.value().results)};
        auto mapped = client->mapper()->convertItems(response, std::nullopt);
        ASSERT_TRUE(mapped);
        // The loop below indexes both lists by the same hit, so their sizes have to agree first.
        ASSERT_EQ(mapped.value().size(), 100u);
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], storedFieldsOf(*mapped.value()[i])) << round << ", hit " << i;
    }
}

// A page read for its records alone keeps only the current language of each hit and gives its
// texts to the records: they still hold what the general decoding of the answer gives, for any
// current language and for captions and texts too long to be kept inside a string; a language
// that is not kept is still checked.
TEST_F(SearchApiServiceTest, ARecordTakesEveryTextOfItsCurrentLanguageAndTheOthersAreStillChecked) {
    auto parameter = cantonSearch();
    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    const auto query = SearchBody::parse(
        foundation::JSONEncoder().encode(mapper.convert(*parameter, std::nullopt, std::nullopt)).value().toString());
    const SearchBody request{
        {"query", query}, {"from", 0}, {"size", 4}, {"sortBy", "listingType"}, {"sortDirection", "desc"}};
    auto answer = quelmo::test::httpCall(
        service->port(),
        {.method = "POST", .path = "/search/listings", .body = request.dump(), .contentType = "application/json"});
    ASSERT_TRUE(answer && answer->status == 200);
    auto page = SearchBody::parse(answer->body);
    ASSERT_EQ(page["results"].size(), 4u);
    const std::string image = "http://localhost/image/upload/listing/9/";
    // Each hit gets a different current language, and the next one in the list as its other
    // language: hit 0 has fr and it, hit 1 it and de, hit 2 de and en, hit 3 en and fr.
    const char* languages[] = {"fr", "it", "de", "en"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto& localization = page["results"][i]["listing"]["localization"];
        const std::string language = languages[i];
        localization["primary"] = language;
        localization[language]["text"]["title"] = "A title in " + language + " far too long for a short string";
        // One attachment of each of two types, both with long captions that name the language, so
        // a caption taken from the wrong language would be seen in the comparison.
        localization[language]["attachments"] = SearchBody::array(
            {{{"type", "IMAGE"}, {"url", image + language + ".jpg"}, {"title", "The front of the house, " + language}},
             {{"type", "OFFER_LOGO"}, {"url", image + "logo.png"}, {"title", "The logo of the agency, " + language}}});
        // Another language, with texts of its own, that the records do not keep.
        const std::string other = languages[(i + 1) % 4];
        localization[other]["text"]["title"] = "Another title, in " + other + ", that nobody keeps";
        localization[other]["attachments"] = SearchBody::array({{{"type", "PLAN"}, {"url", image + "plan.png"}}});
    }
    // A phone text that is more than digits, set on one hit only, so that both readings have to
    // cope with it.
    page["results"][2]["listing"]["lister"]["phone"] = "+999 61 393 52 71 (office hours)";
    const auto body = page.dump();

    ASSERT_TRUE(answerNextSearchWith(body));
    const auto delivered = loadFirstPage(*parameter, 4);
    ASSERT_TRUE(delivered.items);
    ASSERT_FALSE(delivered.error);
    ASSERT_EQ(delivered.items->size(), 4u);
    std::vector<std::string> read;
    // As texts, these stay what the client stored, even if the mapping below updates the same
    // records.
    for (const auto& item : *delivered.items) read.push_back(storedFieldsOf(*item));
    auto decoded = foundation::JSONDecoder().decode<quelmodal::SearchApiResponse>(foundation::Data(body));
    ASSERT_TRUE(decoded);
    const quelmodal::ListingsResponse response{std::move(decoded.value().results)};
    auto mapped = client->mapper()->convertItems(response, std::nullopt);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped.value().size(), 4u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], storedFieldsOf(*mapped.value()[i])) << "hit " << i;
        // Two readings that both lost the caption would still agree with each other, so its
        // presence is checked against the text that was sent.
        EXPECT_NE(read[i].find("The front of the house, " + std::string(languages[i])), std::string::npos);
    }

    // A language the records do not keep still fails the page when it is broken, as the
    // general decoding fails it.
    auto broken = page;
    // Hit 1 has it as its current language and de as the other one, so the emptied URL belongs to
    // the plan that its record would not keep. Everything the records need is still intact.
    broken["results"][1]["listing"]["localization"]["de"]["attachments"][0]["url"] = "";
    ASSERT_TRUE(answerNextSearchWith(broken.dump()));
    // One broken hit fails the whole page, even though the other three could be read.
    EXPECT_TRUE(loadFirstPage(*parameter, 4).error);
}

// What a record held before a page is let go as the page replaces it; the records keep
// only what the page brought.
TEST_F(SearchApiServiceTest, TheValuesARecordHeldBeforeAPageAreLetGoAsThePageReplacesThem) {
    auto parameter = cantonSearch();
    // Gives a weak reference to the first record's first picture. The delivered items die when the
    // lambda returns, so afterwards the test keeps nothing alive, and whether the picture still
    // exists depends on what the store and the client hold.
    auto firstPicture = [&] {
        const auto delivered = loadFirstPage(*parameter, 5);
        EXPECT_TRUE(delivered.items && delivered.items->size() == 5u);
        const auto images = delivered.items ? delivered.items->front()->imagesArray() : std::nullopt;
        EXPECT_TRUE(images && !images->empty());
        // When there is no picture, the result is an empty weak pointer, which counts as expired;
        // the expectations above have then already recorded the failure.
        return images && !images->empty() ? std::weak_ptr<const quelmodal::QMDEListingPicture>(images->front())
                                          : std::weak_ptr<const quelmodal::QMDEListingPicture>();
    };
    const auto first = firstPicture();
    const auto second = firstPicture();
    // The same listing came again: its record holds the new page's picture, not the first one.
    ASSERT_FALSE(second.expired());
    // lock() gives null for a picture that is gone, so this holds both when the first was freed
    // and when it lives on beside the second.
    EXPECT_NE(first.lock(), second.lock());
    EXPECT_TRUE(first.expired()) << "the first page's picture went when the second replaced it";
    (void)firstPicture();
    // The third load does to the second picture what the second did to the first, now for a record
    // that had already been updated once.
    EXPECT_TRUE(second.expired());
}

// Of a page of many records, every picture it replaces is gone once the page is delivered.
TEST_F(SearchApiServiceTest, EveryPictureALargePageReplacesIsGoneWhenThePageIsDelivered) {
    auto parameter = cantonSearch();
    // Weak pointers only, so collecting the pictures of a page does not itself keep them alive.
    struct Held {
        std::size_t records = 0;
        std::vector<std::weak_ptr<const quelmodal::QMDEListingPicture>> pictures;
    };
    auto loadPage = [&] {
        Held held;
        const auto delivered = loadFirstPage(*parameter, 60);
        if (!delivered.items) return held;
        held.records = delivered.items->size();
        for (const auto& item : *delivered.items) {
            if (auto images = item->imagesArray())
                held.pictures.insert(held.pictures.end(), images->begin(), images->end());
        }
        return held;
    };
    const auto first = loadPage();
    // The page may be shorter than the 60 asked for, but it has to be large enough for the test to
    // mean something.
    ASSERT_GE(first.records, 40u);
    // At least as many pictures as records; without this, an answer with few or no pictures would
    // leave the loops below little to check.
    ASSERT_GE(first.pictures.size(), first.records);
    const auto second = loadPage();
    ASSERT_EQ(second.records, first.records);
    // Checked straight after the second load, without running the main loop again, so pictures
    // released by some later step would still be found alive here.
    for (std::size_t i = 0; i < first.pictures.size(); ++i) EXPECT_TRUE(first.pictures[i].expired()) << "picture " << i;
    for (const auto& picture : second.pictures) EXPECT_FALSE(picture.expired());
}

TEST_F(SearchApiServiceTest, TheBridgeLoadsOnePageSortedByListingTypeDescending) {
    auto parameter = cantonSearch();
    // The bridge is built from the context and the session rather than from the fixture's client,
    // so its requests are recorded in the same place.
    quelmodal::SearchApiServiceObjc bridge(store->managedObjectContext(), session);
    EXPECT_EQ(bridge.className(), "SearchApiService");
    std::optional<SearchItems> loaded;
    // Page numbers count from zero: page 2 with 50 hits starts at 2 * 50 = 100. No sort is passed,
    // so the one found in the request below is the bridge's own choice.
    bridge.loadSearchResultsWithSearchParams(
        *parameter, 2, 50, [&](SearchItems items, foundation::ErrorPtr) { loaded = std::move(items); });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return loaded.has_value(); }, 60));
    const auto sent = session->sent().back();
    EXPECT_EQ(sent["from"], 100);
    EXPECT_EQ(sent["size"], 50);
    EXPECT_EQ(sent["sortBy"], "listingType");
    EXPECT_EQ(sent["sortDirection"], "desc");
    auto expected = serviceOrder(*parameter, 217);
    // The page from 100 with 50 hits covers positions 100 to 149 of the service's order.
    EXPECT_EQ(idsOfItems(*loaded), std::vector<std::string>(expected.begin() + 100, expected.begin() + 150));
}

}  // namespace
