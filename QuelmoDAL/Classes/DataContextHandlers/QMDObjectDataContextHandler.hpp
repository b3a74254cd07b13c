#pragma once
// The object store of this system: the model "ObjectServiceDataModel" and the
// file "ObjectData.sqlite" in the documents folder, opened at creation with
// automatic lightweight migration; a private-queue sibling context; and the
// store-level operations on the search history, the saved searches and the
// search criteria. It saves the main context when the application enters the
// background and when it terminates.
//
// The main context and what is fetched or inserted on it are used on the main
// thread; saveData, allParameters and deleteStaleSearchParameterObjects go
// through the context's queue and may be called from any thread.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMCPDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmodal {

class QMDObjectDataContextHandler : public QMCPDataContextHandler {
public:
    static constexpr std::string_view dataModelName = "ObjectServiceDataModel";
    static constexpr std::string_view dataModelExtension = "momd";
    static constexpr std::string_view storeFileName = "ObjectData.sqlite";

    /// Registers the entity classes, then opens the store; null when it cannot be opened
    /// (then no observer is registered).
    static std::shared_ptr<QMDObjectDataContextHandler> create();
    ~QMDObjectDataContextHandler() override;

    /// "ObjectServiceDataModel.momd" of the main bundle, else of this library's resource
    /// bundle (QuelmoDAL.bundle), where the build puts it.
    foundation::URL dataModelURL() const override;

    /// A private-queue context on the same coordinator, made on first read; null (and
    /// nothing made) without a main context and a coordinator.
    std::shared_ptr<coredata::NSManagedObjectContext> privateManagedObjectContext();
    void setPrivateManagedObjectContext(std::shared_ptr<coredata::NSManagedObjectContext> context);

    /// A new "SearchParameter" in the main context; not saved.
    std::shared_ptr<QMDESearchParameter> insertEmptySearchParameterObject();
    /// The main context's object for an object URI; null for a URI that names no existing
    /// object. The entity is not checked, so the object may be of another class than the
    /// name says (cast it).
    std::shared_ptr<coredata::NSManagedObject> searchParameterForURIRepresentation(const foundation::URL& uri);
    std::shared_ptr<coredata::NSManagedObject> subscriptionForURIRepresentation(const foundation::URL& uri);

    /// The single "SearchHistory" record, inserted and saved when there is none; null when
    /// the fetch fails.
    std::shared_ptr<QMDESearchHistory> searchHistory();
    /// Adds the parameter to the history and saves.
    void addHistorySearchParameter(const std::shared_ptr<QMDESearchParameter>& parameter);
    /// Takes the parameter out of the history, deletes it and saves.
    void removeHistorySearchParameter(const std::shared_ptr<QMDESearchParameter>& parameter);
    /// Every "SNSSubscription", newest creationDate first; nothing when the fetch fails.
    std::optional<std::vector<std::shared_ptr<QMDESNSSubscription>>> snsSubscriptions();
    /// Every "SearchParameter", in fetch order; nothing when there is none.
    std::optional<std::vector<std::shared_ptr<QMDESearchParameter>>> allParameters();
    /// Deletes the search parameters that belong to no history and no saved search, then
    /// saves (a failure goes to the console log).
    void deleteStaleSearchParameterObjects();

    const std::vector<foundation::Value>& rentalsPages() const { return rentalsPages_; }
    void setRentalsPages(std::vector<foundation::Value> pages) { rentalsPages_ = std::move(pages); }
    const std::vector<foundation::Value>& salesPages() const { return salesPages_; }
    void setSalesPages(std::vector<foundation::Value> pages) { salesPages_ = std::move(pages); }

private:
    QMDObjectDataContextHandler() = default;
    std::shared_ptr<coredata::NSManagedObject> objectForURIRepresentation(const foundation::URL& uri);

    std::vector<foundation::Value> rentalsPages_;
    std::vector<foundation::Value> salesPages_;
    std::shared_ptr<coredata::NSManagedObjectContext> privateManagedObjectContext_;
};

}  // namespace quelmodal
