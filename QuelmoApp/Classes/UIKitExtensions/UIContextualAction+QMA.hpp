#pragma once
// The swipe actions every list offers, with one set of titles, icons and colours.
// The handler decides what an action does and calls its completion (true when done).

#include <memory>

#include "Platform/UIKit/UITableView.hpp"

namespace quelmoapp {

using ContextualActionHandler = uikit::UIContextualAction::Handler;

struct QMAContextualActions {
    static std::shared_ptr<uikit::UIContextualAction> deleteAction(ContextualActionHandler handler);
    static std::shared_ptr<uikit::UIContextualAction> shareAction(ContextualActionHandler handler);
    static std::shared_ptr<uikit::UIContextualAction> emailAction(ContextualActionHandler handler);
    static std::shared_ptr<uikit::UIContextualAction> callAction(ContextualActionHandler handler);
    /// "button.seen" for true, "button.unseen" for false.
    static std::shared_ptr<uikit::UIContextualAction> seenItemAction(bool seen, ContextualActionHandler handler);
};

}  // namespace quelmoapp
