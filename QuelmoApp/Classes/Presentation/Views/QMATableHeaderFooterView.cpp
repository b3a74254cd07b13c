/*
 * Drives a section header with a title and a button that switches between selecting and
 * unselecting all. The type picks the title, the state picks the button's text and visibility, and
 * the select-all text depends on both. The button carries the caller's action as well as the
 * header's own toggle, which moves the state on. The nib factory at the end builds the subviews
 * and connects the weak outlets; the setters stop with a fatal error when one is missing, while
 * layout skips its own work.
 */
#include "QuelmoApp/Classes/Presentation/Views/QMATableHeaderFooterView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
std::shared_ptr<uikit::UILabel> requiredHeaderLabel(const std::weak_ptr<uikit::UILabel>& outlet) {
    auto label = outlet.lock();
    if (!label) foundation::fatalError("QMATableHeaderFooterView: the title label is not connected");
    return label;
}
std::shared_ptr<uikit::UIButton> requiredHeaderButton(const std::weak_ptr<uikit::UIButton>& outlet) {
    auto button = outlet.lock();
    if (!button) foundation::fatalError("QMATableHeaderFooterView: the select-all button is not connected");
    return button;
}
}  // namespace

// Leaves the button alone: a select-all text chosen for the earlier type stays until setState runs
// again.
void QMATableHeaderFooterView::setType(Type type) {
    type_ = type;
    requiredHeaderLabel(titleLabel)
        ->setText(foundation::NSLocalizedString(type == Type::contacted ? "watchlist.sectionHeader.contacted"
                                                                        : "watchlist.sectionHeader.notContacted"));
}

void QMATableHeaderFooterView::setState(State state) {
    state_ = state;
    auto button = requiredHeaderButton(selectAllButton);
    switch (state) {
        case State::notEditing:
            button->setHidden(true);
            break;
        case State::editingSelectAll:
            qmuibase::setStringId(*button, type_ == Type::contacted
                                               ? "watchlist.sectionHeader.button.selectAllContacted"
                                               : "watchlist.sectionHeader.button.selectAllNotContacted");
            button->setHidden(false);
            break;
        case State::editingUnselectAll:
            qmuibase::setStringId(*button, "watchlist.sectionHeader.button.unselectAll");
            button->setHidden(false);
            break;
    }
    // A new text changes the width the button asks for, and hiding the button frees its space for
    // the title, so the frames have to be worked out again.
    setNeedsLayout();
}

// The type goes first because setState reads it. Going from contacted to notContacted with
// editingSelectAll, the reverse order would put the select-all-contacted text on a not-contacted
// section.
void QMATableHeaderFooterView::setTypeState(Type type, State state) {
    setType(type);
    setState(state);
    requiredHeaderLabel(titleLabel)->setTextColor(quelmoGrey60());
    requiredHeaderButton(selectAllButton)->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
}

// Neither type_ nor state_ is changed here, so a reused header needs setTypeState before it is
// shown again.
void QMATableHeaderFooterView::reset() {
    requiredHeaderLabel(titleLabel)->setText(std::nullopt);
    auto button = requiredHeaderButton(selectAllButton);
    button->setTitle(std::nullopt, uikit::UIControlStateNormal);
    // A null target with no action matches every registered pair, so the header's own toggle goes
    // too and addSelectAllButtonTarget has to be called again. Without this step a reused header
    // would keep calling its earlier target.
    button->removeTarget(nullptr, std::nullopt, uikit::UIControlEventAllEvents);
}

void QMATableHeaderFooterView::addSelectAllButtonTarget(const std::shared_ptr<foundation::NSObject>& target,
                                                        const std::optional<uikit::Selector>& action,
                                                        unsigned long events) {
    auto button = requiredHeaderButton(selectAllButton);
    if (action) button->addTarget(target, *action, events);
    // The toggle is attached even when no action is given, and for touch-up-inside whatever events
    // the caller chose.
    button->addTarget(sharedView(),
                      uikit::selector<&QMATableHeaderFooterView::selectAllButtonToggled>("selectAllButtonToggled"),
                      uikit::UIControlEventTouchUpInside);
}

void QMATableHeaderFooterView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    auto title = titleLabel.lock();
    auto button = selectAllButton.lock();
    if (!title || !button) return;
    const auto bounds = contentView()->bounds();
    constexpr uikit::CGFloat margin = 16;
    constexpr uikit::CGFloat spacing = 8;
    // The trailing edge of the space still free; the button, when shown, moves it left before the
    // title is placed.
    auto right = bounds.width() - margin;
    if (!button->isHidden()) {
        // The button takes what its title needs; a title that no longer fits beside it wraps onto
        // its second line, keeping at least a quarter of the row, and the button's title shrinks.
        const auto room = std::max<uikit::CGFloat>(0, right - margin - spacing);
        // In a row 375 wide, right is 359 and room is 335, so the title is promised at most 83.75.
        // If the title wants 120 and the button 300, the button gets 251.25 at x 107.75, right
        // drops to 99.75 and the title is left with 83.75. A title that wants less than a quarter
        // reserves only what it wants.
        const auto titleFloor = std::min(std::ceil(title->sizeThatFits({0, 0}).width), room / 4);
        const auto width = std::min(std::ceil(button->sizeThatFits({0, 0}).width), room - titleFloor);
        button->setFrame({right - width, 0, width, bounds.height()});
        right -= width + spacing;
    }
    // The lower bound keeps the width from going negative in a row narrower than the margins.
    title->setFrame({margin, 0, std::max<uikit::CGFloat>(0, right - margin), bounds.height()});
}

// Changes only the header's state, text and layout; acting on the rows is left to the caller's
// target. The button is hidden while not editing, so a call in that state is treated as a
// programming error.
void QMATableHeaderFooterView::selectAllButtonToggled() {
    switch (state_) {
        case State::notEditing:
            foundation::fatalError("Select all button should be hidden");
        case State::editingSelectAll:
            setState(State::editingUnselectAll);
            break;
        case State::editingUnselectAll:
            setState(State::editingSelectAll);
            break;
    }
}

void registerQMATableHeaderFooterViewNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "QMATableHeaderFooterView",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            // The factory runs per instantiation, so each header gets its own subviews. The 375 by
            // 44 frames are starting values; layoutSubviews replaces those of the title and the
            // button.
            uikit::UICoder coder(nullptr, std::string("QMATableHeaderFooterView"), std::nullopt,
                                 uikit::CGRect{0, 0, 375, 44});
            auto header = std::make_shared<QMATableHeaderFooterView>(coder);
            auto background = uikit::UIView::create(uikit::CGRect{0, 0, 375, 44});
            background->setBackgroundColor(quelmoGrey0());
            background->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                            uikit::UIViewAutoresizingFlexibleHeight);
            auto title = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 0, 200, 44});
            title->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::subheadline));
            title->setTextColor(quelmoGrey60());
            title->setNumberOfLines(2);
            auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
            button->setFrame(uikit::CGRect{216, 0, 143, 44});
            button->titleLabel()->setFont(
                uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::subheadline));
            button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
            // Lets the text shrink to three quarters of its size when layoutSubviews grants less
            // width than the button asked for.
            button->titleLabel()->setMinimumScaleFactor(0.75);
            button->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
            // Matches the initial notEditing state, so a header is consistent before setState is
            // first called.
            button->setHidden(true);
            // The background is added first so that it lies behind the title and the button. The
            // content view then owns all three, which keeps the weak outlets valid after this
            // function returns.
            header->contentView()->addSubview(background);
            header->contentView()->addSubview(title);
            header->contentView()->addSubview(button);
            header->titleLabel = title;
            header->selectAllButton = button;
            header->customBackgroundView = background;
            return {header};
        });
}

}  // namespace quelmoapp
