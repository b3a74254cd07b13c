#include "QuelmoApp/Classes/Presentation/ViewControllers/ModalContainer/QMAModalContainerViewController.hpp"

#include <mutex>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kModalContainerScene = "QMAModalContainerViewController";
constexpr uikit::CGFloat kContainerHeaderHeight = 52;
constexpr uikit::CGFloat kContainerButtonSide = 44;
// The page ends this far above the container view's foot.
constexpr uikit::CGFloat kEmbeddedPageBottomInset = 12;

using uikit::UIViewControllerPtr;

// Two controllers are the same when both are absent or both are one object.
bool sameController(const UIViewControllerPtr& first, const UIViewControllerPtr& second) {
    return first.get() == second.get();
}

// The first child: for a navigation controller the bottom of its stack.
UIViewControllerPtr rootControllerOf(const UIViewControllerPtr& controller) {
    if (!controller || controller->children().empty()) return nullptr;
    return controller->children().front();
}

UIViewControllerPtr firstStackController(const uikit::UINavigationController& navigation) {
    const auto& stack = navigation.viewControllers();
    return stack.empty() ? nullptr : stack.front();
}

// The header (back button, title, close button) under the safe area's top, the container view
// below it to the foot of the screen.
void buildModalContainerScene(QMAModalContainerViewController& container, uikit::UIStoryboardSceneBuilder&) {
    auto self = std::static_pointer_cast<QMAModalContainerViewController>(container.sharedController());
    const auto bounds = uikit::UIScreen::mainScreen().bounds();
    auto root = uikit::UIView::create(bounds);
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());

    auto back = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    back->setImage(uikit::UIImage::systemName("chevron.left"), uikit::UIControlStateNormal);
    back->setTintColor(quelmoMagenta50CTA());
    back->setAccessibilityLabel(foundation::NSLocalizedString("button.back"));
    back->addTarget(self, uikit::selector<&QMAModalContainerViewController::backButtonTapped>("backButtonTapped:"),
                    uikit::UIControlEventTouchUpInside);
    back->setHidden(true);

    auto close = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    close->setAccessibilityLabel(foundation::NSLocalizedString("button.close"));
    close->addTarget(self, uikit::selector<&QMAModalContainerViewController::closeButtonTapped>("closeButtonTapped:"),
                     uikit::UIControlEventTouchUpInside);

    auto title = uikit::UILabel::create();
    title->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    title->setTextColor(uikit::UIColor::labelColor());
    title->setTextAlignment(uikit::NSTextAlignment::center);
    title->setAdjustsFontSizeToFitWidth(true);

    auto content = uikit::UIView::create();
    content->setBackgroundColor(uikit::UIColor::systemBackgroundColor());

    for (const auto& view : std::vector<uikit::UIViewPtr>{content, back, title, close}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const auto& safeArea = root->safeAreaLayoutGuide();
    uikit::NSLayoutConstraint::activateConstraints({
        back->topAnchor().constraintEqualTo(safeArea->topAnchor(), (kContainerHeaderHeight - kContainerButtonSide) / 2),
        back->leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), 8),
        back->widthAnchor().constraintEqualToConstant(kContainerButtonSide),
        back->heightAnchor().constraintEqualToConstant(kContainerButtonSide),
        close->topAnchor().constraintEqualTo(back->topAnchor()),
        close->trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(), -8),
        close->widthAnchor().constraintEqualToConstant(kContainerButtonSide),
        close->heightAnchor().constraintEqualToConstant(kContainerButtonSide),
        title->centerYAnchor().constraintEqualTo(back->centerYAnchor()),
        title->leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), 8 + kContainerButtonSide + 8),
        title->trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(), -(8 + kContainerButtonSide + 8)),
        content->topAnchor().constraintEqualTo(safeArea->topAnchor(), kContainerHeaderHeight),
        content->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        content->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });

    container.setView(root);
    container.backButton = back;
    container.closeButton = close;
    container.titleLabel = title;
    container.containerView = content;
}

}  // namespace

void registerQMAModalContainerStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kModalContainerScene);
        definition.scenes.emplace(
            std::string(kModalContainerScene),
            uikit::UIStoryboardScene::of<QMAModalContainerViewController>(buildModalContainerScene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMAModalContainerStoryboardName), std::move(definition));
    });
}

uikit::UIViewControllerPtr QMAModalContainerViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMAModalContainerViewController::instance");
    registerQMAModalContainerStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMAModalContainerStoryboardName), nullptr);
    return storyboard ? storyboard->instantiateInitialViewController() : nullptr;
}

std::shared_ptr<QMAModalContainerViewController> QMAModalContainerViewController::self() const {
    return std::static_pointer_cast<QMAModalContainerViewController>(sharedController());
}

std::optional<std::string> QMAModalContainerViewController::title() const {
    auto label = titleLabel.lock();
    return label ? label->text() : std::nullopt;
}

void QMAModalContainerViewController::setTitle(std::optional<std::string> title) {
    if (auto label = titleLabel.lock()) label->setText(std::move(title));
}

void QMAModalContainerViewController::setPageTitle(const UIViewControllerPtr& page) {
    // A page in its own navigation controller is titled by the page it shows.
    if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(page)) {
        if (auto visible = navigation->visibleViewController()) return setPageTitle(visible);
    }
    setTitle(page ? pageBarTitle(*page) : std::string());
}

void QMAModalContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    if (auto close = closeButton.lock()) {
        const auto image = uikit::UIImage::named("close_button");
        close->setImage(image, uikit::UIControlStateNormal);
        close->setImage(image, uikit::UIControlStateSelected);
        close->setTintColor(quelmoMagenta50CTA());
        close->layer()->setMasksToBounds(false);
    }
    if (auto back = backButton.lock()) back->layer()->setMasksToBounds(false);
}

void QMAModalContainerViewController::embedViewController(const UIViewControllerPtr& page) {
    foundation::dispatchPreconditionOnMain("QMAModalContainerViewController::embedViewController");
    auto container = containerView.lock();
    if (!page || !container) return;
    const auto& pageView = page->view();
    pageView->removeFromSuperview();
    page->removeFromParent();

    embeddedViewController_ = page;
    if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(page)) {
        navigation->setDelegate(std::static_pointer_cast<uikit::UINavigationControllerDelegate>(self()));
    }
    page->willMoveToParentViewController(sharedController());
    const auto size = container->bounds().size;
    pageView->setFrame({0, 0, size.width, size.height - kEmbeddedPageBottomInset});
    pageView->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    // The page is a child before its view joins the window, so it takes the appearance calls.
    addChild(page);
    container->addSubview(pageView);
    page->didMoveToParentViewController(sharedController());
    setDelegateForChildNavigationController(page);
}

void QMAModalContainerViewController::setDelegateForChildNavigationController(const UIViewControllerPtr& controller) {
    if (!controller) return;
    for (const auto& child : controller->children()) {
        if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(child)) {
            navigation->setDelegate(std::static_pointer_cast<uikit::UINavigationControllerDelegate>(self()));
        }
        setDelegateForChildNavigationController(child);
    }
}

void QMAModalContainerViewController::closeButtonTapped(uikit::UIButton*) {
    if (auto navigation = navigationController()) navigation->dismiss(true);
}

void QMAModalContainerViewController::backButtonTapped(uikit::UIButton*) {
    if (auto current = currentNavigationController();
        current && !sameController(current->visibleViewController(), rootControllerOf(current))) {
        current->popViewController(true);
        setPageTitle(current->visibleViewController());
        return;
    }
    if (auto embedded = std::dynamic_pointer_cast<uikit::UINavigationController>(embeddedViewController());
        embedded && !sameController(embedded->visibleViewController(), firstStackController(*embedded))) {
        embedded->popViewController(true);
        setPageTitle(embedded->visibleViewController());
    }
}

void QMAModalContainerViewController::navigationControllerWillShow(uikit::UINavigationController& navigation,
                                                                   const UIViewControllerPtr& shown, bool) {
    setPageTitle(shown);

    auto current = currentNavigationController();
    bool hidden = current.get() == &navigation;
    const auto& stack = navigation.viewControllers();
    if (stack.size() > 1) {
        for (std::size_t position = 1; position < stack.size(); ++position) {
            if (sameController(stack[position], shown)) hidden = false;
        }
    }
    const auto embeddedRoot = rootControllerOf(embeddedViewController());
    const auto visible = navigation.visibleViewController();
    const auto rootOfEmbeddedRoot = std::dynamic_pointer_cast<uikit::UINavigationController>(embeddedRoot)
                                        ? rootControllerOf(embeddedRoot)
                                        : nullptr;
    if (sameController(rootOfEmbeddedRoot, visible)) {
        hidden = true;
    } else if (sameController(embeddedRoot, visible)) {
        hidden = true;
    }
    if (auto back = backButton.lock()) back->setHidden(hidden);

    setDelegateForChildNavigationController(shown);

    if (hidden) {
        currentNavigationController_.reset();
    } else if (navigationController().get() == &navigation) {
        currentNavigationController_.reset();
    } else {
        currentNavigationController_ =
            std::static_pointer_cast<uikit::UINavigationController>(navigation.sharedController());
    }
}

void QMAModalContainerViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    auto embedded = embeddedViewController();
    if (!embedded) return;
    setPageTitle(embedded);

    auto current = currentNavigationController();
    for (const auto& navigation : {navigationController(), current}) {
        if (!navigation) continue;
        navigation->setToolbarHidden(true, false);
        navigation->setNavigationBarHidden(true, false);
    }
    // A push and pop without animation runs the will-show callback for the page on screen, which
    // sets the back button and the title for it.
    if (current && !sameController(current->visibleViewController(), rootControllerOf(current))) {
        std::weak_ptr<uikit::UINavigationController> weakCurrent = current;
        pushViewController(*current, std::make_shared<uikit::UIViewController>(), false, [weakCurrent] {
            if (auto navigation = weakCurrent.lock()) navigation->popViewController(false);
        });
        return;
    }
    if (auto embeddedNavigation = std::dynamic_pointer_cast<uikit::UINavigationController>(embedded);
        embeddedNavigation &&
        !sameController(embeddedNavigation->visibleViewController(), firstStackController(*embeddedNavigation))) {
        embeddedNavigation->setToolbarHidden(true, false);
        embeddedNavigation->setNavigationBarHidden(true, false);
        std::weak_ptr<uikit::UINavigationController> weakEmbedded = embeddedNavigation;
        pushViewController(*embeddedNavigation, std::make_shared<uikit::UIViewController>(), false, [weakEmbedded] {
            if (auto navigation = weakEmbedded.lock()) navigation->popViewController(false);
        });
        return;
    }
    // The page's own navigation controller is the container's: the push and pop there make the
    // container appear again, so they run once per embedded page, not on every appearance.
    if (auto own = embedded->navigationController(); own && !sameController(refreshedPage_.lock(), embedded)) {
        refreshedPage_ = embedded;
        own->setToolbarHidden(true, false);
        own->setNavigationBarHidden(true, false);
        std::weak_ptr<uikit::UINavigationController> weakOwn = own;
        pushViewController(*own, std::make_shared<uikit::UIViewController>(), false, [weakOwn] {
            if (auto navigation = weakOwn.lock()) navigation->popViewController(false);
        });
    }
}

}  // namespace quelmoapp
