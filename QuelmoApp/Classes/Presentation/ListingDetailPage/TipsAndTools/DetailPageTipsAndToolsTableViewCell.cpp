#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
constexpr std::string_view tipsCellName = "DetailPageTipsAndToolsTableViewCell";
namespace DetailPage = QMAnalytics::DetailPage;
}  // namespace

void DetailPageTipsAndToolsTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageTipsAndToolsViewModel>(with);
    for (const auto& button : buttonsCollection)
        if (auto view = button.lock()) view->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    model_ = model;
    detailpagelinks::requireOutlet(rentalDepositView, tipsCellName)->setHidden(model->shouldHideRentalDeposit());
    detailpagelinks::requireOutlet(debtCollectionView, tipsCellName)->setHidden(model->shouldHideDebtCollection());
    detailpagelinks::requireOutlet(propertyValuationView, tipsCellName)
        ->setHidden(model->shouldHidePropertyValuation());
    detailpagelinks::requireOutlet(moneyParkView, tipsCellName)
        ->setHidden(model->shouldHideFinancialAdvisoryIntegration());
}

void DetailPageTipsAndToolsTableViewCell::tipsAndToolsButtonTapped(const std::optional<foundation::URL>& url,
                                                                   const AnalyticsEvent& event,
                                                                   const std::shared_ptr<foundation::NSObject>& sender) {
    event.track();
    // A localized base address that forms no URL leaves the tap at its event.
    if (!url) return;
    detailpagelinks::presentInAppBrowser(*this, *url, std::dynamic_pointer_cast<uikit::UIView>(sender));
}

void DetailPageTipsAndToolsTableViewCell::municipalityGuideButtonTapped(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    tipsAndToolsButtonTapped(model_->municipalityGuideURL(), DetailPage::tapOnTaxesOverview(*model_->listing()), sender);
}

void DetailPageTipsAndToolsTableViewCell::rentalDepositButtonTapped(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    tipsAndToolsButtonTapped(model_->rentalDepositURL(), DetailPage::tapOnRentalDeposit(*model_->listing()), sender);
}

void DetailPageTipsAndToolsTableViewCell::movingHelpButtonTapped(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    tipsAndToolsButtonTapped(model_->movingHelpURL(), DetailPage::tapOnMovingCleaningComparison(*model_->listing()),
                             sender);
}

void DetailPageTipsAndToolsTableViewCell::debtCollectionButtonTapped(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    tipsAndToolsButtonTapped(model_->debtCollectionURL(), DetailPage::tapOnDebtCollection(*model_->listing()), sender);
}

void DetailPageTipsAndToolsTableViewCell::propertyValuationButtonTapped(
    const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    // Without a valuation address the tap does nothing at all, not even its event.
    const auto url = model_->propertyValuationURL();
    if (!url) return;
    tipsAndToolsButtonTapped(url, DetailPage::tapOnMarketValueCheck(*model_->listing()), sender);
}

void DetailPageTipsAndToolsTableViewCell::moneyParkComparisonButtonTapped(
    const std::shared_ptr<foundation::NSObject>& sender) {
    if (!model_) return;
    tipsAndToolsButtonTapped(
        model_->moneyParkURL(),
        DetailPage::tapOnMoneyParkComparison(*model_->listing(), DetailPage::MortgageComparisonSection::tipsAndTools),
        sender);
}

void registerDetailPageTipsAndToolsTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(tipsCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            using Cell = DetailPageTipsAndToolsTableViewCell;
            auto cell = std::make_shared<Cell>(std::string(tipsCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 700});
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detailpage.tipsandtools.title");
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 20, {heading});
            const auto block = [&](const std::string& tool, const uikit::Selector& action) {
                const std::string prefix = "detailpage.tipsandtools." + tool;
                auto title = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90(), prefix + ".title");
                auto text = nibs::label(uikit::UIFontTextStyle::subheadline, quelmoGrey60(), prefix + ".description");
                auto button = nibs::linkButton(prefix + ".button");
                button->addTarget(cell, action, uikit::UIControlEventTouchUpInside);
                auto view = uikit::UIView::create(uikit::CGRect{});
                nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 4, {title, text, button}), view, {});
                column->addArrangedSubview(view);
                cell->labelsCollection.push_back(title);
                cell->descriptionCollection.push_back(text);
                cell->buttonsCollection.push_back(button);
                return view;
            };
            cell->municipalityGuideView = block(
                "municipalityguide", uikit::selector<&Cell::municipalityGuideButtonTapped>("municipalityGuideButtonTapped:"));
            cell->rentalDepositView =
                block("rentaldeposit", uikit::selector<&Cell::rentalDepositButtonTapped>("rentalDepositButtonTapped:"));
            cell->movingHelpView =
                block("movinghelp", uikit::selector<&Cell::movingHelpButtonTapped>("movingHelpButtonTapped:"));
            cell->debtCollectionView =
                block("debtcollection", uikit::selector<&Cell::debtCollectionButtonTapped>("debtCollectionButtonTapped:"));
            cell->propertyValuationView = block(
                "propertyvaluation", uikit::selector<&Cell::propertyValuationButtonTapped>("propertyValuationButtonTapped:"));
            cell->moneyParkView = block(
                "moneypark", uikit::selector<&Cell::moneyParkComparisonButtonTapped>("moneyParkComparisonButtonTapped:"));
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            cell->tipAndToolsLabel = heading;
            return {cell};
        });
}

}  // namespace quelmoapp
