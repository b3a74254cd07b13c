/*
 * Supplies two views that stand in for a list's rows, one for an empty list and one for a failed
 * load, with builders that take the place of nib files. The builders create the subviews, hand
 * them to the view and connect weak outlets; registerTableViewStateNibs has to run before either
 * nib is loaded. The empty state then gets its texts and icon from a view model through
 * configureWith, while the error view has its content from the start. Both views compute frames in
 * layoutSubviews with the same column helpers. Taps leave by different ways: the empty state calls
 * its delegate, the error view whatever target was added to its retry button.
 */
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// The column of both views: its side margins, widest extent and the height of its buttons.
constexpr uikit::CGFloat listStateMargin = 24;
constexpr uikit::CGFloat listStateMaximumWidth = 400;
constexpr uikit::CGFloat listStateButtonHeight = 48;
constexpr uikit::CGFloat emptyStateIconSide = 56;

/// The safe area's column: centred, inset by the margin, at most the widest extent.
uikit::CGRect listStateColumn(const uikit::UIView& view) {
    const auto area = uikit::UIEdgeInsetsInsetRect(view.bounds(), view.safeAreaInsets());
    // An area 375 wide gives 375 - 48 = 327, starting at 24; one 1024 wide is held to 400,
    // starting at 312. An area narrower than the two margins gives 0 instead of a negative width.
    const auto width = std::max<uikit::CGFloat>(0, std::min(area.width() - 2 * listStateMargin, listStateMaximumWidth));
    return {area.minX() + (area.width() - width) / 2, area.minY(), width, area.height()};
}

/// The primary action's look: a filled rounded button whose title stays readable in both appearances.
void styleListStateButton(uikit::UIButton& button) {
    // The title's colour is left out because the two buttons need different ways to get it: the
    // system button takes it from its tint, set in awakeFromNib, and the retry button from
    // setTitleColor.
    button.setBackgroundColor(quelmoBlue60());
    button.layer()->setCornerRadius(4);
    button.titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
}

std::shared_ptr<uikit::UILabel> makeListStateLabel(uikit::UIFontTextStyle style, const uikit::UIColor& color) {
    auto label = std::make_shared<uikit::UILabel>();
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    label->setTextAlignment(uikit::NSTextAlignment::center);
    // No line limit, so that long texts wrap; listStateLabelHeight then measures all the lines.
    label->setNumberOfLines(0);
    return label;
}

// One entry of the column. The space lies above the item and counts towards the total height, so
// the first item should have 0 or the column sits below the centre.
struct ListStateColumnItem {
    uikit::UIViewPtr view;
    uikit::CGFloat width, height, spaceBefore;
};

/// Stacks the items down the column, each centred across it, the whole column centred in the safe area;
/// a column taller than the area starts at its top.
void layoutListStateColumn(const uikit::CGRect& column, const std::vector<ListStateColumnItem>& items) {
    // With a height of 400, an icon of 56, a title of 16 + 24, a message of 8 + 20 and a button of
    // 24 + 48, the total is 196. The icon then starts 102 below the top, the title at 174, the
    // message at 206 and the button at 250, which leaves 102 below it.
    uikit::CGFloat total = 0;
    for (const auto& item : items) total += item.spaceBefore + item.height;
    auto y = column.minY() + std::max<uikit::CGFloat>(0, (column.height() - total) / 2);
    for (const auto& item : items) {
        y += item.spaceBefore;
        item.view->setFrame({column.minX() + (column.width() - item.width) / 2, y, item.width, item.height});
        y += item.height;
    }
}

// Measures the text wrapped at the given width and rounds up, so a height of 20.3 becomes 21 and
// the last line is not cut. A label with no text takes no height, though the space before its item
// still counts.
uikit::CGFloat listStateLabelHeight(const uikit::UILabel& label, uikit::CGFloat width) {
    return label.text() && !label.text()->empty() ? std::ceil(label.sizeThatFits({width, 0}).height) : 0;
}

// Holds the symbol name and string keys, not translated texts. The pointers refer to string
// literals, which live as long as the program.
struct EmptyStateContentRow {
    const char* symbol;
    const char* titleKey;
    const char* messageKey;
    const char* buttonKey;
};

EmptyStateContentRow emptyStateContent(TableViewEmptyStateViewModel::EmptyState state) {
    using S = TableViewEmptyStateViewModel::EmptyState;
    // There is no default case, so a compiler can warn when a new state is not handled. The fatal
    // error after the switch catches a number cast to the enum that matches no state.
    switch (state) {
        case S::alerts:
            return {"bell", "alerts.emptyState.title", "alerts.emptyState.message", "watchlist.emptyState.search"};
        case S::watchlist:
            return {"heart", "watchlist.emptyState.title", "watchlist.emptyState.message",
                    "watchlist.emptyState.search"};
        case S::homefeed:
            return {"bell", "object.noData.alert.title", "homefeed.subscription.emptycell.title",
                    "homefeed.emptycell.button.title"};
    }
    foundation::fatalError("TableViewEmptyStateViewModel: unknown state");
}
}  // namespace

std::optional<TableViewEmptyStateViewModel::EmptyState> TableViewEmptyStateViewModel::emptyStateFromRawValue(long raw) {
    // The enum has long as its underlying type, so the cast alone would accept any number and the
    // constructor would then stop the program. The upper bound has to grow with the enumerators.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<EmptyState>(raw);
}

// Looks up the title and message once, here, so an existing model keeps the texts of that moment.
// The button keeps its key instead. No tip is set, so configureWith hides the tip label for a
// model made here.
TableViewEmptyStateViewModel::TableViewEmptyStateViewModel(EmptyState state) : state_(state) {
    const auto content = emptyStateContent(state);
    uikit::UIImageSymbolConfiguration configuration{10, uikit::UIImageSymbolWeight::light,
                                                    uikit::UIImageSymbolScale::large};
    iconImage_ = uikit::UIImage::systemName(content.symbol, configuration);
    // The symbol names are fixed in the table above, so a missing image is a programming error and
    // not a state to show.
    if (!iconImage_) foundation::fatalError(std::string("Missing system symbol ") + content.symbol);
    titleMessageText_ = foundation::NSLocalizedString(content.titleKey);
    messageLabelText_ = foundation::NSLocalizedString(content.messageKey);
    searchButtonStringId_ = content.buttonKey;
}

void TableViewEmptyStateView::awakeFromNib() {
    UIView::awakeFromNib();
    auto button = searchButton_.lock();
    if (!button) foundation::fatalError("TableViewEmptyStateView: the nib has no search button");
    // A system button draws its title in the tint colour, so this is what makes the title white on
    // the blue background.
    button->setTintColor(quelmoWhite());
}

void TableViewEmptyStateView::layoutSubviews() {
    UIView::layoutSubviews();
    auto icon = iconImageView_.lock();
    auto title = titleMessageLabel_.lock();
    auto message = messageLabel_.lock();
    auto button = searchButton_.lock();
    auto tip = bottomTipLabel_.lock();
    // Layout may run on a view made without the nib, whose outlets are empty, so it gives up
    // quietly here; configureWith treats the same condition as fatal.
    if (!icon || !title || !message || !button || !tip) return;
    const auto column = listStateColumn(*this);
    std::vector<ListStateColumnItem> items{
        {icon, emptyStateIconSide, emptyStateIconSide, 0},
        {title, column.width(), listStateLabelHeight(*title, column.width()), 16},
        {message, column.width(), listStateLabelHeight(*message, column.width()), 8},
        {button, column.width(), listStateButtonHeight, 24},
    };
    // A hidden tip is left out altogether, because its space of 16 would otherwise still count and
    // move the column up.
    if (!tip->isHidden()) items.push_back({tip, column.width(), listStateLabelHeight(*tip, column.width()), 16});
    layoutListStateColumn(column, items);
}

// Checks all five outlets before changing anything, so a missing one stops the program and never
// leaves the view half filled.
void TableViewEmptyStateView::configureWith(const TableViewEmptyStateViewModel& model) {
    foundation::dispatchPreconditionOnMain("TableViewEmptyStateView::configureWith");
    auto icon = iconImageView_.lock();
    auto button = searchButton_.lock();
    auto title = titleMessageLabel_.lock();
    auto message = messageLabel_.lock();
    auto tip = bottomTipLabel_.lock();
    if (!icon || !button || !title || !message || !tip)
        foundation::fatalError("TableViewEmptyStateView: a nib connection is missing");
    icon->setImage(model.iconImage());
    icon->setTintColor(quelmoGrey90());
    // The button is given the string's key, whereas the labels below receive texts the model has
    // already looked up.
    qmuibase::setStringId(*button, model.searchButtonStringId());
    title->setText(model.titleMessageText());
    message->setText(model.messageLabelText());
    tip->setText(model.bottomTipText());
    tip->setHidden(!model.bottomTipText());
    // The frames come from measured text heights, so new texts or a changed tip need another
    // layout pass.
    setNeedsLayout();
}

void TableViewEmptyStateView::searchButtonAction() {
    // The delegate is held weakly: locking keeps it alive during the call, and a tap after it has
    // gone does nothing.
    if (auto target = delegate.lock()) target->emptyStateViewDidCommitAction();
}

void TableViewErrorView::layoutSubviews() {
    UIView::layoutSubviews();
    auto retry = retryButton_.lock();
    // Only the retry button is required here. The icon, title and message are each skipped when
    // missing, and the column closes up around what is left.
    if (!retry) return;
    const auto column = listStateColumn(*this);
    std::vector<ListStateColumnItem> items;
    if (auto icon = iconImageView_.lock()) items.push_back({icon, emptyStateIconSide, emptyStateIconSide, 0});
    if (auto title = titleLabel_.lock())
        items.push_back({title, column.width(), listStateLabelHeight(*title, column.width()), 16});
    if (auto message = messageLabel_.lock())
        items.push_back({message, column.width(), listStateLabelHeight(*message, column.width()), 8});
    // The button is at most 280 wide: a column of 327 gives 280, centred by the layout, and a
    // column of 240 gives 240.
    items.push_back({retry, std::min<uikit::CGFloat>(column.width(), 280), listStateButtonHeight, 24});
    // A button on its own must lose its space of 24, which would count as height above it. In an
    // area 300 high it then starts at (300 - 48) / 2 = 126 and not at 138.
    if (items.size() == 1) items.front().spaceBefore = 0;
    layoutListStateColumn(column, items);
}

void TableViewErrorView::addRetryTarget(const std::shared_ptr<foundation::NSObject>& target,
                                        const uikit::Selector& action, unsigned long events) {
    // Targets add up, so adding a second one does not replace the first. The view has none of its
    // own, and the retry button does nothing until a caller adds one.
    if (auto button = retryButton_.lock()) button->addTarget(target, action, events);
}

// Both view classes name this struct as a friend, which lets its functions set their private
// outlets. It therefore has to stay outside the unnamed namespace and keep its name.
struct TableViewEmptyStateNibBuilder {
    static std::vector<std::shared_ptr<foundation::NSObject>> emptyState(const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<TableViewEmptyStateView>(uikit::CGRect{0, 0, 375, 400});
        auto icon = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, emptyStateIconSide, emptyStateIconSide});
        icon->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
        auto title = makeListStateLabel(uikit::UIFontTextStyle::title3, quelmoGrey90());
        auto message = makeListStateLabel(uikit::UIFontTextStyle::body, quelmoGrey60());
        auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
        styleListStateButton(*button);
        auto tip = makeListStateLabel(uikit::UIFontTextStyle::footnote, quelmoGrey60());
        // The view owns its subviews from here on, while the outlets set below are weak. The
        // list's type is written out because the elements are pointers to different classes.
        for (const uikit::UIViewPtr& sub : std::initializer_list<uikit::UIViewPtr>{icon, title, message, button, tip})
            view->addSubview(sub);
        view->iconImageView_ = icon;
        view->titleMessageLabel_ = title;
        view->messageLabel_ = message;
        view->searchButton_ = button;
        view->bottomTipLabel_ = tip;
        // The view is its own button's target and passes the tap on to the delegate, so the
        // delegate can be set or changed later without touching the button.
        button->addTarget(view, uikit::selector<&TableViewEmptyStateView::searchButtonAction>("searchButtonAction"),
                          uikit::UIControlEventTouchUpInside);
        return {view};
    }

    static std::vector<std::shared_ptr<foundation::NSObject>> error(const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<TableViewErrorView>(uikit::CGRect{0, 0, 375, 300});
        // What went wrong, in the empty state's look, above the button that tries again.
        auto icon = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, emptyStateIconSide, emptyStateIconSide});
        icon->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
        icon->setImage(uikit::UIImage::systemName(
            "exclamationmark.triangle", uikit::UIImageSymbolConfiguration{10, uikit::UIImageSymbolWeight::light,
                                                                          uikit::UIImageSymbolScale::large}));
        icon->setTintColor(quelmoGrey90());
        auto title = makeListStateLabel(uikit::UIFontTextStyle::title3, quelmoGrey90());
        // These texts do not depend on a model, so they are set while building, and the view can
        // be shown without a configuring call.
        title->setText(foundation::NSLocalizedString("list.error.title"));
        auto message = makeListStateLabel(uikit::UIFontTextStyle::body, quelmoGrey60());
        message->setText(foundation::NSLocalizedString("list.error.message"));
        for (const uikit::UIViewPtr& sub : std::initializer_list<uikit::UIViewPtr>{icon, title, message})
            view->addSubview(sub);
        view->iconImageView_ = icon;
        view->titleLabel_ = title;
        view->messageLabel_ = message;
        // This frame centres a button of 280 by 48 in the 375 by 300 view: (300 - 48) / 2 = 126,
        // and (375 - 280) / 2 is 47.5, given as 47. The first layout pass replaces it.
        uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, uikit::CGRect{47, 126, 280, listStateButtonHeight});
        auto retry = std::make_shared<QMButton>(coder);
        styleListStateButton(*retry);
        // A custom button has no title colour of its own.
        retry->setTitleColor(quelmoWhite(), uikit::UIControlStateNormal);
        retry->setTitle(foundation::NSLocalizedString("button.retry"), uikit::UIControlStateNormal);
        view->addSubview(retry);
        view->retryButton_ = retry;
        return {view};
    }
};

// Passes the builder functions, not finished views, under the names by which the nibs are later
// loaded.
void registerTableViewStateNibs() {
    const auto bundle = foundation::Bundle::mainBundle()->bundlePath();
    uikit::UINib::registerNib(bundle, "TableViewEmptyStateView", TableViewEmptyStateNibBuilder::emptyState);
    uikit::UINib::registerNib(bundle, "TableViewErrorView", TableViewEmptyStateNibBuilder::error);
}

}  // namespace quelmoapp
