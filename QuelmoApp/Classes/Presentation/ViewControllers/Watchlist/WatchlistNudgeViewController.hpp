#pragma once
// The card the nudge rules show over a dimmed screen after a contact form was
// sent (mail) or a call was started (phone): a picture, a title, two
// paragraphs and one button that closes it. Scene "WatchlistNudgeViewController"
// of the storyboard "WatchlistStoryboard_iPhone".

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

class WatchlistNudgeViewController;

class WatchlistNudgeViewControllerDelegate {
public:
    virtual ~WatchlistNudgeViewControllerDelegate() = default;
    virtual void controllerDidTapOnClose(WatchlistNudgeViewController& controller) = 0;
};

/// The card's own view: it answers its height for a width, which places it.
class WatchlistNudgeCardView : public uikit::UIView {
public:
    using UIView::UIView;
    void layoutSubviews() override;
    uikit::CGSize sizeThatFits(uikit::CGSize size) const override;
    using UIView::systemLayoutSizeFittingSize;
    uikit::CGSize systemLayoutSizeFittingSize(uikit::CGSize targetSize,
                                              uikit::UILayoutPriority horizontalFittingPriority,
                                              uikit::UILayoutPriority verticalFittingPriority) const override;

    std::weak_ptr<uikit::UIStackView> mainStackView;
    /// Around the stack.
    static constexpr uikit::CGFloat contentInset = 20;
};

class WatchlistNudgeViewController : public uikit::UIViewController {
public:
    enum class NudgeType { mail, phone };

    explicit WatchlistNudgeViewController(uikit::UICoder& coder) : UIViewController(coder) {}
    std::string className() const override { return "WatchlistNudgeViewController"; }

    NudgeType nudgeType() const { return nudgeType_; }
    void setNudgeType(NudgeType type) { nudgeType_ = type; }
    std::shared_ptr<WatchlistNudgeViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WatchlistNudgeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    /// The card's button: tells the delegate; nothing without one.
    void gotItButtonTapped();

    // Outlets.
    std::weak_ptr<uikit::UIView> extraSaparatorView;
    std::weak_ptr<uikit::NSLayoutConstraint> imageViewHeightConstraint;
    std::weak_ptr<uikit::UIStackView> titleStackView;
    std::vector<std::weak_ptr<uikit::UILabel>> descriptionLabels;
    std::weak_ptr<uikit::UIStackView> mainStackView;
    std::weak_ptr<uikit::UIImageView> imageView;
    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> firstDescriptionLabel;
    std::weak_ptr<uikit::UILabel> secondDescriptionLabel;
    std::weak_ptr<uikit::UIStackView> bulletPointsStackView;
    std::weak_ptr<uikit::UIButton> gotItButton;

private:
    NudgeType nudgeType_ = NudgeType::mail;
    std::weak_ptr<WatchlistNudgeViewControllerDelegate> delegate_;
};

/// Places the card: centred on a pad; across a phone's width less small margins, centred vertically.
class NudgePresentationController : public uikit::UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;
    uikit::CGRect frameOfPresentedViewInContainerView() const override;
};

inline constexpr const char* WatchlistStoryboardName = "WatchlistStoryboard_iPhone";
/// The tooltip scene that points at the detail page's favourite button.
inline constexpr const char* WatchlistTipPopoverIdentifier = "WatchlistTipPopovoer";

/// Registers the storyboard "WatchlistStoryboard_iPhone" with the nudge card and the tooltip (once).
void registerWatchlistNudgeStoryboard();

}  // namespace quelmoapp
