// The form view controller on screen: view modes with their row animations,
// heights of headers, footers and rows, taps, focus order, validation and the
// form's height.

#include <limits>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCControlCells.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Views/QMUIVCAnnotationHeaderView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormScreenTestSupport.hpp"

using namespace formtest;
using namespace qmuiviewcontrollers;
using uikit::IndexPath;

namespace {

// The name doubles as the label key. ExtendedView is set only on request, so an ordinary row lacks
// the key altogether instead of carrying false.
Dict buttonRow(const char* name, bool extendedOnly = false) {
    Dict row{{"CellType", "Button"}, {"Name", name}, {"LabelKey", name}};
    if (extendedOnly) row.set("ExtendedView", true);
    return row;
}

}  // namespace

class FormViewController : public FormScreenTest {};

// Rows a and b show in both modes, c and the e-mail row only in the extended one. Toggling
// therefore inserts or deletes rows 2 and 3 and reloads row 1, the last row in front of them.
TEST_F(FormViewController, ExtendedModeInsertsTheExtendedOnlyRowsAndReloadsTheRowBefore) {
    Dict email{
        {"CellType", "Field"}, {"Name", "mail"}, {"ValueType", "Email"}, {"Required", true}, {"ExtendedView", true}};
    show(formWithRows(Array{buttonRow("a"), buttonRow("b"), buttonRow("c", true), Value(email)}));
    auto table = form->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // The untouched required e-mail row is checked whatever the mode.
    EXPECT_FALSE(form->isInputValid());

    form->toggleExtendedViewMode();
    EXPECT_TRUE(form->extendedViewMode());
    // Each entry reads as operation, section.row and animation style, so "insert 0.2" is row 2 of
    // section 0. The list is read before the table settles.
    EXPECT_EQ(table->recordedAnimations(),
              (std::vector<std::string>{"insert 0.2 automatic", "insert 0.3 automatic", "reload 0.1 automatic"}));
    // The row count is read only after the animations have ended.
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_FALSE(form->isInputValid());

    // Scrolls away from the top first; otherwise the offset of zero expected after collapsing
    // would prove nothing.
    table->setContentOffset({0, 40});
    form->toggleExtendedViewMode();
    // Only the second toggle's entries are expected, so the record must not pile up from one
    // toggle to the next. Rows leave with a fade but come in with the automatic style.
    EXPECT_EQ(table->recordedAnimations(),
              (std::vector<std::string>{"delete 0.2 fade", "delete 0.3 fade", "reload 0.1 automatic"}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->contentOffset(), (uikit::CGPoint{0, 0}));

    // Setting the mode alone leaves the table as it is until its next reload.
    form->setExtendedViewMode(true);
    // Unlike the toggle, the setter animates nothing, so the two rows of the normal mode remain
    // although the mode is now extended.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

// The inserted row is row 0, so no row stands before it. A reload computed as "index minus one"
// would address row -1.
TEST_F(FormViewController, AnExtendedOnlyFirstRowReloadsNothing) {
    show(formWithRows(Array{buttonRow("a", true), buttonRow("b")}));
    form->toggleExtendedViewMode();
    EXPECT_EQ(form->tableView()->recordedAnimations(), (std::vector<std::string>{"insert 0.0 automatic"}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(0), 2);
}

// Asks the delegate methods directly, without putting the form on screen. The expected heights
// depend on three things: grouped or plain style, first or later section, and whether the section
// has a text.
TEST_F(FormViewController, HeaderAndFooterHeightsFollowTheTableStyleAndTheSection) {
    // Used for sections 0 and 1 alike, so that the 55 and 37 points of the grouped style can
    // differ only by the section's position.
    const Dict keyed{{"HeaderLabelKey", "head"}, {"FooterLabelKey", "foot"}, {"Rows", Array{buttonRow("a")}}};
    const Dict bare{{"Rows", Array{buttonRow("b")}}};
    const auto description = formWithSections(Array{keyed, keyed, bare});
    struct Case {
        uikit::UITableViewStyle style;
        long section;
        double header;
        double footer;
    };
    // For a double this is the smallest positive normal value, not the most negative one. It is as
    // good as no height, yet the exact comparison below still tells it from 0.
    const double smallest = std::numeric_limits<double>::min();
    for (const auto& c :
         {Case{uikit::UITableViewStyle::grouped, 0, 55, 25}, Case{uikit::UITableViewStyle::grouped, 1, 37, 25},
          Case{uikit::UITableViewStyle::grouped, 2, 10, 10}, Case{uikit::UITableViewStyle::plain, 0, 37, 25},
          Case{uikit::UITableViewStyle::plain, 2, smallest, 0}}) {
        // The table style is given at construction, so each case needs a controller of its own.
        auto controller = std::make_shared<RecordingForm>(c.style);
        ASSERT_TRUE(controller->setupWithCofigurationData(description));
        auto& table = *controller->tableView();
        // The style is an enum class without a printed form, hence the cast to a number in the
        // failure message.
        EXPECT_EQ(controller->tableViewHeightForHeaderInSection(table, c.section), c.header)
            << static_cast<long>(c.style) << " section " << c.section;
        EXPECT_EQ(controller->tableViewHeightForFooterInSection(table, c.section), c.footer)
            << static_cast<long>(c.style) << " section " << c.section;
    }
}

// A row's own RowHeight wins: the first button gets 60, the last one, without the key, gets 44.
// The other heights vary with the kind of cell, and the e-mail field's also with its state.
TEST_F(FormViewController, RowHeightsComeFromTheRowOrTheCellClass) {
    Dict fixed = buttonRow("fixed");
    fixed.set("RowHeight", 60);
    Dict slider{{"CellType", "Slider"}, {"Name", "s"}, {"MinValue", 0}, {"MaxValue", 100}};
    Dict mail{{"CellType", "Field"}, {"Name", "mail"}, {"ValueType", "Email"}, {"Required", true}};
    Dict separator{{"CellType", "Separator"}};
    show(formWithRows(Array{fixed, slider, mail, separator, buttonRow("plain")}));
    auto& table = *form->tableView();
    // Asks the form anew on each call, so the same row can be measured again after its state
    // changes.
    auto height = [&](long row) { return form->tableViewHeightForRowAtIndexPath(table, IndexPath::forRow(row, 0)); };
    EXPECT_EQ(height(0), 60);
    EXPECT_EQ(height(1), 70);
    // The field is required and empty, hence invalid, but nobody has edited it yet, so no space is
    // kept for a message.
    EXPECT_EQ(height(2), 57);
    EXPECT_EQ(height(3), 23);
    EXPECT_EQ(height(4), 44);

    // An edited invalid field makes room for its message.
    rowAt(2)->setEdited(true);
    // The message adds 28 points to the 57. Both conditions are needed: edited and invalid.
    EXPECT_EQ(height(2), 85);
    // The test leaves the edited flag alone; the valid address is what removes the extra space.
    rowAt(2)->setRowValue(Value("someone@example.ch"));
    EXPECT_EQ(height(2), 57);

    // The rows add up to 254. The last term is the header height of a plain section without a
    // header; next to 254 it vanishes in rounding, so the exact comparison below holds with or
    // without it.
    const double expected = 60 + 70 + 57 + 23 + 44 + std::numeric_limits<double>::min();
    EXPECT_EQ(form->calculateFormHeight(), expected);
}

namespace {

// The segue's destination. It is a view controller, so a scene can create it, and also a form data
// consumer, so the form can hand it the configuration.
class FormDataReceiver : public uikit::UIViewController, public QMUIVCFormDataConsumer {
public:
    using uikit::UIViewController::UIViewController;
    void formViewControllerAcceptFormData(QMUIVCFormViewController&,
                                          const std::shared_ptr<QMUIVCFormConfiguration>& formData) override {
        received = formData;
    }
    // Kept as a shared pointer, so the test can check that it is the form's own configuration
    // object and not an equal copy.
    std::shared_ptr<QMUIVCFormConfiguration> received;
};

}  // namespace

// Three rows cover the choices a tap has: a segue together with an action, an action alone, and a
// switch whose action must not be sent by tapping its row.
TEST_F(FormViewController, ASegueBeatsAnActionAndASwitchRowTapPerformsNothing) {
    int performed = 0;
    std::shared_ptr<FormDataReceiver> receiver;
    uikit::UIStoryboardDefinition storyboard;
    auto formScene = uikit::UIStoryboardScene::of<RecordingForm>();
    // The custom segue only counts and remembers its destination. It presents nothing, so the form
    // stays on screen for the taps that follow.
    formScene.segues["showDetail"] = {"detail", uikit::UIStoryboardSegueKind::custom,
                                      [&](const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr& to) {
                                          ++performed;
                                          receiver = std::dynamic_pointer_cast<FormDataReceiver>(to);
                                      }};
    storyboard.scenes["form"] = std::move(formScene);
    storyboard.scenes["detail"] = uikit::UIStoryboardScene::of<FormDataReceiver>();
    // Registered under the main bundle's path, which is where the lookup with a null bundle below
    // finds it.
    ASSERT_TRUE(uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(), "FormTaps",
                                                        std::move(storyboard)));
    // Controllers hold their storyboard weakly.
    auto taps = uikit::UIStoryboard::storyboardWithName("FormTaps", nullptr);
    auto controller = std::dynamic_pointer_cast<RecordingForm>(taps->instantiateViewControllerWithIdentifier("form"));
    ASSERT_NE(controller, nullptr);

    Dict both = buttonRow("both");
    both.set("Segue", "showDetail");
    both.set("Action", "TrackEventAction");
    Dict tracked = buttonRow("tracked");
    tracked.set("Action", "TrackEventAction");
    Dict toggle{{"CellType", "Switch"}, {"Name", "toggle"}, {"Action", "TrackEventAction"}};
    install(controller, formWithRows(Array{both, tracked, toggle}));
    auto table = form->tableView();

    table->userSelectRow(IndexPath::forRow(0, 0));
    EXPECT_EQ(performed, 1);
    ASSERT_NE(receiver, nullptr);
    // Compares pointers: the destination got the form's live configuration.
    EXPECT_EQ(receiver->received, form->configuration());
    EXPECT_TRUE(form->actions.empty());

    // Tapped before the row that does send its action, so the list must still be empty and a stray
    // action would show at once.
    table->userSelectRow(IndexPath::forRow(2, 0));
    EXPECT_TRUE(form->actions.empty());

    table->userSelectRow(IndexPath::forRow(1, 0));
    ASSERT_EQ(form->actions.size(), 1u);
    EXPECT_EQ(form->actions[0].first, "TrackEventAction");
    // The action comes with the row object itself, which tells the receiver where it was
    // triggered.
    EXPECT_EQ(form->actions[0].second, rowAt(1));
    // The row doesn't stay highlighted after the tap.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    ASSERT_TRUE(uikit::settle());
}

// Separates two ways a switch's state reaches its row: a write-back through updateRowValue, which
// sends no action, and a toggle by the user, which changes the value, counts as a change and sends
// the action once.
TEST_F(FormViewController, ASwitchSendsItsActionOnlyWhenToggledAndItsFirstWriteBackIsSilent) {
    Dict toggle{{"CellType", "Switch"}, {"Name", "toggle"}, {"LabelKey", "toggle"}, {"Action", "TrackEventAction"}};
    show(formWithRows(Array{toggle}));
    ChangeCounter changes(form->configuration());
    auto cell = cellAt<QMUIVCSwitchCell>(0);
    ASSERT_TRUE(cell);
    // The row has no value in its description; the control shows that as off.
    EXPECT_FALSE(cell->switchControl()->isOn());
    EXPECT_EQ(cell->switchControl()->accessibilityIdentifier(), "toggle");

    // The row now gets false, which the switch was showing already. Were this counted as a change,
    // a form nobody touched would look modified.
    cell->updateRowValue();
    EXPECT_EQ(rowAt(0)->rowValue(), Value(false));
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(form->actions.empty());

    // Goes through the event driver so the control reacts as to a finger; setting its state in
    // code wouldn't show that the action is sent.
    uikit::UIEventDriver().tap(cell->switchControl());
    EXPECT_EQ(rowAt(0)->rowValue(), Value(true));
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(form->actions.size(), 1u);
    EXPECT_EQ(form->actions[0].second, rowAt(0));

    // Leaving the screen writes back again, silently when nothing changed.
    cell->updateRowValue();
    EXPECT_EQ(changes.count, 1);
}

// The display order is f, a, then b in the second section. Button cells count too; the successor
// isn't limited to cells with a text field.
TEST_F(FormViewController, TheNextCellFollowsDisplayOrderAcrossSections) {
    Dict field{{"CellType", "Field"}, {"Name", "f"}};
    show(formWithSections(Array{Dict{{"Rows", Array{field, buttonRow("a")}}}, Dict{{"Rows", Array{buttonRow("b")}}}}));
    // The arguments are row first, then section: (1, 0) is row 1 of section 0, and (0, 1) is the
    // first row of section 1.
    auto first = cellAt<QMUIVCFormCell>(0, 0);
    auto last = cellAt<QMUIVCFormCell>(1, 0);
    auto next = cellAt<QMUIVCFormCell>(0, 1);
    ASSERT_TRUE(first && last && next);
    EXPECT_EQ(form->nextCellForCell(*first), last);
    EXPECT_EQ(form->nextCellForCell(*last), next);
    // The last cell has no successor; the order doesn't wrap round to the first.
    EXPECT_EQ(form->nextCellForCell(*next), nullptr);
}

TEST_F(FormViewController, InstallingAFormSetsTheTitleAndTheTableBlocksAndAFailedOneLeavesNone) {
    Dict description = formWithRows(Array{buttonRow("a")});
    description.set("TitleKey", "form.title");
    // One usable address and one that isn't, so a single header shows both outcomes: the first
    // becomes a URL, the second leaves the URL empty without making the setup fail.
    description.set("Header", Dict{{"HeaderType", "GTCPrivacyPolicy"},
                                   {"LabelKey", "terms"},
                                   {"GTCURLKey", "https://www.example.ch/agb"},
                                   {"PrivacyPolicyURLKey", "not an address"}});
    show(description);
    // The key has no translation here, so the title is the key itself.
    EXPECT_EQ(form->title(), "form.title");
    auto block = std::dynamic_pointer_cast<QMUIVCPrivacyPolicyHeaderView>(form->tableView()->tableHeaderView());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->label()->text(), "terms");
    EXPECT_EQ(block->gtcButton()->titleForState(uikit::UIControlStateNormal),
              "• " + formApplicationText("label.generalTermsAndConditions"));
    ASSERT_TRUE(block->gtcURL());
    EXPECT_EQ(block->gtcURL()->absoluteString(), "https://www.example.ch/agb");
    EXPECT_FALSE(block->privacyPolicyURL());

    // No address: the link does nothing. One the browser refuses (not https): the invalid-address alert.
    block->privacyPolicyAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    // Well-formed, so a URL is present and the action goes ahead; the scheme alone makes the
    // browser refuse it. With no URL the action stops earlier and presents nothing, as just
    // checked.
    block->setGtcURL(foundation::URL::create("http://www.example.ch/agb"));
    block->gtcAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(std::dynamic_pointer_cast<uikit::UIAlertController>(form->presentedViewController()));

    // A segmented row without a name, whose single option has only a label. The description is
    // refused as a whole.
    const Dict broken{
        {"Sections",
         Array{Dict{{"Rows", Array{Dict{{"CellType", "Segmented"}, {"Options", Array{Dict{{"LabelKey", "x"}}}}}}}}}}};
    EXPECT_FALSE(form->setupWithCofigurationData(broken));
    // The form installed earlier is gone as well: after a failed setup the controller has no
    // configuration and the table no sections, rather than the old content.
    EXPECT_EQ(form->configuration(), nullptr);
    EXPECT_EQ(form->numberOfSectionsInTableView(*form->tableView()), 0);
}

TEST_F(FormViewController, CellsShowTheirRowWithTheSeparatorRuleAndTheRowBackgrounds) {
    Dict hidden = buttonRow("hidden");
    // Together the two keys mean that the separator is hidden in the normal mode and shown in the
    // extended one.
    hidden.set("RemoveSeparator", true);
    hidden.set("SeparatorExtendedView", true);
    Dict annotation{{"CellType", "Annotation"}, {"LabelKey", "note"}};
    show(formWithRows(Array{hidden, annotation}));
    auto hiddenCell = cellAt<QMUIVCButtonCell>(0);
    auto note = cellAt<QMUIVCAnnotationCell>(1);
    ASSERT_TRUE(hiddenCell && note);
    // An inset as wide as the cell leaves no room for the line, which hides it.
    EXPECT_EQ(hiddenCell->separatorInset().left, hiddenCell->bounds().size.width);
    EXPECT_EQ(hiddenCell->backgroundColor(), form->normalRowBackgroundColor());
    // The annotation has the extended background even though the form is in its normal mode, so
    // the colour here goes with the row and not with the mode.
    EXPECT_EQ(note->backgroundColor(), form->extendedRowBackgroundColor());
    EXPECT_EQ(note->separatorInset().left, 17);
    EXPECT_EQ(note->label()->text(), "note");

    // Asks for the extended mode's separator directly, without toggling the form. The inset
    // returns to the 17 points that the annotation cell has.
    hiddenCell->adjustSeparatorFor(true);
    EXPECT_EQ(hiddenCell->separatorInset().left, 17);
}

// Headers and footers described by a block take the height of the block's view instead of the
// fixed heights for plain texts. The info footer's view height leaves out its long text, which is
// measured and added.
TEST_F(FormViewController, BlockHeightsComeFromTheirViewsAndAnInfoFooterAddsItsMeasuredText) {
    const Dict annotation{{"HeaderType", "Annotation"}, {"LabelKey", "note"}};
    const Dict info{{"HeaderType", "InfoAnnotation"},
                    {"LabelKey", "note"},
                    {"InfoKey", "A longer remark below the section that wraps onto more than one line of the screen."}};
    const Dict section{{"Header", annotation}, {"Footer", info}, {"Rows", Array{buttonRow("a")}}};
    const Dict plainFooter{{"Footer", annotation}, {"Rows", Array{buttonRow("b")}}};
    show(formWithSections(Array{section, plainFooter}), uikit::UITableViewStyle::grouped);
    auto& table = *form->tableView();
    auto header =
        std::dynamic_pointer_cast<QMUIVCAnnotationHeaderView>(form->tableViewViewForHeaderInSection(table, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->label()->text(), "note");
    EXPECT_EQ(form->tableViewHeightForHeaderInSection(table, 0), header->frame().size.height);
    // This footer comes from the same description as the header above, so that header's view
    // serves as the yardstick.
    EXPECT_EQ(form->tableViewHeightForFooterInSection(table, 1), header->frame().size.height);

    auto footer =
        std::dynamic_pointer_cast<QMUIVCInfoAnnotationHeaderView>(form->tableViewViewForFooterInSection(table, 0));
    ASSERT_NE(footer, nullptr);
    // In UIKit zero lines means no limit, which lets the label wrap as far as the text needs.
    EXPECT_EQ(footer->infoLabel()->numberOfLines(), 0);
    // Repeats the measurement the form is expected to make: the screen's width less 20 points, a
    // height too large to matter, and the system font at 14 points. A change to the margin or font
    // in the form must be made here too.
    const auto text = uikit::boundingRectWithSize(
        footer->infoLabel()->text().value_or(""), {uikit::UIScreen::mainScreen().bounds().size.width - 20, 1e30},
        uikit::NSStringDrawingUsesLineFragmentOrigin,
        {{std::string(uikit::NSFontAttributeName), uikit::UIFont::systemFontOfSize(14)}});
    // One line at 14 points is lower than 20, so this confirms that the text really wraps.
    EXPECT_GT(text.size.height, 20);
    // Tolerates a difference in the last bits, since the height is a sum of measured values.
    EXPECT_DOUBLE_EQ(form->tableViewHeightForFooterInSection(table, 0), footer->frame().size.height + text.size.height);
}
