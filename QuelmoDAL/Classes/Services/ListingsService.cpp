/*
 * Fetches listing documents over HTTP and converts them into records, in bulk or one at a time.
 * The bulk path splits the ids into several requests and appends the converted answers to one
 * list; the single path converts one answer together with the URL it was requested from. Network
 * callbacks do nothing but move the result to the main queue, where conversion, logging and the
 * completion follow in that order. An adapter at the end splits the result into a list and an
 * error for older callers.
 */
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Helpers/Array+Additions.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodal {

namespace {

// Joins the ids with commas and does no escaping: "a", "b", "c" becomes "a,b,c". No ids give an
// empty string, but the bulk path returns before that can happen.
std::string joinedListingIds(const std::vector<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) {
        if (!joined.empty()) joined += ",";
        joined += id;
    }
    return joined;
}

// Does nothing when there is no shared tracker. Reporting comes in addition to the completion,
// which still receives the error.
void reportListingParsingError(const foundation::ErrorPtr& error) {
    if (auto tracking = QMDTracking::shared()) tracking->logNonFatalToCrashlyticsQmError(error);
}

}  // namespace

// Uses plain new because std::make_shared cannot reach the private constructor. The object must be
// owned by a shared pointer before the first load, since loading calls shared_from_this().
std::shared_ptr<ListingsService> ListingsService::create(std::shared_ptr<QMDListingDataMapper> mapper,
                                                         std::shared_ptr<qmnetwork::QMSession> session) {
    return std::shared_ptr<ListingsService>(new ListingsService(std::move(mapper), std::move(session)));
}

void ListingsService::loadListings(std::vector<std::string> ids, ListingsCompletion completion) {
    if (ids.empty()) {
        // Completes asynchronously even though the answer is already known, so callers see the
        // same order as with a real request: the load call returns first, then the completion
        // runs.
        foundation::DispatchQueue::main()->async(
            [completion = std::move(completion)]() mutable { completion(ListingItems{}); });
        return;
    }
    std::vector<qmnetwork::HttpResource<ListingsResponse>> resources;
    // With 99 ids per request, 200 ids become three requests of 99, 99 and 2.
    for (const auto& piece : chunked(ids, idsPerRequest)) {
        resources.push_back(qmnetwork::HttpResource<ListingsResponse>::get(
            qmnetwork::HttpEndpoint::listings(joinedListingIds(piece)), std::nullopt));
    }
    session_->load<ListingsResponse>(resources, [self = shared_from_this(), completion = std::move(completion)](
                                                    foundation::Result<std::vector<ListingsResponse>> loaded) mutable {
        // The conversion must stay inside this block, because the mapper's context belongs to the
        // main queue. The captured self keeps the mapper alive until the block has run.
        foundation::DispatchQueue::main()->async([self, completion = std::move(completion),
                                                  loaded = std::move(loaded)]() mutable {
            if (!loaded) {
                qmcore::logWarning("Failed to load listings data: " + loaded.error()->localizedDescription());
                completion(loaded.error());
                return;
            }
            ListingItems all;
            for (const auto& document : loaded.value()) {
                auto items = self->mapper_->convertItems(document, std::nullopt);
                if (!items) {
                    // The error's type decides where it goes: parsing errors are reported to the
                    // tracker, others are written to the log only.
                    if (std::dynamic_pointer_cast<const ListingDetailParsingError>(items.error()))
                        reportListingParsingError(items.error());
                    else
                        qmcore::logWarning("Failed to load listings data: " + items.error()->localizedDescription());
                    // The first failed conversion ends the whole load. Records already gathered
                    // from earlier documents are not handed over, although their conversion has
                    // run.
                    completion(items.error());
                    return;
                }
                // Copies shared pointers, so the list refers to the same record objects the mapper
                // returned.
                all.insert(all.end(), items.value().begin(), items.value().end());
            }
            completion(std::move(all));
        });
    });
}

std::shared_ptr<ListingDetailsService> ListingDetailsService::create(std::shared_ptr<QMDListingDataMapper> mapper,
                                                                     std::shared_ptr<qmnetwork::QMSession> session) {
    return std::shared_ptr<ListingDetailsService>(new ListingDetailsService(std::move(mapper), std::move(session)));
}

void ListingDetailsService::loadListingDetails(const std::string& id, ListingsCompletion completion) {
    auto resource = qmnetwork::HttpResource<ListingsResponse>::get(qmnetwork::HttpEndpoint::listings(id), std::nullopt);
    // Taken from the built request rather than assembled again, so the mapper receives the address
    // that was requested.
    std::optional<foundation::URL> url = resource.urlRequest().url();
    session_->load<ListingsResponse>(
        resource, [self = shared_from_this(), url = std::move(url),
                   completion = std::move(completion)](foundation::Result<ListingsResponse> loaded) mutable {
            foundation::DispatchQueue::main()->async(
                [self, url = std::move(url), completion = std::move(completion), loaded = std::move(loaded)]() mutable {
                    if (!loaded) {
                        qmcore::logWarning("Failed to load listing details: " + loaded.error()->localizedDescription());
                        // The completion is optional here, unlike in the bulk load, so it is
                        // tested before each call. A caller may start a load just for its effect
                        // on the context.
                        if (completion) completion(loaded.error());
                        return;
                    }
                    // A failed lookup is reported rather than inserting a second record for the id.
                    auto items = self->mapper_->convert(std::move(loaded).value(), url);
                    // Every conversion error is reported here, whatever its type, whereas the bulk
                    // load singles out parsing errors. This has to come before the completion
                    // call, which moves the result away.
                    if (!items) reportListingParsingError(items.error());
                    if (completion) completion(std::move(items));
                });
        });
}

// Each instance builds its own mapper and session, so two instances share only the context they
// are given.
ListingsServiceObjc::ListingsServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context)
    : service_(ListingsService::create(std::make_shared<QMDListingDataMapper>(std::move(context)),
                                       std::make_shared<qmnetwork::URLSessionQMSession>(foundation::URLSession::create(
                                           foundation::URLSessionConfiguration::defaultConfiguration())))) {}

void ListingsServiceObjc::loadListings(
    std::vector<std::string> ids, foundation::UniqueFunction<void(ListingItems, foundation::ErrorPtr)> completion) {
    // Callers must test the error, not the list: an empty list with a null error is a success
    // without records. The lambda does not capture this object, and the service holds itself
    // during the load, so the adapter may be released while a load is running.
    service_->loadListings(std::move(ids),
                           [completion = std::move(completion)](foundation::Result<ListingItems> loaded) mutable {
                               // Already on the main queue.
                               if (loaded)
                                   completion(std::move(loaded).value(), nullptr);
                               else
                                   completion({}, loaded.error());
                           });
}

}  // namespace quelmodal
