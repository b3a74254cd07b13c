#pragma once
// The legacy object service: the older screens' way to the local object
// store. The service factory creates the one instance over the legacy web
// service of "rs/real-estates"; creating it opens the store, makes sure the one
// search-history record exists and removes the search criteria that belong to
// nothing.

#include <memory>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Services/QMDPService.hpp"

namespace quelmodal {

class QMDObjectService : public QMDPService {
public:
    /// Any thread: the store's steps run on its main context's queue.
    static std::shared_ptr<QMDObjectService> initWithWebService(std::shared_ptr<qmcore::QMCNWebService> webService);

    std::string className() const override { return "QMDObjectService"; }

    const std::shared_ptr<qmcore::QMCNWebService>& webService() const { return webService_; }
    /// Null when the store could not be opened.
    const std::shared_ptr<QMDObjectDataContextHandler>& dataContextHandler() const { return dataContextHandler_; }
    /// "https", "api." (production web host) or "apitest." and the product domain, "/listings/listings".
    const foundation::URLComponents& listingsURLComponents() const { return listingsURLComponents_; }

    /// The store's main-queue context; null when the store could not be opened.
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext() const;
    /// Saves the store's main context when it has changes.
    void saveData() const;

private:
    QMDObjectService() = default;

    std::shared_ptr<qmcore::QMCNWebService> webService_;
    std::shared_ptr<QMDObjectDataContextHandler> dataContextHandler_;
    foundation::URLComponents listingsURLComponents_;
};

}  // namespace quelmodal
