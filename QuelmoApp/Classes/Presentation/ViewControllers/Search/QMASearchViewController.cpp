#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"

#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr QMASearchViewController::instance() {
    return inNavigationController(std::make_shared<QMASearchViewController>(), "search.tab.explore.short");
}

void QMASearchViewController::prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) {
    if (!parameters) return;
    auto parameter = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(parameters->data());
    if (!parameter) return;
    std::weak_ptr<QMASearchViewController> weakPage =
        std::static_pointer_cast<QMASearchViewController>(sharedController());
    std::weak_ptr<quelmodal::QMDESearchParameter> weakParameter = parameter;
    parameters->setAction([weakPage, weakParameter] {
        auto page = weakPage.lock();
        auto search = weakParameter.lock();
        if (!page || !search) return;
        auto choice = search->choosetype();
        if (!choice) return;
        if (choice->find("rent") != std::string::npos) {
            page->activateRentTabWithSearchParameter(search);
        } else {
            page->activateBuyTabWithSearchParameter(search);
        }
    });
}

void QMASearchViewController::activateRentTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>&) {
    activatedSide_ = SearchSide::rent;
}

void QMASearchViewController::activateBuyTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>&) {
    activatedSide_ = SearchSide::buy;
}

}  // namespace quelmoapp
