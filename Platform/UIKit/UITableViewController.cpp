#include "Platform/UIKit/UITableViewController.hpp"

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace uikit {

std::shared_ptr<UITableView> UITableViewController::tableView() {
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
    // A scene that builds its own table (static cells) gives the view; the table answers to this controller.
    if (auto storyboard = this->storyboard();
        storyboard && storyboardIdentifier() && storyboard->loadViewOfController(*this, *storyboardIdentifier())) {
        if (auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded())) {
            if (!table->dataSource().lock()) table->setDataSource(weakAs<UITableViewDataSource>(*this));
            if (!table->tableDelegate().lock()) table->setDelegate(weakAs<UITableViewDelegate>(*this));
        }
        return;
    }
    auto table = UITableView::create(CGRect{}, style_);
    table->setDataSource(weakAs<UITableViewDataSource>(*this));
    table->setDelegate(weakAs<UITableViewDelegate>(*this));
    setView(table);
}

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!clearsSelection_) return;
    auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded());
    if (!table) return;
    for (const auto& path : table->indexPathsForSelectedRows()) table->deselectRow(path, animated);
}

std::shared_ptr<UITableViewCell> UITableViewController::tableViewCellForRowAtIndexPath(UITableView&, const IndexPath&) {
    foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                   "UITableViewController subclass must answer tableView(_:cellForRowAt:)");
}

}  // namespace uikit
