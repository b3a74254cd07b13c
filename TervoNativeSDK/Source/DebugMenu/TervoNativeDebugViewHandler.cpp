#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"

#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuViewController.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeDeviceInfo.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"

namespace tervonativesdk {

namespace {

std::string debugMenuFlagText(bool flag) { return flag ? "true" : "false"; }

std::string debugMenuTextOrDash(const std::optional<std::string>& text) { return text ? *text : "-"; }

std::string debugMenuAppName() {
    auto bundle = foundation::Bundle::mainBundle();
    const auto* displayName = bundle->objectForInfoDictionaryKey("CFBundleDisplayName").asString();
    if (displayName && !displayName->empty()) return *displayName;
    const auto* name = bundle->objectForInfoDictionaryKey("CFBundleName").asString();
    return name ? *name : std::string();
}

}  // namespace

const std::shared_ptr<TervoNativeDebugViewHandler>& TervoNativeDebugViewHandler::instance() {
    static const auto shared = std::make_shared<TervoNativeDebugViewHandler>();
    return shared;
}

std::shared_ptr<uikit::UIPanGestureRecognizer> TervoNativeDebugViewHandler::addGestureRecognizerTo(
    const std::shared_ptr<uikit::UIView>& view, foundation::UniqueFunction<void()> triggerHandler) {
    foundation::dispatchPreconditionOnMain("TervoNativeDebugViewHandler::addGestureRecognizerTo");
    const auto& handler = instance();
    handler->panStatus_ = 0;
    handler->gestureTrigger_ = std::move(triggerHandler);
    auto recognizer = std::make_shared<uikit::UIPanGestureRecognizer>(
        handler, uikit::selector<&TervoNativeDebugViewHandler::panned>("panned:"));
    recognizer->setDelegate(std::weak_ptr<uikit::UIGestureRecognizerDelegate>(handler));
    view->addGestureRecognizer(recognizer);
    handler->pan_ = recognizer;
    return recognizer;
}

void TervoNativeDebugViewHandler::invalidate() { instance()->gestureTrigger_ = nullptr; }

std::shared_ptr<TervoNativeDebugMenuViewController> TervoNativeDebugViewHandler::createDebugMenuViewController() {
    return std::make_shared<TervoNativeDebugMenuViewController>();
}

void TervoNativeDebugViewHandler::panned(const std::shared_ptr<uikit::UIPanGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    auto velocity = recognizer->velocityInView(recognizer->view());
    if (advanceZigZag(velocity.x)) {
        // Off and on again ends the current gesture, so its remaining movement starts no new count.
        recognizer->setEnabled(false);
        recognizer->setEnabled(true);
    }
}

bool TervoNativeDebugViewHandler::advanceZigZag(double horizontalVelocity) {
    bool left = horizontalVelocity < 0;
    bool right = horizontalVelocity > 0;
    switch (panStatus_) {
    case 0:
        if (left) panStatus_ = 1;
        return false;
    case 1:
        if (right) panStatus_ = 2;
        return false;
    case 2:
        if (left) panStatus_ = 3;
        return false;
    default:
        if (!right) return false;
        panStatus_ = 0;
        if (gestureTrigger_) gestureTrigger_();
        return true;
    }
}

bool TervoNativeDebugViewHandler::gestureRecognizerShouldBegin(uikit::UIGestureRecognizer& recognizer) {
    auto own = pan_.lock();
    if (own.get() != &recognizer) return true;
    auto velocity = own->velocityInView(own->view());
    return std::fabs(velocity.x) > std::fabs(velocity.y);
}

std::vector<std::pair<std::string, std::string>> TervoNativeDebugInformationRows() {
    auto configurationURL = TervoNative::configurationURL();
    auto session = TervoNativeSession::sharedSession();
    return {
        {"SDK config", configurationURL ? configurationURL->absoluteString() : "no URL"},
        {"ClientRef", TervoNative::clientRef()},
        {"SDK version", std::string(TervoNative::sdkVersion())},
        {"Opt-out", debugMenuFlagText(TervoNative::isOptedOut())},
        {"App ID", debugMenuTextOrDash(TervoNative::applicationID())},
        {"AAID/IDFA", debugMenuTextOrDash(TervoNative::advertisingIdentifier())},
        {"BID (userId)", debugMenuTextOrDash(TervoNative::userIdentifier())},
        {"Session ID", session ? session->identifier().uuidString() : "-"},
    };
}

std::string TervoNativeDebugShareText(const std::vector<std::pair<std::string, std::string>>& sdkData) {
    std::vector<std::pair<std::string, std::string>> lines{
        {"App Name", debugMenuAppName()},
        {"App Version", TervoNativeEvent::appFullVersion()},
        {"Device", TervoNativeDeviceInfo::Reader::hardwareModel()},
        {uikit::UIDevice::currentDevice().systemName(),
         foundation::ProcessInfo::processInfo().operatingSystemVersionString()},
        {"Is SDK enabled", debugMenuFlagText(TervoNative::isTrackingAllowed())},
        {"Is location tracking enabled", debugMenuFlagText(TervoNative::isLocationTrackingEnabled())},
    };
    lines.insert(lines.end(), sdkData.begin(), sdkData.end());
    std::string text;
    for (const auto& [label, value] : lines) {
        if (!text.empty()) text += '\n';
        text += label + ": " + value;
    }
    return text;
}

}  // namespace tervonativesdk
