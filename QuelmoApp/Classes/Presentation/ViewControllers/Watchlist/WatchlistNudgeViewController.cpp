#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgeViewController.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUILayerStylingInspectable.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UILabel+Measurement.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat nudgePictureHeight = 200;
constexpr uikit::CGFloat smallPhoneNudgePictureHeight = 160;
constexpr uikit::CGFloat nudgeButtonHeight = 44;
constexpr uikit::CGFloat tipCloseButtonSize = 44;

struct NudgeContent {
    const char* picture;
    const char* titleKey;
};

NudgeContent nudgeContent(WatchlistNudgeViewController::NudgeType type) {
    // Both cards explain the watchlist with the same two paragraphs.
    if (type == WatchlistNudgeViewController::NudgeType::phone)
        return {"favouritesPhoneNudge", "favourites.nudge.phone.title"};
    return {"favouritesEmailNudge", "favourites.nudge.mail.title"};
}

std::shared_ptr<uikit::UILabel> makeNudgeLabel(uikit::UIFontPtr font, const uikit::UIColor& color) {
    auto label = std::make_shared<uikit::UILabel>();
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setNumberOfLines(0);
    label->setTextAlignment(uikit::NSTextAlignment::center);
    return label;
}

void buildNudgeScene(WatchlistNudgeViewController& controller, uikit::UIStoryboardSceneBuilder&) {
    auto card = std::make_shared<WatchlistNudgeCardView>(uikit::CGRect{0, 0, 352, 480});
    card->setBackgroundColor(quelmoWhite());
    auto stack = std::make_shared<uikit::UIStackView>();
    stack->setAxis(uikit::UILayoutConstraintAxis::vertical);
    stack->setAlignment(uikit::UIStackViewAlignment::fill);
    stack->setSpacing(15);
    auto picture = std::make_shared<uikit::UIImageView>();
    picture->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
    picture->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto pictureHeight = picture->heightAnchor().constraintEqualToConstant(nudgePictureHeight);
    auto titleStack = std::make_shared<uikit::UIStackView>();
    titleStack->setAxis(uikit::UILayoutConstraintAxis::vertical);
    titleStack->setSpacing(15);
    auto title = makeNudgeLabel(qmuibase::quelmoFontBold(16), quelmoGrey90());
    auto first = makeNudgeLabel(qmuibase::quelmoFontRegular(15), quelmoGrey90());
    auto second = makeNudgeLabel(qmuibase::quelmoFontRegular(15), quelmoGrey90());
    titleStack->addArrangedSubview(title);
    titleStack->addArrangedSubview(first);
    titleStack->addArrangedSubview(second);
    auto bullets = std::make_shared<uikit::UIStackView>();
    bullets->setHidden(true);
    auto separator = std::make_shared<uikit::UIView>();
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setBackgroundColor(quelmoBlue60());
    qmuibase::setQmCornerRadius(*button, 4);
    button->setTitleColor(quelmoWhite(), uikit::UIControlStateNormal);
    button->titleLabel()->setFont(qmuibase::quelmoFontBold(16));
    qmuibase::setStringId(*button, "button.ok");
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    for (const uikit::UIViewPtr& view :
         std::initializer_list<uikit::UIViewPtr>{picture, titleStack, bullets, separator, button})
        stack->addArrangedSubview(view);
    card->addSubview(stack);
    uikit::NSLayoutConstraint::activateConstraints(
        {pictureHeight, button->heightAnchor().constraintEqualToConstant(nudgeButtonHeight)});
    card->mainStackView = stack;
    button->addTarget(controller.shared_from_this(),
                      uikit::selector<&WatchlistNudgeViewController::gotItButtonTapped>("gotItButtonTapped:"),
                      uikit::UIControlEventTouchUpInside);
    controller.setView(card);
    controller.mainStackView = stack;
    controller.imageView = picture;
    controller.imageViewHeightConstraint = pictureHeight;
    controller.titleStackView = titleStack;
    controller.titleLabel = title;
    controller.firstDescriptionLabel = first;
    controller.secondDescriptionLabel = second;
    controller.descriptionLabels = {first, second};
    controller.bulletPointsStackView = bullets;
    controller.extraSaparatorView = separator;
    controller.gotItButton = button;
}

/// The tooltip's content: one line that points the user at the favourite button.
class WatchlistTipPopoverViewController final : public uikit::UIViewController {
public:
    explicit WatchlistTipPopoverViewController(uikit::UICoder& coder) : UIViewController(coder) {}
    std::string className() const override { return WatchlistTipPopoverIdentifier; }
    void viewDidLayoutSubviews() override {
        UIViewController::viewDidLayoutSubviews();
        const auto bounds = view()->bounds();
        if (auto label = message.lock())
            label->setFrame(uikit::UIEdgeInsetsInsetRect(bounds, {12, 16, 12, 16 + tipCloseButtonSize}));
        if (auto close = closeButton.lock())
            close->setFrame({bounds.maxX() - tipCloseButtonSize - 4, bounds.midY() - tipCloseButtonSize / 2,
                             tipCloseButtonSize, tipCloseButtonSize});
    }
    // The tip stays until the user closes it: it hides part of the page below the bar.
    void closeButtonTapped() { dismiss(true); }
    std::weak_ptr<uikit::UILabel> message;
    std::weak_ptr<uikit::UIButton> closeButton;
};

void buildTipScene(WatchlistTipPopoverViewController& controller, uikit::UIStoryboardSceneBuilder&) {
    auto view = uikit::UIView::create({0, 0, 375, 100});
    view->setBackgroundColor(quelmoBlue60());
    auto label = makeNudgeLabel(qmuibase::quelmoFontBold(15), quelmoWhite());
    setStringId(*label, "favourites.tooltip.message");
    view->addSubview(label);
    auto close = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    close->setImage(icons::xMark(), uikit::UIControlStateNormal);
    close->setTintColor(quelmoWhite());
    close->setAccessibilityLabel(foundation::NSLocalizedString("button.close"));
    close->addTarget(controller.shared_from_this(),
                     uikit::selector<&WatchlistTipPopoverViewController::closeButtonTapped>("closeButtonTapped:"),
                     uikit::UIControlEventTouchUpInside);
    view->addSubview(close);
    controller.setView(view);
    controller.message = label;
    controller.closeButton = close;
}

}  // namespace

void WatchlistNudgeCardView::layoutSubviews() {
    UIView::layoutSubviews();
    if (auto stack = mainStackView.lock())
        stack->setFrame(
            uikit::UIEdgeInsetsInsetRect(bounds(), {contentInset, contentInset, contentInset, contentInset}));
}

uikit::CGSize WatchlistNudgeCardView::sizeThatFits(uikit::CGSize size) const {
    const auto width = size.width > 0 ? size.width : bounds().width();
    auto stack = mainStackView.lock();
    const auto inner = std::max<uikit::CGFloat>(0, width - 2 * contentInset);
    const auto stackHeight = stack ? stack->intrinsicContentSizeForWidth(inner).height : 0;
    return {width, std::ceil(std::max<uikit::CGFloat>(0, stackHeight)) + 2 * contentInset};
}

uikit::CGSize WatchlistNudgeCardView::systemLayoutSizeFittingSize(uikit::CGSize targetSize, uikit::UILayoutPriority,
                                                                  uikit::UILayoutPriority) const {
    return sizeThatFits(targetSize);
}

void WatchlistNudgeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    foundation::dispatchPreconditionOnMain("WatchlistNudgeViewController::viewWillAppear");
    if (qmcore::isIphone5Size()) {
        if (auto stack = mainStackView.lock()) stack->setSpacing(10);
        if (auto stack = titleStackView.lock()) stack->setSpacing(10);
        if (auto height = imageViewHeightConstraint.lock()) height->setConstant(smallPhoneNudgePictureHeight);
        for (const auto& weak : descriptionLabels)
            if (auto label = weak.lock()) label->setFont(qmuibase::quelmoFontRegular(14));
    }
    qmuibase::setQmCornerRadius(*view(), 5);
    const auto content = nudgeContent(nudgeType_);
    if (auto stack = mainStackView.lock()) stack->setSpacing(15);
    if (auto picture = imageView.lock()) picture->setImage(uikit::UIImage::named(content.picture));
    if (auto title = titleLabel.lock()) {
        setStringId(*title, content.titleKey);
        title->setFont(qmuibase::quelmoFontBold(16));
    }
    if (auto first = firstDescriptionLabel.lock()) setStringId(*first, "favourites.nudge.mail.description.first");
    if (auto second = secondDescriptionLabel.lock()) {
        setStringId(*second, "favourites.nudge.mail.description.second");
        second->setHidden(false);
    }
    if (auto bullets = bulletPointsStackView.lock()) bullets->setHidden(true);
}

void WatchlistNudgeViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    for (const auto& weak : {titleLabel, firstDescriptionLabel, secondDescriptionLabel})
        if (auto label = weak.lock()) label->setPreferredMaxLayoutWidth(label->bounds().width());
    if (auto separator = extraSaparatorView.lock()) separator->setHidden(true);
}

void WatchlistNudgeViewController::gotItButtonTapped() {
    if (auto target = delegate_.lock()) target->controllerDidTapOnClose(*this);
}

uikit::CGRect NudgePresentationController::frameOfPresentedViewInContainerView() const {
    const auto& container = containerView();
    auto presented = presentedViewController();
    if (!container || !presented) return {};
    auto card = presented->view();
    card->setNeedsLayout();
    card->layoutIfNeeded();
    const auto bounds = container->bounds();
    if (qmcore::isPad()) {
        const auto size = card->systemLayoutSizeFittingSize({0, 0});
        return {bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height};
    }
    const bool smallPhone = qmcore::isIphone5Size();
    const auto margin = bounds.width() * (smallPhone ? 0.025 : 0.03);
    const auto width = bounds.width() - 2 * margin;
    auto height = card->systemLayoutSizeFittingSize({width, 0}, uikit::UILayoutPriorityRequired,
                                                    uikit::UILayoutPriorityFittingSizeLevel)
                      .height;
    if (smallPhone) height *= 1.1;
    return {margin, (bounds.height() - height) / 2, width, height};
}

void registerWatchlistNudgeStoryboard() {
    static std::once_flag once;
    std::call_once(once, [] {
        uikit::UIStoryboardDefinition definition;
        definition.scenes["WatchlistNudgeViewController"] =
            uikit::UIStoryboardScene::of<WatchlistNudgeViewController>(buildNudgeScene);
        definition.scenes[WatchlistTipPopoverIdentifier] =
            uikit::UIStoryboardScene::of<WatchlistTipPopoverViewController>(buildTipScene);
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(), WatchlistStoryboardName,
                                                std::move(definition));
    });
}

}  // namespace quelmoapp
