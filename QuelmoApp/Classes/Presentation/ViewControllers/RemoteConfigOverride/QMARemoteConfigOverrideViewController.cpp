#include "QuelmoApp/Classes/Presentation/ViewControllers/RemoteConfigOverride/QMARemoteConfigOverrideViewController.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kRemoteOverrideScene = "QMARemoteConfigOverrideViewController";
constexpr std::string_view kLocalOverrideScene = "LocalConfigOverrideViewController";
constexpr uikit::CGFloat kOverrideSceneWidth = 375;
constexpr uikit::CGFloat kSwitchRowHeight = 56;

// The navigation bar stays hidden: the screens sit in the modal container, which has its own bar.
uikit::UIViewControllerPtr hidingNavigationBar(uikit::UIViewControllerPtr controller) {
    if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(controller)) {
        navigation->setNavigationBarHidden(true);
    }
    return controller;
}

// One static row: a title on the leading side, its switch on the trailing side.
std::shared_ptr<uikit::UITableViewCell> switchRow(std::string title, const std::shared_ptr<uikit::UISwitch>& control) {
    auto cell = std::make_shared<uikit::UITableViewCell>(uikit::UITableViewCellStyle::defaultStyle, std::string());
    cell->setFrame({0, 0, kOverrideSceneWidth, kSwitchRowHeight});
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    auto label = uikit::UILabel::create(uikit::CGRect{16, 0, kOverrideSceneWidth - 16 - 51 - 24, kSwitchRowHeight});
    label->setText(std::move(title));
    label->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
    label->setTextColor(uikit::UIColor::labelColor());
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    control->setFrame({kOverrideSceneWidth - 16 - 51, (kSwitchRowHeight - 31) / 2, 51, 31});
    control->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    control->setAccessibilityLabel(label->text());
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(control);
    return cell;
}

void buildLocalOverrideScene(LocalConfigOverrideViewController& controller, uikit::UIStoryboardSceneBuilder&) {
    auto table =
        uikit::UITableView::create(uikit::CGRect{0, 0, kOverrideSceneWidth, 600}, uikit::UITableViewStyle::grouped);
    table->setDataSource(uikit::weakAs<uikit::UITableViewDataSource>(controller));
    table->setDelegate(uikit::weakAs<uikit::UITableViewDelegate>(controller));
    controller.setView(table);

    auto self = std::static_pointer_cast<LocalConfigOverrideViewController>(controller.sharedController());
    auto phrase = std::make_shared<uikit::UISwitch>();
    phrase->addTarget(self,
                      uikit::selector<&LocalConfigOverrideViewController::phraseOTASwitchValueChanged>(
                          "phraseOTASwitchValueChanged:"),
                      uikit::UIControlEventValueChanged);
    auto debug = std::make_shared<uikit::UISwitch>();
    debug->addTarget(self,
                     uikit::selector<&LocalConfigOverrideViewController::firebaseDebugSwitchValueChanged>(
                         "firebaseDebugSwitchValueChanged:"),
                     uikit::UIControlEventValueChanged);
    controller.staticCells = {switchRow("Over-the-air texts", phrase), switchRow("Remote config debug", debug)};
    controller.phraseOTASwitch = phrase;
    controller.firebaseDebugSwitch = debug;
}

}  // namespace

void registerRemoteConfigOverrideStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerAccountAndMenuNibs();
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kRemoteOverrideScene);
        definition.scenes.emplace(std::string(kRemoteOverrideScene),
                                  uikit::UIStoryboardScene::of<QMARemoteConfigOverrideViewController>());
        definition.scenes.emplace(
            std::string(kLocalOverrideScene),
            uikit::UIStoryboardScene::of<LocalConfigOverrideViewController>(buildLocalOverrideScene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMARemoteConfigOverrideStoryboardName),
                                                std::move(definition));
    });
}

// MARK: - The remote override list

QMARemoteConfigOverrideViewController::QMARemoteConfigOverrideViewController(uikit::UICoder& coder)
    : uikit::UITableViewController(coder, uikit::UITableViewStyle::grouped),
      overrideEntries_(quelmodal::QMDRemoteConfigOverrideSource::sharedInstance().allEntries()) {}

uikit::UIViewControllerPtr QMARemoteConfigOverrideViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMARemoteConfigOverrideViewController::instance");
    registerRemoteConfigOverrideStoryboard();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(QMARemoteConfigOverrideStoryboardName), nullptr);
    return hidingNavigationBar(storyboard->instantiateInitialViewController());
}

void QMARemoteConfigOverrideViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    registerCells();
    auto table = tableView();
    if (!table) return;
    // The done button heads the list: the bar above belongs to the container.
    auto header = uikit::UIView::create(uikit::CGRect{0, 0, kOverrideSceneWidth, 52});
    header->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    auto done = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    done->setTitle(foundation::NSLocalizedString("button.done"), uikit::UIControlStateNormal);
    done->setTitleColor(quelmoMagenta50CTA(), uikit::UIControlStateNormal);
    done->setFrame({kOverrideSceneWidth - 16 - 88, 8, 88, 44});
    done->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::right);
    done->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    done->addTarget(sharedController(),
                    uikit::selector<&QMARemoteConfigOverrideViewController::doneAction>("doneAction:"),
                    uikit::UIControlEventTouchUpInside);
    header->addSubview(done);
    table->setTableHeaderView(header);
}

void QMARemoteConfigOverrideViewController::registerCells() {
    if (auto table = tableView()) cellregistration::registerCell<QMARemoteConfigOverrideBooleanEntryCell>(*table);
}

void QMARemoteConfigOverrideViewController::viewWillDisappear(bool animated) {
    uikit::UITableViewController::viewWillDisappear(animated);
    quelmodal::QMDRemoteConfigOverrideSource::sharedInstance().writeEntries();
}

void QMARemoteConfigOverrideViewController::doneAction(uikit::UIButton*) {
    quelmodal::QMDRemoteConfigOverrideSource::sharedInstance().writeEntries();
    dismiss(true);
}

long QMARemoteConfigOverrideViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    return section == 0 ? static_cast<long>(overrideEntries_.size()) : 0;
}

std::shared_ptr<uikit::UITableViewCell> QMARemoteConfigOverrideViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto cell = cellregistration::dequeueReusableCell<QMARemoteConfigOverrideBooleanEntryCell>(tableView, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (cell && row < overrideEntries_.size()) cell->configureWithRepresentedObject(overrideEntries_[row]);
    return cell;
}

std::optional<std::string> QMARemoteConfigOverrideViewController::tableViewTitleForHeaderInSection(uikit::UITableView&,
                                                                                                   long section) {
    if (section != 0) return std::nullopt;
    return foundation::capitalized("REMOTE CONFIG OVERRIDE");
}

// MARK: - The local switches

uikit::UIViewControllerPtr LocalConfigOverrideViewController::instance() {
    foundation::dispatchPreconditionOnMain("LocalConfigOverrideViewController::instance");
    registerRemoteConfigOverrideStoryboard();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(QMARemoteConfigOverrideStoryboardName), nullptr);
    return hidingNavigationBar(storyboard->instantiateViewControllerWithIdentifier(std::string(kLocalOverrideScene)));
}

void LocalConfigOverrideViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    if (auto control = phraseOTASwitch.lock()) control->setOn(LocalisationUpdateService::phraseOTAEnabled());
    if (auto control = firebaseDebugSwitch.lock()) {
        control->setOn(foundation::UserDefaults::standardUserDefaults()->boolForKey(kFirebaseDebugEnabledKey));
    }
}

void LocalConfigOverrideViewController::phraseOTASwitchValueChanged(uikit::UISwitch* sender) {
    if (!sender) return;
    LocalisationUpdateService::setPhraseOTAEnabled(sender->isOn());
    showMessageResetApp();
}

void LocalConfigOverrideViewController::firebaseDebugSwitchValueChanged(uikit::UISwitch* sender) {
    if (!sender) return;
    foundation::UserDefaults::standardUserDefaults()->setBool(sender->isOn(), kFirebaseDebugEnabledKey);
    showMessageResetApp();
}

long LocalConfigOverrideViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    return section == 0 ? static_cast<long>(staticCells.size()) : 0;
}

std::shared_ptr<uikit::UITableViewCell> LocalConfigOverrideViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView&, const uikit::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section != 0 || row >= staticCells.size()) {
        return std::make_shared<uikit::UITableViewCell>(uikit::UITableViewCellStyle::defaultStyle, std::string());
    }
    return staticCells[row];
}

std::optional<std::string> LocalConfigOverrideViewController::tableViewTitleForHeaderInSection(uikit::UITableView&,
                                                                                               long section) {
    if (section != 0) return std::nullopt;
    return foundation::capitalized("LOCAL CONFIG OVERRIDE");
}

}  // namespace quelmoapp
