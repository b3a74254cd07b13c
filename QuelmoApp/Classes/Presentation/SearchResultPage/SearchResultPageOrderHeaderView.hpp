#pragma once
// The result list's section header: the number of hits with a caption, and a
// button titled with the list's order that opens the sort sheet.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

namespace quelmoapp {

class SearchResultPageOrderHeaderView;

class SearchResultPageOrderHeaderViewDelegate {
public:
    virtual ~SearchResultPageOrderHeaderViewDelegate() = default;
    virtual void headerViewDidTapSortButton(SearchResultPageOrderHeaderView& header) = 0;
};

/// The count as the header shows it: its digits up to 1000, "1000+" from 1001.
std::string resultCountText(std::int64_t count);

class SearchResultPageOrderHeaderView : public uikit::UITableViewHeaderFooterView,
                                        public cellregistration::NibReusable {
public:
    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;

    /// The count and caption in the label; the order's title on the button for the first six
    /// options, the title it had for the others.
    void configureHeader(std::int64_t resultCount, QMAResultSorting order);
    void sortButtonTapped();
    void layoutSubviews() override;

    std::weak_ptr<SearchResultPageOrderHeaderViewDelegate> delegate;
    std::weak_ptr<uikit::UILabel> orderLabel;
    std::weak_ptr<uikit::UIButton> orderButton;
};

/// Registers the nib "SearchResultPageOrderHeaderView" with the main bundle.
void registerSearchResultPageOrderHeaderViewNib();

}  // namespace quelmoapp
