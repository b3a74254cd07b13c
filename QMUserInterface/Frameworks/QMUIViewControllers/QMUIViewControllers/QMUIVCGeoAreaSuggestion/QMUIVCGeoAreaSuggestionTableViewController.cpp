/*
 * Lists the current location in row 0 and one suggested area in each later row, so row n shows
 * suggestion n - 1. New results arrive through updateWithSuggestions, which stores them and
 * reloads the table; the row count, cell and tap callbacks then read that stored state. Taps and
 * add buttons go out through two handlers, with no area standing for the current location. While
 * the keyboard is up, the list widens its own bottom insets by the part that is covered.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionTableViewController.hpp"

#include <algorithm>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

void QMUIVCGeoAreaSuggestionTableViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    currentLocationText_ = geoAreaSuggestionLocalizedString("search.currentLocation");
    registerCells();
    auto grey = qmuiutils::uiColorClassMethod("quelmoGrey60");
    if (auto label = footerTitleLabel.lock()) {
        label->setText(geoAreaSuggestionLocalizedString("search.geoArea.footer.title"));
        if (grey) label->setTextColor(*grey);
    }
    if (auto label = footerTextLabel.lock()) {
        label->setText(geoAreaSuggestionLocalizedString("search.geoArea.footer.message"));
        if (grey) label->setTextColor(*grey);
    }
    if (footerView) tableView()->setTableFooterView(footerView);
    // The search field above the list has the keyboard, so the list itself makes room for it.
    std::weak_ptr<QMUIVCGeoAreaSuggestionTableViewController> weak =
        std::static_pointer_cast<QMUIVCGeoAreaSuggestionTableViewController>(shared_from_this());
    // The observers hold the controller weakly, so a registered block doesn't keep it alive; once
    // it is gone, a keyboard notification does nothing.
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (auto name : {uikit::UIKeyboardWillShowNotification, uikit::UIKeyboardWillHideNotification}) {
        keyboardObservers_.push_back(
            center->addObserver(std::string(name), nullptr, nullptr, [weak](const foundation::Notification& n) {
                if (auto controller = weak.lock()) controller->keyboardWillMove(n);
            }));
    }
}

// keyboardInset_ remembers how much of the bottom inset came from here, and just the difference is
// applied, so insets set by others survive. With the list ending at 844, the keyboard's top at 508
// and a safe area of 34, covered is 844 - 508 - 34 = 302. A taller keyboard at 480 gives 330 and
// adds 28; hiding gives 0 and takes the 330 away again.
void QMUIVCGeoAreaSuggestionTableViewController::keyboardWillMove(const foundation::Notification& notification) {
    auto table = std::dynamic_pointer_cast<uikit::UITableView>(viewIfLoaded());
    if (!table) return;
    uikit::CGFloat covered = 0;
    const auto* end = notification.userInfoValue<uikit::CGRect>(std::string(uikit::UIKeyboardFrameEndUserInfoKey));
    if (notification.name == uikit::UIKeyboardWillShowNotification && end && table->window()) {
        // The keyboard's frame is in screen coordinates, which the full-screen window shares; the
        // safe area's strip at the bottom, which the list insets already, lies under it too.
        const auto shown = table->convertRectToView(table->bounds(), nullptr);
        // A keyboard that starts below the list's end gives a negative number, which the lower
        // bound turns into no inset.
        covered = std::max<uikit::CGFloat>(0, shown.maxY() - end->minY() - table->safeAreaInsets().bottom);
    }
    if (covered == keyboardInset_) return;
    auto inset = table->contentInset();
    inset.bottom += covered - keyboardInset_;
    auto indicators = table->scrollIndicatorInsets();
    indicators.bottom += covered - keyboardInset_;
    keyboardInset_ = covered;
    table->setContentInset(inset);
    table->setScrollIndicatorInsets(indicators);
}

// Both reuse identifiers must be registered before the table dequeues its first cell, hence the
// call from viewDidLoad. Each factory call instantiates the nib anew and returns its first table
// cell; a nib without one stops the program.
void QMUIVCGeoAreaSuggestionTableViewController::registerCells() {
    registerViewControllersInterfaceFiles();
    auto table = tableView();
    auto bundle = viewControllersInterfaceBundle();
    auto cellFromNib = [bundle](std::string_view nibName) {
        return [bundle, name = std::string(nibName)](const std::string&) -> std::shared_ptr<uikit::UITableViewCell> {
            for (const auto& object : uikit::UINib::nibWithName(name, bundle)->instantiateWithOwner(nullptr)) {
                if (auto cell = std::dynamic_pointer_cast<uikit::UITableViewCell>(object)) return cell;
            }
            foundation::fatalError("The nib " + name + " holds no table cell");
        };
    };
    table->registerCellFactory(cellFromNib(qmuiVCGeoAreaCurrentLocationCellNibName),
                               std::string(currentLocationCellReuseIdentifier));
    table->registerCellFactory(cellFromNib(qmuiVCGeoAreaSuggestionCellNibName),
                               std::string(suggestionCellReuseIdentifier));
}

// Both values are stored before the reload, because the table asks for its rows from them. A view
// that isn't loaded yet is left unloaded, and its table will read the stored values when it
// appears.
void QMUIVCGeoAreaSuggestionTableViewController::updateWithSuggestions(std::optional<quelmodal::GeoAreas> suggestions,
                                                                       std::optional<std::string> nameFragment) {
    suggestions_ = std::move(suggestions);
    nameFragment_ = std::move(nameFragment);
    if (auto table = std::dynamic_pointer_cast<uikit::UITableView>(viewIfLoaded())) {
        table->reloadData();
        uikit::UIAccessibilityPostNotification(uikit::UIAccessibilityNotification::screenChanged, table);
    }
}

// No list and an empty list both give one row, the current location; three suggestions give four
// rows.
long QMUIVCGeoAreaSuggestionTableViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
    return static_cast<long>(suggestions_ ? suggestions_->size() : 0) + 1;
}

std::shared_ptr<uikit::UITableViewCell> QMUIVCGeoAreaSuggestionTableViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        auto cell = std::dynamic_pointer_cast<QMUIVCGeoAreaCurrentLocationCell>(
            tableView.dequeueReusableCell(std::string(currentLocationCellReuseIdentifier), indexPath));
        if (!cell) foundation::fatalError("\"CurrentLocationCell\" is no QMUIVCGeoAreaCurrentLocationCell");
        if (auto label = cell->currentLocationLabel.lock()) label->setText(currentLocationText_);
        cell->setAddActionBlock(addActionHandler_);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionCell>(
        tableView.dequeueReusableCell(std::string(suggestionCellReuseIdentifier), indexPath));
    if (!cell) foundation::fatalError("\"SuggestionCell\" is no QMUIVCGeoAreaSuggestionCell");
    // Row 0 has returned above, so the subtraction can't go below zero.
    auto index = static_cast<std::size_t>(indexPath.row - 1);
    if (suggestions_ && index < suggestions_->size()) {
        const auto& area = (*suggestions_)[index];
        cell->setRepresentedObject(area);
        // A missing area shows an empty name, and a missing fragment becomes an empty one.
        cell->configureWith(area ? area->name() : std::string(), nameFragment_.value_or(""), addActionHandler_);
    }
    return cell;
}

void QMUIVCGeoAreaSuggestionTableViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                                  const uikit::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        tableView.deselectRow(indexPath, true);
        if (suggestionActionHandler_) suggestionActionHandler_(nullptr);
        return;
    }
    auto index = static_cast<std::size_t>(indexPath.row - 1);
    // A tap on a row that the stored list no longer holds refreshes the table instead of calling
    // the handler.
    if (!suggestions_ || index >= suggestions_->size()) {
        tableView.reloadData();
        return;
    }
    // Copied: the handler may replace the list.
    auto area = (*suggestions_)[index];
    if (suggestionActionHandler_) suggestionActionHandler_(area);
}

// Search positions are byte offsets into UTF-8, while attributed ranges count UTF-16 units, so
// both ends are converted. For "koln" in "Bad Köln" the match is at byte 4 with 5 bytes; the ends
// become 4 and 8, which gives the range {4, 4}.
foundation::NSAttributedString QMUIVCGeoAreaSuggestionTableViewController::stringWithHighlightedFragments(
    const std::string& fragment, const std::string& text, const uikit::UIFontPtr& font) {
    foundation::NSMutableAttributedString result(text);
    if (auto grey = qmuiutils::uiColorClassMethod("quelmoGrey90")) {
        result.addAttribute(std::string(uikit::NSForegroundColorAttributeName), *grey,
                            foundation::NSRange{0, foundation::utf16Length(text)});
    }
    // Without a fragment or a font the text comes back with its colour alone.
    if (fragment.empty() || !font) return result;
    // Each found occurrence is blanked byte for byte, so later ranges still index the unchanged text.
    std::string working = text;
    while (auto found = foundation::localizedStandardRange(fragment, working)) {
        // An empty match would blank nothing and be found again without end.
        if (found->length == 0) break;
        // Offsets are converted against the original text, since blanking a two-byte letter leaves
        // two spaces and so changes the count of UTF-16 units in the working copy.
        auto start = foundation::utf16Offset(text, found->location);
        auto end = foundation::utf16Offset(text, found->location + found->length);
        result.addAttribute(std::string(uikit::NSFontAttributeName), font, foundation::NSRange{start, end - start});
        working.replace(found->location, found->length, std::string(found->length, ' '));
    }
    return result;
}

}  // namespace qmuiviewcontrollers
