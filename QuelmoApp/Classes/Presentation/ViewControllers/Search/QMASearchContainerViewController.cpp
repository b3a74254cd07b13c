#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"

#include <algorithm>

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr std::uint64_t shownCountLimit = 1000;

}  // namespace

std::string showResultsButtonTitle(std::uint64_t count) {
    if (count > shownCountLimit) return foundation::NSLocalizedString("search.button.showResults.phone.thousand");
    return foundation::stringWithFormatOrPlainText(foundation::NSLocalizedString("search.button.showResults.phone"),
                                                   {std::min(count, shownCountLimit)});
}

std::shared_ptr<SearchMaskViewController> QMASearchContainerViewController::searchMaskController() const {
    return children().empty() ? nullptr : std::dynamic_pointer_cast<SearchMaskViewController>(children().front());
}

void QMASearchContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    setResultCount(0);
    if (!search_) {
        // Unless whoever shows the container decides otherwise, a search pushes its result list.
        std::weak_ptr<uikit::UIViewController> weakSelf = sharedController();
        search_ = [weakSelf](const coredata::NSManagedObjectID& searchParamObjectID) {
            auto self = weakSelf.lock();
            auto navigation = self ? self->navigationController() : nullptr;
            if (navigation)
                navigation->pushViewController(std::make_shared<SearchResultPageViewController>(searchParamObjectID),
                                               true);
        };
    }
    if (auto mask = searchMaskController()) {
        mask->setOperationalMode(SearchMaskOperationalMode::search);
        mask->setDelegate(std::dynamic_pointer_cast<SearchMaskViewControllerDelegate>(shared_from_this()));
    }
}

bool QMASearchContainerViewController::isValidLocation() const {
    auto mask = searchMaskController();
    return mask && mask->geoAreas() && !mask->geoAreas()->empty();
}

void QMASearchContainerViewController::setResultCount(std::uint64_t count) {
    if (auto button = listSearchButton.lock()) {
        button->setBackgroundColor(isValidLocation() ? quelmoMagenta50CTA() : quelmoGrey40());
        button->setTitleColor(quelmoWhiteCTA(), uikit::UIControlStateNormal);
        button->setTitle(showResultsButtonTitle(count), uikit::UIControlStateNormal);
    }
    resultCount_ = count;
}

void QMASearchContainerViewController::listSearchAction() {
    auto mask = searchMaskController();
    auto parameter = mask ? mask->currentSearchParams() : nullptr;
    if (parameter) {
        auto areas = parameter->geoLocationAreas().value_or(QMAGeoAreas{});
        for (const auto& area : mask->geoAreas().value_or(QMAGeoAreas{})) {
            if (parameter->hasSearchLocationMatchingLocRepresentation(area->locRepresentation()) ||
                parameter->containsUiRepresentationOfSearchLocation(area->uiRepresentation()))
                continue;
            areas.push_back(area);
            parameter->setGeoLocationAreas(areas);
        }
        parameter->setNearBy(std::nullopt);
        parameter->setWithinRange(std::nullopt);
        initiateSearchWithParameter(parameter);
    }
    QMAnalyticsObjc::searchMask()->showResultsSelected(parameter).track();
}

void QMASearchContainerViewController::initiateSearchWithParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    if (!parameter) return;
    auto mask = searchMaskController();
    if (!isValidLocation() && !parameter->polygonPath()) {
        if (mask) mask->showNoLocationEnteredError(parameter);
        return;
    }
    auto shown = quelmodal::QMDServiceFactory::objectService()->addSearchHistoryParameter(parameter);
    if (shown && search_) search_(shown->objectID());
}

void QMASearchContainerViewController::searchMaskViewController(SearchMaskViewController&, std::int64_t count) {
    setResultCount(count < 0 ? 0 : static_cast<std::uint64_t>(count));
}

void QMASearchContainerViewController::searchMaskViewControllerWillResetResultsButton(SearchMaskViewController&) {
    setResultCount(0);
}

void QMASearchContainerViewController::searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController&) {
    if (auto button = listSearchButton.lock()) {
        button->setEnabled(false);
        button->setBackgroundColor(quelmoGrey40());
    }
}

void QMASearchContainerViewController::searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController&) {
    if (auto button = listSearchButton.lock()) {
        button->setEnabled(true);
        button->setBackgroundColor(qmuiutils::quelmoMagenta50());
    }
}

}  // namespace quelmoapp
