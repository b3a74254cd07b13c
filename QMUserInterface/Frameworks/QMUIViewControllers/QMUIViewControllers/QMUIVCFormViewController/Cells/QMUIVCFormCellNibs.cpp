/*
 * Builds in code the cells, header and footer blocks that the form loads by interface-file name.
 * Each name is registered under one bundle path with a function that makes the object, places its
 * parts at fixed frames, hands them to the object's setters or fields and connects its controls to
 * its own methods. Everything is laid out for one nominal width; form cells then pass through a
 * step that gives their parts resizing masks, while the other blocks set masks or constraints
 * themselves. Registration runs once per process and has to come before the first of these names
 * is loaded.
 */
#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCControlCells.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCellNibsInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCPickerCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Views/QMUIVCAnnotationHeaderView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

using uikit::CGRect;
using NibObjects = std::vector<std::shared_ptr<foundation::NSObject>>;

// The nominal row width all frames below are written against. Trailing positions are differences
// from it: a part that ends at kFormNibWidth - 17, or 373, keeps the 17-point trailing margin.
// followRowWidth judges parts by the same number, so a cell made at another width would get the
// wrong masks.
constexpr uikit::CGFloat kFormNibWidth = 390;

/// A cell of the class with its content view; `height` is the interface file's row height.
template <class Cell>
std::shared_ptr<Cell> makeFormNibCell(const char* name, uikit::CGFloat height) {
    // The name goes in as the reuse identifier, so it has to be the same text the interface file
    // is registered under.
    auto cell = std::make_shared<Cell>(name);
    cell->setFrame({0, 0, kFormNibWidth, height});
    return cell;
}

// Red that keeps 4.5:1 on the light and on the dark rows.
uikit::UIColor validationMessageColor() {
    return uikit::UIColor::dynamic(uikit::UIColor::colorWithRed(0.84, 0.0, 0.08, 1),
                                   uikit::UIColor::colorWithRed(1.0, 0.41, 0.38, 1));
}

// Makes the view from its frame and puts it in the content view, so the frame is in the content
// view's coordinates. No mask is set, which leaves the choice to followRowWidth; a caller that
// needs other behaviour sets a mask on the returned view. The caller still has to hand the view to
// the cell's setter, as adding it does not tell the cell which part it is.
template <class View>
std::shared_ptr<View> addFormNibView(const std::shared_ptr<QMUIVCFormCell>& cell, CGRect frame) {
    auto view = std::make_shared<View>(frame);
    cell->contentView()->addSubview(view);
    return view;
}

// Leaves font and colour unset, for cells whose titles get them from the form's styling. A title
// the styling does not reach goes through addFormNibUnstyledTitle instead.
std::shared_ptr<uikit::UILabel> addFormNibTitle(const std::shared_ptr<QMUIVCFormCell>& cell, CGRect frame) {
    return addFormNibView<uikit::UILabel>(cell, frame);
}

/// A row title of a cell that the styling leaves alone, drawn as the styled row titles are.
std::shared_ptr<uikit::UILabel> addFormNibUnstyledTitle(const std::shared_ptr<QMUIVCFormCell>& cell, CGRect frame) {
    auto label = addFormNibTitle(cell, frame);
    label->setFont(interfaceBrandFont(15));
    label->setTextColor(qmuiutils::quelmoGrey60());
    return label;
}

/// The value button of a picker row, right of its title.
std::shared_ptr<uikit::UIButton> addFormNibValueButton(const std::shared_ptr<QMUIVCFormCell>& cell, CGRect frame) {
    auto button = makeInterfaceValueButton(frame);
    cell->contentView()->addSubview(button);
    return button;
}

// The handler is a template argument, so a method that does not exist in the cell fails to compile
// rather than at the first tap. Several controls of one cell may be connected this way; they then
// all call the same method, as the slider and the stepper of QMUIVCAccurateSliderCell do.
template <class Cell, auto Method>
void connectFormNibValueChanged(const std::shared_ptr<Cell>& cell, uikit::UIControl& control) {
    control.addTarget(cell, uikit::selector<Method>("valueChangedAction:"), uikit::UIControlEventValueChanged);
}

// Title above field: the title takes 4 to 22 points from the top and the field 22 to 52, so
// `height` should not be below 52. The field's right edge stays at 373 whatever `fieldLeft` is: 17
// gives a width of 356, and 57, which leaves room for an image, gives 316.
template <class Cell>
std::shared_ptr<Cell> makeFormNibSingleLineCell(const char* name, uikit::CGFloat height, uikit::CGFloat fieldLeft) {
    auto cell = makeFormNibCell<Cell>(name, height);
    cell->setLabel(addFormNibTitle(cell, {17, 4, kFormNibWidth - 34, 18}));
    auto field = addFormNibView<uikit::UITextField>(cell, {fieldLeft, 22, kFormNibWidth - fieldLeft - 17, 30});
    cell->setTextField(field);
    return cell;
}

// Shared by the current and the old text view cell, which differ in height only as far as this
// function goes. The box keeps its 80 points in both and ends at 88, so extra height stays free
// below it.
template <class Cell>
std::shared_ptr<Cell> makeFormNibMultiLineCell(const char* name, uikit::CGFloat height) {
    auto cell = makeFormNibCell<Cell>(name, height);
    // The text sits in a framed box on the row's colour, the placeholder over it where the text goes.
    auto box = addFormNibView<uikit::UIView>(cell, {17, 8, kFormNibWidth - 64, 80});
    // The mask has to be set by hand: the box ends at 17 + 326 = 343, short of the 349 that
    // followRowWidth looks for, and would otherwise keep its width in a wider row.
    box->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    // This grey shows only as a frame: the text view inside is 324 by 78 at 1, 1 in a box of 326
    // by 80, which leaves one point on each side.
    box->setBackgroundColor(qmuiutils::quelmoGrey20());
    box->layer()->setCornerRadius(4);
    box->setClipsToBounds(true);
    const CGRect inside{1, 1, kFormNibWidth - 66, 78};
    auto textView = std::make_shared<uikit::UITextView>(inside);
    textView->setBackgroundColor(qmuiutils::quelmoWhite());
    auto placeholder = std::make_shared<uikit::UITextView>(inside);
    // Clear, because the placeholder covers the whole text view and would hide the typed text
    // behind any other colour.
    placeholder->setBackgroundColor(uikit::UIColor::clearColor());
    placeholder->setEditable(false);
    // Touches pass through the placeholder to the text view below it, so that tapping the hint
    // starts editing.
    placeholder->setUserInteractionEnabled(false);
    // The order matters: the placeholder is added second and so lies on top. Both views sit inside
    // the box, where followRowWidth does not look, so they need their own mask to widen with it.
    for (const auto& view : {textView, placeholder}) {
        view->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        box->addSubview(view);
    }
    // The marker takes 349 to 373, six points right of the box. The box widens by as much as the
    // marker moves, so the gap holds at every row width.
    auto marker = addFormNibView<uikit::UIImageView>(cell, {kFormNibWidth - 41, 8, 24, 24});
    marker->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    marker->setHidden(true);
    cell->setTextView(textView);
    cell->setPlaceholderView(placeholder);
    cell->setRightView(marker);
    return cell;
}

/// The cell's parts follow a row wider than the interface file's: what reaches the trailing margin
/// from the leading half stretches, what sits in the trailing half keeps to the trailing edge. Views
/// given a mask of their own keep it.
void followRowWidth(QMUIVCFormCell& cell) {
    // Equals 349. It lies below the usual right edge of 373 so that parts ending a little earlier
    // still count, such as the value of QMUIVCLabelValueAccessoryCell, which ends at 353.
    constexpr uikit::CGFloat trailingReach = kFormNibWidth - 41;
    // Only direct children of the content view are visited; anything nested deeper needs a mask
    // from whoever builds it.
    for (const auto& part : cell.contentView()->subviews()) {
        if (part->autoresizingMask() != uikit::UIViewAutoresizingNone) continue;
        const auto frame = part->frame();
        // Parts that end before the trailing area stay where they are, at their own width. The
        // title of the switch cell, from 17 to 305, is one of them.
        if (frame.maxX() < trailingReach) continue;
        // The left edge decides, with 195 as the middle. In a row 430 wide, the switch at 322
        // moves to 362 and keeps its size, while the segmented control at 140 stays there and
        // grows from 233 to 273.
        part->setAutoresizingMask(frame.minX() >= kFormNibWidth / 2 ? uikit::UIViewAutoresizingFlexibleLeftMargin
                                                                    : uikit::UIViewAutoresizingFlexibleWidth);
    }
}

/// The row's validation message under its field: one line in the error colour, shrinking rather than
/// cutting a long translation short; hidden until there is something to report.
std::shared_ptr<uikit::UILabel> addFormNibValidationMessage(const std::shared_ptr<QMUIVCFormCell>& cell,
                                                            uikit::CGFloat top) {
    // The message may start below the cell's nominal height: the text field cell is 57 high and
    // passes 58, so the message ends at 82 and the row must grow before there is room for it.
    auto message = addFormNibView<uikit::UILabel>(cell, {17, top, kFormNibWidth - 34, 24});
    auto font = uikit::UIFont::create("OpenSans", 13);
    // Looking a font up by name gives null when it is not registered with the application; the
    // system's footnote style then takes its place.
    message->setFont(font ? font : uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::footnote));
    message->setTextColor(validationMessageColor());
    message->setNumberOfLines(1);
    message->setAdjustsFontSizeToFitWidth(true);
    // At 13 points the text shrinks to about 9.1 at the least; anything still too long is cut.
    // Shrinking to the width is meant for labels of one line, so the line count above belongs with
    // it.
    message->setMinimumScaleFactor(0.7);
    message->setHidden(true);
    return message;
}

// For form cells only; the header, footer and contact blocks register with UINib directly and look
// after their own resizing. `make` has to return a new object on each call, since rows on screen
// together cannot share one cell.
void registerFormCellNib(const std::string& bundlePath, const char* name,
                         std::function<std::shared_ptr<foundation::NSObject>()> make) {
    uikit::UINib::registerNib(bundlePath, name, [make = std::move(make)](const std::shared_ptr<foundation::NSObject>&) {
        auto object = make();
        // This runs after `make` because the masks are chosen from the finished set of parts. A
        // view added to the cell later is not covered.
        if (auto cell = std::dynamic_pointer_cast<QMUIVCFormCell>(object)) followRowWidth(*cell);
        return NibObjects{object};
    });
}

// Each name appears twice for a cell, as the registered name and as the reuse identifier, and both
// must match the name the form asks for. A new cell type needs an entry here as well as its class.
void registerAllFormInterfaceFiles(const std::string& path) {
    registerFormCellNib(path, "QMUIVCTextFieldCell", [] {
        auto cell = makeFormNibSingleLineCell<QMUIVCTextFieldCell>("QMUIVCTextFieldCell", 57, 17);
        cell->setSeparatorView(addFormNibView<uikit::UIView>(cell, {17, 54, kFormNibWidth - 34, 1}));
        cell->setValidationErrorLabel(addFormNibValidationMessage(cell, 58));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCTextFieldOldCell", [] {
        return makeFormNibSingleLineCell<QMUIVCTextFieldOldCell>("QMUIVCTextFieldOldCell", 55, 17);
    });
    registerFormCellNib(path, "QMUIVCImageTextFieldCell", [] {
        auto cell = makeFormNibSingleLineCell<QMUIVCImageTextFieldCell>("QMUIVCImageTextFieldCell", 55, 57);
        cell->setCellImageView(addFormNibView<uikit::UIImageView>(cell, {17, 15, 30, 30}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCTextViewCell", [] {
        auto cell = makeFormNibMultiLineCell<QMUIVCTextViewCell>("QMUIVCTextViewCell", 96);
        cell->setValidationErrorLabel(addFormNibValidationMessage(cell, 92));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCTextViewOldCell",
                        [] { return makeFormNibMultiLineCell<QMUIVCTextViewOldCell>("QMUIVCTextViewOldCell", 132); });
    registerFormCellNib(path, "QMUIVCSwitchCell", [] {
        auto cell = makeFormNibCell<QMUIVCSwitchCell>("QMUIVCSwitchCell", 44);
        cell->setLabel(addFormNibUnstyledTitle(cell, {17, 0, kFormNibWidth - 102, 44}));
        auto control = addFormNibView<uikit::UISwitch>(cell, {kFormNibWidth - 68, 6, 51, 31});
        cell->setSwitchControl(control);
        connectFormNibValueChanged<QMUIVCSwitchCell, &QMUIVCSwitchCell::valueChangedAction>(cell, *control);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCSegmentedCell", [] {
        auto cell = makeFormNibCell<QMUIVCSegmentedCell>("QMUIVCSegmentedCell", 44);
        cell->setLabel(addFormNibTitle(cell, {17, 0, 120, 44}));
        // Made without a frame and placed afterwards, so it is added by hand instead of through
        // addFormNibView, which constructs from a frame.
        auto control = std::make_shared<uikit::UISegmentedControl>();
        control->setFrame({140, 6, kFormNibWidth - 157, 32});
        cell->contentView()->addSubview(control);
        cell->setSegmentedControl(control);
        connectFormNibValueChanged<QMUIVCSegmentedCell, &QMUIVCSegmentedCell::valueChangedAction>(cell, *control);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCButtonCell", [] {
        auto cell = makeFormNibCell<QMUIVCButtonCell>("QMUIVCButtonCell", 44);
        cell->setLabel(addFormNibTitle(cell, {17, 0, kFormNibWidth - 34, 44}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCImageButtonCell", [] {
        auto cell = makeFormNibCell<QMUIVCImageButtonCell>("QMUIVCImageButtonCell", 44);
        cell->setCellImageView(addFormNibView<uikit::UIImageView>(cell, {17, 7, 30, 30}));
        cell->setLabel(addFormNibTitle(cell, {57, 0, kFormNibWidth - 74, 44}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCSliderCell", [] {
        auto cell = makeFormNibCell<QMUIVCSliderCell>("QMUIVCSliderCell", 70);
        cell->setLabel(addFormNibTitle(cell, {17, 4, 200, 24}));
        // Starting at 220, past the middle, the value keeps to the trailing edge in a wide row
        // while the slider below it stretches.
        cell->setValueLabel(addFormNibTitle(cell, {220, 4, kFormNibWidth - 237, 24}));
        auto slider = addFormNibView<uikit::UISlider>(cell, {17, 32, kFormNibWidth - 34, 31});
        cell->setSlider(slider);
        connectFormNibValueChanged<QMUIVCSliderCell, &QMUIVCSliderCell::valueChangedAction>(cell, *slider);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCAccurateSliderCell", [] {
        auto cell = makeFormNibCell<QMUIVCAccurateSliderCell>("QMUIVCAccurateSliderCell", 83);
        cell->setLabel(addFormNibTitle(cell, {17, 4, 200, 24}));
        cell->setValueLabel(addFormNibTitle(cell, {220, 4, kFormNibWidth - 237, 24}));
        auto slider = addFormNibView<uikit::UISlider>(cell, {17, 40, kFormNibWidth - 145, 31});
        // The slider ends at 262 to leave room for the stepper, so followRowWidth would not
        // stretch it. With this mask it grows by as much as the stepper moves, and the 17 points
        // between them remain.
        slider->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        auto stepper = addFormNibView<uikit::UIStepper>(cell, {kFormNibWidth - 111, 40, 94, 32});
        cell->setSlider(slider);
        cell->setStepper(stepper);
        connectFormNibValueChanged<QMUIVCAccurateSliderCell, &QMUIVCAccurateSliderCell::valueChangedAction>(cell,
                                                                                                            *slider);
        connectFormNibValueChanged<QMUIVCAccurateSliderCell, &QMUIVCAccurateSliderCell::valueChangedAction>(cell,
                                                                                                            *stepper);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCStepperCell", [] {
        auto cell = makeFormNibCell<QMUIVCStepperCell>("QMUIVCStepperCell", 44);
        cell->setLabel(addFormNibTitle(cell, {17, 0, 143, 44}));
        // The information button's image is 24 points; its tap target is the row's height.
        auto info = addFormNibView<uikit::UIButton>(cell, {160, 0, 44, 44});
        // The button gets no title here, so VoiceOver needs this text to name it.
        info->setAccessibilityLabel(formApplicationText("alert.title.info"));
        // The value ends at 275, four points before the stepper, and stays there in a wider row.
        // Only the stepper moves, so the extra space opens between the two.
        cell->setValueLabel(addFormNibTitle(cell, {204, 0, kFormNibWidth - 319, 44}));
        auto stepper = addFormNibView<uikit::UIStepper>(cell, {kFormNibWidth - 111, 6, 94, 32});
        cell->setInfoButton(info);
        cell->setStepper(stepper);
        connectFormNibValueChanged<QMUIVCStepperCell, &QMUIVCStepperCell::valueChangedAction>(cell, *stepper);
        info->addTarget(cell, uikit::selector<&QMUIVCStepperCell::showInfoMessage>("showInfoMessage:"),
                        uikit::UIControlEventTouchUpInside);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCLabelValueCell", [] {
        auto cell = makeFormNibCell<QMUIVCLabelValueCell>("QMUIVCLabelValueCell", 44);
        cell->setLabel(addFormNibTitle(cell, {17, 0, 150, 44}));
        cell->setValueField(addFormNibView<uikit::UITextField>(cell, {170, 7, kFormNibWidth - 187, 30}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCLabelValueAccessoryCell", [] {
        auto cell = makeFormNibCell<QMUIVCLabelValueAccessoryCell>("QMUIVCLabelValueAccessoryCell", 44);
        cell->setLabel(addFormNibTitle(cell, {17, 0, 150, 44}));
        // Ends at 353 rather than 373, which keeps 37 points free on the trailing side; it still
        // passes the 349 limit and stretches.
        cell->setValue(addFormNibTitle(cell, {170, 0, kFormNibWidth - 207, 44}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCAnnotationCell", [] {
        auto cell = makeFormNibCell<QMUIVCAnnotationCell>("QMUIVCAnnotationCell", 44);
        cell->setIconView(addFormNibView<uikit::UIImageView>(cell, {17, 10, 24, 24}));
        cell->setLabel(addFormNibTitle(cell, {49, 0, kFormNibWidth - 66, 44}));
        return cell;
    });
    registerFormCellNib(path, "QMUIVCPickerCell", [] {
        auto cell = makeFormNibCell<QMUIVCPickerCell>("QMUIVCPickerCell", 44);
        cell->setLabel(addFormNibUnstyledTitle(cell, {17, 0, 150, 44}));
        auto button = addFormNibValueButton(cell, {170, 0, kFormNibWidth - 187, 44});
        cell->setButton(button);
        button->addTarget(cell, uikit::selector<&QMUIVCPickerCell::showPickerAction>("showPickerAction:"),
                          uikit::UIControlEventTouchUpInside);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCPickerControlCell", [] {
        auto cell = makeFormNibCell<QMUIVCPickerControlCell>("QMUIVCPickerControlCell", 44);
        cell->itemDescription = addFormNibTitle(cell, {17, 0, 150, 44});
        auto button = addFormNibValueButton(cell, {170, 0, kFormNibWidth - 187, 44});
        cell->itemValue = button;
        button->addTarget(cell, uikit::selector<&QMUIVCPickerControlCell::onItemValuePressed>("onItemValuePressed:"),
                          uikit::UIControlEventTouchUpInside);
        return cell;
    });
    registerFormCellNib(path, "QMUIVCContainerViewCell", [] {
        auto cell = makeFormNibCell<QMUIVCContainerViewCell>("QMUIVCContainerViewCell", 190);
        // The content view itself serves as the container. It is empty when followRowWidth runs,
        // so whatever is put in later has to bring its own mask or constraints.
        cell->containerView = cell->contentView();
        return cell;
    });
    // The contact box: a title strip with its separator above the box the contact block goes in.
    uikit::UINib::registerNib(path, "QMUIVCContactFormContentView", [](const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<QMUIVCContactFormContentView>(CGRect{0, 0, kFormNibWidth, 160});
        auto title = uikit::UIView::create();
        auto label = std::make_shared<uikit::UILabel>(CGRect{17, 0, kFormNibWidth - 34, 30});
        label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        label->setText(formApplicationText("contact.form.contact.title"));
        // The box's title reads as the listing pager's does.
        label->setFont(interfaceBrandFont(15, uikit::UIFontWeight::semibold));
        label->setTextColor(qmuiutils::quelmoGrey90());
        title->addSubview(label);
        auto separator = uikit::UIView::create();
        separator->setBackgroundColor(uikit::UIColor::systemGrayColor());
        auto box = uikit::UIView::create();
        for (const auto& part : {title, separator, box}) {
            // Without this the system would turn each part's empty frame into constraints that
            // conflict with the ones below. The parts also have to be in the view before
            // constraints between them are added to it.
            part->setTranslatesAutoresizingMaskIntoConstraints(false);
            view->addSubview(part);
        }
        // The keys are the names used in the format strings and must match them exactly.
        const std::map<std::string, uikit::UIViewPtr> parts{{"title", title}, {"separator", separator}, {"box", box}};
        // The three parts fill the height without gaps. At 160 points, the title's 30 and the
        // separator's 1 leave 129 for the box.
        for (const auto* format :
             {"H:|[title]|", "H:|-17-[separator]-17-|", "H:|[box]|", "V:|[title][separator(1)][box]|"})
            view->addConstraints(uikit::NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, parts));
        // Kept in the view's titleViewHeightConstraint, so that changing its constant resizes the
        // strip; separator and box follow through the vertical chain.
        auto height = uikit::NSLayoutConstraint::constraintWithItem(title, uikit::NSLayoutAttribute::height,
                                                                    uikit::NSLayoutRelation::equal, nullptr,
                                                                    uikit::NSLayoutAttribute::notAnAttribute, 1, 30);
        title->addConstraint(height);
        view->titleView = title;
        view->titleViewLabel = label;
        view->titleViewHeightConstraint = height;
        view->separatorView = separator;
        view->containerView = box;
        return NibObjects{view};
    });
    uikit::UINib::registerNib(path, "QMUIVCContactFormFooterView", [](const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<QMUIVCContactFormFooterView>(CGRect{0, 0, kFormNibWidth, 80});
        auto note = std::make_shared<uikit::UILabel>(CGRect{17, 8, kFormNibWidth - 34, 64});
        note->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        // Zero lifts the limit on lines, so a long note wraps within the label's 64 points.
        note->setNumberOfLines(0);
        note->setText(formApplicationText("contact.form.note"));
        view->addSubview(note);
        return NibObjects{view};
    });
    registerFormCellNib(path, "QMUIVCSeparatorCell",
                        [] { return makeFormNibCell<QMUIVCSeparatorCell>("QMUIVCSeparatorCell", 23); });

    // Header and footer blocks.
    uikit::UINib::registerNib(path, "QMUIVCAnnotationHeaderView", [](const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<QMUIVCAnnotationHeaderView>(CGRect{0, 0, kFormNibWidth, 44});
        auto icon = std::make_shared<uikit::UIImageView>(CGRect{17, 10, 24, 24});
        auto label = std::make_shared<uikit::UILabel>(CGRect{49, 0, kFormNibWidth - 66, 44});
        label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        view->addSubview(icon);
        view->addSubview(label);
        view->setIconView(icon);
        view->setLabel(label);
        return NibObjects{view};
    });
    uikit::UINib::registerNib(path, "QMUIVCInfoAnnotationHeaderView", [](const std::shared_ptr<foundation::NSObject>&) {
        // The info text below grows with the block: the form adds the text's measured height (system
        // font 14 at the screen's width less 20) to the block's 40 points.
        auto view = std::make_shared<QMUIVCInfoAnnotationHeaderView>(CGRect{0, 0, kFormNibWidth, 40});
        auto icon = std::make_shared<uikit::UIImageView>(CGRect{17, 8, 24, 24});
        auto annotation = std::make_shared<uikit::UILabel>(CGRect{49, 0, kFormNibWidth - 66, 40});
        annotation->setNumberOfLines(2);
        annotation->setFont(uikit::UIFont::systemFontOfSize(14, uikit::UIFontWeight::semibold));
        annotation->setTextColor(qmuiutils::quelmoGrey90());
        annotation->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        auto info = std::make_shared<uikit::UILabel>(CGRect{10, 40, kFormNibWidth - 20, 0});
        info->setFont(uikit::UIFont::systemFontOfSize(14));
        info->setTextColor(qmuiutils::quelmoGrey60());
        // The label starts at the block's bottom edge with no height, and its top and bottom
        // distances are fixed. All height added to the block therefore goes to it: a block grown
        // from 40 to 74 gives it 34 points.
        info->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
        view->addSubview(icon);
        view->addSubview(annotation);
        view->addSubview(info);
        view->setIconView(icon);
        view->setAnnotationLabel(annotation);
        view->setInfoLabel(info);
        return NibObjects{view};
    });
    uikit::UINib::registerNib(path, "QMUIVCPrivacyPolicyHeaderView", [](const std::shared_ptr<foundation::NSObject>&) {
        // The note above two links, each a full-width row a finger can hit.
        auto view = std::make_shared<QMUIVCPrivacyPolicyHeaderView>(CGRect{0, 0, kFormNibWidth, 136});
        auto label = std::make_shared<uikit::UILabel>(CGRect{17, 4, kFormNibWidth - 34, 40});
        label->setNumberOfLines(0);
        label->setFont(interfaceBrandFont(13));
        label->setTextColor(qmuiutils::quelmoGrey60());
        label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        // The two links share an edge at 92 and the second ends at 136, the block's height, so
        // changing one height means moving what follows and the block's frame.
        auto gtc = makeInterfaceLinkButton({17, 48, kFormNibWidth - 34, 44});
        auto privacy = makeInterfaceLinkButton({17, 92, kFormNibWidth - 34, 44});
        for (const auto& link : {gtc, privacy}) link->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
        view->addSubview(label);
        view->addSubview(gtc);
        view->addSubview(privacy);
        view->setLabel(label);
        view->setGtcButton(gtc);
        view->setPrivacyPolicyButton(privacy);
        gtc->addTarget(view, uikit::selector<&QMUIVCPrivacyPolicyHeaderView::gtcAction>("gtcAction:"),
                       uikit::UIControlEventTouchUpInside);
        privacy->addTarget(view,
                           uikit::selector<&QMUIVCPrivacyPolicyHeaderView::privacyPolicyAction>("privacyPolicyAction:"),
                           uikit::UIControlEventTouchUpInside);
        return NibObjects{view};
    });
}

}  // namespace

void registerFormInterfaceFiles() {
    // Callers may repeat this freely: later calls do nothing, and a call made while the first is
    // still running waits for it to finish. The bundle path is read in that first call alone.
    static std::once_flag once;
    std::call_once(once, [] { registerAllFormInterfaceFiles(viewControllersInterfaceBundlePath()); });
}

}  // namespace qmuiviewcontrollers
