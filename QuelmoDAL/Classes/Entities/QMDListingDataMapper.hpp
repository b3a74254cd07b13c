#pragma once
// Turns listing documents into stored listing records of one object context:
// the detail conversion fills the whole record of a document's first entry,
// the list conversion the columns of result lists, the map and the watchlist
// for every entry. Records are found by advID (one record per id) or inserted;
// the user's own state on a record (favourite, contacted, seen, removedAt,
// alerts) is never touched. Nothing is saved. Every operation runs on the
// context's queue (the main queue for the main context), except the list
// conversion's writes: they can be made ahead on any thread and moved in there.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingFeature.hpp"

namespace quelmodal {

/// A document that can't be read or looked up.
class ListingDetailParsingError final : public foundation::Error, public qmutils::QMError {
public:
    static constexpr long errorCode = -1002;
    static std::shared_ptr<const ListingDetailParsingError> invalidResponse(std::string message);
    explicit ListingDetailParsingError(std::string message) : message_(std::move(message)) {}

    std::string domain() const override { return "QuelmoDAL.ListingDetailParsingError"; }
    long code() const override { return errorCode; }
    std::string localizedDescription() const override { return message_; }
    std::string category() const override { return "ListingDataMapper"; }
    std::string message() const override { return message_; }

private:
    std::string message_;
};

/// "Parsing failed for response: " + the URL's text (nothing without one) + " with error: " + `error`.
std::string listingParsingFailureMessage(const std::optional<foundation::URL>& url, const std::string& error);

/// A page's list columns written ahead of the list conversion, on any thread: for each
/// entry, in entry order, its id and a record in no context holding what the conversion
/// writes (none when the entity's objects are not listing records).
struct PreparedListItems {
    struct Entry {
        std::string advId;
        std::shared_ptr<QMDEItem> values;
    };
    std::shared_ptr<const coredata::NSEntityDescription> entity;
    std::vector<Entry> entries;
    /// Values of an earlier conversion whose storage the writes use again, one per entry
    /// index; each is freed on the thread that writes its entry.
    std::vector<std::shared_ptr<QMDEItem>> spares;
};

/// The stored records of a page's ids, fetched on the context's queue while the page is
/// still read, so that the list conversion only checks them. Filled and read on that queue
/// only; records still held when it goes are let go there.
struct StoredListItems {
    std::map<std::string, std::shared_ptr<QMDEItem>, std::less<>> byId;
    bool fetched = false;
    std::shared_ptr<coredata::NSManagedObjectContext> context;

    StoredListItems() = default;
    StoredListItems(const StoredListItems&) = delete;
    StoredListItems& operator=(const StoredListItems&) = delete;
    ~StoredListItems();
};

class QMDListingDataMapper {
public:
    using JSONResponseType = ListingsResponse;
    using EntityType = QMDEItem;
    using Items = std::vector<std::shared_ptr<QMDEItem>>;

    explicit QMDListingDataMapper(std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext)
        : managedObjectContext_(std::move(managedObjectContext)) {}
    virtual ~QMDListingDataMapper() = default;

    /// The document last handled by convertFrom or the detail conversion.
    const std::optional<ListingsResponse>& response() const { return response_; }
    const std::shared_ptr<coredata::NSManagedObjectContext>& managedObjectContext() const {
        return managedObjectContext_;
    }
    void setManagedObjectContext(std::shared_ptr<coredata::NSManagedObjectContext> context) {
        managedObjectContext_ = std::move(context);
    }

    /// Decodes `body` and runs the detail conversion; none for a document without entries.
    foundation::Result<std::shared_ptr<QMDEItem>> convertFrom(const foundation::Data& body,
                                                              const std::optional<foundation::URL>& url);
    /// The detail conversion of the first entry: at most one record. Fails only when the
    /// lookup of the stored record fails (a second record for the id would break lookups).
    foundation::Result<Items> convert(const std::optional<ListingsResponse>& response,
                                      const std::optional<foundation::URL>& url);
    /// The list conversion: one record per entry, in entry order, found with one fetch; an
    /// id repeated in the document fills one record (the later entry wins).
    foundation::Result<Items> convertItems(const ListingsResponse& response, const std::optional<foundation::URL>& url);
    /// The list conversion of writes made ahead: only the lookup and the moves of the values
    /// run on the context's queue. Each entry's values leave `prepared` once moved, holding the
    /// values its record held before: the objects among those go at once, the rest wait as
    /// spares for the next writes (takeSpareValues). Fails as the other form does, and when
    /// `prepared` was made for an entity of other attributes.
    foundation::Result<Items> convertItems(PreparedListItems& prepared, const std::optional<foundation::URL>& url);
    /// The same, with the records of the page's ids fetched ahead into `stored`: a record
    /// that has since left the context, been deleted or changed its id, and an id none was
    /// found for, are looked up again, so records inserted or deleted meanwhile count.
    foundation::Result<Items> convertItems(PreparedListItems& prepared, StoredListItems& stored,
                                           const std::optional<foundation::URL>& url);
    /// Fetches the stored records of `ids` (texts) into `stored` for the list conversion, the
    /// first of each id; `stored` stays unfetched when the fetch fails. On the context's queue.
    void fetchStoredItems(std::vector<foundation::Value> ids, StoredListItems& stored) const;
    /// The entity of the records the list conversion writes, in the context's model; none
    /// without a context or such an entity. On the context's queue.
    std::shared_ptr<const coredata::NSEntityDescription> itemEntity() const;
    /// The list conversion's writes for every entry of `response` into records of `entity`
    /// in no context. Any thread: it reads no context.
    static PreparedListItems prepareListItems(const ListingsResponse& response,
                                              std::shared_ptr<const coredata::NSEntityDescription> entity);
    /// The same writes made while a document is read: each hit's record is written into
    /// `prepared` (whose entity is set, and which outlives the reading) as soon as the hit is
    /// read. On the reading thread, any thread; hits of different indices may be written at
    /// once, from several threads. A hit handed over by `takeHit` gives its texts to its record.
    static ListingHitsObserver listItemsWriter(PreparedListItems& prepared);
    /// The values the list conversion of prepared writes left behind (each holding what its
    /// record held before), for the next writes to free on their own thread and to use the
    /// storage of (PreparedListItems::spares). Any thread.
    std::vector<std::shared_ptr<QMDEItem>> takeSpareValues();

    static void setupRent(QMDEItem& item, const std::optional<QMDTRent>& rent);
    static void setupBuy(QMDEItem& item, const std::optional<QMDTBuy>& buy);
    /// The set flags of `characteristics` as features, in the flags' order.
    static std::vector<QMDEListingFeature> features(const std::optional<QMDTCharacteristics>& characteristics);
    /// "given family", else the one present; none without a person or names.
    static std::optional<std::string> fullName(const std::optional<QMDTPerson>& person);

private:
    foundation::Result<Items> convertPrepared(PreparedListItems& prepared, StoredListItems* stored,
                                              const std::optional<foundation::URL>& url);
    void writeDetail(QMDEItem& item, const ListingsResponseItem& entry) const;
    static void writeList(QMDEItem& item, const ListingsResponseItem& entry);
    /// The same, taking the entry's texts instead of copying them.
    static void writeList(QMDEItem& item, ListingsResponseItem&& entry);

    std::optional<ListingsResponse> response_;
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext_;
    // Filled on the context's queue, taken on the reading threads.
    struct SpareValues {
        std::mutex mutex;
        std::vector<std::shared_ptr<QMDEItem>> values;
    };
    std::shared_ptr<SpareValues> spareValues_ = std::make_shared<SpareValues>();
};

/// The clean-up of descriptions and notes: "\n" texts, list items and bold tags, and any
/// other tag becoming a line break.
std::string descriptionFormatted(std::string_view text);

/// The mapper for the older code, registered as "QMDListingDataMapper".
class ListingDataMapperObjc : public foundation::NSObject {
public:
    /// On the shared object service's main context.
    ListingDataMapperObjc();
    explicit ListingDataMapperObjc(std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext)
        : mapper_(std::make_shared<QMDListingDataMapper>(std::move(managedObjectContext))) {}

    std::string className() const override { return "QMDListingDataMapper"; }
    const std::shared_ptr<QMDListingDataMapper>& mapper() const { return mapper_; }

    /// The record, or none on any error; a ListingDetailParsingError is reported as a
    /// non-fatal error through the tracking slot first.
    std::shared_ptr<QMDEItem> convertFrom(const foundation::Data& body, const std::optional<foundation::URL>& url);

private:
    std::shared_ptr<QMDListingDataMapper> mapper_;
};

}  // namespace quelmodal
