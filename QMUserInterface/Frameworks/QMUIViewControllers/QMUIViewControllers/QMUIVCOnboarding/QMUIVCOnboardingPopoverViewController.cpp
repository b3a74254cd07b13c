/*
 * Shows one coach-mark step as a popover, with a content view chosen by the step's style.
 * createOnboardingPopoverViewController registers a storyboard built in code and makes a
 * controller whose scene builder fills the outlets with four detached step views. prepare then has
 * contentViewForStep pick and fill one of them, sizes it, puts it into the root view and sets the
 * popover's anchor and delegate. It has to run before the popover is presented. A missing view, or
 * a step whose class does not match its style, is a fatal error.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr std::string_view kOnboardingPopoverSceneIdentifier = "QMUIVCOnboardingPopoverViewController";

// Step texts are keys into the main bundle's strings. No key gives an empty text; without a main
// bundle the key itself is shown.
std::string onboardingLocalizedText(const std::optional<std::string>& key) {
    if (!key) return "";
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(*key, "") : *key;
}

// Callers pass a null result on to setImage, so a step or row without an image name clears the
// picture left by an earlier one.
uikit::UIImagePtr onboardingImageNamed(const std::optional<std::string>& name) {
    if (!name || name->empty()) return nullptr;
    return uikit::UIImage::named(*name);
}

/// A label of the coach marks in the brand font; the texts wrap and the rows fit two lines.
std::shared_ptr<uikit::UILabel> onboardingMultilineLabel(uikit::CGRect frame,
                                                         uikit::UIFontWeight weight = uikit::UIFontWeight::regular,
                                                         uikit::CGFloat size = 15) {
    auto label = uikit::UILabel::create(frame);
    label->setFont(interfaceBrandFont(size, weight));
    label->setNumberOfLines(0);
    label->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    return label;
}

// The rows table makes its cells with this factory. The icon spans 16 to 48 across, then comes a
// gap of 12 before the label, which ends at 284, 16 short of a table 300 wide.
std::shared_ptr<QMUIVCOnboardingIconTextRowCell> makeOnboardingIconTextRowCell(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QMUIVCOnboardingIconTextRowCell>(reuseIdentifier);
    auto icon = uikit::UIImageView::create();
    icon->setFrame({16, 14, 32, 32});
    auto label = onboardingMultilineLabel({60, 0, 224, QMUIVCOnboardingIconTextRowHeight});
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(label);
    // The outlets are weak, so it is the content view, to which both were added above, that keeps
    // them alive once this function returns.
    cell->iconImageView = icon;
    cell->rowTextLabel = label;
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    return cell;
}

// The scene of the popover: the four step views at their design sizes, held by the
// controller's outlets and added to its view only when a step is prepared.
void buildOnboardingPopoverScene(QMUIVCOnboardingPopoverViewController& controller, uikit::UIStoryboardSceneBuilder&) {
    // The step views below get no superview here; the controller's outlets keep them alive until
    // one is shown.
    controller.setView(uikit::UIView::create({0, 0, 300, 220}));

    auto text = std::make_shared<QMUIVCOnboardingTextView>(uikit::CGRect{0, 0, 280, 100});
    auto textLabel = onboardingMultilineLabel({16, 16, 248, 68});
    text->addSubview(textLabel);
    text->textLabel = textLabel;
    controller.textView = text;

    auto textImage = std::make_shared<QMUIVCOnboardingTextImageView>(uikit::CGRect{0, 0, 300, 220});
    auto textImageImage = uikit::UIImageView::create();
    // An image 80 wide at 110 is centred in 300: 110 + 80 + 110. The label begins 12 below it, at
    // 16 + 80 + 12 = 108, and ends at 204, leaving a margin of 16.
    textImageImage->setFrame({110, 16, 80, 80});
    // White on the translucent red reads as large text only: the text is bold.
    auto textImageLabel = onboardingMultilineLabel({16, 108, 268, 96}, uikit::UIFontWeight::bold, 16);
    textImageLabel->setTextColor(uikit::UIColor::whiteColor());
    textImage->addSubview(textImageImage);
    textImage->addSubview(textImageLabel);
    textImage->textLabel = textImageLabel;
    textImage->imageView = textImageImage;
    controller.textImageView = textImage;

    auto titleTextImage = std::make_shared<QMUIVCOnboardingTitleTextImageView>(uikit::CGRect{0, 0, 300, 300});
    // Stacked with gaps of 8: title 16 to 44, text 52 to 152, image 160 to 284, then a margin of
    // 16 up to 300.
    auto titleLabel = onboardingMultilineLabel({16, 16, 268, 28}, uikit::UIFontWeight::semibold, 17);
    auto titleTextLabel = onboardingMultilineLabel({16, 52, 268, 100});
    auto titleImage = uikit::UIImageView::create();
    titleImage->setFrame({16, 160, 268, 124});
    titleTextImage->addSubview(titleLabel);
    titleTextImage->addSubview(titleTextLabel);
    titleTextImage->addSubview(titleImage);
    titleTextImage->titleLabel = titleLabel;
    titleTextImage->textLabel = titleTextLabel;
    titleTextImage->imageView = titleImage;
    controller.titleTextImageView = titleTextImage;

    auto rows = std::make_shared<QMUIVCOnboardingIconTextRowsView>(uikit::CGRect{0, 0, 300, 180});
    auto table = uikit::UITableView::create({0, 0, 300, 180});
    // The table follows its view, whose height prepare sets from the number of rows, so at that
    // height nothing needs to scroll.
    table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    table->setScrollEnabled(false);
    table->registerCellFactory(makeOnboardingIconTextRowCell,
                               std::string(QMUIVCOnboardingIconTextRowCellReuseIdentifier));
    table->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(rows));
    table->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(rows));
    rows->addSubview(table);
    rows->tableView = table;
    controller.iconTextRowsView = rows;
}

// Takes effect once per process, on the first popover. One identifier names both the initial scene
// and its entry in the scenes, and the two must stay equal. The path must belong to the bundle
// that storyboardWithName is given later.
void registerOnboardingStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kOnboardingPopoverSceneIdentifier);
        definition.scenes.emplace(
            std::string(kOnboardingPopoverSceneIdentifier),
            uikit::UIStoryboardScene::of<QMUIVCOnboardingPopoverViewController>(buildOnboardingPopoverScene));
        uikit::UIStoryboard::registerStoryboard(viewControllersInterfaceBundlePath(),
                                                std::string(QMUIVCOnboardingStoryboardName), std::move(definition));
    });
}

}  // namespace

void QMUIVCOnboardingTextView::prepare(const std::shared_ptr<QMUIVCOnboardingTextStep>& withStep) {
    step_ = withStep;
    if (auto label = textLabel.lock())
        label->setText(onboardingLocalizedText(withStep ? withStep->text() : std::nullopt));
}

// A null step only drops the reference; the label and the image keep what they had.
void QMUIVCOnboardingTextImageView::prepare(const std::shared_ptr<QMUIVCOnboardingTextImageStep>& withStep) {
    step_ = withStep;
    if (!withStep) return;
    if (auto label = textLabel.lock()) label->setText(onboardingLocalizedText(withStep->text()));
    if (auto image = imageView.lock()) image->setImage(onboardingImageNamed(withStep->imageName()));
}

void QMUIVCOnboardingTitleTextImageView::prepare(const std::shared_ptr<QMUIVCOnboardingTitleTextImageStep>& withStep) {
    step_ = withStep;
    if (!withStep) return;
    if (auto label = titleLabel.lock()) label->setText(onboardingLocalizedText(withStep->title()));
    if (auto label = textLabel.lock()) label->setText(onboardingLocalizedText(withStep->text()));
    if (auto image = imageView.lock()) image->setImage(onboardingImageNamed(withStep->imageName()));
}

void QMUIVCOnboardingIconTextRowsView::prepare(const std::shared_ptr<QMUIVCOnboardingIconTextRowsStep>& withStep) {
    // Stored before the reload, because the table's questions about rows are answered from step_.
    step_ = withStep;
    const auto count = withStep ? withStep->rows().size() : 0;
    // Three rows make the view three row heights tall, and a null step makes it zero. The
    // controller reads these bounds afterwards when the request gives no size of its own.
    setBounds({0, 0, bounds().size.width, QMUIVCOnboardingIconTextRowHeight * static_cast<uikit::CGFloat>(count)});
    if (auto table = tableView.lock()) table->reloadData();
}

long QMUIVCOnboardingIconTextRowsView::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
    return step_ ? static_cast<long>(step_->rows().size()) : 0;
}

std::shared_ptr<uikit::UITableViewCell> QMUIVCOnboardingIconTextRowsView::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(std::string(QMUIVCOnboardingIconTextRowCellReuseIdentifier), indexPath);
    auto rowCell = std::dynamic_pointer_cast<QMUIVCOnboardingIconTextRowCell>(cell);
    // The conversion to unsigned turns a negative row into a huge one, so the single upper check
    // rejects both.
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (!rowCell || !step_ || row >= step_->rows().size()) return cell;
    const auto& iconTextRow = step_->rows()[row];
    if (auto icon = rowCell->iconImageView.lock()) icon->setImage(onboardingImageNamed(iconTextRow->imageName()));
    if (auto label = rowCell->rowTextLabel.lock()) label->setText(onboardingLocalizedText(iconTextRow->text()));
    return cell;
}

// Each call instantiates a controller of its own; only the storyboard is shared. Registration has
// to come before the storyboard is looked up by name.
std::shared_ptr<QMUIVCOnboardingPopoverViewController>
QMUIVCOnboardingPopoverViewController::createOnboardingPopoverViewController() {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingPopoverViewController");
    auto bundle = viewControllersInterfaceBundle();
    registerOnboardingStoryboard();
    // Controllers hold their storyboard weakly, and each popover loads its view from it later:
    // the storyboard lives as long as the process.
    static const auto* const storyboardHolder = new std::shared_ptr<uikit::UIStoryboard>(
        uikit::UIStoryboard::storyboardWithName(std::string(QMUIVCOnboardingStoryboardName), bundle));
    const auto& storyboard = *storyboardHolder;
    auto popover = std::dynamic_pointer_cast<QMUIVCOnboardingPopoverViewController>(
        storyboard->instantiateInitialViewController());
    if (!popover) {
        foundation::fatalError(
            "QMUIVCOnboarding: the initial controller is not a QMUIVCOnboardingPopoverViewController");
    }
    return popover;
}

void QMUIVCOnboardingPopoverViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
}

// Leaves the controller ready to present. It takes out earlier content first, so it can be called
// again on the same controller. A null step is fatal, because contentViewForStep returns null for
// it.
void QMUIVCOnboardingPopoverViewController::prepare(
    const std::shared_ptr<QMUIVCOnboardingStep>& forStep, uikit::CGSize with, const uikit::UIViewPtr& sourceView,
    uikit::CGRect sourceRect, std::weak_ptr<uikit::UIPopoverPresentationControllerDelegate> delegate) {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingPopoverViewController::prepare");
    // Getting the view first matters: loading it runs viewDidLoad, which sets the popover style
    // that the presentation controller lookup below depends on.
    auto root = view();
    while (!root->subviews().empty()) root->subviews().back()->removeFromSuperview();
    auto popover = popoverPresentationController();
    if (!popover) foundation::fatalError("QMUIVCOnboarding: the popover controller is not presented as a popover");
    // Must precede the sizing: preparing a rows view changes its bounds, from which the default
    // size is read.
    auto content = contentViewForStep(forStep, *popover);
    if (!content) foundation::fatalError("QMUIVCOnboarding: the storyboard lacks the view of the step's style");

    uikit::CGRect contentRect{0, 0, with.width, with.height};
    // Only a size with both sides zero means the view's own: for a text step that is 280 by 100,
    // while 250 by 0 would be taken as given.
    if (with.width == 0 && with.height == 0)
        contentRect = {0, 0, content->bounds().size.width, content->bounds().size.height};
    setPreferredContentSize(contentRect.size);
    content->setBounds(contentRect);
    root->setBounds(contentRect);
    root->addSubview(content);
    qmuibase::QMUIUtilities::setFillContraintsForView(content);

    popover->setSourceView(sourceView);
    popover->setSourceRect(sourceRect);
    popover->setDelegate(std::move(delegate));
}

// Fills the outlet view for the step's style and adjusts the popover to it. Style and class have
// to agree: a step of style text that is not a QMUIVCOnboardingTextStep fails the cast and gives
// null, which prepare treats as fatal.
uikit::UIViewPtr QMUIVCOnboardingPopoverViewController::contentViewForStep(
    const std::shared_ptr<QMUIVCOnboardingStep>& step, uikit::UIPopoverPresentationController& popover) {
    // Reset first, so that the upward-only arrow of an earlier textImage step does not carry over.
    popover.setPermittedArrowDirections(uikit::UIPopoverArrowDirectionAny);
    if (!step) return nullptr;
    switch (step->style()) {
        case QMUIVCOnboardingStepStyle::text: {
            auto textStep = std::dynamic_pointer_cast<QMUIVCOnboardingTextStep>(step);
            if (!textStep || !textView) return nullptr;
            textView->prepare(textStep);
            return textView;
        }
        case QMUIVCOnboardingStepStyle::textImage: {
            auto textImageStep = std::dynamic_pointer_cast<QMUIVCOnboardingTextImageStep>(step);
            if (!textImageStep || !textImageView) return nullptr;
            textImageView->prepare(textImageStep);
            // About 0.90 red with 0.20 green and blue, at three quarters opacity. It can show
            // behind the step because makeTranslucent clears the root's background.
            popover.setBackgroundColor(uikit::UIColor(230.0 / 255.0, 50.0 / 255.0, 50.0 / 255.0, 0.75));
            popover.setPermittedArrowDirections(uikit::UIPopoverArrowDirectionUp);
            makeTranslucent(*textImageView);
            return textImageView;
        }
        case QMUIVCOnboardingStepStyle::titleTextImage: {
            auto titleStep = std::dynamic_pointer_cast<QMUIVCOnboardingTitleTextImageStep>(step);
            if (!titleStep || !titleTextImageView) return nullptr;
            titleTextImageView->prepare(titleStep);
            makeTranslucent(*titleTextImageView);
            return titleTextImageView;
        }
        case QMUIVCOnboardingStepStyle::iconTextRows: {
            auto rowsStep = std::dynamic_pointer_cast<QMUIVCOnboardingIconTextRowsStep>(step);
            if (!rowsStep || !iconTextRowsView) return nullptr;
            iconTextRowsView->prepare(rowsStep);
            return iconTextRowsView;
        }
    }
    // Each case above returns, so only a style value outside those four gets here.
    return nullptr;
}

// Clears the root's background and marks both views non-opaque, so that what lies behind them is
// drawn too. The content view's own background colour is not touched.
void QMUIVCOnboardingPopoverViewController::makeTranslucent(uikit::UIView& contentView) {
    view()->setBackgroundColor(uikit::UIColor::clearColor());
    view()->setOpaque(false);
    contentView.setOpaque(false);
}

}  // namespace qmuiviewcontrollers
