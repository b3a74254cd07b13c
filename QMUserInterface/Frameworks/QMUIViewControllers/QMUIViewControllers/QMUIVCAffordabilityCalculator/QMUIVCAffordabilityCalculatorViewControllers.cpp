#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"

#include <any>
#include <mutex>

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

namespace qmuiviewcontrollers {

namespace {

constexpr std::string_view kAffordabilityContainerSceneIdentifier =
    "QMUIVCAffordabilityCalculatorFormContainerViewController";
constexpr std::string_view kAffordabilityFormSceneIdentifier = "QMUIVCAffordabilityCalculatorFormViewController";

std::string calculatorLocalized(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

void callCalculatorTracking(const QMUIVCAffordabilityCalculatorTracking& tracking, const std::string& name) {
    if (tracking) tracking(name);
}

std::shared_ptr<foundation::NSObject> calculatorActionTarget(uikit::UIViewController& controller) {
    return std::static_pointer_cast<foundation::NSObject>(controller.shared_from_this());
}

std::shared_ptr<uikit::UIButton> calculatorButton(uikit::UIView& parent, uikit::CGRect frame) {
    auto button = uikit::UIButton::create(frame);
    parent.addSubview(button);
    return button;
}

// The container: instructions above the embedded form, info, reset and calculate below it.
void buildAffordabilityContainerScene(QMUIVCAffordabilityCalculatorFormContainerViewController& controller,
                                      uikit::UIStoryboardSceneBuilder& builder) {
    auto root = uikit::UIView::create({0, 0, 390, 844});
    root->setBackgroundColor(uikit::UIColor::whiteColor());
    auto instructions = uikit::UILabel::create({16, 16, 358, 60});
    instructions->setNumberOfLines(0);
    root->addSubview(instructions);
    auto formContainer = uikit::UIView::create({0, 84, 390, 300});
    root->addSubview(formContainer);
    auto info = calculatorButton(*root, {16, 392, 44, 44});
    auto reset = calculatorButton(*root, {16, 452, 170, 48});
    auto calculate = calculatorButton(*root, {204, 452, 170, 48});
    controller.setView(root);
    controller.instructions = instructions;
    controller.infoButton = info;
    controller.resetInputValuesButton = reset;
    controller.calculateButton = calculate;
    auto infoItem = std::make_shared<uikit::UIBarButtonItem>();
    controller.navigationItem()->setRightBarButtonItem(infoItem);
    controller.infoPopoverButton = infoItem;
    builder.embed(formContainer, std::string(kAffordabilityFormSceneIdentifier));
}

void buildAffordabilityResultScene(QMUIVCAffordabilityCalculatorResultViewController& controller,
                                   uikit::UIStoryboardSceneBuilder&) {
    auto root = uikit::UIView::create({0, 0, 390, 844});
    auto table = uikit::UITableView::create({0, 0, 390, 764});
    table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    root->addSubview(table);
    auto bottomShare = calculatorButton(*root, {16, 780, 358, 48});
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
    root->setBackgroundColor(uikit::UIColor::whiteColor());
    auto info = uikit::UILabel::create({16, 16, 358, 600});
    root->addSubview(info);
    controller.setView(root);
    controller.info = info;
}

std::vector<std::shared_ptr<foundation::NSObject>> buildAffordabilityResultCellNib(
    const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<QMUIVCAffordabilityCalculatorResultTableViewCell>(
        std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier));
    auto background = uikit::UIView::create({0, 0, 390, 60});
    auto title = uikit::UILabel::create();
    title->setNumberOfLines(0);
    auto number = uikit::UILabel::create();
    number->setTextAlignment(uikit::NSTextAlignment::right);
    auto stack = uikit::UIStackView::create({title, number});
    stack->setFrame({16, 8, 358, 44});
    background->addSubview(stack);
    cell->contentView()->addSubview(background);
    cell->affordabilityCalculatorResultTableViewCellTitle = title;
    cell->affordabilityCalculatorResultTableViewCellNumber = number;
    cell->stackView = stack;
    cell->backgroundColorView = background;
    return {cell};
}

std::shared_ptr<foundation::Bundle> registeredAffordabilityCalculatorBundle() {
    auto bundle = viewControllersResourcesBundle();
    if (!bundle) return nullptr;
    static std::once_flag registered;
    std::call_once(registered, [&bundle] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kAffordabilityContainerSceneIdentifier);
        definition.scenes.emplace(
            std::string(kAffordabilityContainerSceneIdentifier),
            uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorFormContainerViewController>(
                buildAffordabilityContainerScene));
        definition.scenes.emplace(std::string(kAffordabilityFormSceneIdentifier),
                                  uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorFormViewController>());
        definition.scenes.emplace(std::string(QMUIVCAffordabilityCalculatorResultSceneIdentifier),
                                  uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorResultViewController>(
                                      buildAffordabilityResultScene));
        definition.scenes.emplace(
            std::string(QMUIVCAffordabilityCalculatorInfoSceneIdentifier),
            uikit::UIStoryboardScene::of<QMUIVCAffordabilityCalculatorInfoViewController>(buildAffordabilityInfoScene));
        uikit::UIStoryboard::registerStoryboard(
            bundle->bundlePath(), std::string(QMUIVCAffordabilityCalculatorStoryboardName), std::move(definition));
        uikit::UINib::registerNib(bundle->bundlePath(), std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier),
                                  buildAffordabilityResultCellNib);
    });
    return bundle;
}

}  // namespace

std::shared_ptr<uikit::UIStoryboard> affordabilityCalculatorStoryboard() {
    foundation::dispatchPreconditionOnMain("affordabilityCalculatorStoryboard");
    auto bundle = registeredAffordabilityCalculatorBundle();
    if (!bundle) return nullptr;
    // Controllers hold their storyboard weakly and load their views and later scenes from it:
    // the storyboard lives as long as the process.
    static const auto* const storyboardHolder = new std::shared_ptr<uikit::UIStoryboard>(
        uikit::UIStoryboard::storyboardWithName(std::string(QMUIVCAffordabilityCalculatorStoryboardName), bundle));
    return *storyboardHolder;
}

// ---- form ----

void QMUIVCAffordabilityCalculatorFormViewController::viewDidLoad() {
    QMUIVCFormViewController::viewDidLoad();
    loadForm();
}

void QMUIVCAffordabilityCalculatorFormViewController::viewDidAppear(bool animated) {
    QMUIVCFormViewController::viewDidAppear(animated);
    callCalculatorTracking(affordabilityCalculatorFormPageNameTracking, "/buyingPriceCalc");
}

void QMUIVCAffordabilityCalculatorFormViewController::loadForm() {
    auto configuration = loadAffordabilityCalculatorForm();
    if (!configuration) return;
    setupWithConfiguration(configuration);
    if (isViewLoaded()) tableView()->reloadData();
}

bool QMUIVCAffordabilityCalculatorFormViewController::validateForm() {
    QMUIVCAffordabilityCalculatorFormValues values{ownAssets, personIncome};
    const bool valid = validateAffordabilityCalculatorForm(configuration(), values);
    ownAssets = values.ownAssets;
    personIncome = values.personIncome;
    return valid;
}

bool QMUIVCAffordabilityCalculatorFormViewController::isInputValid() {
    if (validateForm()) return true;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(calculatorLocalized("alertValidationErrorTitle"),
                                                                    calculatorLocalized("alertValidationErrorMessage"),
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(calculatorLocalized("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle));
    if (auto top = QMUIAlerts::topViewController()) top->present(alert, true);
    return false;
}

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
    if (auto label = affordabilityCalculatorResultTableViewCellTitle.lock()) {
        label->setText(title);
        label->setTextColor(uikit::UIColor::colorWithWhite(157.0 / 255.0, 1));
    }
    if (auto label = affordabilityCalculatorResultTableViewCellNumber.lock()) {
        label->setText(resultCellContent);
        label->setTextColor(uikit::UIColor::colorWithWhite(55.0 / 255.0, 1));
    }
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    if (auto background = backgroundColorView.lock()) background->setBackgroundColor(uikit::UIColor::whiteColor());
}

void QMUIVCAffordabilityCalculatorResultViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    auto self = calculatorActionTarget(*this);
    if (auto table = tableView.lock()) {
        table->registerNib(uikit::UINib::nibWithName(std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier),
                                                     registeredAffordabilityCalculatorBundle()),
                           std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier));
        auto me = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(shared_from_this());
        table->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(me));
        table->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(me));
        table->setEstimatedRowHeight(60);
        table->setRowHeight(uikit::UITableViewAutomaticDimension);
    }
    const auto shareSelector =
        uikit::selector<&QMUIVCAffordabilityCalculatorResultViewController::shareAction>("shareAction:");
    if (auto item = shareButton.lock()) {
        item->setImage(uikit::UIImage::named("publish"));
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
    buyingPriceModel = calculateBuyingPriceForEnteredAmounts(personIncome, ownAssets);
    affordabilityCalculatorResultModel = std::make_shared<QMUIVCAffordabilityCalculatorResultModel>(
        QMUIVCAffordabilityCalculatorResultTable::loadResultCellTitles(*buyingPriceModel),
        QMUIVCAffordabilityCalculatorResultTable::loadResultCellContent(*buyingPriceModel));
    callCalculatorTracking(affordabilityCalculatorResultPageNameTracking, "/buyingPriceCalcCosts");
}

unsigned long QMUIVCAffordabilityCalculatorResultViewController::neededHightOfFooterToCoverRest() const {
    auto table = tableView.lock();
    return QMUIVCAffordabilityCalculatorResultTable::neededHightOfFooterToCoverRest(table ? table->bounds().size.height
                                                                                          : 0);
}

std::shared_ptr<uikit::UITableViewCell>
QMUIVCAffordabilityCalculatorResultViewController::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                                  const uikit::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(std::string(QMUIVCAffordabilityCalculatorResultCellIdentifier), indexPath);
    auto resultCell = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultTableViewCell>(cell);
    if (!resultCell || !affordabilityCalculatorResultModel) return cell;
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    const auto& titles = affordabilityCalculatorResultModel->resultAllCellTitles();
    const auto& contents = affordabilityCalculatorResultModel->resultAllCellContent();
    if (section < titles.size() && row < titles[section].size() && section < contents.size() &&
        row < contents[section].size()) {
        resultCell->resultCellTitle(titles[section][row], contents[section][row], indexPath.row);
    }
    return cell;
}

uikit::UIViewPtr QMUIVCAffordabilityCalculatorResultViewController::tableViewViewForHeaderInSection(
    uikit::UITableView& table, long section) {
    if (section != 1) return nullptr;
    return uikit::UIView::create({0, 0, table.bounds().size.width, 20});
}

uikit::CGFloat QMUIVCAffordabilityCalculatorResultViewController::tableViewHeightForHeaderInSection(uikit::UITableView&,
                                                                                                    long section) {
    return section == 1 ? 20 : 0;
}

uikit::UIViewPtr QMUIVCAffordabilityCalculatorResultViewController::tableViewViewForFooterInSection(
    uikit::UITableView& table, long section) {
    if (section != 1) return nullptr;
    return uikit::UIView::create(
        {0, 0, table.bounds().size.width, static_cast<uikit::CGFloat>(neededHightOfFooterToCoverRest())});
}

uikit::CGFloat QMUIVCAffordabilityCalculatorResultViewController::tableViewHeightForFooterInSection(uikit::UITableView&,
                                                                                                    long section) {
    return section == 1 ? static_cast<uikit::CGFloat>(neededHightOfFooterToCoverRest()) : 0;
}

void QMUIVCAffordabilityCalculatorResultViewController::shareAction(const std::shared_ptr<foundation::NSObject>&) {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorResultViewController::shareAction");
    if (!affordabilityCalculatorResultModel) return;
    std::vector<foundation::Value> items;
    for (auto& text :
         QMUIVCAffordabilityCalculatorResultTable::buildUpActivityItemArray(*affordabilityCalculatorResultModel)) {
        items.emplace_back(std::move(text));
    }
    auto sheet = std::make_shared<uikit::UIActivityViewController>(std::move(items), std::vector<uikit::UIActivity>{});
    sheet->setValueForKey(std::any(calculatorLocalized("affordabilityCalculator.result.share.mail.subject")),
                          "subject");
    std::weak_ptr<QMUIVCAffordabilityCalculatorResultViewController> weakSelf =
        std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(shared_from_this());
    sheet->setCompletionWithItemsHandler([weakSelf](std::optional<std::string> activityType, bool completed,
                                                    const std::vector<foundation::Value>&,
                                                    const foundation::ErrorPtr&) {
        auto self = weakSelf.lock();
        if (!self || !self->affordabilityCalculatorResultEventTracking) return;
        if (auto event = QMUIVCAffordabilityCalculatorResultTable::shareCompletionEvent(activityType, completed)) {
            self->affordabilityCalculatorResultEventTracking(*event);
        }
    });
    callCalculatorTracking(affordabilityCalculatorResultPageNameTrackingNoNetMetrix, "/shareBuyingPriceCalc");
    if (uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::pad) {
        sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = sheet->popoverPresentationController()) {
            const auto bounds = view()->bounds();
            popover->setSourceView(view());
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
        label->setNumberOfLines(0);
    }
    callCalculatorTracking(affordabilityCalculatorInfoPageNameTracking, "/buyingPriceCalcInfo");
}

// ---- container ----

void QMUIVCAffordabilityCalculatorFormContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    resetInputValues();
    auto self = calculatorActionTarget(*this);
    navigationItem()->setTitle(calculatorLocalized("affordabilityCalculator.form.container.title"));
    if (auto item = infoPopoverButton.lock()) {
        item->setImage(uikit::UIImage::named("Info"));
        item->setTarget(self);
        item->setAction(uikit::selector<&QMUIVCAffordabilityCalculatorFormContainerViewController::infoButtonAction>(
            "infoButtonAction:"));
    }
    if (auto label = instructions.lock())
        label->setText(calculatorLocalized("affordabilityCalculator.form.container.subTitle"));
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
    if (!affordabilityCalculatorFormViewController) return;
    // A failed validation keeps what the user typed, so it can be corrected behind the alert.
    if (affordabilityCalculatorFormViewController->isInputValid()) prepareToShowCalculatorResult();
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::infoButtonAction(
    const std::shared_ptr<foundation::NSObject>&) {
    prepareToShowCalculatorInfo();
}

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
    auto board = storyboard() ? storyboard() : affordabilityCalculatorStoryboard();
    auto info = board ? std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorInfoViewController>(
                            board->instantiateViewControllerWithIdentifier(
                                std::string(QMUIVCAffordabilityCalculatorInfoSceneIdentifier)))
                      : nullptr;
    if (!info) {
        qmcore::logError("Cant load QMUIVCAffordabilityCalculatorInfoViewController !");
        return;
    }
    info->affordabilityCalculatorInfoPageNameTracking = affordabilityCalculatorFormContainerPageNameTracking;
    if (auto navigation = navigationController()) navigation->pushViewController(info, true);
}

void QMUIVCAffordabilityCalculatorFormContainerViewController::prepareToShowCalculatorResult() {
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
    result->personIncome = personIncome;
    result->ownAssets = ownAssets;
    result->affordabilityCalculatorResultPageNameTracking = affordabilityCalculatorFormContainerPageNameTracking;
    result->affordabilityCalculatorResultEventTracking = affordabilityCalculatorFormContainerEventTracking;
    if (auto navigation = navigationController()) navigation->pushViewController(result, true);
}

}  // namespace qmuiviewcontrollers
