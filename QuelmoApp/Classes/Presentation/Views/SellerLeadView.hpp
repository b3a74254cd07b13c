#pragma once
// The seller-lead prompt: three answer rows and a footer row, loaded from the
// nib "SellerLeadView" of the main bundle and bound to a SellerLeadViewModel.
// The choice lives as long as the view; only saveSelectedSellerLeadValue keeps
// it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Combine/Publisher.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadStore.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace uikit {
class UIImageView;
class UILabel;
class UIStackView;
class UITapGestureRecognizer;
}  // namespace uikit

namespace quelmoapp {

class SellerLeadView : public uikit::UIView {
public:
    using UIView::UIView;

    /// The view of the main bundle's nib "SellerLeadView" (its last top-level
    /// object); null when the nib holds no seller-lead view.
    static std::shared_ptr<SellerLeadView> loadFromNib();

    // Outlets, set by the nib.
    std::weak_ptr<uikit::UIImageView> yesWithinNextThreeMonthsCheckmarkImageView;
    std::weak_ptr<uikit::UIImageView> yesLaterCheckmarkImageView;
    std::weak_ptr<uikit::UIImageView> noCheckmarkImageView;
    std::weak_ptr<uikit::UILabel> yesWithinNextThreeMonthsLabel;
    std::weak_ptr<uikit::UILabel> yesLaterLabel;
    std::weak_ptr<uikit::UILabel> noLabel;
    std::weak_ptr<uikit::UIStackView> yesWithinNextThreeMonthsStackView;
    std::weak_ptr<uikit::UIStackView> yesLaterStackView;
    std::weak_ptr<uikit::UIStackView> noStackView;
    std::weak_ptr<uikit::UIStackView> footerStackView;

    /// Binds the rows to the view model and makes the four rows tappable.
    void setupView();
    /// The action of the four rows' tap recognisers.
    void tapHandler(const std::shared_ptr<uikit::UITapGestureRecognizer>& sender);

    /// Stores the answer (also "undefined" when nothing was chosen) and now.
    void saveSelectedSellerLeadValue() const;
    std::string selectedSellerLeadValue() const { return std::string(rawValue(sellerLeadValue_)); }
    std::string getSellerLeadAnalyticsValue() const { return std::string(analyticsValue(sellerLeadValue_)); }

    SellerLeadValue sellerLeadValue() const { return sellerLeadValue_; }
    const std::shared_ptr<SellerLeadViewModel>& viewModel() const { return viewModel_; }
    const uikit::UIColor& defaultTextColor() const { return defaultTextColor_; }
    const uikit::UIColor& activeTextColor() const { return activeTextColor_; }

    /// Called when the footer row is tapped.
    std::function<void()> onFooterSelected = [] {};

private:
    SellerLeadValue sellerLeadValue_ = SellerLeadValue::undefined;
    std::shared_ptr<SellerLeadViewModel> viewModel_ = std::make_shared<SellerLeadViewModel>(SellerLeadValue::undefined);
    // The text colour of an unselected row, and of the selected one.
    uikit::UIColor defaultTextColor_ = quelmoGrey90();
    uikit::UIColor activeTextColor_ = quelmoBlue60();
    std::vector<combine::AnyCancellable> subscriptions_;
    bool tapRecognizersInstalled_ = false;
};

/// Registers the nib "SellerLeadView" with the main bundle; the application's
/// start-up calls it, as do tests that load the prompt.
void registerSellerLeadViewNib();

}  // namespace quelmoapp
