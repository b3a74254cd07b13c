#pragma once
// The application's restoration steps, run by its driver.

namespace uikit {

class UIApplication;

/// Encodes the controllers with restoration identifiers when the delegate allows; answers whether it saved.
bool UIApplicationSaveState(UIApplication& application);
/// Rebuilds and decodes the saved controllers when the delegate allows.
void UIApplicationRestoreState(UIApplication& application);

}  // namespace uikit
