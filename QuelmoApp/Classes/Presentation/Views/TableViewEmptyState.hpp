#pragma once
// What list screens show in place of their rows: the empty state of one of
// three lists with its action button, and the retry view of a failed load.
// Both lay their content out within their safe area, so a list behind bars
// shows it below the navigation bar and above the tab bar.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/NibLoadedView.hpp"

namespace quelmoapp {

class TableViewEmptyStateViewModel {
public:
    enum class EmptyState : long { alerts = 0, watchlist = 1, homefeed = 2 };
    static std::optional<EmptyState> emptyStateFromRawValue(long raw);

    explicit TableViewEmptyStateViewModel(EmptyState state);

    EmptyState state() const { return state_; }
    const uikit::UIImagePtr& iconImage() const { return iconImage_; }
    /// The key of the button title, not its text.
    const std::string& searchButtonStringId() const { return searchButtonStringId_; }
    const std::string& titleMessageText() const { return titleMessageText_; }
    const std::string& messageLabelText() const { return messageLabelText_; }
    const std::optional<std::string>& bottomTipText() const { return bottomTipText_; }

private:
    EmptyState state_;
    uikit::UIImagePtr iconImage_;
    std::string searchButtonStringId_;
    std::string titleMessageText_;
    std::string messageLabelText_;
    std::optional<std::string> bottomTipText_;
};

class TableViewEmptyStateActionDelegate {
public:
    virtual ~TableViewEmptyStateActionDelegate() = default;
    virtual void emptyStateViewDidCommitAction() = 0;
};

class TableViewEmptyStateView : public uikit::UIView, public NibLoadedView {
public:
    using UIView::UIView;
    void awakeFromNib() override;
    /// A column centred in the safe area: icon, title, message, button and the tip when shown.
    void layoutSubviews() override;
    /// Replaces everything shown, the tip and its visibility included.
    void configureWith(const TableViewEmptyStateViewModel& model);

    std::weak_ptr<TableViewEmptyStateActionDelegate> delegate;

    void searchButtonAction();

private:
    friend struct TableViewEmptyStateNibBuilder;
    std::weak_ptr<uikit::UIImageView> iconImageView_;
    std::weak_ptr<uikit::UIButton> searchButton_;
    std::weak_ptr<uikit::UILabel> titleMessageLabel_;
    std::weak_ptr<uikit::UILabel> messageLabel_;
    std::weak_ptr<uikit::UILabel> bottomTipLabel_;

public:
    // For tests and screens that inspect the shown state.
    std::shared_ptr<uikit::UIImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<uikit::UIButton> searchButton() const { return searchButton_.lock(); }
    std::shared_ptr<uikit::UILabel> titleMessageLabel() const { return titleMessageLabel_.lock(); }
    std::shared_ptr<uikit::UILabel> messageLabel() const { return messageLabel_.lock(); }
    std::shared_ptr<uikit::UILabel> bottomTipLabel() const { return bottomTipLabel_.lock(); }
};

class TableViewErrorView : public uikit::UIView, public NibLoadedView {
public:
    using UIView::UIView;
    /// An icon, a title and a message saying the list could not be loaded, then the retry button, as one
    /// column centred in the safe area.
    void layoutSubviews() override;
    /// Nothing when the retry button is not connected.
    void addRetryTarget(const std::shared_ptr<foundation::NSObject>& target, const uikit::Selector& action,
                        unsigned long events);
    std::shared_ptr<QMButton> retryButton() const { return retryButton_.lock(); }
    std::shared_ptr<uikit::UIImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<uikit::UILabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<uikit::UILabel> messageLabel() const { return messageLabel_.lock(); }

private:
    friend struct TableViewEmptyStateNibBuilder;
    std::weak_ptr<QMButton> retryButton_;
    std::weak_ptr<uikit::UIImageView> iconImageView_;
    std::weak_ptr<uikit::UILabel> titleLabel_;
    std::weak_ptr<uikit::UILabel> messageLabel_;
};

/// Registers the nibs "TableViewEmptyStateView" and "TableViewErrorView" with the main bundle.
void registerTableViewStateNibs();

}  // namespace quelmoapp
