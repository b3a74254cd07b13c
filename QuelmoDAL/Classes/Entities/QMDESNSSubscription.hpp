#pragma once
// The stored form of a saved search with an alert (entity "SNSSubscription"):
// the criteria, the name shown in the alert list, the alerts service's
// identifier and recipient, the listings that arrived for it and up to three
// preview images, newest first.
//
// Used on the queue of the context that owns the record.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"

namespace quelmodal {

class QMDEItem;
class QMDESearchParameter;

class QMDESNSSubscription : public coredata::NSManagedObject {
public:
    static constexpr std::string_view entityName = "SNSSubscription";
    /// The preview list keeps this many URLs.
    static constexpr std::size_t maximumPreviewImageCount = 3;

    /// A request for every "SNSSubscription"; no predicate, no sort order.
    static coredata::NSFetchRequest fetchRequest();

    /// Empty (or absent) while the alert exists only on the device.
    std::optional<std::string> subscriptionID() const { return attributes::text(*this, "subscriptionID"); }
    void setSubscriptionID(const std::optional<std::string>& value) {
        attributes::setText(*this, "subscriptionID", value);
    }
    std::optional<std::string> name() const { return attributes::text(*this, "name"); }
    void setName(const std::optional<std::string>& value) { attributes::setText(*this, "name", value); }
    std::optional<std::string> recipient() const { return attributes::text(*this, "recipient"); }
    void setRecipient(const std::optional<std::string>& value) { attributes::setText(*this, "recipient", value); }
    std::optional<foundation::Date> creationDate() const { return attributes::date(*this, "creationDate"); }
    void setCreationDate(std::optional<foundation::Date> value) { attributes::setDate(*this, "creationDate", value); }
    /// None when nothing is stored.
    std::optional<std::vector<foundation::URL>> previewImageURLsRaw() const;
    void setPreviewImageURLsRaw(const std::optional<std::vector<foundation::URL>>& urls);
    std::shared_ptr<QMDESearchParameter> parameter() const;
    void setParameter(const std::shared_ptr<QMDESearchParameter>& parameter);

    /// The listings of `items`, in no defined order; empty when there are none or one is
    /// not a listing record.
    std::vector<std::shared_ptr<QMDEItem>> itemsArray() const;
    /// subscriptionID is absent or empty.
    bool isLocalSubscription() const;
    /// An empty list when none is stored.
    std::vector<foundation::URL> previewImageURLs() const;
    /// Puts `url` first and keeps the first three (duplicates kept); not saved.
    void addPreviewImageURL(const foundation::URL& url);
};

}  // namespace quelmodal
