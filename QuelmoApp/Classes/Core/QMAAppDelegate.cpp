#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace quelmoapp {

std::shared_ptr<QMAAppDelegate> appDelegate(const uikit::UIApplication& application) {
    foundation::dispatchPreconditionOnMain("appDelegate");
    auto delegate = std::dynamic_pointer_cast<QMAAppDelegate>(application.delegate());
    if (!delegate) foundation::fatalError("appDelegate: the application's delegate is not a QMAAppDelegate");
    return delegate;
}

std::shared_ptr<uikit::UIViewController> rootViewController(const uikit::UIApplication& application) {
    const auto& window = appDelegate(application)->window();
    return window ? window->rootViewController() : nullptr;
}

}  // namespace quelmoapp
