/*
 * Works out the traits that drawing and colour resolution use. The system's style and text size
 * live in one process-wide record, written by two setters on the main thread, and system()
 * combines them with the screen's scale and the device's idiom. A scope object puts a chosen
 * collection in a per-thread slot, which current() reads before falling back to system().
 */
#include "Platform/UIKit/UITraitCollection.hpp"

#include <optional>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {

struct SystemTraits {
    UIUserInterfaceStyle style = UIUserInterfaceStyle::light;
    UIContentSizeCategory category = UIContentSizeCategory::large;
};

SystemTraits& systemTraits() {
    // Allocated once and not freed, so the record stays usable while static objects are destroyed
    // at exit.
    static auto* traits = new SystemTraits();
    return *traits;
}

// Drawing happens on the main thread, but images may be resolved elsewhere: per thread.
std::optional<UITraitCollection>& currentTraits() {
    thread_local std::optional<UITraitCollection> traits;
    return traits;
}

}  // namespace

UITraitCollection UITraitCollection::system() {
    UITraitCollection traits;
    traits.userInterfaceStyle = systemTraits().style;
    traits.preferredContentSizeCategory = systemTraits().category;
    const auto& screen = UIScreen::mainScreen();
    traits.displayScale = screen.scale();
    // A pad is regular both ways; a phone is compact across, and compact in
    // height too once it is held sideways.
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad) {
        traits.horizontalSizeClass = UIUserInterfaceSizeClass::regular;
        traits.verticalSizeClass = UIUserInterfaceSizeClass::regular;
    } else {
        const auto bounds = screen.bounds();
        traits.horizontalSizeClass = UIUserInterfaceSizeClass::compact;
        traits.verticalSizeClass = bounds.width() > bounds.height() ? UIUserInterfaceSizeClass::compact
                                                                    : UIUserInterfaceSizeClass::regular;
    }
    return traits;
}

UITraitCollection UITraitCollection::current() {
    if (auto& traits = currentTraits()) return *traits;
    return system();
}

void UITraitCollection::setSystemUserInterfaceStyle(UIUserInterfaceStyle style) {
    foundation::dispatchPreconditionOnMain("UITraitCollection.setSystemUserInterfaceStyle");
    // Unspecified is stored as light, so system() hands out a concrete style.
    systemTraits().style = style == UIUserInterfaceStyle::unspecified ? UIUserInterfaceStyle::light : style;
}

void UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory category) {
    foundation::dispatchPreconditionOnMain("UITraitCollection.setSystemContentSizeCategory");
    systemTraits().category = category;
}

// Saves what was current before replacing it. Nested scopes must end in reverse order, on the
// thread that made them.
UITraitCollectionCurrentScope::UITraitCollectionCurrentScope(const UITraitCollection& traits)
    : hadPrevious_(currentTraits().has_value()), previous_(currentTraits().value_or(UITraitCollection{})) {
    currentTraits() = traits;
}

UITraitCollectionCurrentScope::~UITraitCollectionCurrentScope() {
    // An empty slot goes back to empty, so current() follows later system changes instead of a
    // frozen copy.
    if (hadPrevious_) {
        currentTraits() = previous_;
    } else {
        currentTraits().reset();
    }
}

}  // namespace uikit
