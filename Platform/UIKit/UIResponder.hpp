#pragma once
// The root of views, controllers and the application's responders: an
// NSObject held by shared_ptr, with the next responder in the chain.

#include <memory>

#include "Platform/Foundation/ClassRegistry.hpp"

namespace uikit {

class UIResponder : public foundation::NSObject, public std::enable_shared_from_this<UIResponder> {
public:
    /// The next responder: a view's superview (or controller), a controller's parent.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
    virtual bool canBecomeFirstResponder() const { return false; }
};

}  // namespace uikit
