// The search client loading one page of 100 hits from the local listing
// service and mapping them into stored listing records, beside a raw libcurl
// POST of the same body and the platform JSON parse of its answer, and beside the
// raw limit: that POST with simdjson's DOM parse, back to back. The ratios, printed
// last, are the client's cost over moving and parsing the same bytes, in wall time
// and in processor time summed over every thread of this process (the CPU column of
// the page benchmarks: the client reads and writes on threads other than the
// caller's; the service runs in a process of its own). The client's steps are also
// measured alone: the same POST through the URL session, decoding the answer, and
// writing the records.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <simdjson.h>
#include "bench/BenchmarkProcess.hpp"
#include "bench/RatioReporter.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

constexpr std::int64_t hitsPerPage = 100;

struct SearchBench {
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    std::shared_ptr<quelmodal::SearchApiService> client;
};

SearchBench& searchBench() {
    static auto* bench = [] {
        auto* made = new SearchBench();
        made->store = quelmodal::QMDObjectDataContextHandler::create();
        made->parameter =
            quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*made->store->managedObjectContext());
        made->parameter->setSearchType(quelmodal::QMDESearchTypeArea);
        made->parameter->setOffertype("rent");
        made->parameter->setChoosetype("rentall");
        made->client = quelmodal::SearchApiService::create(
            std::make_shared<quelmodal::SearchApiDataMapper>(made->store->managedObjectContext()),
            std::make_shared<qmnetwork::URLSessionQMSession>(
                foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration())));
        return made;
    }();
    return *bench;
}

void BM_SearchClientLoadPage(benchmark::State& state) {
    auto& bench = searchBench();
    for (auto _ : state) {
        std::optional<std::size_t> loaded;
        bench.client->loadSearchResults(
            *bench.parameter, 0, hitsPerPage, quelmodal::SortDirection::desc, quelmodal::SortType::listingType,
            [&loaded](quelmodal::SearchItems items, foundation::ErrorPtr error) { loaded = error ? 0 : items.size(); });
        if (!foundation::RunLoop::main().runUntil([&] { return loaded.has_value(); }, 60) ||
            *loaded != static_cast<std::size_t>(hitsPerPage)) {
            state.SkipWithError("the page did not load");
            break;
        }
    }
}
BENCHMARK(BM_SearchClientLoadPage)->MeasureProcessCPUTime()->UseRealTime();

std::size_t appendSearchAnswer(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One libcurl handle POSTing the page's body, reused for every request.
class RawSearchPost {
public:
    RawSearchPost() {
        auto& bench = searchBench();
        const auto payload = bench.client->pagePayload(*bench.parameter, quelmodal::Page{0, hitsPerPage},
                                                       quelmodal::SortDirection::desc, quelmodal::SortType::listingType);
        body_ = foundation::JSONEncoder().encode(payload).value().toString();
        url_ = qmnetwork::HttpEndpoint::searchListings().url().absoluteString();
        curl_easy_setopt(handle_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body_.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, appendSearchAnswer);
        curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
    }
    ~RawSearchPost() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(handle_);
    }
    RawSearchPost(const RawSearchPost&) = delete;
    RawSearchPost& operator=(const RawSearchPost&) = delete;

    /// The answer's text into `answer`; false unless it came with status 200.
    bool perform(std::string& answer) {
        answer.clear();
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer);
        long status = 0;
        return curl_easy_perform(handle_) == CURLE_OK &&
               curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }

private:
    std::string body_;
    std::string url_;
    CURL* handle_ = curl_easy_init();
    curl_slist* headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
};

// The raw POST, its answer parsed by `parse` (true when it parsed).
template <class Parse>
void measureRawCurlSearchPage(benchmark::State& state, Parse&& parse) {
    RawSearchPost post;
    std::string answer;
    for (auto _ : state) {
        if (!post.perform(answer)) {
            state.SkipWithError("the request failed");
            break;
        }
        if (!parse(answer)) {
            state.SkipWithError("the answer did not parse");
            break;
        }
    }
}

void BM_RawCurlSearchPage(benchmark::State& state) {
    measureRawCurlSearchPage(state, [](const std::string& answer) {
        auto parsed = foundation::JSONSerialization::jsonObject(std::string_view(answer));
        benchmark::DoNotOptimize(parsed);
        return parsed.ok();
    });
}
BENCHMARK(BM_RawCurlSearchPage)->MeasureProcessCPUTime()->UseRealTime();

// The raw limit: the same POST, its answer parsed by simdjson's DOM (one parser, reused).
void BM_RawCurlSearchPageSimdjson(benchmark::State& state) {
    simdjson::dom::parser parser;
    measureRawCurlSearchPage(state, [&parser](const std::string& answer) {
        simdjson::dom::element root;
        const bool parsed = !parser.parse(answer).get(root);
        benchmark::DoNotOptimize(root);
        return parsed;
    });
}
BENCHMARK(BM_RawCurlSearchPageSimdjson)->MeasureProcessCPUTime()->UseRealTime();

// The same POST through the URL session alone, its body not decoded.
void BM_URLSessionSearchPage(benchmark::State& state) {
    auto& bench = searchBench();
    const auto payload = bench.client->pagePayload(*bench.parameter, quelmodal::Page{0, hitsPerPage},
                                                   quelmodal::SortDirection::desc, quelmodal::SortType::listingType);
    foundation::URLRequest request(qmnetwork::HttpEndpoint::searchListings().url());
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Content-Type");
    request.setHTTPBody(foundation::JSONEncoder().encode(payload).value());
    auto session = foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration());
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::size_t size = 0;
        auto task = session->dataTask(request, [&](std::optional<foundation::Data> data,
                                                   std::shared_ptr<const foundation::URLResponse>, foundation::ErrorPtr) {
            size = data ? data->count() : 0;
            done = true;
        });
        task->resume();
        if (!foundation::RunLoop::main().runUntil([&] { return done.load(); }, 60) || size == 0) {
            state.SkipWithError("the request failed");
            break;
        }
    }
}
BENCHMARK(BM_URLSessionSearchPage)->UseRealTime();

// The page's answer, fetched once, for the steps measured one by one.
const foundation::Data& searchAnswer() {
    static const auto* answer = [] {
        std::string text;
        RawSearchPost().perform(text);
        return new foundation::Data(foundation::Data::fromString(text));
    }();
    return *answer;
}

// The client's decoding step alone: the answer's bytes into hits.
void BM_DecodeSearchAnswer(benchmark::State& state) {
    const auto& answer = searchAnswer();
    for (auto _ : state) {
        auto decoded = quelmodal::SearchApiResponse::decodeJSONDirectly(answer);
        if (!decoded || decoded->results.size() != static_cast<std::size_t>(hitsPerPage)) {
            state.SkipWithError("the answer did not decode");
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeSearchAnswer)->UseRealTime();

// The client's mapping step alone: decoded hits written into the stored records.
void BM_MapSearchAnswer(benchmark::State& state) {
    auto& bench = searchBench();
    auto decoded = quelmodal::SearchApiResponse::decodeJSONDirectly(searchAnswer());
    if (!decoded) return state.SkipWithError("the answer did not decode");
    const quelmodal::ListingsResponse response{std::move(decoded->results)};
    for (auto _ : state) {
        auto items = bench.client->mapper()->convertItems(response, std::nullopt);
        if (!items || items.value().size() != static_cast<std::size_t>(hitsPerPage)) {
            state.SkipWithError("the hits did not map");
            break;
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_MapSearchAnswer)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto service = quelmo::bench::startBenchmarkService(quelmo::test::ListingService::DataSet::full);
    if (!service) return 1;
    quelmo::bench::RatioReporter reporter({
        {"Search client page of 100 into stored records / raw libcurl POST + JSON parse",
         {"BM_SearchClientLoadPage"},
         {"BM_RawCurlSearchPage"}},
        {"Search client page of 100, processor time of all threads / raw libcurl POST + simdjson DOM",
         {"BM_SearchClientLoadPage"},
         {"BM_RawCurlSearchPageSimdjson"},
         0,
         true},
        {"Search client page of 100 into stored records / raw libcurl POST + simdjson DOM",
         {"BM_SearchClientLoadPage"},
         {"BM_RawCurlSearchPageSimdjson"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool stopped = service->stop().ok();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return stopped ? 0 : 1;
}
