#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskConfigurationViewController.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat popoverSourceShift = 30;
constexpr uikit::CGFloat popoverExtraWidth = 65;
constexpr uikit::CGFloat popoverHeight = 45;

// The popover's content: the message in the error colour.
class QMASearchMaskTableViewHeaderLocationErrorPopoverController final : public uikit::UIViewController {
public:
    explicit QMASearchMaskTableViewHeaderLocationErrorPopoverController(std::string message)
        : message_(std::move(message)) {}
    std::string className() const override { return "QMASearchMaskTableViewHeaderLocationErrorPopoverController"; }

    void viewDidLoad() override {
        uikit::UIViewController::viewDidLoad();
        auto label = std::make_shared<uikit::UILabel>();
        label->setText(message_);
        label->setFont(qmuibase::quelmoFontRegular(14));
        // The message in the label colour: the orange field already marks the error, and orange
        // text at this size would not be legible enough on the bubble.
        label->setTextColor(uikit::UIColor::labelColor());
        label->setTextAlignment(uikit::NSTextAlignment::center);
        label->setFrame(view()->bounds());
        label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(label);
        messageLabel = label;
    }

    std::weak_ptr<uikit::UILabel> messageLabel;

private:
    std::string message_;
};

// Restores the white field when the popover is dismissed by a tap outside.
class NoLocationPopoverDelegate final : public uikit::UIPopoverPresentationControllerDelegate {
public:
    explicit NoLocationPopoverDelegate(std::weak_ptr<MaskConfigurationViewController> block)
        : block_(std::move(block)) {}
    // The popover stays a popover on a phone too.
    bool implementsAdaptivePresentationStyle() const override { return true; }
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController&, const uikit::UITraitCollection&) override {
        return uikit::UIModalPresentationStyle::none;
    }
    bool popoverPresentationControllerShouldDismissPopover(uikit::UIPopoverPresentationController&) override {
        auto block = block_.lock();
        return block ? block->popoverPresentationControllerShouldDismissPopover() : true;
    }

private:
    std::weak_ptr<MaskConfigurationViewController> block_;
};

}  // namespace

MaskLocateServices MaskLocateServices::standard() {
    MaskLocateServices services;
    services.whenLocationAllowed = [](std::function<void()> steps) {
        qmcore::QMCLocationProvider::sharedInstance()->locationMonitoringWithCompletion(std::move(steps));
    };
    services.reverseGeocode =
        [](foundation::UniqueFunction<void(std::optional<corelocation::CLPlacemark>)> completion) {
            qmcore::QMCLocationProvider::sharedInstance()->reverseGeoCodeLocationWithCompletionHandler(
                std::move(completion));
        };
    services.areasForPlacemark = [](const corelocation::CLPlacemark& placemark,
                                    foundation::UniqueFunction<void(std::optional<QMAGeoAreas>)> completion) {
        auto service = std::make_shared<quelmodal::GeoAreaServiceObjc>();
        service->loadAreaSuggestionsWithPlacemark(
            placemark, [service, completion = std::move(completion)](std::optional<quelmodal::GeoAreas> areas,
                                                                     std::string) mutable {
                completion(std::move(areas));
            });
    };
    return services;
}

uikit::CGRect noLocationMessagePopoverSourceRect(const uikit::CGRect& fieldFrame) {
    auto rect = fieldFrame;
    rect.origin.x -= popoverSourceShift;
    return rect;
}

uikit::CGSize noLocationMessagePopoverContentSize(const std::string& message) {
    const auto size = uikit::sizeWithAttributes(
        message, {{std::string(uikit::NSFontAttributeName), qmuibase::quelmoFontRegular(14)},
                  {std::string(uikit::NSForegroundColorAttributeName), quelmoOrange60()}});
    return {size.width + popoverExtraWidth, popoverHeight};
}

MaskConfigurationViewController::MaskConfigurationViewController(MaskLocateServices services)
    : services_(std::move(services)) {}

MaskConfigurationViewController::MaskConfigurationViewController(uikit::UICoder& coder)
    : uikit::UIViewController(coder), services_(MaskLocateServices::standard()) {}

std::weak_ptr<MaskConfigurationViewController> MaskConfigurationViewController::weakBlock() {
    return std::static_pointer_cast<MaskConfigurationViewController>(shared_from_this());
}

void MaskConfigurationViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    view()->setBackgroundColor(quelmoWhite());
    if (auto field = zipCityTextField.lock()) {
        auto locate = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
        locate->setFrame({0, 0, 30, 30});
        locate->setImage(icons::location(), uikit::UIControlStateNormal);
        locate->setTintColor(quelmoBlue60());
        locate->setContentMode(uikit::UIViewContentMode::left);
        locate->setAccessibilityLabel(foundation::NSLocalizedString("search.currentLocation"));
        locate->addTarget(shared_from_this(),
                          uikit::selector<&MaskConfigurationViewController::locateAction>("locateAction:"),
                          uikit::UIControlEventTouchUpInside);
        field->setRightView(locate);
        field->setRightViewMode(uikit::UITextFieldViewMode::always);
        if (auto font = field->font()) field->setFont(font->withSize(15));
        auto left = uikit::UIView::create({0, 0, 30, 30});
        auto glass = std::make_shared<uikit::UIImageView>(icons::magnifyingglass());
        glass->setFrame({0, 0, 30, 30});
        glass->setContentMode(uikit::UIViewContentMode::center);
        glass->setTintColor(quelmoGrey60());
        left->addSubview(glass);
        field->setLeftView(left);
        field->setLeftViewMode(uikit::UITextFieldViewMode::always);
        field->setAttributedPlaceholder(foundation::NSAttributedString(
            foundation::NSLocalizedString("search.geoArea.placeholder"),
            {{std::string(uikit::NSForegroundColorAttributeName), quelmoGrey60()}}));
    }
    if (auto mark = chevron.lock()) mark->setIsAccessibilityElement(false);
    if (auto segments = chooseTypeOptionSegmentedControl.lock()) {
        if (auto font = uikit::UIFont::create("OpenSans", 13)) {
            foundation::NSAttributedStringAttributes normal;
            normal.emplace(std::string(uikit::NSFontAttributeName), font);
            segments->setTitleTextAttributes(normal, uikit::UIControlStateNormal);
        }
        segments->setTitle(foundation::NSLocalizedString("rent"), 0);
        segments->setTitle(foundation::NSLocalizedString("sale"), 1);
        segments->setSelectedSegmentTintColor(quelmoBlue60());
        foundation::NSAttributedStringAttributes selected;
        selected.emplace(std::string(uikit::NSForegroundColorAttributeName), quelmoWhite());
        segments->setTitleTextAttributes(selected, uikit::UIControlStateSelected);
    }
    if (auto button = chooseObjectTypeButton.lock()) {
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(0.75);
    }
}

void MaskConfigurationViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    updateShadowForInterfaceStyle();
}

void MaskConfigurationViewController::traitCollectionDidChange(const std::optional<uikit::UITraitCollection>& previous) {
    uikit::UIViewController::traitCollectionDidChange(previous);
    updateShadowForInterfaceStyle();
}

void MaskConfigurationViewController::updateShadowForInterfaceStyle() {
    if (auto shadow = searchMaskShadow.lock())
        shadow->setHidden(traitCollection().userInterfaceStyle == uikit::UIUserInterfaceStyle::dark);
}

void MaskConfigurationViewController::didChangeTypeOptionAction(
    const std::shared_ptr<uikit::UISegmentedControl>& sender) {
    if (sender) didChangeTypeOption(sender->selectedSegmentIndex());
}

void MaskConfigurationViewController::updateZipCity(const std::optional<QMAGeoAreas>& geoAreas,
                                                    foundation::UniqueFunction<void()> completion) {
    auto field = zipCityTextField.lock();
    if (!geoAreas || geoAreas->empty()) {
        if (completion) completion();
        if (field) field->setText(std::nullopt);
        return;
    }
    if (!field) return;
    field->setText(geoAreas->size() == 1 ? geoAreas->front()->uiRepresentation()
                                         : foundation::NSLocalizedString("label.multipleLocations"));
}

void MaskConfigurationViewController::updateWithOptions(const QMAChooseTypeOption& option, QMAChooseType chooseType) {
    if (const auto* key = option["LabelKey"].asString()) {
        if (auto button = chooseObjectTypeButton.lock())
            button->setTitle(foundation::NSLocalizedString(*key), uikit::UIControlStateNormal);
    }
    if (auto segments = chooseTypeOptionSegmentedControl.lock()) segments->setSelectedSegmentIndex(chooseType.value);
}

void MaskConfigurationViewController::setFieldBackground(const uikit::UIColor& color) {
    if (auto field = zipCityTextField.lock()) field->setBackgroundColor(color);
    if (auto frame = zipCityRoundedView.lock()) frame->setBackgroundColor(color);
}

void MaskConfigurationViewController::showNoLocationEnteredError() {
    const auto message = foundation::NSLocalizedString("search.location.invalid");
    setFieldBackground(quelmoOrange0());
    auto field = zipCityTextField.lock();
    if (!field) return;
    auto popover = std::make_shared<QMASearchMaskTableViewHeaderLocationErrorPopoverController>(message);
    popover->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
    popover->setPreferredContentSize(noLocationMessagePopoverContentSize(message));
    if (auto presentation = popover->popoverPresentationController()) {
        presentation->setSourceView(field);
        presentation->setSourceRect(noLocationMessagePopoverSourceRect(field->frame()));
        presentation->setPermittedArrowDirections(uikit::UIPopoverArrowDirectionUp);
        auto delegate = std::make_shared<NoLocationPopoverDelegate>(weakBlock());
        presentation->setDelegate(delegate);
        popoverDelegate_ = delegate;
    }
    present(popover, true);
}

bool MaskConfigurationViewController::popoverPresentationControllerShouldDismissPopover() {
    setFieldBackground(quelmoWhite());
    return true;
}

void MaskConfigurationViewController::didTapChooseTypeOptions() {
    if (auto d = delegate()) d->maskConfigurationViewControllerWillRequestObjectTypeOptions(*this);
}

void MaskConfigurationViewController::editingDidBegin(const std::shared_ptr<uikit::UITextField>& sender) {
    if (!sender || sender != zipCityTextField.lock()) return;
    if (auto d = delegate()) d->maskConfigurationViewControllerWillRequestAreaSuggestions(*this);
    sender->resignFirstResponder();
}

void MaskConfigurationViewController::didChangeTypeOption(long selectedSegmentIndex) {
    auto d = delegate();
    if (!d) return;
    if (selectedSegmentIndex == 0) d->maskConfigurationViewControllerDidSelectRentTab(*this);
    if (selectedSegmentIndex == 1) d->maskConfigurationViewControllerDidSelectBuyTab(*this);
}

void MaskConfigurationViewController::configureZipCity(const std::optional<std::string>& text) {
    auto field = zipCityTextField.lock();
    if (!field) return;
    field->setPlaceholder(foundation::NSLocalizedString("search.geoArea.placeholder"));
    field->setEnabled(true);
    if (text) field->setText(*text);
}

void MaskConfigurationViewController::configureWith(const std::optional<QMAGeoAreas>& areas) {
    if (!areas || areas->empty()) return configureZipCity(std::nullopt);
    configureZipCity(areas->front()->uiRepresentation());
    if (auto d = delegate()) d->maskConfigurationViewControllerWillRequestSearchResultPreviewWithArea(*this, areas->front());
}

void MaskConfigurationViewController::locateAction() {
    QMAnalytics::AppLifeCycle::suppressTracking();
    if (!services_.whenLocationAllowed) return;
    services_.whenLocationAllowed([weak = weakBlock()] {
        auto block = weak.lock();
        if (!block) return;
        if (auto field = block->zipCityTextField.lock()) {
            field->setEnabled(false);
            field->setText(std::nullopt);
            field->setPlaceholder(foundation::NSLocalizedString("search.locating"));
        }
        block->services_.reverseGeocode([weak](std::optional<corelocation::CLPlacemark> placemark) {
            auto block = weak.lock();
            if (!block) return;
            if (!placemark) {
                foundation::DispatchQueue::main()->async([weak] {
                    if (auto block = weak.lock()) block->configureZipCity(std::nullopt);
                });
                return;
            }
            block->services_.areasForPlacemark(*placemark, [weak](std::optional<QMAGeoAreas> areas) {
                foundation::DispatchQueue::main()->async([weak, areas = std::move(areas)] {
                    if (auto block = weak.lock()) block->configureWith(areas);
                });
            });
        });
    });
}

}  // namespace quelmoapp
