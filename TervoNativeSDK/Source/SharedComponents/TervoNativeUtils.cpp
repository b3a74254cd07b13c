/*
 * Answers two platform questions, going through the main queue for the application state and
 * finding the resource bundle from the address of an object in this library.
 */
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeUtils.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/UIKit/UIApplication.hpp"

namespace tervonativesdk {

long TervoNativeUtils::applicationState() {
    auto ask = [] { return static_cast<long>(uikit::UIApplication::sharedApplication()->applicationState()); };
    // Asked directly here, because a synchronous block on the main queue from the main thread
    // would deadlock.
    if (foundation::Thread::isMainThread()) return ask();
    return foundation::DispatchQueue::main()->syncValue(ask);
}

std::shared_ptr<foundation::Bundle> TervoNativeUtils::resourceBundle() {
    // Any object of this library locates the folder its file lies in.
    static const int marker = 0;
    auto code = foundation::Bundle::forAddress(&marker);
    if (!code) return nullptr;
    return foundation::Bundle::create(code->bundlePath() + "/TervoNativeSDK.bundle");
}

}  // namespace tervonativesdk
