#pragma once
// The insertion tab's table: its header and its two rows, each laid out in a
// nib named after its class and dequeued under that name.

#include <memory>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertionOfferViewModel.hpp"

namespace quelmoapp {

/// The tab's headline over the rows.
class InsertTableHeaderView : public uikit::UITableViewHeaderFooterView, public cellregistration::NibReusable {
public:
    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;
    /// The content view becomes brand white.
    void awakeFromNib() override;

    std::weak_ptr<QMLabel> label;
};

/// What placing an advertisement involves; all of it is in the nib.
class InsertSummaryTableViewCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using UITableViewCell::UITableViewCell;
    void awakeFromNib() override;
};

/// The current offer: the nib's title over the view model's body text.
class InsertionOfferTableViewCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using UITableViewCell::UITableViewCell;
    void awakeFromNib() override;

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> bodyLabel;

private:
    InsertionOfferViewModel model_;
};

/// Registers the three nibs in the main bundle. Safe to call more than once. Main thread.
void registerInsertTableNibs();

}  // namespace quelmoapp
