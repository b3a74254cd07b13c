/*
 * Builds table and collection cells, a search screen with two embedded child screens, and the
 * list's footer in code, and registers the builders under a bundle path by nib and storyboard
 * name. Registration runs once per process and stores functions, so views come into being when a
 * builder is called, not when it is registered. Each builder sets up a view tree, wires its
 * buttons and then fills the outlets of the cell or controller it made. The small functions at the
 * end find the bundle, images and texts; the bundle path they give is the key for each
 * registration.
 */
#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {
namespace {

// Gives a cell in the NSObject form that the buttons' addTarget calls receive. The cast makes no
// new object and checks nothing at run time; the result shares ownership with the pointer passed
// in.
std::shared_ptr<foundation::NSObject> interfaceFileTarget(const std::shared_ptr<uikit::UIView>& view) {
    return std::static_pointer_cast<foundation::NSObject>(view);
}

// Returns the cell as the sole top-level object; the owner argument is ignored. The width of 120
// is only a design size, and the masks carry the layout to other widths. The label gives up 10
// points on the left and 44 on the right, so a text 80 points wide makes a tag of 135 and leaves
// the label 81.
std::vector<std::shared_ptr<foundation::NSObject>> buildTagBarCellNib(const std::shared_ptr<foundation::NSObject>&) {
    // A tag is its text plus 55 points: a pill behind the text and a remove button whose 44-point
    // target is the tag's height. The text is the brand's dark blue on its pale blue, in light and dark.
    constexpr uikit::CGFloat width = 120;
    constexpr uikit::CGFloat removeWidth = 44;
    auto cell = std::make_shared<QMUIVCTagBarCell>(uikit::CGRect{0, 0, width, QMUIVCTagBarViewController::tagHeight});
    // Six points above and below centre the 32-point pill in the 44-point cell. It is added first
    // so that the label and button draw over it.
    auto pill = uikit::UIView::create({0, 6, width, 32});
    pill->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    pill->setBackgroundColor(qmuiutils::quelmoBlue0());
    // Half the pill's height, which makes its ends full half circles; change both numbers
    // together.
    pill->layer()->setCornerRadius(16);
    // Touches pass through the pill to the cell instead of stopping at a decorative view.
    pill->setUserInteractionEnabled(false);
    cell->addSubview(pill);
    auto label = uikit::UILabel::create({10, 0, width - 10 - removeWidth, 44});
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    // The tag bar's own font comes first; the semibold system font steps in only when that one is
    // null.
    label->setFont(QMUIVCTagBarViewController::kFont()
                       ? QMUIVCTagBarViewController::kFont()
                       : uikit::UIFont::systemFontOfSize(14, uikit::UIFontWeight::semibold));
    label->setTextColor(qmuiutils::quelmoBlue90());
    cell->addSubview(label);
    auto remove = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    remove->setFrame({width - removeWidth, 0, removeWidth, 44});
    remove->setTintColor(qmuiutils::quelmoBlue60());
    // A flexible left margin holds the button to the right edge: in a tag 135 points wide it moves
    // from x 76 to x 91.
    remove->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    remove->setImage(uikit::UIImage::systemName("xmark.circle.fill"), uikit::UIControlStateNormal);
    remove->setAccessibilityLabel(std::string("Remove"));
    remove->addTarget(interfaceFileTarget(cell), uikit::selector<&QMUIVCTagBarCell::removeAction>("removeAction:"),
                      uikit::UIControlEventTouchUpInside);
    cell->addSubview(remove);
    cell->label = label;
    cell->removeButton = remove;
    return {cell};
}

// Lays out a 375 by 56 row: icon, two stacked labels, add button. The labels end at 315, the
// button runs from 323 to 367, and the masks keep those gaps at other widths; in a 430-point row
// the labels grow to 322 and the button starts at 378.
std::vector<std::shared_ptr<foundation::NSObject>> buildSuggestionCellNib(
    const std::shared_ptr<foundation::NSObject>&) {
    // The identifier comes from the list controller's constant, so the cell and the list share one
    // definition of it.
    auto cell = std::make_shared<QMUIVCGeoAreaSuggestionCell>(
        std::string(QMUIVCGeoAreaSuggestionTableViewController::suggestionCellReuseIdentifier));
    cell->setFrame({0, 0, 375, 56});
    auto icon = std::make_shared<uikit::UIImageView>(uikit::UIImage::systemName("mappin.and.ellipse"));
    icon->setFrame({16, 18, 20, 20});
    cell->addSubview(icon);
    auto name = uikit::UILabel::create({48, 8, 267, 22});
    name->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    cell->addSubview(name);
    auto kind = uikit::UILabel::create({48, 30, 267, 18});
    kind->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    cell->addSubview(kind);
    auto add = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    add->setFrame({323, 6, 44, 44});
    add->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    add->setImage(uikit::UIImage::systemName("plus.circle"), uikit::UIControlStateNormal);
    add->setAccessibilityLabel(std::string("Add"));
    add->addTarget(interfaceFileTarget(cell), uikit::selector<&QMUIVCGeoAreaSuggestionCell::addAction>("addAction:"),
                   uikit::UIControlEventTouchUpInside);
    cell->addSubview(add);
    cell->locationImageView = icon;
    cell->suggestionLabel = name;
    cell->typeLabel = kind;
    cell->addButton = add;
    return {cell};
}

// Same columns as the suggestion row, but 48 points high with a single label over the full height.
// The icon (14 + 20 + 14) and the button (2 + 44 + 2) are centred by their frames, so a new row
// height means new offsets.
std::vector<std::shared_ptr<foundation::NSObject>> buildCurrentLocationCellNib(
    const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<QMUIVCGeoAreaCurrentLocationCell>(
        std::string(QMUIVCGeoAreaSuggestionTableViewController::currentLocationCellReuseIdentifier));
    cell->setFrame({0, 0, 375, 48});
    auto icon = std::make_shared<uikit::UIImageView>(uikit::UIImage::systemName("location"));
    icon->setFrame({16, 14, 20, 20});
    cell->addSubview(icon);
    auto text = uikit::UILabel::create({48, 0, 267, 48});
    text->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    cell->addSubview(text);
    auto add = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    add->setFrame({323, 2, 44, 44});
    add->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    add->setImage(uikit::UIImage::systemName("plus.circle"), uikit::UIControlStateNormal);
    add->setAccessibilityLabel(std::string("Add current location"));
    add->addTarget(interfaceFileTarget(cell),
                   uikit::selector<&QMUIVCGeoAreaCurrentLocationCell::addAction>("addAction:"),
                   uikit::UIControlEventTouchUpInside);
    cell->addSubview(add);
    cell->currentLocationLabel = text;
    cell->addButton = add;
    return {cell};
}

// The screen, laid out to the safe area: the search field under the bars with the
// activity indicator beside it, the tag bar's container (whose height the outlet
// constraint sets) and the list's below, down to the screen's foot.
void buildGeoAreaSuggestionScene(QMUIVCGeoAreaSuggestionViewController& screen,
                                 uikit::UIStoryboardSceneBuilder& builder) {
    auto root = uikit::UIView::create({0, 0, 375, 667});
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto field = uikit::UITextField::create();
    field->setBorderStyle(uikit::UITextBorderStyle::roundedRect);
    // The screen goes in as a weak reference: its view tree holds the field, and a strong one back
    // would form a cycle.
    field->setDelegate(uikit::weakAs<uikit::UITextFieldDelegate>(screen));
    field->setAutocorrectionType(uikit::UITextAutocorrectionType::no);
    field->setReturnKeyType(uikit::UIReturnKeyType::search);
    auto indicator = std::make_shared<uikit::UIActivityIndicatorView>();
    // Hiding does not free the indicator's space, as the field's trailing distance is fixed; the
    // field keeps its width while a search starts and stops.
    indicator->setHidesWhenStopped(true);
    auto tagContainer = uikit::UIView::create();
    auto listContainer = uikit::UIView::create();
    // All four views must be in the root before the constraints below are activated, since
    // constraints between views need a common ancestor. Turning the mask translation off keeps
    // their empty frames from becoming constraints that conflict with these.
    for (const auto& view : std::initializer_list<uikit::UIViewPtr>{field, indicator, tagContainer, listContainer}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    auto safe = root->safeAreaLayoutGuide();
    // The 48 points right of the field are an 8-point gap, the 24-point indicator and a 16-point
    // margin: at a width of 375 the field spans 16 to 327 and the indicator 335 to 359. The list
    // ends at the root's bottom edge, not the safe area's, so it runs on under the home indicator.
    uikit::NSLayoutConstraint::activateConstraints({
        field->topAnchor().constraintEqualTo(safe->topAnchor(), 8),
        field->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        field->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -48),
        field->heightAnchor().constraintEqualToConstant(44),
        indicator->leadingAnchor().constraintEqualTo(field->trailingAnchor(), 8),
        indicator->centerYAnchor().constraintEqualTo(field->centerYAnchor()),
        indicator->widthAnchor().constraintEqualToConstant(24),
        indicator->heightAnchor().constraintEqualToConstant(24),
        tagContainer->topAnchor().constraintEqualTo(field->bottomAnchor(), 8),
        listContainer->topAnchor().constraintEqualTo(tagContainer->bottomAnchor()),
        listContainer->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });
    // The keys must match the names in brackets in the formats, which pin both containers to the
    // left and right edges without margins.
    const std::map<std::string, uikit::UIViewPtr> views{{"tags", tagContainer}, {"list", listContainer}};
    for (const auto* format : {"H:|[tags]|", "H:|[list]|"}) {
        root->addConstraints(uikit::NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    }
    // Starts at zero, so the tag bar takes no room and the list begins 60 points (8 + 44 + 8)
    // below the safe area's top. Raising the constant opens the tag bar and pushes the list down
    // by the same amount.
    auto height = uikit::NSLayoutConstraint::constraintWithItem(tagContainer, uikit::NSLayoutAttribute::height,
                                                                uikit::NSLayoutRelation::equal, nullptr,
                                                                uikit::NSLayoutAttribute::notAnAttribute, 1, 0);
    tagContainer->addConstraint(height);
    // Both names must equal the keys under which registerViewControllersInterfaceFilesOnce stores
    // the child scenes.
    builder.embed(tagContainer, "QMUIVCTagBarViewController");
    builder.embed(listContainer, "QMUIVCGeoAreaSuggestionTableViewController");

    screen.setView(root);
    screen.textField = field;
    screen.activityIndicatorView = indicator;
    screen.tagBarContainerHeightConstraint = height;
}

// Creates the tag bar from the coder and adjusts its layout only if that is a flow layout; with
// another layout or none, the bar is returned as it was made.
std::shared_ptr<QMUIVCTagBarViewController> makeTagBarScene(uikit::UICoder& coder) {
    auto bar = std::make_shared<QMUIVCTagBarViewController>(coder);
    if (auto flow = std::dynamic_pointer_cast<uikit::UICollectionViewFlowLayout>(bar->collectionViewLayout())) {
        flow->setScrollDirection(uikit::UICollectionViewScrollDirection::horizontal);
        flow->setMinimumInteritemSpacing(8);
        // With horizontal scrolling the line spacing is the gap between neighbouring tags; the
        // inter-item spacing counts only between tags stacked in one column.
        flow->setMinimumLineSpacing(8);
        // The order is top, left, bottom, right. One row of 44-point tags therefore needs 8 + 44 +
        // 9 = 61 points of container height.
        flow->setSectionInset({8, 16, 9, 16});
    }
    return bar;
}

// Creates the list and a footer of 88 points (36 + 44, and 8 below the message). The footer is
// only handed over through the outlets here, not attached to the table.
std::shared_ptr<QMUIVCGeoAreaSuggestionTableViewController> makeSuggestionListScene(uikit::UICoder& coder) {
    auto list = std::make_shared<QMUIVCGeoAreaSuggestionTableViewController>(coder);
    auto footer = uikit::UIView::create({0, 0, 375, 88});
    auto title = uikit::UILabel::create({16, 12, 343, 22});
    title->setFont(uikit::UIFont::boldSystemFontOfSize(15));
    auto message = uikit::UILabel::create({16, 36, 343, 44});
    // Zero lifts the limit on lines, but the mask stretches only the width, so the label stays 44
    // points high unless its frame is changed.
    message->setNumberOfLines(0);
    message->setFont(uikit::UIFont::systemFontOfSize(13));
    // The tips span the list's width on every device, as the list's rows do.
    for (const auto& view : std::initializer_list<uikit::UIViewPtr>{footer, title, message}) {
        view->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    }
    footer->addSubview(title);
    footer->addSubview(message);
    list->footerView = footer;
    list->footerTitleLabel = title;
    list->footerTextLabel = message;
    return list;
}

// Does the actual registering and has no guard of its own; call it through
// registerViewControllersInterfaceFiles. The path is read once, so cells and storyboard share the
// same key.
void registerViewControllersInterfaceFilesOnce() {
    const auto path = viewControllersInterfaceBundlePath();
    uikit::UINib::registerNib(path, std::string(qmuiVCTagBarCellNibName), buildTagBarCellNib);
    uikit::UINib::registerNib(path, std::string(qmuiVCGeoAreaSuggestionCellNibName), buildSuggestionCellNib);
    uikit::UINib::registerNib(path, std::string(qmuiVCGeoAreaCurrentLocationCellNibName), buildCurrentLocationCellNib);

    uikit::UIStoryboardDefinition storyboard;
    // Must name one of the scenes added below.
    storyboard.initialScene = "QMUIVCGeoAreaSuggestionViewController";
    storyboard.scenes.emplace(
        "QMUIVCGeoAreaSuggestionViewController",
        uikit::UIStoryboardScene::of<QMUIVCGeoAreaSuggestionViewController>(buildGeoAreaSuggestionScene));
    // The two child scenes supply their own factory because their controllers are built from the
    // coder and then set up further before being returned.
    uikit::UIStoryboardScene tagBar;
    tagBar.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr { return makeTagBarScene(coder); };
    storyboard.scenes.emplace("QMUIVCTagBarViewController", std::move(tagBar));
    uikit::UIStoryboardScene list;
    list.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
        return makeSuggestionListScene(coder);
    };
    storyboard.scenes.emplace("QMUIVCGeoAreaSuggestionTableViewController", std::move(list));
    // The definition is moved away here, so scenes have to be added before this call.
    uikit::UIStoryboard::registerStoryboard(path, std::string(qmuiVCGeoAreaSuggestionStoryboardName),
                                            std::move(storyboard));
}

}  // namespace

// Prefers the resource bundle and falls back to the main bundle; callers still check the result
// for null.
std::shared_ptr<foundation::Bundle> viewControllersInterfaceBundle() {
    auto bundle = viewControllersResourcesBundle();
    return bundle ? bundle : foundation::Bundle::mainBundle();
}

// Gives an empty path when there is no bundle at all. Code that loads these interface files has to
// use the same path they were registered under.
std::string viewControllersInterfaceBundlePath() {
    auto bundle = viewControllersInterfaceBundle();
    return bundle ? bundle->bundlePath() : std::string();
}

// Has no fallback to the main bundle, unlike the interface files: without the resource bundle the
// result is null.
uikit::UIImagePtr viewControllersResourceImage(std::string_view name) {
    auto bundle = viewControllersResourcesBundle();
    return bundle ? uikit::UIImage::named(std::string(name), bundle) : nullptr;
}

// May be called repeatedly and from several threads: the first call registers, and others arriving
// meanwhile wait until it is done. If registering throws, the flag stays unset and the next call
// tries again.
void registerViewControllersInterfaceFiles() {
    static std::once_flag registered;
    std::call_once(registered, registerViewControllersInterfaceFilesOnce);
}

// Looks texts up in the main bundle, not the resource bundle, so the application supplies the
// translations. Without a main bundle the key itself is returned.
std::string viewControllersLocalized(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

std::string geoAreaSuggestionLocalizedString(std::string_view key) { return viewControllersLocalized(key); }

}  // namespace qmuiviewcontrollers
