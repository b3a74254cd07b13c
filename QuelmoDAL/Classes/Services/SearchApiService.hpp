#pragma once
// The client of the listing search: one page of hits, every hit up to a total
// (at most 1,000, in pages of 100 requested at once and put back in page
// order), and the number of hits (at most 1,001). Requests go out as POST
// without authorisation; hits are written into stored listing records of the
// mapper's (main-queue) context on the main queue, and every completion runs
// there: the values are written where the answer was decoded, and the main
// queue only finds the records and moves the values in. Nothing is saved. A load keeps its client alive until it
// completed.
//
// Pages of a total load that fail are logged one by one; the load then
// delivers the pages that arrived, and fails only when none did.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Classes/Entities/SearchResultTemplate.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"

namespace quelmodal {

using SearchItems = std::vector<std::shared_ptr<QMDEItem>>;
/// The records (empty on failure) and the error, if any.
using SearchResultsCompletion = foundation::UniqueFunction<void(SearchItems, foundation::ErrorPtr)>;
/// The count (0 on failure) and the error, if any.
using SearchCountCompletion = foundation::UniqueFunction<void(std::int64_t, foundation::ErrorPtr)>;

/// A window of hits.
struct Page {
    std::int64_t from = 0;
    std::int64_t size = 0;
};

/// One answered window: its "from" and "size" as the answer reports them, and its records in hit order.
struct ResultPage {
    Page page;
    SearchItems items;
};

/// The body of a search request.
struct QueryPayload {
    SearchListingsQueryPayload query;
    std::optional<SearchResultTemplate> resultTemplate;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> size;
    SortType sortBy = SortType::listingType;
    SortDirection sortDirection = SortDirection::desc;
    bool trackTotalHits = true;

    void encode(foundation::Encoder& encoder) const;
};

class SearchApiService : public std::enable_shared_from_this<SearchApiService> {
public:
    using DataMapperType = SearchApiDataMapper;
    /// A total load asks for at most this many hits, in pages of `totalLoadPageSize`.
    static constexpr std::int64_t maximumTotal = 1000;
    static constexpr std::int64_t totalLoadPageSize = 100;
    /// Counts above this are reported as this.
    static constexpr std::int64_t maximumCount = 1001;

    static std::shared_ptr<SearchApiService> create(std::shared_ptr<SearchApiDataMapper> mapper,
                                                    std::shared_ptr<qmnetwork::QMSession> session);

    const std::shared_ptr<SearchApiDataMapper>& mapper() const { return mapper_; }
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }

    /// The hits from `pageIndex` × `pageSize` on, at most `pageSize` of them.
    void loadSearchResults(QMDESearchParameter& searchParams, std::int64_t pageIndex, std::int64_t pageSize,
                           SortDirection sortDirection, SortType sortType, SearchResultsCompletion completion);
    /// Up to min(`total`, 1000) hits; 0 sends nothing and completes with an empty list.
    void loadSearchResults(QMDESearchParameter& searchParams, std::int64_t total, SortDirection sortDirection,
                           SortType sortType, SearchResultsCompletion completion);
    void countSearchResults(QMDESearchParameter& searchParams, SearchCountCompletion completion);

    /// The body of a page request for `page`.
    QueryPayload pagePayload(QMDESearchParameter& searchParams, const Page& page, SortDirection sortDirection,
                             SortType sortType) const;
    /// The body of the count request.
    QueryPayload countPayload(QMDESearchParameter& searchParams) const;

private:
    using PagesCompletion = foundation::UniqueFunction<void(std::vector<ResultPage>, foundation::ErrorPtr)>;
    struct PreparedPage;

    SearchApiService(std::shared_ptr<SearchApiDataMapper> mapper, std::shared_ptr<qmnetwork::QMSession> session);

    void loadPages(QMDESearchParameter& searchParams, const std::vector<Page>& pages, SortDirection sortDirection,
                   SortType sortType, PagesCompletion completion);
    void mapAnswers(std::vector<PreparedPage> answers, foundation::ErrorPtr error, PagesCompletion completion);
    /// `answer`'s request, its answer read into a page with its records' values written,
    /// while `mapper` fetches the stored records of the page's ids on the main queue.
    static qmnetwork::HttpResource<PreparedPage> preparedPageResource(
        const qmnetwork::HttpResource<SearchApiResponse>& answer,
        std::shared_ptr<const coredata::NSEntityDescription> entity, std::shared_ptr<SearchApiDataMapper> mapper);

    std::shared_ptr<SearchApiDataMapper> mapper_;
    std::shared_ptr<qmnetwork::QMSession> session_;
};

/// The search client for the older code ("SearchApiService"): over the shared object
/// service's main context, always sorted by listing type, descending.
class SearchApiServiceObjc : public foundation::NSObject {
public:
    SearchApiServiceObjc();
    /// Over another context and session (tests, tools).
    SearchApiServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context,
                         std::shared_ptr<qmnetwork::QMSession> session);

    std::string className() const override { return "SearchApiService"; }
    const std::shared_ptr<SearchApiService>& service() const { return service_; }

    void loadSearchResultsWithSearchParams(QMDESearchParameter& searchParams, std::int64_t total,
                                           SearchResultsCompletion completion);
    void loadSearchResultsWithSearchParams(QMDESearchParameter& searchParams, std::int64_t pageIndex,
                                           std::int64_t pageSize, SearchResultsCompletion completion);
    void countSearchResultsWithSearchParams(QMDESearchParameter& searchParams, SearchCountCompletion completion);

private:
    std::shared_ptr<SearchApiService> service_;
};

/// One loaded page of a result screen; the screen fills `items`.
class QMDTResultPage : public foundation::NSObject {
public:
    QMDTResultPage(std::uint64_t resultCount, std::uint64_t pageIndex)
        : resultCount_(resultCount), pageIndex_(pageIndex) {}

    std::string className() const override { return "QMDTResultPage"; }
    std::uint64_t resultCount() const { return resultCount_; }
    void setResultCount(std::uint64_t value) { resultCount_ = value; }
    std::uint64_t pageIndex() const { return pageIndex_; }
    void setPageIndex(std::uint64_t value) { pageIndex_ = value; }
    SearchItems& items() { return items_; }
    const SearchItems& items() const { return items_; }
    void setItems(SearchItems items) { items_ = std::move(items); }

private:
    std::uint64_t resultCount_;
    std::uint64_t pageIndex_;
    SearchItems items_;
};

}  // namespace quelmodal
