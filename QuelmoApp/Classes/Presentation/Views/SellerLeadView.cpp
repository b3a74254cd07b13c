/*
 * Builds the seller-lead prompt in code, registers the builder under a nib name and connects the
 * rows to the view model and to taps. The nib has to be registered before loadFromNib is called,
 * and the caller then runs setupView on the loaded view, because loading alone neither binds nor
 * installs recognisers. A tap on an answer sets sellerLeadValue_, which tapHandler passes to the
 * view model; the model's flags come back through the subscriptions and change the check marks and
 * label colours. The answer reaches the user defaults only through saveSelectedSellerLeadValue,
 * which nothing here calls.
 */
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace quelmoapp {

namespace {

// Reads from the string table "SellerLeadView" instead of the default table, so a new key for the
// prompt belongs in that table.
std::string sellerLeadViewText(std::string_view key) {
    return foundation::Bundle::mainBundle()->localizedStringForKey(key, {}, "SellerLeadView");
}

// Holds the parts of one row strongly while the nib is being built. The view's outlets are weak,
// so the stack must be in the view's hierarchy before this struct goes away.
struct SellerLeadAnswerRow {
    std::shared_ptr<uikit::UIStackView> stack;
    std::shared_ptr<uikit::UILabel> label;
    std::shared_ptr<uikit::UIImageView> checkmark;
};

// Each row is a finger's height; the prompt's column is inset like the form's rows.
constexpr uikit::CGFloat sellerLeadRowHeight = 44;
constexpr uikit::CGFloat sellerLeadMargin = 16;
// The fixed widths below follow from this one: 375 - 2 * 16 gives the 343 of a row, and 343 less
// the check mark's 24 and the spacing of 8 gives the 311 of a label. Change them together.
constexpr uikit::CGFloat sellerLeadNibWidth = 375;

std::shared_ptr<uikit::UILabel> makeSellerLeadLabel(std::string_view textKey, uikit::UIFontTextStyle style,
                                                    const uikit::UIColor& color) {
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{0, 0, 311, sellerLeadRowHeight});
    label->setText(sellerLeadViewText(textKey));
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    return label;
}

std::shared_ptr<uikit::UIStackView> makeSellerLeadRowStack() {
    auto stack = std::make_shared<uikit::UIStackView>(uikit::CGRect{0, 0, 343, sellerLeadRowHeight});
    stack->setAxis(uikit::UILayoutConstraintAxis::horizontal);
    stack->setAlignment(uikit::UIStackViewAlignment::center);
    stack->setSpacing(8);
    // The column arranges its children itself, so the frame's height would not last; the
    // constraint is what keeps a row at 44.
    stack->heightAnchor().constraintEqualToConstant(sellerLeadRowHeight)->setActive(true);
    return stack;
}

// Makes one answer row, label first and check mark last. It sets no visibility: the check mark
// starts out visible and is hidden only when setupView binds it to its flag.
SellerLeadAnswerRow makeSellerLeadAnswerRow(std::string_view textKey) {
    SellerLeadAnswerRow row;
    row.stack = makeSellerLeadRowStack();
    row.label = makeSellerLeadLabel(textKey, uikit::UIFontTextStyle::body, quelmoGrey90());
    row.checkmark = uikit::UIImageView::create(uikit::UIImage::systemName("checkmark"));
    row.checkmark->setFrame(uikit::CGRect{0, 0, 24, 24});
    row.checkmark->setContentMode(uikit::UIViewContentMode::center);
    row.checkmark->setTintColor(quelmoBlue60());
    row.checkmark->widthAnchor().constraintEqualToConstant(24)->setActive(true);
    // The answer takes the row's width; the check mark keeps its own at the trailing edge.
    row.label->setContentHuggingPriority(uikit::UILayoutPriorityDefaultLow - 1,
                                         uikit::UILayoutConstraintAxis::horizontal);
    row.checkmark->setContentHuggingPriority(uikit::UILayoutPriorityRequired,
                                             uikit::UILayoutConstraintAxis::horizontal);
    row.stack->addArrangedSubview(row.label);
    row.stack->addArrangedSubview(row.checkmark);
    return row;
}

// Returns the view as the single top-level object, which is the one loadFromNib takes. The owner
// argument is ignored, as the outlets belong to the view itself.
std::vector<std::shared_ptr<foundation::NSObject>> buildSellerLeadViewNib(
    const std::shared_ptr<foundation::NSObject>&) {
    auto view = std::make_shared<SellerLeadView>(uikit::CGRect{0, 0, sellerLeadNibWidth, 256});
    // The column starts as 343 by 240, which leaves 16 at each side and 8 above and below within
    // 375 by 256. The four fixed rows take 4 * 44 = 176 of the 240, so 64 remain for the title.
    auto column = std::make_shared<uikit::UIStackView>(
        uikit::CGRect{sellerLeadMargin, 8, sellerLeadNibWidth - 2 * sellerLeadMargin, 240});
    column->setAxis(uikit::UILayoutConstraintAxis::vertical);
    // Only width and height are flexible, so the margins stay the same when the view is resized.
    column->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    auto title = makeSellerLeadLabel("sellerLead.title", uikit::UIFontTextStyle::headline, quelmoGrey90());
    title->setNumberOfLines(0);
    column->addArrangedSubview(title);

    auto within = makeSellerLeadAnswerRow("sellerLead.yesWithinNextThreeMonths");
    auto later = makeSellerLeadAnswerRow("sellerLead.yesLater");
    auto no = makeSellerLeadAnswerRow("sellerLead.no");
    // The order of this list is the order on screen.
    for (const auto* row : {&within, &later, &no}) {
        column->addArrangedSubview(row->stack);
    }
    // The footer reads as a link: it opens the page that explains the question.
    auto footer = makeSellerLeadRowStack();
    footer->addArrangedSubview(
        makeSellerLeadLabel("sellerLead.footer", uikit::UIFontTextStyle::subheadline, quelmoBlue60()));
    column->addArrangedSubview(footer);
    // From here the hierarchy owns the rows. The outlets assigned below are weak and would be
    // empty after the return if the column were not part of the view.
    view->addSubview(column);
    view->yesWithinNextThreeMonthsCheckmarkImageView = within.checkmark;
    view->yesLaterCheckmarkImageView = later.checkmark;
    view->noCheckmarkImageView = no.checkmark;
    view->yesWithinNextThreeMonthsLabel = within.label;
    view->yesLaterLabel = later.label;
    view->noLabel = no.label;
    view->yesWithinNextThreeMonthsStackView = within.stack;
    view->yesLaterStackView = later.stack;
    view->noStackView = no.stack;
    view->footerStackView = footer;
    return {view};
}

// Ties an image view's visibility to a flag. The subscription holds only a weak pointer, so it
// does not keep the image view alive and does nothing once it is gone. A published property sends
// its current value on subscription, so the check mark is right at once and not only after the
// first change.
void bindSellerLeadCheckmark(std::vector<combine::AnyCancellable>& bindings, const combine::Published<bool>& visible,
                             const std::weak_ptr<uikit::UIImageView>& outlet) {
    bindings.push_back(visible.publisher().sink([outlet](bool isVisible) {
        if (auto imageView = outlet.lock()) {
            imageView->setHidden(!isVisible);
        }
    }));
}

// Works like the check mark binding, for the text colour. Both colours are captured by value, so a
// later change of the view's colour members shows only after setupView has run again.
void bindSellerLeadLabel(std::vector<combine::AnyCancellable>& bindings, const combine::Published<bool>& active,
                         const std::weak_ptr<uikit::UILabel>& outlet, uikit::UIColor activeColor,
                         uikit::UIColor defaultColor) {
    bindings.push_back(active.publisher().sink([outlet, activeColor, defaultColor](bool isActive) {
        if (auto label = outlet.lock()) {
            label->setTextColor(isActive ? activeColor : defaultColor);
        }
    }));
}

}  // namespace

void registerSellerLeadViewNib() {
    uikit::UINib::registerNib(foundation::Bundle::mainBundle()->bundlePath(), "SellerLeadView", buildSellerLeadViewNib);
}

// Needs registerSellerLeadViewNib to have run. The empty check comes first because back() on an
// empty vector is undefined.
std::shared_ptr<SellerLeadView> SellerLeadView::loadFromNib() {
    auto objects = uikit::UINib::nibWithName("SellerLeadView", nullptr)->instantiateWithOwner(nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<SellerLeadView>(objects.back());
}

void SellerLeadView::setupView() {
    foundation::dispatchPreconditionOnMain("SellerLeadView::setupView");
    // The new subscriptions are collected here and then replace the old ones in one move.
    // Destroying the old ones cancels them, so a repeated call leaves one subscription for each
    // flag instead of adding six more.
    std::vector<combine::AnyCancellable> bindings;
    bindSellerLeadCheckmark(bindings, viewModel_->yesWithinNextThreeMonthsCheckmarkImageViewVisible,
                            yesWithinNextThreeMonthsCheckmarkImageView);
    bindSellerLeadCheckmark(bindings, viewModel_->yesLaterCheckmarkImageViewVisible, yesLaterCheckmarkImageView);
    bindSellerLeadCheckmark(bindings, viewModel_->noCheckmarkImageViewVisible, noCheckmarkImageView);
    bindSellerLeadLabel(bindings, viewModel_->yesWithinNextThreeMonthsLabelActive, yesWithinNextThreeMonthsLabel,
                        activeTextColor_, defaultTextColor_);
    bindSellerLeadLabel(bindings, viewModel_->yesLaterLabelActive, yesLaterLabel, activeTextColor_, defaultTextColor_);
    bindSellerLeadLabel(bindings, viewModel_->noLabelActive, noLabel, activeTextColor_, defaultTextColor_);
    subscriptions_ = std::move(bindings);

    // The contact form sets the prompt up on every load of its data: the rows
    // get their recognisers once, or one tap would count as several.
    if (tapRecognizersInstalled_) {
        return;
    }
    // The flag covers all four rows at once, so the outlets must be connected before the first
    // call: a row that is missing then is not picked up by a later one.
    tapRecognizersInstalled_ = true;
    // shared_from_this needs a view already owned by a shared_ptr, which is why this work cannot
    // move into a constructor.
    auto self = std::static_pointer_cast<foundation::NSObject>(shared_from_this());
    for (const auto& outlet : {yesWithinNextThreeMonthsStackView, yesLaterStackView, noStackView, footerStackView}) {
        if (auto row = outlet.lock()) {
            // A recogniser belongs to one view, so each row gets its own; tapHandler depends on
            // that to tell from the sender which row was tapped.
            row->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
                self, uikit::selector<&SellerLeadView::tapHandler>("tapHandler:")));
            row->setUserInteractionEnabled(true);
        }
    }
}

// Finds the row by comparing the sender's view with the four outlets. A tap on the footer or an
// unknown view leaves the answer alone: after "yes, later" a footer tap still ends with
// yesSellLater. Tapping the chosen row again does not clear it.
void SellerLeadView::tapHandler(const std::shared_ptr<uikit::UITapGestureRecognizer>& sender) {
    const auto tapped = sender ? sender->view() : nullptr;
    const auto is = [&tapped](const std::weak_ptr<uikit::UIStackView>& row) {
        // Without the check for a null view, a sender with no view would equal an expired outlet
        // and select that row.
        return tapped && tapped == std::static_pointer_cast<uikit::UIView>(row.lock());
    };
    if (is(yesWithinNextThreeMonthsStackView)) {
        sellerLeadValue_ = SellerLeadValue::yesSellIn3Month;
    } else if (is(yesLaterStackView)) {
        sellerLeadValue_ = SellerLeadValue::yesSellLater;
    } else if (is(noStackView)) {
        sellerLeadValue_ = SellerLeadValue::no;
    } else if (is(footerStackView)) {
        // A caller may have assigned an empty function, and calling one would throw.
        if (onFooterSelected) {
            onFooterSelected();
        }
    }
    // Runs for each tap, the footer's included, where it only applies the unchanged answer again.
    viewModel_->setSellerLeadValue(sellerLeadValue_);
}

// Writes the answer and the date as a pair, so saving the same answer again still moves the date
// to the present.
void SellerLeadView::saveSelectedSellerLeadValue() const {
    SellerLeadStore store(foundation::UserDefaults::standardUserDefaults());
    store.setSellerLeadValue(sellerLeadValue_);
    store.setSellerLeadDateSet(foundation::Date::now());
}

}  // namespace quelmoapp
