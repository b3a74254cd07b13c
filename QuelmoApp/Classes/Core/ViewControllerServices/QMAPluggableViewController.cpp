#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"

#include "Platform/Foundation/MainThread.hpp"

namespace quelmoapp {

const QMAPluggableViewController::Services& QMAPluggableViewController::lazyServices() {
    if (!lazyServices_) lazyServices_ = services_;
    return *lazyServices_;
}

// The copy is iterated, so a service that changes the owner's list mid-step changes nothing here.
void QMAPluggableViewController::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("QMAPluggableViewController.viewDidLoad");
    for (const auto& service : lazyServices()) service->viewDidLoad();
}

void QMAPluggableViewController::viewWillAppear() {
    foundation::dispatchPreconditionOnMain("QMAPluggableViewController.viewWillAppear");
    for (const auto& service : lazyServices()) service->viewWillAppear();
}

void QMAPluggableViewController::viewDidAppear() {
    foundation::dispatchPreconditionOnMain("QMAPluggableViewController.viewDidAppear");
    for (const auto& service : lazyServices()) service->viewDidAppear();
}

void QMAPluggableViewController::viewWillDisappear() {
    foundation::dispatchPreconditionOnMain("QMAPluggableViewController.viewWillDisappear");
    for (const auto& service : lazyServices()) service->viewWillDisappear();
}

void QMAPluggableViewController::viewDidLayoutSubviews() {
    foundation::dispatchPreconditionOnMain("QMAPluggableViewController.viewDidLayoutSubviews");
    for (const auto& service : lazyServices()) service->viewDidLayoutSubviews();
}

std::optional<uikit::Selector> QMAPluggableViewController::stepSelector(std::string_view name) {
    using P = QMAPluggableViewController;
    if (name == "viewDidLoad") return uikit::selector<&P::viewDidLoad>(name);
    if (name == "viewWillAppear") return uikit::selector<&P::viewWillAppear>(name);
    if (name == "viewDidAppear") return uikit::selector<&P::viewDidAppear>(name);
    if (name == "viewWillDisappear") return uikit::selector<&P::viewWillDisappear>(name);
    if (name == "viewDidLayoutSubviews") return uikit::selector<&P::viewDidLayoutSubviews>(name);
    return std::nullopt;
}

}  // namespace quelmoapp
