#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/SDKs/InstallationIdentity/Installations.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICBadge/QMUICBadge.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/InsertionFlowHandler.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/QMAShareAppUIActivityViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/RemoteConfigOverride/QMARemoteConfigOverrideViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Generated/MenuSettings.hpp"

namespace quelmoapp {

namespace {

using Row = QMAMainMenuRowIndex;

constexpr std::string_view kMenuNavigationScene = "MenuContentNavigationController";
constexpr std::string_view kMenuScene = "QMAMainMenuViewController";
constexpr long kIconTag = 1;
constexpr long kTextTag = 2;
constexpr long kBadgeTag = 3;
constexpr uikit::CGFloat kMenuSceneWidth = 375;
constexpr uikit::CGFloat kMenuRowHeight = 52;
constexpr uikit::CGFloat kMenuHeaderHeight = 60;
constexpr uikit::CGFloat kMenuHeaderTop = 8;
constexpr uikit::CGFloat kMenuHeaderGap = 2;
constexpr foundation::TimeInterval kSuccessFadeDuration = 0.4;
constexpr foundation::TimeInterval kHeaderRemovalDelay = 0.3;

// The prototype: the icon, the text and a badge the menu keeps hidden.
uikit::UIViewPtr makeMenuCell(uikit::UICoder& coder) {
    auto cell = std::make_shared<uikit::UITableViewCell>(coder);
    cell->setFrame({0, 0, kMenuSceneWidth, kMenuRowHeight});
    auto content = cell->contentView();
    auto icon = std::make_shared<uikit::UIImageView>(uikit::CGRect{16, (kMenuRowHeight - 24) / 2, 24, 24});
    icon->setTag(kIconTag);
    icon->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
    icon->setTintColor(quelmoGrey90());
    auto text = uikit::UILabel::create(uikit::CGRect{56, 0, kMenuSceneWidth - 56 - 56, kMenuRowHeight});
    text->setTag(kTextTag);
    text->setTextColor(quelmoGrey90());
    text->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    auto badge = std::make_shared<qmuicontrols::QMUICBadge>(
        uikit::CGRect{kMenuSceneWidth - 16 - 28, (kMenuRowHeight - 20) / 2, 28, 20});
    badge->setTag(kBadgeTag);
    badge->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(icon);
    content->addSubview(text);
    content->addSubview(badge);
    cell->setAccessoryType(uikit::UITableViewCellAccessoryType::disclosureIndicator);
    return cell;
}

// The grouped table, with the full version under the last section.
void buildMenuScene(QMAMainMenuViewController& menu, uikit::UIStoryboardSceneBuilder&) {
    auto table =
        uikit::UITableView::create(uikit::CGRect{0, 0, kMenuSceneWidth, 667}, uikit::UITableViewStyle::grouped);
    auto footer = uikit::UIView::create(uikit::CGRect{0, 0, kMenuSceneWidth, 56});
    footer->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    auto version = uikit::UILabel::create(uikit::CGRect{16, 12, kMenuSceneWidth - 32, 20});
    version->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::footnote));
    version->setTextColor(quelmoGrey90());
    version->setTextAlignment(uikit::NSTextAlignment::center);
    version->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    footer->addSubview(version);
    table->setTableFooterView(footer);
    menu.setView(table);
    menu.versionLabel = version;
}

uikit::UIFontPtr menuFont(uikit::UIFontTextStyle style) { return ScaledFont("OpenSans").font(style); }

// A section header's title and its line of information stand one under the other, each as high as its
// font's line, so no descender is cut off.
void stackMenuHeaderTexts(QMASubmenuSectionHeaderView& header) {
    uikit::CGFloat top = kMenuHeaderTop;
    for (const auto& label : {header.headerLabel.lock(), header.infoLabel.lock()}) {
        if (!label || !label->font()) continue;
        auto frame = label->frame();
        frame.origin.y = top;
        frame.size.height = std::ceil(label->font()->lineHeight());
        label->setFrame(frame);
        top = frame.maxY() + kMenuHeaderGap;
    }
}

}  // namespace

void registerMainStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerAccountAndMenuNibs();
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kMenuNavigationScene);
        uikit::UIStoryboardScene navigation;
        navigation.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            auto stack = std::make_shared<uikit::UINavigationController>(coder);
            if (auto storyboard = coder.storyboard()) {
                stack->setViewControllers(
                    {storyboard->instantiateViewControllerWithIdentifier(std::string(kMenuScene))});
            }
            return stack;
        };
        definition.scenes[std::string(kMenuNavigationScene)] = std::move(navigation);
        auto menu = uikit::UIStoryboardScene::of<QMAMainMenuViewController>(buildMenuScene);
        menu.prototypeCells[std::string(kMenuCellIdentifier)] = makeMenuCell;
        definition.scenes[std::string(kMenuScene)] = std::move(menu);
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMAMainStoryboardName), std::move(definition));
    });
}

QMAMainMenuViewController::QMAMainMenuViewController(uikit::UICoder& coder)
    : QMAMainMenuViewController(coder, QMAMainMenuViewModel::defaultServices()) {}

QMAMainMenuViewController::QMAMainMenuViewController(uikit::UICoder& coder, QMAMainMenuViewModel::Services services)
    : uikit::UITableViewController(coder, uikit::UITableViewStyle::grouped), viewModel_(std::move(services)) {}

uikit::UIViewControllerPtr QMAMainMenuViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMAMainMenuViewController::instance");
    registerMainStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMAMainStoryboardName), nullptr);
    return storyboard->instantiateViewControllerWithIdentifier(std::string(kMenuNavigationScene));
}

void QMAMainMenuViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    auto table = tableView();
    table->setScrollsToTop(false);
    const auto title = foundation::NSLocalizedString("search.tab.moresection.short");
    setTitle(title);
    navigationItem()->setTitle(title);
    table->setSeparatorColor(quelmoGrey40());

    const auto screen = uikit::UIScreen::mainScreen().bounds();
    activityIndicator_ = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::medium);
    activityIndicator_->setFrame({screen.width() * 0.5 - 15, screen.height() * 0.5 + 25, 50, 50});
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setHidden(true);
    table->addSubview(activityIndicator_);

    cellregistration::registerCell<AccountSignInCell>(*table);
    cellregistration::registerCell<AccountDetailsCell>(*table);
    if (auto label = versionLabel.lock()) label->setText(QMAUtilities::versionStringWithName(true, true, true));
    accountPresenter_.setDelegate(uikit::weakAs<MainMenuAccountPresenterDelegate>(*this));
}

void QMAMainMenuViewController::viewWillAppear(bool animated) {
    uikit::UITableViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    tableView()->reloadData();
    const auto& remote = viewModel_.services().remoteConfig;
    if (remote && remote->remoteConfigBoolValue("userAccountEnabled")) accountPresenter_.fetchAccountData();
}

void QMAMainMenuViewController::viewDidAppear(bool animated) {
    uikit::UITableViewController::viewDidAppear(animated);
    QMAnalytics::More::screen().track();
}

void QMAMainMenuViewController::viewWillDisappear(bool animated) {
    uikit::UITableViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    // Only a success banner is removed; without one nothing waits.
    auto table = std::dynamic_pointer_cast<uikit::UITableView>(viewIfLoaded());
    if (!table || !table->tableHeaderView()) return;
    std::weak_ptr<QMAMainMenuViewController> weakSelf =
        std::static_pointer_cast<QMAMainMenuViewController>(sharedController());
    foundation::DispatchQueue::main()->asyncAfter(kHeaderRemovalDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) self->removeTableViewHeader();
    });
}

void QMAMainMenuViewController::removeTableViewHeader() {
    auto table = tableView();
    auto header = table ? table->tableHeaderView() : nullptr;
    if (!header) return;
    std::weak_ptr<QMAMainMenuViewController> weakSelf =
        std::static_pointer_cast<QMAMainMenuViewController>(sharedController());
    table->performBatchUpdates([header, weakSelf] {
        uikit::UIView::animate(kSuccessFadeDuration, [header] {
            for (const auto& subview : header->subviews()) subview->setAlpha(0);
        });
        foundation::DispatchQueue::main()->asyncAfter(kSuccessFadeDuration, [weakSelf] {
            if (auto self = weakSelf.lock()) self->tableView()->setTableHeaderView(nullptr);
        });
    });
}

long QMAMainMenuViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    return static_cast<long>(viewModel_.rows(section).size());
}

std::shared_ptr<uikit::UITableViewCell> QMAMainMenuViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(std::string(kMenuCellIdentifier), indexPath);
    const auto row = viewModel_.row(indexPath.section, indexPath.row);
    if (!row) {
        qmcore::logWarning("Unknown Section Index '" + std::to_string(indexPath.section) + "' supplied!");
        return cell;
    }
    if (*row == Row::custom) {
        if (auto account = accountPresenter_.accountCell(tableView, indexPath)) return account;
        return cell;
    }
    if (auto icon = std::dynamic_pointer_cast<uikit::UIImageView>(cell->viewWithTag(kIconTag))) {
        icon->setImage(QMAMainMenuViewModel::rowIcon(*row));
    }
    if (auto text = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(kTextTag))) {
        text->setText(QMAMainMenuViewModel::rowText(*row));
        text->setFont(menuFont(uikit::UIFontTextStyle::body));
    }
    if (auto badge = cell->viewWithTag(kBadgeTag)) badge->setHidden(true);
    cell->setAccessibilityLabel(QMAMainMenuViewModel::rowText(*row));
    return cell;
}

uikit::CGFloat QMAMainMenuViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView&,
                                                                           const uikit::IndexPath&) {
    return uikit::UITableViewAutomaticDimension;
}

uikit::UIViewPtr QMAMainMenuViewController::tableViewViewForHeaderInSection(uikit::UITableView&, long section) {
    const auto title = viewModel_.sectionTitle(section);
    if (!title) return nullptr;
    auto header = cellregistration::loadFromNib<QMASubmenuSectionHeaderView>(sharedController());
    if (!header) return nullptr;
    auto label = header->headerLabel.lock();
    if (label) {
        if (section == static_cast<long>(QMAMainMenuSectionIndex::company)) {
            std::weak_ptr<uikit::UILabel> weakLabel = label;
            cancellables_.push_back(viewModel_.quelmoTitle().sink([weakLabel](std::string text) {
                if (auto shown = weakLabel.lock()) shown->setText(std::move(text));
            }));
        } else {
            label->setText(*title);
        }
        label->setFont(menuFont(uikit::UIFontTextStyle::title3));
    }
    if (auto info = header->infoLabel.lock()) {
        // The grouped background behind the header is lighter than the nib's: the darker grey keeps it readable.
        info->setTextColor(quelmoGrey90());
        const bool app = section == static_cast<long>(QMAMainMenuSectionIndex::app);
        if (app) info->setText(QMAUtilities::versionStringWithName(false, false, false));
        info->setHidden(!app);
    }
    stackMenuHeaderTexts(*header);
    if (auto background = header->backgroundColor()) header->setBackgroundColor(background->withAlphaComponent(0.9));
    return header;
}

uikit::CGFloat QMAMainMenuViewController::tableViewHeightForHeaderInSection(uikit::UITableView&, long section) {
    // The main section has no title, so no header shows above it.
    if (section == static_cast<long>(QMAMainMenuSectionIndex::main)) return 0;
    if (section > static_cast<long>(QMAMainMenuSectionIndex::diagnostics)) return 0;
    // Larger text sizes grow the header with its title and line of information.
    const auto info = uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::footnote);
    return std::max(kMenuHeaderHeight, kMenuHeaderTop +
                                           std::ceil(menuFont(uikit::UIFontTextStyle::title3)->lineHeight()) +
                                           kMenuHeaderGap + std::ceil(info->lineHeight()) + kMenuHeaderTop);
}

uikit::CGFloat QMAMainMenuViewController::tableViewEstimatedHeightForHeaderInSection(uikit::UITableView&,
                                                                                     long section) {
    if (section == static_cast<long>(QMAMainMenuSectionIndex::main)) return 0;
    return section <= static_cast<long>(QMAMainMenuSectionIndex::diagnostics) ? 50 : 0;
}

uikit::CGFloat QMAMainMenuViewController::tableViewHeightForFooterInSection(uikit::UITableView&, long) {
    return DBL_MIN;
}

void QMAMainMenuViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                 const uikit::IndexPath& indexPath) {
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    const auto row = viewModel_.row(indexPath.section, indexPath.row);
    if (!row || *row == Row::custom) {
        activityIndicator_->stopAnimating();
        return;
    }
    performRowAction(*row, tableView, indexPath);
    if (*row != Row::share && *row != Row::feedback) tableView.deselectRow(indexPath, false);
    activityIndicator_->stopAnimating();
}

// Pages and the feedback mail open through the navigation manager.
void QMAMainMenuViewController::performRowAction(QMAMainMenuRowIndex row, uikit::UITableView&,
                                                 const uikit::IndexPath& indexPath) {
    auto& navigation = *QMANavigationManager::shared();
    switch (row) {
        case Row::custom:
            return;
        case Row::insertion: {
            InsertionFlowHandler handler(
                std::make_shared<UIApplicationURLOpener>(uikit::UIApplication::sharedApplication()),
                QMAFirebase::sharedInstance(), InsertionSourceScreen::more);
            handler.openInsertionFlow();
            return;
        }
        case Row::blog:
            openBlog(indexPath);
            return;
        case Row::affordabilityCalculator:
            navigation.switchTo<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>();
            return;
        case Row::share:
            presentShareSheet(indexPath);
            return;
        case Row::feedback: {
            auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
            parameters->setPresenter(sharedController());
            parameters->setIntegerData(0);
            navigation.switchTo<FeedbackViewController>(parameters);
            return;
        }
        case Row::about:
        case Row::legalDetails:
        case Row::disclaimer:
        case Row::privacyPolicy:
        case Row::termsConditions: {
            auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
            parameters->setStringData(QMAMainMenuViewModel::browserPageIdentifier(row));
            navigation.switchTo<qmuiviewcontrollers::QMUIVCBrowserViewController>(parameters);
            return;
        }
        case Row::test:
            viewModel_.environmetSelector(qmcore::kQMCServiceEnvironmentTEST);
            return;
        case Row::prod:
            viewModel_.environmetSelector(qmcore::kQMCServiceEnvironmentPROD);
            return;
        case Row::hats:
            UserAccountStore().setWasHappinessTrackingSurveyShown(false);
            return;
        case Row::firebaseToken:
            copyInstallationToken();
            return;
        case Row::remoteOverride:
            navigation.switchTo<QMARemoteConfigOverrideViewController>();
            return;
        case Row::localOverride:
            navigation.switchTo<LocalConfigOverrideViewController>();
            return;
    }
}

void QMAMainMenuViewController::openBlog(const uikit::IndexPath& indexPath) {
    const auto address =
        std::string(generated::blogURL) + std::string(rawValue(qmutils::qmLocale(foundation::Locale::current())));
    auto url = foundation::URL::create(address);
    if (!url) return;
    std::weak_ptr<QMAMainMenuViewController> weakSelf =
        std::static_pointer_cast<QMAMainMenuViewController>(sharedController());
    uikit::UIApplication::sharedApplication()->open(*url, {}, [weakSelf, indexPath](bool) {
        if (auto self = weakSelf.lock()) self->tableView()->deselectRow(indexPath, true);
    });
}

void QMAMainMenuViewController::presentShareSheet(const uikit::IndexPath& indexPath) {
    std::vector<foundation::Value> items{foundation::Value(foundation::NSLocalizedString("share.app.message")),
                                         foundation::Value(std::string(kAppStoreURL))};
    auto sheet = std::make_shared<uikit::UIActivityViewController>(std::move(items), std::vector<uikit::UIActivity>{});
    if (qmcore::isPad()) {
        // A tablet shows the sheet as a popover, as the platform does for activity sheets there.
        sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = sheet->popoverPresentationController()) {
            const auto bounds = view()->bounds();
            popover->setPermittedArrowDirections(0);
            popover->setSourceView(view());
            popover->setSourceRect(uikit::CGRect{bounds.midX(), bounds.midY(), 0, 0});
        }
    }
    std::weak_ptr<QMAMainMenuViewController> weakSelf =
        std::static_pointer_cast<QMAMainMenuViewController>(sharedController());
    present(sheet, true, [weakSelf, indexPath] {
        if (auto self = weakSelf.lock()) self->tableView()->deselectRow(indexPath, true);
    });
}

void QMAMainMenuViewController::copyInstallationToken() {
#ifndef NDEBUG
    installationidentity::Installations::installations().authTokenForcingRefresh(
        true, [](foundation::Result<installationidentity::InstallationAuthTokenResult> answer) {
            if (!answer) return;
            const auto token = answer.value().authToken;
            dispatchAsyncOnMainThread([token] {
                uikit::UIPasteboard::generalPasteboard().setString(token.empty() ? std::string("invalid") : token);
            });
        });
#endif
}

void QMAMainMenuViewController::accountPresenterShouldSignIn() {
    // The sign-in flow ("AccountSignInNavigationController" of "AccountStoryboard_iPhone") is the
    // account screens'; without them the button opens nothing.
    qmcore::logInfo("The sign-in flow is not part of this build yet");
}

void QMAMainMenuViewController::accountPresenterShouldEditProfile() {
    qmcore::logInfo("The profile screen is not part of this build yet");
}

void QMAMainMenuViewController::accountMessagePresentingShouldShowSuccessMessage(
    const std::shared_ptr<uikit::UIViewController>&, const std::string& message) {
    auto table = tableView();
    auto banner = cellregistration::loadFromNib<AccountSuccessView>();
    if (!table || !banner) return;
    table->performBatchUpdates([table, banner, message] {
        if (auto body = banner->bodyLabel.lock()) body->setText(message);
        banner->setAlpha(0);
        table->setTableHeaderView(banner);
        uikit::UIView::animate(kSuccessFadeDuration, [banner] { banner->setAlpha(1); });
    });
}

}  // namespace quelmoapp
