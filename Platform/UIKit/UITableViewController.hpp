#pragma once
// A controller whose view is its table, with itself as data source and delegate.

#include <memory>

#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStyle::plain) : style_(style) {}
    /// From a storyboard scene: the scene's prototype cells are registered with the table.
    explicit UITableViewController(UICoder& coder, UITableViewStyle style = UITableViewStyle::plain)
        : UIViewController(coder), style_(style) {}

    UITableViewStyle style() const { return style_; }
    /// The view, loaded on first use.
    std::shared_ptr<UITableView> tableView();
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

    void loadView() override;
    /// Clears the selection (when asked to) before the table shows again.
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 0; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath&) override;

private:
    UITableViewStyle style_;
    bool clearsSelection_ = true;
};

}  // namespace uikit
