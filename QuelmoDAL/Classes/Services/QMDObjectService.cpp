#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"

#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmodal {

std::shared_ptr<QMDObjectService> QMDObjectService::initWithWebService(
    std::shared_ptr<qmcore::QMCNWebService> webService) {
    std::shared_ptr<QMDObjectService> service(new QMDObjectService());
    service->webService_ = std::move(webService);

    const std::string baseHost = service->webService_ ? service->webService_->baseURL().host().value_or("") : "";
    const std::string prefix = baseHost.rfind(kQMDServiceSubDomainProdPath, 0) == 0 ? "api." : "apitest.";
    service->listingsURLComponents_.setScheme("https");
    service->listingsURLComponents_.setHost(prefix + std::string(kQMDServiceDomainPath));
    service->listingsURLComponents_.setPath("/listings/listings");

    service->dataContextHandler_ = QMDObjectDataContextHandler::create();
    if (auto& store = service->dataContextHandler_) {
        if (auto context = store->managedObjectContext()) {
            // The history record is made (and saved) when missing; the answer itself is not needed.
            context->performAndWait([&] { store->searchHistory(); });
        }
        store->deleteStaleSearchParameterObjects();
    }
    return service;
}

std::shared_ptr<coredata::NSManagedObjectContext> QMDObjectService::managedObjectContext() const {
    return dataContextHandler_ ? dataContextHandler_->managedObjectContext() : nullptr;
}

void QMDObjectService::saveData() const {
    if (dataContextHandler_) dataContextHandler_->saveData();
}

}  // namespace quelmodal
