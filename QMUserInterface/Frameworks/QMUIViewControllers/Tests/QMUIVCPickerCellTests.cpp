// The picker cell and its overlays on the manual clock: the wheel's delayed
// close and picked notification, table picks in and out of a navigation
// controller, and the date overlay's bounds and single dismissal.

#include <any>

#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCPickerCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormScreenTestSupport.hpp"

using formtest::Array;
using formtest::Dict;
using formtest::Value;
namespace qmvc = qmuiviewcontrollers;

namespace {

// Options A, B and C have the indexes 0, 1 and 2, and A is chosen at the start. The first flag
// selects the wheel instead of a table, the second whether the row posts notifications.
Dict pickerRow(bool wheel, bool notifications) {
    return Dict{{"CellType", "Picker"},
                {"Name", "kind"},
                {"LabelKey", "kind.label"},
                {"UsePickerWheel", wheel},
                {"ShouldPostNotifications", notifications},
                {"DefaultValue", "A"},
                {"Options", Array{Dict{{"LabelKey", "option.a"}, {"OptionValue", "A"}},
                                  Dict{{"LabelKey", "option.b"}, {"OptionValue", "B"}},
                                  Dict{{"LabelKey", "option.c"}, {"OptionValue", "C"}}}}};
}

/// The picked notifications: picked and previous values.
class PickedRecorder {
public:
    // The observer captures this, so a recorder has to stay at its address while it listens; the
    // tests keep it as a plain local.
    PickedRecorder()
        : token_(foundation::NotificationCenter::defaultCenter()->addObserver(
              std::string(qmvc::QMUIVCValuePickedNotification), nullptr, nullptr,
              [this](const foundation::Notification& n) {
                  const auto& info = *n.userInfo;
                  // any_cast throws when an entry isn't a Value, so a notification with another
                  // type of content can't be taken for a pick.
                  picks.emplace_back(std::any_cast<Value>(info.at(std::string(qmvc::QMUIVCUserInfoKeyPickedValue))),
                                     std::any_cast<Value>(info.at(std::string(qmvc::QMUIVCUserInfoKeyPreviousValue))));
              })) {}
    std::vector<std::pair<Value, Value>> picks;

private:
    // Declared after picks, so the vector exists before the observer is registered and is
    // destroyed only after the token.
    std::shared_ptr<foundation::NotificationObserverToken> token_;
};

}  // namespace

class PickerCell : public formtest::FormScreenTest {};

// Each turn changes the row at once, while closing the overlay and posting the pick wait until the
// wheel has been at rest for 0.75 s.
TEST_F(PickerCell, ThreeWheelTurnsPostThreeChangesAndCloseOnce075SecondsAfterTheLast) {
    show(formtest::formWithRows(Array{pickerRow(true, true)}));
    auto cell = cellAt<qmvc::QMUIVCPickerCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->button()->titleForState(uikit::UIControlStateNormal), "option.a");
    EXPECT_EQ(cell->button()->accessibilityIdentifier(), "kind.label Picker");
    formtest::ChangeCounter changes(form->configuration());
    PickedRecorder picked;

    cell->showPickerAction(nullptr);
    // Lets the presentation run on the manual clock, which moves only when a test advances it or
    // lets the screen settle.
    clock->advance(0.5);
    auto overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(form->presentedViewController());
    ASSERT_NE(overlay, nullptr);
    auto wheel = overlay->pickerView();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 3);

    // The rows 1, 2, 1 pick B, C and B. That makes three changes, although the last value equals
    // the first. The cell is called directly in its role as the wheel's delegate.
    for (long row : {1, 2, 1}) {
        cell->pickerViewDidSelectRow(*wheel, row, 0);
        clock->advance(0.2);
    }
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(rowAt(0)->rowValue(), Value("B"));
    EXPECT_EQ(cell->button()->titleForState(uikit::UIControlStateNormal), "option.b");

    // 0.6 s after the last turn the overlay still shows; at 0.75 s it closes.
    clock->advance(0.4);
    // The turns came at 0, 0.2 and 0.4 s, and it is now 1.0 s. A wait counted from the first turn
    // would have ended at 0.75 s, so the overlay still being here shows that each turn starts the
    // wait anew.
    EXPECT_EQ(form->presentedViewController(), overlay);
    EXPECT_FALSE(overlay->isBeingDismissed());
    clock->advance(0.2);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    ASSERT_EQ(picked.picks.size(), 1u);
    // One notification covers all three turns. The previous value is A, the one from before the
    // overlay opened, and not C, the one before the last turn.
    EXPECT_EQ(picked.picks[0], (std::pair<Value, Value>{Value("B"), Value("A")}));
    // The row keeps the pick its button shows.
    EXPECT_EQ(rowAt(0)->rowValue(), Value("B"));
    // After the announcement the old value moves up to B, the value the next pick is compared
    // with.
    EXPECT_EQ(cell->oldValue(), Value("B"));

    // Turning back to the current value closes without a picked notification.
    cell->showPickerAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(form->presentedViewController());
    ASSERT_NE(overlay, nullptr);
    // The wheel opens on the current value: B is row 1.
    EXPECT_EQ(overlay->pickerView()->selectedRowInComponent(0), 1);
    cell->pickerViewDidSelectRow(*overlay->pickerView(), 1, 0);
    clock->advance(1);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    EXPECT_EQ(picked.picks.size(), 1u);
}

// Inside a navigation controller the table is pushed rather than presented, and a pick pops it
// again.
TEST_F(PickerCell, ATablePickInANavigationControllerPopsAndAnnouncesHalfASecondLater) {
    auto controller = std::make_shared<formtest::RecordingForm>();
    ASSERT_TRUE(controller->setupWithCofigurationData(formtest::formWithRows(Array{pickerRow(false, true)})));
    auto navigation = uikit::UINavigationController::create(controller);
    // This test fills the window itself instead of calling show, so the fixture's form has to be
    // set by hand before cellAt is used.
    form = controller;
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    ASSERT_TRUE(uikit::settle());
    auto cell = cellAt<qmvc::QMUIVCPickerCell>(0);
    ASSERT_TRUE(cell);
    PickedRecorder picked;

    cell->showPickerAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(navigation->topViewController());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title(), "kind.label");
    auto table = overlay->tableView();
    ASSERT_NE(table, nullptr);
    // The default value A is option 0, so that row is already selected when the table appears.
    EXPECT_EQ(table->indexPathForSelectedRow(), uikit::IndexPath::forRow(0, 0));
    auto current = table->cellForRowAtIndexPath(uikit::IndexPath::forRow(0, 0));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->textLabel()->text(), "option.a");
    EXPECT_EQ(current->accessoryType(), uikit::UITableViewCellAccessoryType::checkmark);

    // Picking the option already chosen still pops and announces equal values.
    cell->tableViewDidSelectRowAtIndexPath(*table, uikit::IndexPath::forRow(0, 0));
    // 0.4 s is before the half second is over, and 0.4 + 0.2 = 0.6 s is after it.
    clock->advance(0.4);
    EXPECT_TRUE(picked.picks.empty());
    clock->advance(0.2);
    ASSERT_EQ(picked.picks.size(), 1u);
    // Here the table differs from the wheel, which closes without a notification when the value
    // stays the same.
    EXPECT_EQ(picked.picks[0], (std::pair<Value, Value>{Value("A"), Value("A")}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(navigation->topViewController(), controller);
}

// Without a surrounding navigation controller the table is presented inside a container of its
// own. With notifications off, a pick still reaches the form as a change, but only after the
// overlay has gone.
TEST_F(PickerCell, APresentedTablePickWithoutNotificationsAnnouncesTheChangeAfterTheDismissal) {
    Dict row = pickerRow(false, false);
    // Takes the label away, so the title has to fall back to the general request to select
    // something.
    row.set("LabelKey", Value());
    show(formtest::formWithRows(Array{row}));
    auto cell = cellAt<qmvc::QMUIVCPickerCell>(0);
    ASSERT_TRUE(cell);
    formtest::ChangeCounter changes(form->configuration());
    cell->showPickerAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto container = std::dynamic_pointer_cast<uikit::UINavigationController>(form->presentedViewController());
    ASSERT_NE(container, nullptr);
    auto overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(container->topViewController());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title(), qmvc::formApplicationText("options.pleaseSelect"));
    // The overlay is at the bottom of its own navigation stack and so gets no back button; the bar
    // needs an item on the left instead.
    ASSERT_NE(overlay->navigationItem()->leftBarButtonItem(), nullptr);

    cell->tableViewDidSelectRowAtIndexPath(*overlay->tableView(), uikit::IndexPath::forRow(2, 0));
    EXPECT_EQ(rowAt(0)->rowValue(), Value("C"));
    // The row holds the new value at once, but the change isn't announced while the overlay is
    // still closing. The count goes from 0 to 1 only once the screen has settled.
    EXPECT_EQ(changes.count, 0);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(cell->button()->titleForState(uikit::UIControlStateNormal), "option.c");
}

TEST_F(PickerCell, ADateRowShowsTodayRefusesTheFutureAndADoubleDismissClosesOnce) {
    show(formtest::formWithRows(
        Array{Dict{{"CellType", "DatePicker"}, {"Name", "moveIn"}, {"ValueFormatString", "%02li.%02li.%04li"}}}));
    auto cell = cellAt<qmvc::QMUIVCPickerCell>(0);
    ASSERT_TRUE(cell);
    // Taken once and compared exactly below, which works because the time comes from the manual
    // clock.
    const auto now = foundation::Clock::current().now();
    ASSERT_EQ(rowAt(0)->rowValue().asDate(), now);
    EXPECT_EQ(cell->button()->titleForState(uikit::UIControlStateNormal),
              qmvc::QMUIVCPickerCell::dateStringFromDate(now, std::string("%02li.%02li.%04li")));

    const foundation::Calendar gregorian(foundation::Calendar::Identifier::gregorian);
    foundation::DateComponents march;
    march.setValue(2023, foundation::CalendarComponent::year);
    march.setValue(3, foundation::CalendarComponent::month);
    march.setValue(5, foundation::CalendarComponent::day);
    // Noon lies well inside the day, so the formatted date doesn't hang on the edge of midnight.
    march.setValue(12, foundation::CalendarComponent::hour);
    auto fifthOfMarch = gregorian.date(march);
    ASSERT_TRUE(fifthOfMarch);
    // The format takes day, month and year in this order and pads with zeros: 5, 3 and 2023 become
    // "05.03.2023".
    EXPECT_EQ(qmvc::QMUIVCPickerCell::dateStringFromDate(*fifthOfMarch, std::string("%02li.%02li.%04li")),
              "05.03.2023");

    cell->showPickerAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(form->presentedViewController());
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->datePicker(), nullptr);
    // Today is the upper limit, which keeps future dates out; there is no lower limit.
    EXPECT_EQ(overlay->datePicker()->maximumDate(), now);
    EXPECT_FALSE(overlay->datePicker()->minimumDate());
    EXPECT_TRUE(overlay->canDismiss());

    overlay->datePicker()->setDate(*fifthOfMarch);
    // In UIKit, setting the date by code sends no value-changed event, so the action is called by
    // hand.
    overlay->dateChangedAction(nullptr);
    EXPECT_EQ(rowAt(0)->rowValue().asDate(), fifthOfMarch);
    EXPECT_EQ(cell->button()->titleForState(uikit::UIControlStateNormal), "05.03.2023");

    overlay->dismissAction(nullptr);
    // The first call clears canDismiss, so the second one, 0.1 s later while the overlay may still
    // be closing, has nothing to do.
    EXPECT_FALSE(overlay->canDismiss());
    clock->advance(0.1);
    overlay->dismissAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    // The delayed close finds nothing presented and does nothing.
    clock->advance(1);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    // A dismissal too many must not reach past the overlay: the form is still the root of the
    // window.
    EXPECT_EQ(window->rootViewController(), form);
}

TEST_F(PickerCell, TheDimmingAroundTheDateWheelsClosesTheOverlayAndHidesTheFormFromTheScreenReader) {
    show(formtest::formWithRows(Array{Dict{{"CellType", "DatePicker"}, {"Name", "moveIn"}, {"LabelKey", "move.in"}}}));
    auto cell = cellAt<qmvc::QMUIVCPickerCell>(0);
    ASSERT_TRUE(cell);
    cell->showPickerAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto overlay = std::dynamic_pointer_cast<qmvc::QMUIVCOptionsViewController>(form->presentedViewController());
    ASSERT_NE(overlay, nullptr);

    uikit::UIScreenDriver screen(window);
    // Only the overlay's elements are on the screen: the form's row lies behind the dimming.
    EXPECT_FALSE(screen.elementWithLabel("move.in"));
    // Looked up by the localised text of the close button, so the test isn't bound to one
    // language.
    auto dimming = screen.elementWithLabel(qmvc::viewControllersLocalized("button.close"));
    ASSERT_TRUE(dimming) << screen.describe();
    EXPECT_TRUE(dimming->hasTrait(uikit::UIAccessibilityTraitButton));
    // The dimming is a tap area over the whole screen, not a control lying under the bars.
    EXPECT_FALSE(std::dynamic_pointer_cast<uikit::UIControl>(dimming->view));
    // The tap goes to the element found on the screen and not straight to dismissAction, so it
    // also shows that the dimming is connected to the closing.
    EXPECT_TRUE(screen.tap(*dimming));
    clock->advance(0.5);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
}
