#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

#include <algorithm>
#include <mutex>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpMethod.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodal {

namespace {

constexpr std::string_view searchFailureLine = "Failed to load search results: ";

template <class Answer>
qmnetwork::HttpResource<Answer> searchResource(const QueryPayload& payload) {
    return qmnetwork::HttpResource<Answer>(qmnetwork::HttpEndpoint::searchListings(),
                                           qmnetwork::HttpMethod<QueryPayload>::post(payload),
                                           foundation::JSONEncoder(), std::nullopt);
}

void logSearchFailure(const foundation::ErrorPtr& error) {
    qmcore::logWarning(std::string(searchFailureLine) + qmnetwork::errorDescription(*error));
}

}  // namespace

void QueryPayload::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(query, "query");
    container.encodeIfPresent(resultTemplate, "resultTemplate");
    container.encodeIfPresent(from, "from");
    container.encodeIfPresent(size, "size");
    container.encode(sortBy, "sortBy");
    container.encode(sortDirection, "sortDirection");
    container.encode(trackTotalHits, "trackTotalHits");
}

// An answered page with its records' values written ahead.
struct SearchApiService::PreparedPage {
    Page page;
    PreparedListItems items;
    // Filled and read on the main queue only.
    std::shared_ptr<StoredListItems> stored = std::make_shared<StoredListItems>();
};

SearchApiService::SearchApiService(std::shared_ptr<SearchApiDataMapper> mapper,
                                   std::shared_ptr<qmnetwork::QMSession> session)
    : mapper_(std::move(mapper)), session_(std::move(session)) {}

std::shared_ptr<SearchApiService> SearchApiService::create(std::shared_ptr<SearchApiDataMapper> mapper,
                                                           std::shared_ptr<qmnetwork::QMSession> session) {
    return std::shared_ptr<SearchApiService>(new SearchApiService(std::move(mapper), std::move(session)));
}

QueryPayload SearchApiService::pagePayload(QMDESearchParameter& searchParams, const Page& page,
                                           SortDirection sortDirection, SortType sortType) const {
    return QueryPayload{mapper_->convert(searchParams, std::nullopt, std::nullopt),
                        SearchResultTemplate::standardTemplate(),
                        page.from,
                        page.size,
                        sortType,
                        sortDirection,
                        true};
}

QueryPayload SearchApiService::countPayload(QMDESearchParameter& searchParams) const {
    return QueryPayload{mapper_->convert(searchParams, std::nullopt, std::nullopt),
                        std::nullopt,
                        0,
                        0,
                        SortType::listingType,
                        SortDirection::desc,
                        true};
}

void SearchApiService::loadSearchResults(QMDESearchParameter& searchParams, std::int64_t pageIndex,
                                         std::int64_t pageSize, SortDirection sortDirection, SortType sortType,
                                         SearchResultsCompletion completion) {
    loadPages(searchParams, {Page{pageIndex * pageSize, pageSize}}, sortDirection, sortType,
              [completion = std::move(completion)](std::vector<ResultPage> pages, foundation::ErrorPtr error) mutable {
                  completion(pages.empty() ? SearchItems{} : std::move(pages.front().items), std::move(error));
              });
}

void SearchApiService::loadSearchResults(QMDESearchParameter& searchParams, std::int64_t total,
                                         SortDirection sortDirection, SortType sortType,
                                         SearchResultsCompletion completion) {
    const auto wanted = std::clamp<std::int64_t>(total, 0, maximumTotal);
    std::vector<Page> pages;
    for (std::int64_t i = 0; i < (wanted + totalLoadPageSize - 1) / totalLoadPageSize; ++i)
        pages.push_back(Page{i * totalLoadPageSize, totalLoadPageSize});
    loadPages(searchParams, pages, sortDirection, sortType,
              [completion = std::move(completion)](std::vector<ResultPage> pages, foundation::ErrorPtr error) mutable {
                  std::stable_sort(pages.begin(), pages.end(),
                                   [](const ResultPage& a, const ResultPage& b) { return a.page.from < b.page.from; });
                  SearchItems items;
                  for (auto& page : pages) items.insert(items.end(), page.items.begin(), page.items.end());
                  completion(std::move(items), std::move(error));
              });
}

void SearchApiService::countSearchResults(QMDESearchParameter& searchParams, SearchCountCompletion completion) {
    auto resource = searchResource<SearchApiShortResponse>(countPayload(searchParams));
    (void)session_->load<SearchApiShortResponse>(
        resource, [completion = std::move(completion)](foundation::Result<SearchApiShortResponse> answer) mutable {
            foundation::DispatchQueue::main()->async(
                [completion = std::move(completion), answer = std::move(answer)]() mutable {
                    if (!answer) {
                        logSearchFailure(answer.error());
                        return completion(0, answer.error());
                    }
                    completion(std::min(answer.value().total, maximumCount), nullptr);
                });
        });
}

qmnetwork::HttpResource<SearchApiService::PreparedPage> SearchApiService::preparedPageResource(
    const qmnetwork::HttpResource<SearchApiResponse>& answer,
    std::shared_ptr<const coredata::NSEntityDescription> entity, std::shared_ptr<SearchApiDataMapper> mapper) {
    // The records' values are written while the answer is read, each as soon as its hit is
    // read and still at hand, on the one thread that reads the answer; a hit is let go once
    // its record's values are written, so the next one is read into memory still at hand.
    // More threads cost more processor time than they save: they wait on each other's
    // allocations, and a page is read in well under a millisecond.
    return qmnetwork::HttpResource<PreparedPage>(
        answer.urlRequest(),
        [entity = std::move(entity), mapper = std::move(mapper),
         decode = answer.parse()](const foundation::Data& body) -> foundation::Result<PreparedPage> {
            PreparedPage prepared{Page{}, PreparedListItems{entity, {}, mapper->takeSpareValues()}};
            auto writer = QMDListingDataMapper::listItemsWriter(prepared.items);
            writer.takesHits = true;
            // The main thread looks up the page's stored records while the hits are read,
            // so that mapping the page there only moves values into them.
            writer.identifiers = [&mapper, stored = prepared.stored](const std::vector<std::string_view>& ids) {
                foundation::DispatchQueue::main()->async(
                    [mapper, stored, ids = std::vector<foundation::Value>(ids.begin(), ids.end())]() mutable {
                        mapper->fetchStoredItems(std::move(ids), *stored);
                    });
            };
            if (auto read = SearchApiResponse::decodeJSONDirectly(body, writer)) {
                prepared.page = Page{read->from, read->size};
                return prepared;
            }
            // What the direct reading gives up on is decoded as any answer is, errors and all.
            auto decoded = decode(body);
            if (!decoded) return decoded.error();
            prepared.page = Page{decoded.value().from, decoded.value().size};
            ListingsResponse response{std::move(decoded.value().results)};
            prepared.items = QMDListingDataMapper::prepareListItems(response, entity);
            return prepared;
        },
        answer.bodyEncodingError());
}

void SearchApiService::loadPages(QMDESearchParameter& searchParams, const std::vector<Page>& pages,
                                 SortDirection sortDirection, SortType sortType, PagesCompletion completion) {
    // The answers in arrival order, and the error that arrived last.
    struct Gathered {
        std::mutex mutex;
        std::vector<PreparedPage> answers;
        foundation::ErrorPtr error;
    };
    auto gathered = std::make_shared<Gathered>();
    auto group = foundation::DispatchGroup::create();
    const auto query = mapper_->convert(searchParams, std::nullopt, std::nullopt);
    const auto entity = mapper_->itemEntity();
    for (const auto& page : pages) {
        QueryPayload payload{
            query, SearchResultTemplate::standardTemplate(), page.from, page.size, sortType, sortDirection, true};
        group->enter();
        auto task = session_->load<PreparedPage>(
            preparedPageResource(searchResource<SearchApiResponse>(payload), entity, mapper_),
            [gathered, group, from = page.from](foundation::Result<PreparedPage> answer) {
                if (!answer) {
                    qmcore::logWarning("Failed to load the search results from " + std::to_string(from) + ": " +
                                       qmnetwork::errorDescription(*answer.error()));
                    {
                        std::lock_guard lock(gathered->mutex);
                        gathered->error = answer.error();
                    }
                    return group->leave();
                }
                {
                    std::lock_guard lock(gathered->mutex);
                    gathered->answers.push_back(std::move(answer).value());
                }
                group->leave();
            });
        if (task) task->resume();
    }
    group->notify(foundation::DispatchQueue::main(),
                  [self = shared_from_this(), gathered, completion = std::move(completion)]() mutable {
                      std::vector<PreparedPage> answers;
                      foundation::ErrorPtr error;
                      {
                          std::lock_guard lock(gathered->mutex);
                          answers = std::move(gathered->answers);
                          error = std::move(gathered->error);
                      }
                      self->mapAnswers(std::move(answers), std::move(error), std::move(completion));
                  });
}

void SearchApiService::mapAnswers(std::vector<PreparedPage> answers, foundation::ErrorPtr error,
                                  PagesCompletion completion) {
    if (answers.empty() && error) {
        logSearchFailure(error);
        return completion({}, std::move(error));
    }
    std::vector<ResultPage> pages;
    for (auto& answer : answers) {
        auto items = mapper_->convertItems(answer.items, *answer.stored, std::nullopt);
        if (!items) {
            if (auto parsing = std::dynamic_pointer_cast<const ListingDetailParsingError>(items.error())) {
                if (auto tracking = QMDTracking::shared()) tracking->logNonFatalToCrashlyticsQmError(parsing);
                return completion({}, ListingDetailParsingError::invalidResponse(parsing->message()));
            }
            logSearchFailure(items.error());
            return completion({}, items.error());
        }
        pages.push_back(ResultPage{answer.page, std::move(items).value()});
    }
    completion(std::move(pages), nullptr);
}

SearchApiServiceObjc::SearchApiServiceObjc()
    : SearchApiServiceObjc(QMDServiceFactory::objectService()->managedObjectContext(),
                           std::make_shared<qmnetwork::URLSessionQMSession>(foundation::URLSession::create(
                               foundation::URLSessionConfiguration::defaultConfiguration()))) {}

SearchApiServiceObjc::SearchApiServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context,
                                           std::shared_ptr<qmnetwork::QMSession> session)
    : service_(
          SearchApiService::create(std::make_shared<SearchApiDataMapper>(std::move(context)), std::move(session))) {}

void SearchApiServiceObjc::loadSearchResultsWithSearchParams(QMDESearchParameter& searchParams, std::int64_t total,
                                                             SearchResultsCompletion completion) {
    service_->loadSearchResults(searchParams, total, SortDirection::desc, SortType::listingType, std::move(completion));
}

void SearchApiServiceObjc::loadSearchResultsWithSearchParams(QMDESearchParameter& searchParams, std::int64_t pageIndex,
                                                             std::int64_t pageSize,
                                                             SearchResultsCompletion completion) {
    service_->loadSearchResults(searchParams, pageIndex, pageSize, SortDirection::desc, SortType::listingType,
                                std::move(completion));
}

void SearchApiServiceObjc::countSearchResultsWithSearchParams(QMDESearchParameter& searchParams,
                                                              SearchCountCompletion completion) {
    service_->countSearchResults(searchParams, std::move(completion));
}

}  // namespace quelmodal
