/*
 * Lets the user choose a row's value in an overlay and shows the choice as the button's title.
 * showPickerAction opens a date picker, a wheel or an options table, and the overlay calls back
 * into this cell as its handler. Wheel and date picks write the row at once and restart a timer
 * that ends in dismissDelayed; a table pick closes the table itself and ends in
 * postValueSelectedNotification. oldValue_ holds the value from before the pick and goes out with
 * the picked notification, so it must be set before an overlay opens, which configureCell does.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCPickerCell.hpp"

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayTransitionHelper.hpp"

namespace qmuiviewcontrollers {

namespace {

// Dequeuing and creating an option cell must use the same identifier, or no cell would be reused.
constexpr const char* kPickerCellOptionReuseIdentifier = "SimpleCell";

void showPickerCheckmark(uikit::UITableViewCell& cell) {
    cell.setAccessoryType(uikit::UITableViewCellAccessoryType::checkmark);
    setAccessoryCheckmarkImage(cell, uikit::UIImage::systemName("checkmark"));
}

// Both settings are undone, because in UIKit an accessory view takes precedence over the accessory
// type and would stay visible if only the type were reset.
void clearPickerCheckmark(uikit::UITableViewCell& cell) {
    cell.setAccessoryType(uikit::UITableViewCellAccessoryType::none);
    cell.setAccessoryView(nullptr);
}

}  // namespace

// Works only while a shared_ptr owns the cell, so it must not be called from a constructor. The
// cast brings the base pointer back to this class.
std::shared_ptr<QMUIVCPickerCell> QMUIVCPickerCell::self() {
    return std::static_pointer_cast<QMUIVCPickerCell>(shared_from_this());
}

// MARK: - showing the value

void QMUIVCPickerCell::configureCell() {
    const auto& row = rowConfig();
    if (!row) return;
    // An empty row is given its starting value here without posting a change.
    if (rowValue().isNull()) {
        setRowValue(row->cellType() == QMUIVCDataEntryCellTypes::DatePicker
                        ? foundation::Value(foundation::Clock::current().now())
                        : row->defaultValue());
    }
    // Taken after the starting value is filled in, so the first pick reports that value as the
    // previous one rather than null.
    oldValue_ = rowValue();
    if (auto l = label()) l->setText(localizedLabel());
    updateValueLabel();
}

void QMUIVCPickerCell::makeFirstResponder() {
    if (auto b = button()) b->becomeFirstResponder();
}

// A date is formatted; other values are looked up among the row's options. The accessibility
// identifier uses the label key instead of its translation, so it stays the same in every
// language: the key "birth" gives "birth Picker".
void QMUIVCPickerCell::updateValueLabel() {
    auto b = button();
    const auto& row = rowConfig();
    if (!b || !row) return;
    const auto value = rowValue();
    if (auto date = value.isDate() ? value.asDate() : std::nullopt) {
        b->setTitle(dateStringFromDate(*date, row->valueFormatString()), uikit::UIControlStateNormal);
    } else {
        b->setTitle(labelForOptionWithValue(value), uikit::UIControlStateNormal);
    }
    b->setAccessibilityIdentifier(row->labelKey().value_or("") + " Picker");
}

std::string QMUIVCPickerCell::labelForOptionWithValue(const foundation::Value& value) const {
    return rowConfig() ? rowConfig()->labelForOptionWithValue(value) : std::string();
}

// Gives the position of the first option equal to the row's value, or -1 when there is no row or
// no match. Callers rely on -1 to mean that nothing should be preselected or ticked.
long QMUIVCPickerCell::indexForSelectedOption() const {
    const auto& row = rowConfig();
    if (!row) return -1;
    const auto value = rowValue();
    long index = 0;
    for (const auto& option : row->options()) {
        if (option->optionValue() == value) return index;
        ++index;
    }
    return -1;
}

std::string QMUIVCPickerCell::dateStringFromDate(foundation::Date date, const std::optional<std::string>& format) {
    if (!format) return QMUIVCFormRow::dateStringFromDate(date);
    // The calendar is fixed, so the numbers do not depend on the calendar set on the device. The
    // format receives day, month and year in that order: 5, 3 and 2021 for 5 March 2021.
    const foundation::Calendar gregorian(foundation::Calendar::Identifier::gregorian);
    return foundation::stringWithFormatOrPlainText(*format,
                                                   {gregorian.component(foundation::CalendarComponent::day, date),
                                                    gregorian.component(foundation::CalendarComponent::month, date),
                                                    gregorian.component(foundation::CalendarComponent::year, date)});
}

// MARK: - opening an overlay

uikit::UIViewControllerPtr QMUIVCPickerCell::viewController() {
    // With a delegate its answer is final, even when it is null; the window is consulted only
    // without one.
    if (auto d = delegate()) return d->formViewController();
    auto window = uikit::UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return nullptr;
    if (auto presented = root->presentedViewController()) return presented;
    // Set only when the root controller itself is the answer, and not cleared afterwards.
    isRootView_ = true;
    return root;
}

void QMUIVCPickerCell::showPickerAction(const std::shared_ptr<foundation::NSObject>&) {
    const auto& row = rowConfig();
    auto presenter = viewController();
    if (!row || !presenter) return;
    // Ends editing elsewhere first, so a text field still in use can hand over its text and the
    // keyboard is gone before the overlay appears.
    if (auto window = uikit::UIWindow::keyWindow()) window->endEditing(true);

    if (row->cellType() == QMUIVCDataEntryCellTypes::DatePicker) {
        // Dates in the future cannot be chosen.
        auto overlay = QMUIVCOptionsViewController::createWithDatePickerHandler(
            self(), rowValue().asDate(), std::nullopt, foundation::Clock::current().now());
        presenter->present(overlay, true);
        // Date overlays leave here, so the showing notification at the end is posted for wheels
        // and tables only.
        return;
    }
    // Looked up once before the overlay opens; the completion blocks below capture the number.
    const long selected = indexForSelectedOption();
    if (row->usePickerWheel()) {
        auto overlay = QMUIVCOptionsViewController::createWithPickerHandler(self());
        // The weak pointer lets the completion block run without keeping the overlay alive. The
        // wheel is turned only after presentation, when its view exists.
        std::weak_ptr<QMUIVCOptionsViewController> weakOverlay = overlay;
        presenter->present(overlay, true, [weakOverlay, selected] {
            auto shown = weakOverlay.lock();
            auto wheel = shown ? shown->pickerView() : nullptr;
            if (wheel && selected >= 0) wheel->selectRow(selected, 0, true);
        });
    } else {
        auto overlay = QMUIVCOptionsViewController::createWithTableHandler(self());
        overlay->setTitle(row->labelKey() ? localizedLabel() : formApplicationText("options.pleaseSelect"));
        std::weak_ptr<QMUIVCOptionsViewController> weakOverlay = overlay;
        auto selectCurrent = [weakOverlay, selected] {
            auto shown = weakOverlay.lock();
            auto table = shown ? shown->tableView() : nullptr;
            if (table && selected >= 0) {
                table->selectRow(uikit::IndexPath::forRow(selected, 0), true, uikit::UITableViewScrollPosition::middle);
            }
        };
        auto d = delegate();
        auto form = d ? d->formViewController() : nullptr;
        // Inside a navigation stack the table is pushed like any other screen; otherwise it needs
        // a navigation controller of its own to have a bar.
        if (auto navigation = form ? form->navigationController() : nullptr) {
            navigation->pushViewController(overlay, true);
            // A push need not load the view at once, and selectCurrent does nothing without a
            // table, so the view is loaded first.
            overlay->loadViewIfNeeded();
            selectCurrent();
        } else {
            auto container = uikit::UINavigationController::create(overlay);
            container->navigationBar()->setTranslucent(false);
            container->setTransitioningDelegate(overlay->transitionHelper());
            container->setModalPresentationStyle(overlay->modalPresentationStyle());
            // As the first screen of its own container the overlay has no back button, so one is
            // added that closes it through dismissDelayed.
            overlay->navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withImage(
                viewControllersResourceImage("navigate_back"), uikit::UIBarButtonItemStyle::plain, self(),
                uikit::selector<&QMUIVCPickerCell::dismissDelayed>("dismissDelayed")));
            presenter->present(container, true, std::move(selectCurrent));
        }
    }
    if (row->shouldPostNotifications()) {
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(QMUIVCValuePickerShowingNotification), self(),
            foundation::NotificationUserInfo{
                {std::string(QMUIVCUserInfoKeyPickerFieldName), row->name().value_or("")}});
    }
}

// MARK: - picking

void QMUIVCPickerCell::scheduleDismissTimer() {
    // Each change restarts the countdown. With changes at 0 s and 0.5 s, the overlay closes at
    // 1.25 s and not at 0.75 s.
    if (dismissTimer_) dismissTimer_->invalidate();
    // The timer holds the cell weakly, so a cell that goes away in the meantime is neither kept
    // alive nor called.
    std::weak_ptr<QMUIVCPickerCell> weak = self();
    dismissTimer_ = foundation::Timer::scheduledTimer(kQMUIVCPickerDismissDelay, false, [weak](foundation::Timer&) {
        if (auto cell = weak.lock()) cell->dismissDelayed();
    });
}

void QMUIVCPickerCell::pickerViewDidSelectRow(uikit::UIPickerView&, long row, long) {
    const auto& config = rowConfig();
    // The negative test comes before the cast, which would turn -1 into a huge unsigned number.
    if (!config || row < 0 || static_cast<std::size_t>(row) >= config->options().size()) return;
    // The row changes with every stop of the wheel, while oldValue_ stays as it was. Turning from
    // A over B to C therefore announces one pick, C with A as the previous value, once the overlay
    // has closed.
    setRowValue(config->options()[static_cast<std::size_t>(row)]->optionValue());
    postRowChanged();
    updateValueLabel();
    scheduleDismissTimer();
}

void QMUIVCPickerCell::viewControllerDateSelected(QMUIVCOptionsViewController&, foundation::Date date) {
    // Follows the same steps as a wheel pick; the date comes from the overlay and needs no range
    // check against the options.
    setRowValue(foundation::Value(date));
    postRowChanged();
    updateValueLabel();
    scheduleDismissTimer();
}

long QMUIVCPickerCell::pickerViewNumberOfRowsInComponent(uikit::UIPickerView&, long) {
    return rowConfig() ? static_cast<long>(rowConfig()->options().size()) : 0;
}

// The same range check as for a pick; a row number outside the options has no title.
std::optional<std::string> QMUIVCPickerCell::pickerViewTitleForRow(uikit::UIPickerView&, long row, long) {
    const auto& config = rowConfig();
    if (!config || row < 0 || static_cast<std::size_t>(row) >= config->options().size()) return std::nullopt;
    return QMUIVCFormConfigurationEntity::localizationForKey(
        config->options()[static_cast<std::size_t>(row)]->labelKey());
}

long QMUIVCPickerCell::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
    return rowConfig() ? static_cast<long>(rowConfig()->options().size()) : 0;
}

std::shared_ptr<uikit::UITableViewCell> QMUIVCPickerCell::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // A reused cell still carries the text and tick of its former row, which is why the tick is
    // set or cleared explicitly below.
    auto cell = tableView.dequeueReusableCell(kPickerCellOptionReuseIdentifier);
    if (!cell)
        cell =
            uikit::UITableViewCell::create(uikit::UITableViewCellStyle::defaultStyle, kPickerCellOptionReuseIdentifier);
    const auto& config = rowConfig();
    if (config && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < config->options().size()) {
        cell->textLabel()->setText(QMUIVCFormConfigurationEntity::localizationForKey(
            config->options()[static_cast<std::size_t>(indexPath.row)]->labelKey()));
    }
    if (indexPath.row == indexForSelectedOption()) {
        showPickerCheckmark(*cell);
    } else {
        clearPickerCheckmark(*cell);
    }
    return cell;
}

std::optional<std::string> QMUIVCPickerCell::tableViewTitleForHeaderInSection(uikit::UITableView&, long) {
    return formApplicationText("options.pleaseSelect");
}

std::optional<uikit::IndexPath> QMUIVCPickerCell::tableViewWillDeselectRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // Only a cell on screen can be cleared here. A row that scrolls in later is ticked or not by
    // tableViewCellForRowAtIndexPath, from the row's current value.
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) clearPickerCheckmark(*cell);
    return indexPath;
}

void QMUIVCPickerCell::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                        const uikit::IndexPath& indexPath) {
    const auto& config = rowConfig();
    if (!config || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= config->options().size()) return;
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) showPickerCheckmark(*cell);
    // The value and the button change at once, but the announcement waits until the table has been
    // closed.
    setRowValue(config->options()[static_cast<std::size_t>(indexPath.row)]->optionValue());
    updateValueLabel();
    auto d = delegate();
    auto form = d ? d->formViewController() : nullptr;
    if (!form) return;
    std::weak_ptr<QMUIVCPickerCell> weak = self();
    // Copied now, so the later announcement carries this pick even if the row has changed by then.
    const auto picked = rowValue();
    if (auto navigation = form->navigationController()) {
        navigation->popViewController(true);
        // Popping offers no completion block, so a half-second timer stands in for the end of the
        // animation. Dismissing, in the other branch, does offer one.
        foundation::Timer::scheduledTimer(0.5, false, [weak, picked](foundation::Timer&) {
            if (auto cell = weak.lock()) cell->postValueSelectedNotification(picked);
        });
    } else {
        form->dismiss(true, [weak, picked] {
            if (auto cell = weak.lock()) cell->postValueSelectedNotification(picked);
        });
    }
}

// MARK: - announcing a pick

void QMUIVCPickerCell::postPicked() {
    const auto& row = rowConfig();
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(QMUIVCValuePickedNotification), self(),
        foundation::NotificationUserInfo{{std::string(QMUIVCUserInfoKeyPickerFieldName), row->name().value_or("")},
                                         {std::string(QMUIVCUserInfoKeyPickedValue), rowValue()},
                                         {std::string(QMUIVCUserInfoKeyPreviousValue), oldValue_}});
}

void QMUIVCPickerCell::postValueSelectedNotification(const foundation::Value& value) {
    const auto& row = rowConfig();
    if (!row) return;
    // Writes the pick again, because the row may have been given another value while the table was
    // closing.
    setRowValue(value);
    updateValueLabel();
    // A row announces its table pick in one of two ways: with the picked notification, or with the
    // ordinary row change. The notification is left out when the new or the previous value is
    // null.
    if (row->shouldPostNotifications()) {
        if (!rowValue().isNull() && !oldValue_.isNull()) postPicked();
    } else {
        postRowChanged();
    }
}

// Reached from the timer and from the back button of a table in its own container. Without a
// presented controller there is nothing to close, and nothing is announced.
void QMUIVCPickerCell::dismissDelayed() {
    auto presenter = viewController();
    auto presented = presenter ? presenter->presentedViewController() : nullptr;
    if (!presented) return;
    std::weak_ptr<QMUIVCPickerCell> weak = self();
    // Runs after the overlay has closed. With oldValue_ A and a row value of B it posts B with A
    // as previous; closing again without another change finds both equal and posts nothing.
    auto announce = [weak] {
        auto cell = weak.lock();
        if (!cell || !cell->rowConfig()) return;
        const auto value = cell->rowValue();
        if (value.isNull() || cell->oldValue_.isNull() || value == cell->oldValue_ ||
            !cell->rowConfig()->shouldPostNotifications()) {
            return;
        }
        cell->postPicked();
        // The row keeps the pick, which is what its button shows; it is the previous value of the next pick.
        cell->oldValue_ = value;
    };
    // An overlay shown directly is closed by the controller that presented it; a table wrapped in
    // a navigation controller fails this cast, and the wrapper is dismissed instead.
    if (std::dynamic_pointer_cast<QMUIVCOptionsViewController>(presented)) {
        if (auto presenting = presented->presentingViewController()) presenting->dismiss(true, std::move(announce));
    } else {
        presented->dismiss(true, std::move(announce));
    }
}

}  // namespace qmuiviewcontrollers
