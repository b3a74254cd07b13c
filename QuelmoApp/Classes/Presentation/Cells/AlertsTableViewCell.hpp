#pragma once
// Rows of saved searches: the alert row with its badge of unseen listings and
// preview pictures, and the search-history row with its subscribe button.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"

namespace quelmodal {
class QMDESNSSubscription;
class QMDESearchParameter;
}  // namespace quelmodal

namespace quelmoapp {

class AlertsCellViewModel {
public:
    explicit AlertsCellViewModel(std::shared_ptr<quelmodal::QMDESNSSubscription> alert) : alert_(std::move(alert)) {}

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& description() const { return description_; }
    bool alertHasListings() const;
    /// Fills title and description; calls `completion` once, before returning, with the badge and more-items texts.
    void configure(const std::function<void(const std::optional<std::string>& badge,
                                            const std::optional<std::string>& moreItems)>& completion);
    /// Location, comma, object type (when any), price range, and the lower-cased rooms range with the rooms word.
    std::string alertDescription() const;

private:
    std::shared_ptr<quelmodal::QMDESNSSubscription> alert_;
    std::optional<std::string> title_;
    std::optional<std::string> description_;
};

class AlertsTableViewCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    static constexpr double imagesStackViewHeight = 60;
    using UITableViewCell::UITableViewCell;

    void configureWith(AlertsCellViewModel& viewModel);
    /// Slot 0, 1 or 2; any other slot clears all three.
    void configureWithImage(uikit::UIImagePtr image, long slot);
    unsigned long long accessibilityTraits() const override;

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> descriptionLabel;
    std::weak_ptr<uikit::UILabel> badgeLabel;
    std::weak_ptr<uikit::UIImageView> firstImageView;
    std::weak_ptr<uikit::UIImageView> secondImageView;
    std::weak_ptr<uikit::UIImageView> thirdImageView;
    std::weak_ptr<uikit::UILabel> moreItemsLabel;
    std::weak_ptr<uikit::NSLayoutConstraint> stackViewHeightConstraint;
};

/// One search-history row's texts.
struct QMASearchHistoryViewModel {
    std::optional<std::string> title, objectType, locationText, priceLabel, priceValue, roomsLabel, roomsValue;
};

class QMASearchParameterCell;

class QMASearchParameterCellDelegate {
public:
    virtual ~QMASearchParameterCellDelegate() = default;
    virtual void cellDidPressSubscribe(QMASearchParameterCell& cell,
                                       const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) = 0;
    virtual void cellDidPressDelete(QMASearchParameterCell& cell) = 0;
};

class QMASearchParameterCell : public uikit::UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;

    void configureWithModel(const QMASearchHistoryViewModel& model,
                            std::shared_ptr<quelmodal::QMDESearchParameter> searchParameter);
    void subscribeAction();
    void deleteAction();

    std::weak_ptr<uikit::UILabel> titleLabel, titleValue, objectTypeValue, paramValue1, paramLabel2, paramValue2,
        paramLabel3, paramValue3;
    std::weak_ptr<uikit::UIButton> subscribeButton, deleteButton;
    std::weak_ptr<QMASearchParameterCellDelegate> delegate;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
};

/// Registers the nib "AlertsTableViewCell" with the main bundle.
void registerAlertsTableViewCellNib();
/// A search-history row as the screen's interface file lays it out.
std::shared_ptr<QMASearchParameterCell> makeSearchParameterCell();

}  // namespace quelmoapp
