#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

#include "Platform/CoreLocation/CLLocationCoding.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStoreObjc.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Classes/Services/AlertsService.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {

void registerRuntimeClasses() {
    // Registration only stores factories: nothing here creates a transformer, whose
    // constructor calls back in.
    static const bool registered = [] {
        auto& classes = foundation::ClassRegistry::shared();
        classes.registerClass<QMDEItem>("QMDEItem");
        classes.registerClass<QMDESNSSubscription>("QMDESNSSubscription");
        classes.registerClass<QMDESearchParameter>("QMDESearchParameter");
        classes.registerClass<QMDESearchHistory>("QMDESearchHistory");
        classes.registerClass<QMDESearchLocation>("QMDESearchLocation");
        classes.registerClass<QMDEListingPictureValueTransformer>("QMDEListingPictureValueTransformer");
        classes.registerClass<QMDEAttachmentValueTransformer>("QMDEAttachmentValueTransformer");
        classes.registerClass<CLLocationValueTransformer>("CLLocationValueTransformer");
        classes.registerClass<QMDEGeoAreaValueTransformer>("QMDEGeoAreaValueTransformer");
        // The bridges the older code creates by name.
        classes.registerClass<ListingDataMapperObjc>("QMDListingDataMapper");
        classes.registerClass<ListingStoreObjc>("ListingStoreObjc");
        classes.registerClass<AlertsServiceObjc>("AlertsService");
        foundation::registerArchivableClass<QMDEListingPicture>(std::string(QMDEListingPicture::archiveClassName));
        foundation::registerArchivableClass<QMDEAttachment>(std::string(QMDEAttachment::archiveClassName));
        foundation::registerArchivableClass<QMDEGeoArea>(std::string(QMDEGeoArea::archiveClassName));
        corelocation::registerCLLocationArchiving();
        return true;
    }();
    (void)registered;
}

}  // namespace quelmodal
