/*
 * Builds the calculator's screens in code and drives them: a container with an embedded input
 * form, a result table that can be shared, and an info page. Scene builders create the views and
 * hand them to the controllers, and they are registered once per process under a storyboard name;
 * each viewDidLoad then adds texts, actions or data. When the form validates, the container copies
 * its two amounts, creates the result controller and pushes it, and that controller computes the
 * price while its view loads. Amounts and tracking callbacks therefore have to be assigned after a
 * controller is instantiated and before its view loads.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"

#include <any>
#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorResult.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr std::string_view kAffordabilityContainerSceneIdentifier =
    "QMUIVCAffordabilityCalculatorFormContainerViewController";
// Used twice, to register the form scene and to embed it in the container; the two have to agree
// for the embedding to find its scene.
constexpr std::string_view kAffordabilityFormSceneIdentifier = "QMUIVCAffordabilityCalculatorFormViewController";

std::string calculatorLocalized(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

/// The application's bar image `name`, else the symbol that says the same.
uikit::UIImagePtr calculatorBarImage(const std::string& name, const std::string& symbol) {
    auto image = uikit::UIImage::named(name);
    return image ? image : uikit::UIImage::systemName(symbol);
}

// Tracking is optional: an unset callback is skipped, so the screens work the same without one.
void callCalculatorTracking(const QMUIVCAffordabilityCalculatorTracking& tracking, const std::string& name) {
    if (tracking) tracking(name);
}

std::shared_ptr<foundation::NSObject> calculatorActionTarget(uikit::UIViewController& controller) {
    // shared_from_this needs a controller that a shared_ptr already owns, so this can be used from
    // viewDidLoad but not from a constructor.
    return std::static_pointer_cast<foundation::NSObject>(controller.shared_from_this());
}

constexpr uikit::CGFloat kCalculatorMargin = 16;
constexpr uikit::CGFloat kCalculatorButtonHeight = 48;

// Call this before activating constraints between the views: they need a common ancestor by then.
// Switching the mask translation off stops UIKit from deriving constraints from the frames, which
// would conflict with the explicit ones.
void addCalculatorSubviews(uikit::UIView& root, std::initializer_list<uikit::UIViewPtr> views) {
    for (const auto& view : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(view);
    }
}

/// A full-width action at the foot of the safe area, above the home indicator and any tab bar.
void pinCalculatorFooter(uikit::UIView& root, const uikit::UIViewPtr& footer) {
    auto safe = root.safeAreaLayoutGuide();
    // Trailing and bottom offsets are negative because they count toward the right and downward;
    // positive ones would push the footer out of the safe area.
    uikit::NSLayoutConstraint::activateConstraints({
        footer->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kCalculatorMargin),
        footer->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kCalculatorMargin),
        footer->bottomAnchor().constraintEqualTo(safe->bottomAnchor(), -kCalculatorMargin),
        footer->heightAnchor().constraintEqualToConstant(kCalculatorButtonHeight),
    });
}

// The container, laid out to the safe area: the instructions under the bars, the embedded form
// below them, and at the foot the info button beside reset and calculate.
void buildAffordabilityContainerScene(QMUIVCAffordabilityCalculatorFormContainerViewController& controller,
                                      uikit::UIStoryboardSceneBuilder& builder) {
    // A starting size for the root. The subviews are tied to its edges and guides, so they follow
    // whatever size the view gets later.
    auto root = uikit::UIView::create({0, 0, 390, 844});
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto instructions = uikit::UILabel::create();
    instructions->setNumberOfLines(0);
    instructions->setFont(interfaceBrandFont(15));
    instructions->setTextColor(qmuiutils::quelmoGrey90());
    auto formContainer = uikit::UIView::create();
    auto info = uikit::UIButton::buttonWithType(uikit::UIButtonType::infoLight);
    info->setTintColor(qmuiutils::quelmoBlue60());
    info->setAccessibilityLabel(calculatorLocalized("affordabilityCalculator.form.info.navigation.title"));
    auto reset = makeInterfaceSecondaryButton({});
    auto calculate = makeInterfacePrimaryButton({});
    // The two buttons belong to the stack, so the stack alone is added to the root. Equal filling
    // keeps both the same width whatever their titles.
    auto actions = uikit::UIStackView::create({reset, calculate});
    actions->setAxis(uikit::UILayoutConstraintAxis::horizontal);
    actions->setDistribution(uikit::UIStackViewDistribution::fillEqually);
    actions->setSpacing(12);
    addCalculatorSubviews(*root, {instructions, formContainer, info, actions});
    auto safe = root->safeAreaLayoutGuide();
    // The vertical chain runs from the safe area through the instructions and the form to the
    // actions. The form container has no height of its own and takes what is left between its
    // neighbours. Horizontally, at 390 points, the info button spans 10 to 54 and the actions 62
    // to 374; less the 12 points of spacing, each button is 150 wide.
    uikit::NSLayoutConstraint::activateConstraints({
        instructions->topAnchor().constraintEqualTo(safe->topAnchor(), kCalculatorMargin),
        instructions->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kCalculatorMargin),
        instructions->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kCalculatorMargin),
        formContainer->topAnchor().constraintEqualTo(instructions->bottomAnchor(), 8),
        formContainer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        formContainer->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        formContainer->bottomAnchor().constraintEqualTo(actions->topAnchor(), -8),
        info->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
        info->widthAnchor().constraintEqualToConstant(44),
        info->heightAnchor().constraintEqualToConstant(44),
        info->centerYAnchor().constraintEqualTo(actions->centerYAnchor()),
        actions->leadingAnchor().constraintEqualTo(info->trailingAnchor(), 8),
        actions->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kCalculatorMargin),
        actions->heightAnchor().constraintEqualToConstant(kCalculatorButtonHeight),
        // The foot rides on the keyboard, so reset, calculate and info stay in reach while one types;
        // the form above it shrinks and scrolls.
        actions->bottomAnchor().constraintEqualTo(root->keyboardLayoutGuide()->topAnchor(), -kCalculatorMargin),
    });
    // The root view owns the tree. The controller's references to the label and buttons are weak,
    // so a view left out of the tree would be gone once this function returns.
    controller.setView(root);
    controller.instructions = instructions;
    controller.infoButton = info;
    controller.resetInputValuesButton = reset;
    controller.calculateButton = calculate;
    auto infoItem = std::make_shared<uikit::UIBarButtonItem>();
    // The bar item is not part of the view tree; the navigation item is what keeps it alive for
    // the weak reference below.
    controller.navigationItem()->setRightBarButtonItem(infoItem);
    controller.infoPopoverButton = infoItem;
    // The container gets hold of the embedded form in its prepare method, where it recognises the
    // destination by its type.
    builder.embed(formContainer, std::string(kAffordabilityFormSceneIdentifier));
}

void buildAffordabilityResultScene(QMUIVCAffordabilityCalculatorResultViewController& controller,
                                   uikit::UIStoryboardSceneBuilder&) {
    auto root = uikit::UIView::create({0, 0, 390, 844});
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto table = uikit::UITableView::create();
    auto bottomShare = makeInterfacePrimaryButton({});
    addCalculatorSubviews(*root, {table, bottomShare});
    // Comes after the subviews are added and goes with the constraints below: the footer is fixed
    // to the safe area, and the table's bottom hangs 8 points above the footer's top.
    pinCalculatorFooter(*root, bottomShare);
    uikit::NSLayoutConstraint::activateConstraints({
        table->topAnchor().constraintEqualTo(root->topAnchor()),
        table->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        table->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        table->bottomAnchor().constraintEqualTo(bottomShare->topAnchor(), -8),
    });
    controller.setView(root);
    controller.tableView = table;
    controller.bottomShareButton = bottomShare;
    auto shareItem = std::make_shared<uikit::UIBarButtonItem>();
    controller.navigationItem()->setRightBarButtonItem(shareItem);
    controller.shareButton = shareItem;
}

void buildAffordabilityInfoScene(QMUIVCAffordabilityCalculatorInfoViewController& controller,
                                 uikit::UIStoryboardSceneBuilder&) {
    auto root = uikit::UIView::create({0, 0, 390, 844});
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto info = uikit::UILabel::create();
    info->setFont(interfaceBrandFont(15));
    info->setTextColor(qmuiutils::quelmoGrey90());
    addCalculatorSubviews(*root, {info});
    // There is no bottom constraint: the label takes the height its text needs. How its lines
    // break is set in the controller's viewDidLoad.
    uikit::NSLayoutConstraint::activateConstraints({
        info->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->topAnchor(), kCalculatorMargin),
        info->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kCalculatorMargin),
        info->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kCalculatorMargin),
    });
    controller.setView(root);
    controller.info = info;
}

// Makes a fresh cell on each call and ignores the owner it is given. The cell carries the same
// identifier under which the nib is registered and cells are dequeued.
std::vector<std::shared_ptr<foundation::NSObject>> buildAffordabilityResultCellNib(
    const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<QMUIVCAffordabilityCalculatorResultTableViewCell>(
        std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier));
    // Set before the content view is measured, since the background copies the content view's
    // bounds and the stack is sized from the background.
    cell->setFrame({0, 0, 390, 60});
    auto background = uikit::UIView::create(cell->contentView()->bounds());
    auto title = uikit::UILabel::create();
    title->setNumberOfLines(0);
    auto number = uikit::UILabel::create();
    number->setTextAlignment(uikit::NSTextAlignment::right);
    // The amount is read whole: the title wraps before the amount is cut.
    number->setContentCompressionResistancePriority(uikit::UILayoutPriorityRequired,
                                                    uikit::UILayoutConstraintAxis::horizontal);
    // With high hugging the amount stays as wide as its text, and the title receives the remaining
    // width.
    number->setContentHuggingPriority(uikit::UILayoutPriorityDefaultHigh, uikit::UILayoutConstraintAxis::horizontal);
    auto stack = uikit::UIStackView::create({title, number});
    stack->setSpacing(8);
    // Insets of 16 points at the sides and 8 above and below: a background of 390 by 60 gives a
    // stack of 358 by 44.
    stack->setFrame({16, 8, background->bounds().width() - 32, background->bounds().height() - 16});
    // The row follows the table's width.
    background->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    // Flexible width and height with fixed margins: when the row grows, the stack grows by the
    // same amount and its insets stay as they were.
    stack->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    background->addSubview(stack);
    cell->contentView()->addSubview(background);
    // The labels and the background are read through weak references later; the view tree
    // assembled above is what keeps them alive.
    cell->affordabilityCalculatorResultTableViewCellTitle = title;
    cell->affordabilityCalculatorResultTableViewCellNumber = number;
    cell->stackView = stack;
    cell->backgroundColorView = background;
    return {cell};
}

// Both the storyboard accessor and the result screen fetch the bundle through this function, so
// the names are registered before either looks one up, whichever runs first.
std::shared_ptr<foundation::Bundle> registeredAffordabilityCalculatorBundle() {
    auto bundle = viewControllersInterfaceBundle();
    static std::once_flag registered;
    // Storyboard and nib are registered together, a single time, however often the bundle is asked
    // for.
    std::call_once(registered, [] {
        const auto path = viewControllersInterfaceBundlePath();
        uikit::UIStoryboardDefinition definition;
        // Instantiating the storyboard's initial controller gives the container, which brings the
        // form along by embedding it.
        definition.initialScene = std::string(kAffordabilityContainerSceneIdentifier);
        definition.scenes.emplace(
            std::string(kAffordabilityContainerSceneIdentifier),
            uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorFormContainerViewController>(
                buildAffordabilityContainerScene));
        // Registered without a builder, unlike the other three scenes: no views are assembled for
        // the form here, and its controller class has to supply them.
        definition.scenes.emplace(std::string(kAffordabilityFormSceneIdentifier),
                                  uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorFormViewController>());
        definition.scenes.emplace(std::string(QMUIVCAffordabilityCalculatorResultSceneIdentifier),
                                  uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorResultViewController>(
                                      buildAffordabilityResultScene));
        definition.scenes.emplace(
            std::string(QMUIVCAffordabilityCalculatorInfoSceneIdentifier),
            uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorInfoViewController>(buildAffordabilityInfoScene));
        uikit::UIStoryboard::registerStoryboard(path, std::string(QMUIVCAffordabilityCalculatorStoryboardName),
                                                std::move(definition));
        // The nib's name doubles as the reuse identifier of the cells.
        uikit::UINib::registerNib(path, std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier),
                                  buildAffordabilityResultCellNib);
    });
    return bundle;
}

}  // namespace

std::shared_ptr<uikit::UIStoryboard> affordabilityCalculatorStoryboard() {
    foundation::dispatchPreconditionOnMain("affordabilityCalculatorStoryboard");
    // Must precede the lookup below, which finds the storyboard by the name registered here.
    auto bundle = registeredAffordabilityCalculatorBundle();
    // Controllers hold their storyboard weakly and load their views and later scenes from it:
    // the storyboard lives as long as the process.
    static const auto* const storyboardHolder = new std::shared_ptr<uikit::UIStoryboard>(
        uikit::UIStoryboard::storyboardWithName(std::string(QMUIVCAffordabilityCalculatorStoryboardName), bundle));
    return *storyboardHolder;
}

// ---- form ----

void QMUIVCAffordabilityCalculatorFormViewController::viewDidLoad() {
    QMUIVCFormViewController::viewDidLoad();
    // The container's reset may load the form as well, so loadForm has to tolerate repeated calls;
    // a later one simply sets the configuration again.
    loadForm();
}

void QMUIVCAffordabilityCalculatorFormViewController::viewDidAppear(bool animated) {
    QMUIVCFormViewController::viewDidAppear(animated);
    // Reported on each appearance, so coming back from the result or info screen counts again.
    // Those two screens report from viewDidLoad instead, once per loaded view.
    callCalculatorTracking(affordabilityCalculatorFormPageNameTracking, "/buyingPriceCalc");
}

void QMUIVCAffordabilityCalculatorFormViewController::loadForm() {
    auto configuration = loadAffordabilityCalculatorForm();
    // With no configuration to be had, the form keeps the one it already shows.
    if (!configuration) return;
    setupWithConfiguration(configuration);
    // A reset can arrive before the view is loaded. There is no table to refresh then, and
    // viewDidLoad will load the form anyway.
    if (isViewLoaded()) tableView()->reloadData();
}

// The current amounts go in as starting values and whatever validation leaves in them is written
// back, even when it fails. A caller should use ownAssets and personIncome only after a true
// result.
bool QMUIVCAffordabilityCalculatorFormViewController::validateForm() {
    // Filled by position, own assets first and income second. That is the reverse of
    // calculateBuyingPriceForEnteredAmounts, and both are amounts, so a mix-up is easy to miss.
    QMUIVCAffordabilityCalculatorFormValues values{ownAssets, personIncome};
    const bool valid = validateAffordabilityCalculatorForm(configuration(), values);
    ownAssets = values.ownAssets;
    personIncome = values.personIncome;
    return valid;
}

// More than a query: a failed validation also presents an alert. The method returns false straight
// away and does not wait for the alert to be dismissed.
bool QMUIVCAffordabilityCalculatorFormViewController::isInputValid() {
    if (validateForm()) return true;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(calculatorLocalized("alertValidationErrorTitle"),
                                                                    calculatorLocalized("alertValidationErrorMessage"),
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(calculatorLocalized("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle));
    // Without a view controller to present on, the false result is the sole sign of the failure.
    if (auto top = QMUIAlerts::topViewController()) top->present(alert, true);
    return false;
}

// Serves a segue that leads from the form straight to the result. The container's own route
// creates and fills the result controller in prepareToShowCalculatorResult and does not pass
// through here. Segues to other destinations are left alone.
void QMUIVCAffordabilityCalculatorFormViewController::prepare(uikit::UIStoryboardSegue& segue,
                                                              const std::shared_ptr<foundation::NSObject>&) {
    auto result = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(segue.destination());
    if (!result) return;
    result->personIncome = personIncome;
    result->ownAssets = ownAssets;
    result->affordabilityCalculatorResultPageNameTracking = affordabilityCalculatorFormPageNameTracking;
    result->affordabilityCalculatorResultPageNameTrackingNoNetMetrix =
        affordabilityCalculatorFormPageNameTrackingNoNetMetrix;
    result->affordabilityCalculatorResultEventTracking = affordabilityCalculatorFormEventTracking;
}

// ---- result ----

void QMUIVCAffordabilityCalculatorResultTableViewCell::resultCellTitle(const std::string& title,
                                                                       const std::string& resultCellContent, long) {
    // The brand's secondary and primary text greys on the card colour: legible, and dark in dark mode.
    if (auto label = affordabilityCalculatorResultTableViewCellTitle.lock()) {
        label->setText(title);
        label->setTextColor(qmuiutils::quelmoGrey60());
    }
    if (auto label = affordabilityCalculatorResultTableViewCellNumber.lock()) {
        label->setText(resultCellContent);
        label->setTextColor(qmuiutils::quelmoGrey90());
    }
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    if (auto background = backgroundColorView.lock()) background->setBackgroundColor(qmuiutils::quelmoWhiteCard());
}

void QMUIVCAffordabilityCalculatorResultViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    auto self = calculatorActionTarget(*this);
    if (auto table = tableView.lock()) {
        // The nib has to be registered with the table before the first cell is dequeued. Asking
        // for the bundle through the registering function makes sure the nib exists by then.
        table->registerNib(uikit::UINib::nibWithName(std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier),
                                                     registeredAffordabilityCalculatorBundle()),
                           std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier));
        // shared_from_this returns a base type that does not lead to the two table interfaces, so
        // the pointer goes back to the concrete class first and is then converted to each of them.
        auto me = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(shared_from_this());
        // The model is built further down. A cell requested before that is returned unfilled by
        // tableViewCellForRowAtIndexPath.
        table->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(me));
        table->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(me));
        // Eight rows of 60 points make the 480 that estimatedHeighTableView returns and the footer
        // height is computed from. Change the number of rows or this estimate, and that value has
        // to follow.
        table->setEstimatedRowHeight(60);
        table->setRowHeight(uikit::UITableViewAutomaticDimension);
    }
    // The bar item and the button at the foot share this selector, so both run the same
    // shareAction.
    const auto shareSelector =
        uikit::selector<&QMUIVCAffordabilityCalculatorResultViewController::shareAction>("shareAction:");
    if (auto item = shareButton.lock()) {
        item->setImage(calculatorBarImage("publish", "square.and.arrow.up"));
        item->setAccessibilityLabel(calculatorLocalized("affordabilityCalculator.result.shareButton.title"));
        item->setTarget(self);
        item->setAction(shareSelector);
    }
    navigationItem()->setTitle(calculatorLocalized("affordabilityCalculator.form.container.title"));
    if (auto button = bottomShareButton.lock()) {
        button->layer()->setMasksToBounds(false);
        button->setTitle(calculatorLocalized("affordabilityCalculator.result.shareButton.title"),
                         uikit::UIControlStateNormal);
        button->addTarget(self, shareSelector, uikit::UIControlEventTouchUpInside);
    }
    // The amounts are read here once. Assigning personIncome or ownAssets after the view has
    // loaded changes neither the table nor the shared text.
    buyingPriceModel = calculateBuyingPriceForEnteredAmounts(personIncome, ownAssets);
    affordabilityCalculatorResultModel = std::make_shared<QMUIVCAffordabilityCalculatorResultModel>(
        QMUIVCAffordabilityCalculatorResultTable::loadResultCellTitles(*buyingPriceModel),
        QMUIVCAffordabilityCalculatorResultTable::loadResultCellContent(*buyingPriceModel));
    callCalculatorTracking(affordabilityCalculatorResultPageNameTracking, "/buyingPriceCalcCosts");
}

unsigned long QMUIVCAffordabilityCalculatorResultViewController::neededHightOfFooterToCoverRest() const {
    auto table = tableView.lock();
    // A table that no longer exists counts as height 0, which gives a footer of 0. A table 700
    // points high gives 700 - 20 - 480 = 200.
    return QMUIVCAffordabilityCalculatorResultTable::neededHightOfFooterToCoverRest(table ? table->bounds().size.height
                                                                                          : 0);
}

std::shared_ptr<uikit::UITableViewCell>
QMUIVCAffordabilityCalculatorResultViewController::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                                  const uikit::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier), indexPath);
    auto resultCell = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultTableViewCell>(cell);
    // A cell of another type, or a request made before the model exists, gets the dequeued cell
    // back as it is.
    if (!resultCell || !affordabilityCalculatorResultModel) return cell;
    // A negative index turns into a very large unsigned number and so fails the bounds check
    // below.
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    const auto& titles = affordabilityCalculatorResultModel->resultAllCellTitles();
    const auto& contents = affordabilityCalculatorResultModel->resultAllCellContent();
    // Titles and contents are checked separately because they are independent vectors; a position
    // missing from either leaves the cell unfilled.
    if (section < titles.size() && row < titles[section].size() && section < contents.size() &&
        row < contents[section].size()) {
        resultCell->resultCellTitle(titles[section][row], contents[section][row], indexPath.row);
    }
    return cell;
}

uikit::UIViewPtr QMUIVCAffordabilityCalculatorResultViewController::tableViewViewForHeaderInSection(
    uikit::UITableView& table, long section) {
    // The header is an empty strip between the two groups of rows. The first section has none, as
    // the height method below confirms with 0.
    if (section != 1) return nullptr;
    return uikit::UIView::create({0, 0, table.bounds().size.width, 20});
}

uikit::CGFloat QMUIVCAffordabilityCalculatorResultViewController::tableViewHeightForHeaderInSection(uikit::UITableView&,
                                                                                                    long section) {
    // These 20 points are the ones neededHightOfFooterToCoverRest subtracts, and the header view
    // is created with the same height. The three places have to change together.
    return section == 1 ? 20 : 0;
}

uikit::UIViewPtr QMUIVCAffordabilityCalculatorResultViewController::tableViewViewForFooterInSection(
    uikit::UITableView& table, long section) {
    if (section != 1) return nullptr;
    // An empty view of the height that tableViewHeightForFooterInSection reports; both ask the
    // same function, so they agree for a given table size.
    return uikit::UIView::create(
        {0, 0, table.bounds().size.width, static_cast<uikit::CGFloat>(neededHightOfFooterToCoverRest())});
}

uikit::CGFloat QMUIVCAffordabilityCalculatorResultViewController::tableViewHeightForFooterInSection(uikit::UITableView&,
                                                                                                    long section) {
    // Computed on each request from the table's present bounds, so a resized table gets a matching
    // footer the next time it asks.
    return section == 1 ? static_cast<uikit::CGFloat>(neededHightOfFooterToCoverRest()) : 0;
}

void QMUIVCAffordabilityCalculatorResultViewController::shareAction(const std::shared_ptr<foundation::NSObject>&) {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorResultViewController::shareAction");
    // Sharing needs the tables built in viewDidLoad; before that the tap does nothing.
    if (!affordabilityCalculatorResultModel) return;
    std::vector<foundation::Value> items;
    for (auto& text :
         QMUIVCAffordabilityCalculatorResultTable::buildUpActivityItemArray(*affordabilityCalculatorResultModel)) {
        // The vector being looped over is a temporary that ends with the loop, so its texts can be
        // moved out instead of copied.
        items.emplace_back(std::move(text));
    }
    auto sheet = std::make_shared<uikit::UIActivityViewController>(std::move(items), std::vector<uikit::UIActivity>{});
    // The subject is not a property of the activity sheet and is set by key. Channels with a
    // subject line, such as mail, pick it up.
    sheet->setValueForKey(std::any(calculatorLocalized("affordabilityCalculator.result.share.mail.subject")),
                          "subject");
    // The handler outlives this call, and a strong capture would keep the result screen alive for
    // as long as the sheet holds the handler. With the weak one, a screen that is gone by then
    // reports nothing.
    std::weak_ptr<QMUIVCAffordabilityCalculatorResultViewController> weakSelf =
        std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(shared_from_this());
    sheet->setCompletionWithItemsHandler([weakSelf](std::optional<std::string> activityType, bool completed,
                                                    const std::vector<foundation::Value>&,
                                                    const foundation::ErrorPtr&) {
        auto self = weakSelf.lock();
        if (!self || !self->affordabilityCalculatorResultEventTracking) return;
        // Some endings yield no event at all. A completed share by mail reports
        // "buyingPriceShareObjectMail"; a channel that was chosen but not completed reports
        // nothing.
        if (auto event = QMUIVCAffordabilityCalculatorResultTable::shareCompletionEvent(activityType, completed)) {
            self->affordabilityCalculatorResultEventTracking(*event);
        }
    });
    // Counts the opening of the sheet, whatever the user does in it; the outcome is reported
    // separately by the handler above.
    callCalculatorTracking(affordabilityCalculatorResultPageNameTrackingNoNetMetrix, "/shareBuyingPriceCalc");
    // On an iPad the sheet appears as a popover, and UIKit raises an exception if that has no
    // anchor when presented. All of this therefore has to happen before present.
    if (uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::pad) {
        sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = sheet->popoverPresentationController()) {
            const auto bounds = view()->bounds();
            popover->setSourceView(view());
            // An empty rectangle in the middle of the view: in a view of 1024 by 768 it sits at
            // 512, 384. As it points at no control, the arrow is switched off in the next step.
            popover->setSourceRect(uikit::CGRect{{bounds.size.width / 2, bounds.size.height / 2}, {0, 0}});
            popover->setPermittedArrowDirections(0);
        }
    }
    shareSheet_ = sheet;
    present(sheet, true);
}

// ---- info ----

void QMUIVCAffordabilityCalculatorInfoViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    navigationItem()->setTitle(calculatorLocalized("affordabilityCalculator.form.info.navigation.title"));
    if (auto label = info.lock()) {
        label->setText(calculatorLocalized("affordabilityCalculator.form.info.label"));
        label->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
        // Zero means no limit: together with word wrapping the text runs over as many lines as the
        // width between the two margins requires.
        label->setNumberOfLines(0);
    }
    callCalculatorTracking(affordabilityCalculatorInfoPageNameTracking, "/buyingPriceCalcInfo");
}

// ---- container ----

void QMUIVCAffordabilityCalculatorFormContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // Both amounts start at 0. If the form is already embedded it is reset along with the
    // container; otherwise just the container's own fields are set.
    resetInputValues();
    auto self = calculatorActionTarget(*this);
    navigationItem()->setTitle(calculatorLocalized("affordabilityCalculator.form.container.title"));
    // This bar item and the info button beside the actions lead to the same infoButtonAction,
    // which pushes the info page onto the navigation stack.
    if (auto item = infoPopoverButton.lock()) {
        item->setImage(calculatorBarImage("Info", "info.circle"));
        item->setAccessibilityLabel(calculatorLocalized("affordabilityCalculator.form.info.navigation.title"));
        item->setTarget(self);
        item->setAction(uikit::selector<&QMUIVCAffordabilityCalculatorFormContainerViewController::infoButtonAction>(
            "infoButtonAction:"));
    }
    if (auto label = instructions.lock())
        label->setText(calculatorLocalized("affordabilityCalculator.form.container.subTitle"));
    // The scene builder creates the buttons without texts or actions; both are added here. A
    // button whose weak reference has expired is skipped.
    if (auto button = resetInputValuesButton.lock()) {
        button->setTitle(calculatorLocalized("affordabilityCalculator.form.container.reset.button.title"),
                         uikit::UIControlStateNormal);
        button->layer()->setMasksToBounds(false);
        button->addTarget(
            self,
            uikit::selector<&QMUIVCAffordabilityCalculatorFormContainerViewController::resetInputValuesButtonAction>(
                "resetInputValuesButtonAction:"),
            uikit::UIControlEventTouchUpInside);
    }
    if (auto button = calculateButton.lock()) {
        button->setTitle(calculatorLocalized("affordabilityCalculator.form.container.calculate.button.title"),
                         uikit::UIControlStateNormal);
        button->addTarget(
            self,
            uikit::selector<&QMUIVCAffordabilityCalculatorFormContainerViewController::calculateButtonAction>(
                "calculateButtonAction:"),
            uikit::UIControlEventTouchUpInside);
    }
    if (auto button = infoButton.lock()) {
        button->layer()->setMasksToBounds(false);
        button->addTarget(self,
                          uikit::selector<&QMUIVCAffordabilityCalculatorFormContainerViewController::infoButtonAction>(
                              "infoButtonAction:"),
                          uikit::UIControlEventTouchUpInside);
    }
}

// Runs when the form is embedded and keeps it for validation and reset. The callbacks are taken as
// the container holds them at this moment, so they have to be set on the container beforehand.
// Destinations of another type are ignored.
void QMUIVCAffordabilityCalculatorFormContainerViewController::prepare(uikit::UIStoryboardSegue& segue,
                                                                       const std::shared_ptr<foundation::NSObject>&) {
    auto form = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormViewController>(segue.destination());
    if (!form) return;
    affordabilityCalculatorFormViewController = form;
    form->affordabilityCalculatorFormPageNameTracking = affordabilityCalculatorFormContainerPageNameTracking;
    form->affordabilityCalculatorFormEventTracking = affordabilityCalculatorFormContainerEventTracking;
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::resetInputValuesButtonAction(
    const std::shared_ptr<foundation::NSObject>&) {
    callCalculatorTracking(affordabilityCalculatorFormContainerEventTracking, "buyingPriceResetInput");
    resetInputValues();
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::calculateButtonAction(
    const std::shared_ptr<foundation::NSObject>&) {
    // Without an embedded form there is nothing to validate, and the tap has no effect.
    if (!affordabilityCalculatorFormViewController) return;
    // A failed validation keeps what the user typed, so it can be corrected behind the alert.
    if (affordabilityCalculatorFormViewController->isInputValid()) prepareToShowCalculatorResult();
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::infoButtonAction(
    const std::shared_ptr<foundation::NSObject>&) {
    prepareToShowCalculatorInfo();
}

// Amounts live in two places, the container and the form, and both are cleared. Zeroing the fields
// alone would leave the visible rows as they were; loadForm sets the configuration again and
// reloads the table.
void QMUIVCAffordabilityCalculatorFormContainerViewController::resetInputValues() {
    ownAssets = 0;
    personIncome = 0;
    if (affordabilityCalculatorFormViewController) {
        affordabilityCalculatorFormViewController->ownAssets = 0;
        affordabilityCalculatorFormViewController->personIncome = 0;
        affordabilityCalculatorFormViewController->loadForm();
    }
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::prepareToShowCalculatorInfo() {
    // A controller that has no storyboard of its own falls back to the process-wide one, where the
    // same scene identifiers are registered.
    auto board = storyboard() ? storyboard() : affordabilityCalculatorStoryboard();
    auto info = board ? std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorInfoViewController>(
                            board->instantiateViewControllerWithIdentifier(
                                std::string(QMUIVCAffordabilityCalculatorInfoSceneIdentifier)))
                      : nullptr;
    // Covers three cases alike: no storyboard, no such scene, and a scene of another class, for
    // which the cast gives null.
    if (!info) {
        qmcore::logError("Cant load QMUIVCAffordabilityCalculatorInfoViewController !");
        return;
    }
    // Has to be set before the push, because the info screen reports its page as soon as its view
    // loads.
    info->affordabilityCalculatorInfoPageNameTracking = affordabilityCalculatorFormContainerPageNameTracking;
    if (auto navigation = navigationController()) navigation->pushViewController(info, true);
}

// Expects a successful isInputValid just before: that is what writes the typed amounts into the
// form's fields, from which they are copied here and on to the result.
void QMUIVCAffordabilityCalculatorFormContainerViewController::prepareToShowCalculatorResult() {
    // The form is looked up as the first child. If there is none, or it is of another class, the
    // container's own amounts are used, which are 0 after a reset.
    if (!children().empty()) {
        if (auto form =
                std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormViewController>(children().front())) {
            personIncome = form->personIncome;
            ownAssets = form->ownAssets;
        }
    }
    auto board = storyboard() ? storyboard() : affordabilityCalculatorStoryboard();
    if (!board) return;
    auto result = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(
        board->instantiateViewControllerWithIdentifier(
            std::string(QMUIVCAffordabilityCalculatorResultSceneIdentifier)));
    if (!result) return;
    // Assigned before the push, since the result's viewDidLoad computes the price from these two
    // fields and does not look at them again.
    result->personIncome = personIncome;
    result->ownAssets = ownAssets;
    result->affordabilityCalculatorResultPageNameTracking = affordabilityCalculatorFormContainerPageNameTracking;
    result->affordabilityCalculatorResultEventTracking = affordabilityCalculatorFormContainerEventTracking;
    // Outside a navigation controller nothing is shown, and the new result controller is released
    // when this method ends.
    if (auto navigation = navigationController()) navigation->pushViewController(result, true);
}

}  // namespace qmuiviewcontrollers
