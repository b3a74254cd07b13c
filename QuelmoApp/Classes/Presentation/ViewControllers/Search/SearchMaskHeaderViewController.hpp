#pragma once
// The block at the top of the search form: title, reset and latest-searches
// buttons, the one-time privacy-policy notice and, below, the configuration
// block with rent/buy, object type and location. It decides nothing about the
// search: it hands the mask's calls to the configuration block, passes the
// block's events to the mask and runs the notice. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/PrivacyUpdateNoticeData.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskConfigurationViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskHeaderViewControllerDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

/// The notice's text and the address its keyword links to: the remote ones in the application
/// language, or both local texts when either is missing or the address is neither https nor
/// http on a loopback host.
std::pair<std::string, std::string> privacyNoticeTexts(const std::optional<PrivacyUpdateNoticeData>& data);
/// The notice in the brand font and the label colour, its keyword linked to `address`.
foundation::NSMutableAttributedString privacyNoticeAttributedText(const std::string& text,
                                                                  const std::string& address);
/// The title suffix of the header: "" without a chosen environment, else a blank and the
/// environment's title ("search.title.test" for a name the table does not hold).
std::string searchHeaderTitleSuffix();

class SearchMaskHeaderViewController : public uikit::UIViewController,
                                       public HeaderViewController,
                                       public MaskConfigurationViewControllerDelegate {
public:
    explicit SearchMaskHeaderViewController(
        std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> remoteConfiguration = nullptr);
    explicit SearchMaskHeaderViewController(uikit::UICoder& coder);

    std::string className() const override { return "SearchMaskHeaderViewController"; }

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UIButton> resetButton;
    std::weak_ptr<uikit::UIButton> latestButton;
    std::weak_ptr<uikit::UIStackView> privacyUpdateNoticeStackView;
    std::weak_ptr<uikit::UIStackView> headerStackView;
    std::weak_ptr<uikit::UITextView> privacyUpdateNoticeTextView;

    std::shared_ptr<MaskHeaderViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MaskHeaderViewControllerDelegate>& delegate) { delegate_ = delegate; }
    /// The configuration block below, which takes the mask's calls; the header becomes its delegate.
    const std::shared_ptr<MaskConfigurationViewController>& maskConfigurationViewController() const {
        return maskConfigurationViewController_;
    }
    void embedMaskConfigurationViewController(std::shared_ptr<MaskConfigurationViewController> block);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// The embed transition "MaskConfigurationViewController" gives the configuration block.
    void prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>& sender) override;

    // HeaderViewController: handed to the configuration block unchanged.
    void updateZipCityWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas,
                                   foundation::UniqueFunction<void()> completion) override;
    void updateWithOptions(const QMAChooseTypeOption& option, QMAChooseType chooseType) override;
    void showNoLocationEnteredError(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) override;

    // Events of the configuration block, passed on to the delegate.
    void maskConfigurationViewControllerDidSelectTypeOption(MaskConfigurationViewController& block,
                                                            unsigned long option) override;
    void maskConfigurationViewControllerWillRequestAreaSuggestions(MaskConfigurationViewController& block) override;
    void maskConfigurationViewControllerWillRequestObjectTypeOptions(MaskConfigurationViewController& block) override;
    void maskConfigurationViewControllerWillRequestSearchResultPreviewWithArea(
        MaskConfigurationViewController& block, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) override;
    void maskConfigurationViewControllerDidSelectBuyTab(MaskConfigurationViewController& block) override;
    void maskConfigurationViewControllerDidSelectRentTab(MaskConfigurationViewController& block) override;

    void didTapResetButton();
    void didTapLatestButton();
    /// Closes the notice: the title and buttons take its place again.
    void tapCloseButton();
    void onBack();

private:
    void showNotice(const std::string& text, const std::string& address);

    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> remoteConfiguration_;
    std::weak_ptr<MaskHeaderViewControllerDelegate> delegate_;
    std::shared_ptr<MaskConfigurationViewController> maskConfigurationViewController_;
};

}  // namespace quelmoapp
