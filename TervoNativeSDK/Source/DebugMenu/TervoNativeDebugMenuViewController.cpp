/*
 * Shows the SDK's debug settings in a table: a first section with two switches and a refresh row,
 * and a second with label and value pairs. The pairs are a snapshot taken at load and again when
 * the configuration address changes, and both the table and the shared report read that snapshot.
 * The switches hold no state of their own: a flip is written to TervoNative, and the cell is
 * filled from TervoNative whenever it is made again. A notification from the core leads to a
 * reload on the main queue.
 */
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuViewController.hpp"

#include <algorithm>
#include <any>
#include <set>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"

namespace tervonativesdk {

namespace {
// These positions tie together the row count, the cells, the selection and the switch handling. A
// new or moved row has to be changed in all of them, including the literal 3 in the row count.
constexpr long debugMenuSwitchesSection = 0;
constexpr long debugMenuDevConfigRow = 0;
constexpr long debugMenuRefreshRow = 1;
constexpr long debugMenuOptOutRow = 2;
constexpr uikit::CGFloat debugMenuInformationRowHeight = 70;
constexpr uikit::CGFloat debugMenuMinimumButtonHeight = 44;

// Missing user info, a missing key and a value of another type all read as false. The pointer form
// of any_cast returns null on a type mismatch, where the reference form would throw.
bool debugMenuNotificationFlag(const foundation::Notification& notification, std::string_view key) {
    if (!notification.userInfo) return false;
    auto entry = notification.userInfo->find(std::string(key));
    if (entry == notification.userInfo->end()) return false;
    const auto* flag = std::any_cast<bool>(&entry->second);
    return flag && *flag;
}
}  // namespace

// Zero lines means no limit, so a long value wraps instead of being cut after one line.
std::shared_ptr<SubtitleCell> SubtitleCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SubtitleCell>(reuseIdentifier);
    if (auto detail = cell->detailTextLabel()) detail->setNumberOfLines(0);
    return cell;
}

// Removal goes by the raw pointer, since a shared_ptr to this object can no longer be obtained
// during destruction.
TervoNativeDebugMenuViewController::~TervoNativeDebugMenuViewController() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
}

void TervoNativeDebugMenuViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("TervoNative Settings");
    // The rows are read before the table gets its data source, so its first row count already
    // matches the data.
    refreshValues();
    auto self = std::static_pointer_cast<TervoNativeDebugMenuViewController>(sharedController());
    foundation::NotificationCenter::defaultCenter()->addObserver(
        self, &TervoNativeDebugMenuViewController::configURLChanged,
        std::string(TervoNativeConfigurationURLChangedNotification));

    auto table = uikit::UITableView::create({}, uikit::UITableViewStyle::grouped);
    table->setDataSource(std::weak_ptr<uikit::UITableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<uikit::UITableViewDelegate>(self));
    // Factories are used because the cell's constructor alone makes no label or switch; create
    // adds them.
    table->registerCellFactory([](const std::string& identifier) { return SwitchCell::create(identifier); },
                               "SwitchCell");
    table->registerClass<uikit::UITableViewCell>("UITableViewCell");
    table->registerCellFactory([](const std::string& identifier) { return SubtitleCell::create(identifier); },
                               "SubtitleCell");
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto root = view();
    root->addSubview(table);
    uikit::NSLayoutConstraint::activateConstraints({
        table->topAnchor().constraintEqualTo(root->topAnchor()),
        table->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        table->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        table->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
    });
    tableView_ = table;

    // Inside a navigation controller the bar carries the share control. Without one there is no
    // bar or back button, so the share button becomes the table's header and a pinch closes the
    // screen.
    if (navigationController()) {
        navigationItem()->setRightBarButtonItem(uikit::UIBarButtonItem::withSystemItem(
            uikit::UIBarButtonSystemItem::action, self,
            uikit::selector<&TervoNativeDebugMenuViewController::shareTapped>("share")));
    } else {
        auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
        button->setTitle("Share", uikit::UIControlStateNormal);
        button->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(24));
        button->sizeToFit();
        // Sized to its title, but never shorter than a finger's height (the table gives it its width).
        auto fitted = button->frame();
        // A fitted height of 41 becomes 44, while one of 50 stays 50.
        button->setFrame({fitted.origin.x, fitted.origin.y, fitted.width(),
                          std::max<uikit::CGFloat>(fitted.height(), debugMenuMinimumButtonHeight)});
        button->addTarget(self, uikit::selector<&TervoNativeDebugMenuViewController::shareTapped>("share"),
                          uikit::UIControlEventTouchUpInside);
        table->setTableHeaderView(button);
        auto pinch = std::make_shared<uikit::UIPinchGestureRecognizer>(
            self, uikit::selector<&TervoNativeDebugMenuViewController::pinched>("closeModal"));
        // The delegate lets the pinch be recognized alongside the table's own gestures.
        pinch->setDelegate(std::weak_ptr<uikit::UIGestureRecognizerDelegate>(self));
        root->addGestureRecognizer(pinch);
    }
}

void TervoNativeDebugMenuViewController::refreshValues() { sdkData_ = TervoNativeDebugInformationRows(); }

// The report is made from the last snapshot, so it matches the rows on screen and does not read
// the values anew.
void TervoNativeDebugMenuViewController::share() {
    auto sheet = std::make_shared<uikit::UIActivityViewController>(
        std::vector<foundation::Value>{foundation::Value(TervoNativeDebugShareText(sdkData_))},
        std::vector<uikit::UIActivity>{});
    present(sheet, true);
}

// The presenting controller is asked to dismiss; a screen that was not presented has none, and the
// call does nothing.
void TervoNativeDebugMenuViewController::closeModal() {
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

void TervoNativeDebugMenuViewController::pinched(const std::shared_ptr<uikit::UIPinchGestureRecognizer>& recognizer) {
    // One close per pinch: its later reports would ask a dismissing screen to close again.
    if (recognizer && recognizer->state() == uikit::UIGestureRecognizerState::began) closeModal();
}

// The flag is taken out of the notification at once, so the queued block carries just a bool. The
// weak pointer keeps that block from prolonging the screen's life: if it has closed meanwhile,
// nothing happens.
void TervoNativeDebugMenuViewController::configURLChanged(const foundation::Notification& notification) {
    const bool changed =
        debugMenuNotificationFlag(notification, TervoNativeConfigurationURLChangedNotificationChangedKey);
    // The core posts from its network callback queue.
    std::weak_ptr<TervoNativeDebugMenuViewController> weak =
        std::static_pointer_cast<TervoNativeDebugMenuViewController>(sharedController());
    foundation::DispatchQueue::main()->async([weak, changed] {
        auto self = weak.lock();
        if (!self) return;
        // The switches are reloaded in either case so they show the values in force. The
        // information section joins them only after its snapshot is renewed, because the reload
        // asks for the row count and texts again.
        std::set<long> sections{debugMenuSwitchesSection};
        if (changed) {
            self->refreshValues();
            sections.insert(1);
        }
        if (auto table = self->tableView()) table->reloadSections(sections, uikit::UITableViewRowAnimation::automatic);
    });
}

// A value that is not text, such as a number or a dictionary, gives nothing and is not converted.
std::optional<std::string> TervoNativeDebugMenuViewController::infoPlistValue(const std::string& key) {
    const auto* text = foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key).asString();
    if (!text) return std::nullopt;
    return *text;
}

long TervoNativeDebugMenuViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    return section == debugMenuSwitchesSection ? 3 : static_cast<long>(sdkData_.size());
}

// Cells are reused, so text, switch state and delegate are set on each request. The refresh row
// keeps its selection style, while the others are set to none; the selection check below relies on
// that difference to decide which rows can be tapped.
std::shared_ptr<uikit::UITableViewCell> TervoNativeDebugMenuViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    if (indexPath.section == debugMenuSwitchesSection) {
        if (indexPath.row == debugMenuRefreshRow) {
            auto cell = tableView.dequeueReusableCell("UITableViewCell", indexPath);
            cell->textLabel()->setText("Refresh config");
            return cell;
        }
        auto cell = std::static_pointer_cast<SwitchCell>(tableView.dequeueReusableCell("SwitchCell", indexPath));
        const bool devConfig = indexPath.row == debugMenuDevConfigRow;
        cell->label()->setText(devConfig ? "Dev config" : "Opt-out");
        cell->setOn(devConfig ? TervoNative::isUsingDevelopmentURL() : TervoNative::isOptedOut());
        cell->setDelegate(std::static_pointer_cast<TervoNativeDebugMenuViewController>(sharedController()));
        cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
        return cell;
    }
    auto cell = tableView.dequeueReusableCell("SubtitleCell", indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row beyond the snapshot gets no text instead of reading past its end; a negative row turns
    // into a huge unsigned number and fails the same test.
    if (row < sdkData_.size()) {
        cell->textLabel()->setText(sdkData_[row].first);
        cell->detailTextLabel()->setText(sdkData_[row].second);
    }
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    return cell;
}

// Switch and refresh rows size themselves, while information rows have a fixed height whatever the
// length of their text.
uikit::CGFloat TervoNativeDebugMenuViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView&,
                                                                                    const uikit::IndexPath& indexPath) {
    return indexPath.section == debugMenuSwitchesSection ? uikit::UITableViewAutomaticDimension
                                                         : debugMenuInformationRowHeight;
}

// Returning nothing refuses the selection. That happens for cells with the none style and also
// when the table has no cell for the row at the moment.
std::optional<uikit::IndexPath> TervoNativeDebugMenuViewController::tableViewWillSelectRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    if (cell && cell->selectionStyle() == uikit::UITableViewCellSelectionStyle::defaultStyle) return indexPath;
    return std::nullopt;
}

void TervoNativeDebugMenuViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                          const uikit::IndexPath& indexPath) {
    // The highlight is cleared first, so the refresh row can be tapped again.
    tableView.deselectRow(indexPath, true);
    if (indexPath.section == debugMenuSwitchesSection && indexPath.row == debugMenuRefreshRow) {
        TervoNative::updateConfiguration();
    }
}

// The delegate call names a cell and not a row, so the row is looked up at the time of the change.
// A cell that the table no longer shows has no index path, and its change is dropped instead of
// being applied to the wrong setting.
void TervoNativeDebugMenuViewController::switchChangedTo(bool value, SwitchCell& cell) {
    auto table = tableView();
    auto indexPath = table ? table->indexPathForCell(cell) : std::nullopt;
    if (!indexPath || indexPath->section != debugMenuSwitchesSection) return;
    if (indexPath->row == debugMenuDevConfigRow) {
        TervoNative::setIsUsingDevelopmentURL(value);
    } else if (indexPath->row == debugMenuOptOutRow) {
        TervoNative::setIsOptedOut(value);
    }
}

}  // namespace tervonativesdk
