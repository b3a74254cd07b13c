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

}  // namespace quelmoapp
