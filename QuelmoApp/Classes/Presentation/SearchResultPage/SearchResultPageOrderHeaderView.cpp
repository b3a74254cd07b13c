/*
 * Fills and lays out the result list's header and builds it in code under a nib name. The
 * registered factory creates the label and the button and connects the tap; configureHeader() then
 * sets their texts and asks for a layout, in which layoutSubviews() sizes the button to its title
 * and gives the label the rest. The header refers to both views weakly and relies on its content
 * view to keep them alive. Taps are passed on to the delegate.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageOrderHeaderView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

std::string resultCountText(std::int64_t count) { return count >= 1001 ? "1000+" : std::to_string(count); }

namespace {

/// "result" or "results" as the count asks; the number itself is the header's other piece.
std::string resultCountNoun(std::int64_t count) {
    // The count is passed only to select the singular or plural form. If formatting fails, the
    // unformatted localized text is returned.
    const std::string format = foundation::NSLocalizedString("search.result.sort.title");
    auto text = foundation::localizedStringWithFormat(format, {static_cast<long>(count)});
    return text ? std::move(text).value() : format;
}

}  // namespace

void SearchResultPageOrderHeaderView::configureHeader(std::int64_t resultCount, QMAResultSorting order) {
    using Style = QMAttributedString::Style;
    // Number and noun are separate pieces because they use different text styles; the leading
    // space of the second joins them, as in "12 results". The noun gets the real count, not the
    // capped "1000+" text.
    if (auto label = orderLabel.lock()) {
        auto text = QMAttributedString::interpolated(
            styled(resultCountText(resultCount),
                   {Style::qmFont(uikit::UIFontTextStyle::title3), Style::color(quelmoGrey90())}),
            QMAttributedString::interpolated(
                styled(" " + resultCountNoun(resultCount),
                       {Style::qmFont(uikit::UIFontTextStyle::body), Style::color(quelmoGrey90())})));
        label->setAttributedText(text.rawValue());
    }
    // Only the orders the sheet offers have a title of their own here.
    if (static_cast<int>(order) <= static_cast<int>(QMAResultSorting::roomsDescending)) {
        // The check above relies on the enum's order, with roomsDescending as the last titled
        // option. For later values the button keeps its present title.
        if (auto button = orderButton.lock()) button->setTitle(buttonTitle(order), uikit::UIControlStateNormal);
    }
    // A new title changes the button's width, and with it the space left for the label.
    setNeedsLayout();
}

void SearchResultPageOrderHeaderView::sortButtonTapped() {
    // The delegate is held weakly; once it is gone a tap has no effect.
    if (auto target = delegate.lock()) target->headerViewDidTapSortButton(*this);
}

void SearchResultPageOrderHeaderView::layoutSubviews() {
    // The base class goes first, so the content view's bounds are read after its own layout.
    UITableViewHeaderFooterView::layoutSubviews();
    auto label = orderLabel.lock();
    auto button = orderButton.lock();
    if (!label || !button) return;
    const auto bounds = contentView()->bounds();
    constexpr uikit::CGFloat margin = 16;
    // The fitted width is rounded up and padded by 8, but capped at half the header so that a long
    // title can't crowd out the count.
    const auto buttonWidth =
        std::min<uikit::CGFloat>(std::ceil(button->sizeThatFits({0, 0}).width) + 8, bounds.width() / 2);
    button->setFrame({bounds.width() - margin - buttonWidth, 0, buttonWidth, bounds.height()});
    // At 375 wide with a button of 109, the button starts at 250 and the label is 375 - 32 - 109 -
    // 8 = 226 wide, ending at 242, 8 short of the button. In a very narrow header the width stops
    // at 0 instead of turning negative.
    label->setFrame({margin, 0, std::max<uikit::CGFloat>(0, bounds.width() - 2 * margin - buttonWidth - 8),
                     bounds.height()});
}

void registerSearchResultPageOrderHeaderViewNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "SearchResultPageOrderHeaderView",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            // The sizes here and below are only starting frames; layoutSubviews() replaces those
            // of the label and button.
            uikit::UICoder coder(nullptr, std::string("SearchResultPageOrderHeaderView"), std::nullopt,
                                 uikit::CGRect{0, 0, 375, 48});
            auto header = std::make_shared<SearchResultPageOrderHeaderView>(coder);
            header->contentView()->setBackgroundColor(quelmoWhite());
            auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 0, 200, 48});
            label->setMayTruncate(true);
            uikit::UICoder buttonCoder(nullptr, std::string("orderButton"), std::nullopt,
                                       uikit::CGRect{220, 0, 139, 48});
            auto button = std::make_shared<QMButton>(buttonCoder);
            button->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
            button->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
            button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::right);
            button->addTarget(header,
                              uikit::selector<&SearchResultPageOrderHeaderView::sortButtonTapped>("sortButtonTapped:"),
                              uikit::UIControlEventTouchUpInside);
            // Both views must be in the content view before the factory returns, because the
            // header's weak references alone would not keep them.
            header->contentView()->addSubview(label);
            header->contentView()->addSubview(button);
            header->orderLabel = label;
            header->orderButton = button;
            return {header};
        });
}

}  // namespace quelmoapp
