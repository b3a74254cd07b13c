// The controls of QMUIControls in the catalogue: the counter badge on a bar
// button, the shadow view as a card and the gradient view as the shade under
// a listing picture's counter, on one small sample screen laid out to the
// safe area as the screens that use them do. The counter sits in a shade
// along the picture's top edge, the way the gallery shades its close button:
// the service's pictures print their number along the bottom edge.

#include <cmath>
#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICBadge/QMUICBadge.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICLinearGradientView/QMUICLinearGradientView.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICShadowView/QMUICShadowView.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace controlsscreens {

using qmuicontrols::QMUICBadge;
using qmuicontrols::QMUICLinearGradientView;
using qmuicontrols::QMUICShadowView;

/// Three badged buttons, a shadowed card and a shaded listing picture.
class ControlsSampleController : public uikit::UIViewController {
public:
    ControlsSampleController(std::vector<std::string> badges, std::optional<foundation::URL> picture)
        : badgeTexts_(std::move(badges)), pictureURL_(std::move(picture)) {}

    void viewDidLoad() override {
        uikit::UIViewController::viewDidLoad();
        view()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        setTitle(std::string("Controls"));
        for (const auto& text : badgeTexts_) {
            auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
            button->setImage(uikit::UIImage::systemName("bell"), uikit::UIControlStateNormal);
            button->setAccessibilityLabel(std::string("Alerts"));
            auto badge = QMUICBadge::create();
            badge->setText(text);
            view()->addSubview(button);
            view()->addSubview(badge);
            buttons_.push_back(button);
            badges_.push_back(badge);
        }
        card_ = QMUICShadowView::create();
        card_->setBackgroundColor(uikit::UIColor::secondarySystemBackgroundColor());
        cardLabel_ = uikit::UILabel::create();
        cardLabel_->setNumberOfLines(0);
        cardLabel_->setText(std::string("Moderne 5.5-Zimmer-Wohnung in Hohenbrunn\nCHF 3,670 per month"));
        card_->addSubview(cardLabel_);
        view()->addSubview(card_);

        picture_ = std::make_shared<uikit::UIImageView>(nullptr);
        picture_->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
        picture_->setClipsToBounds(true);
        shade_ = QMUICLinearGradientView::create();
        // Darkest at the top edge, clear towards the middle of the picture.
        shade_->setStartColor(shade_->endColor());
        shade_->setEndColor(uikit::UIColor::colorWithWhite(0, 0));
        picture_->addSubview(shade_);
        counter_ = uikit::UILabel::create();
        counter_->setText(std::string("1/4"));
        counter_->setTextColor(uikit::UIColor::whiteColor());
        picture_->addSubview(counter_);
        view()->addSubview(picture_);
        if (auto service = qmuibase::QMUIImageService::sharedInstance(); service && pictureURL_) {
            std::weak_ptr<uikit::UIImageView> weakPicture = picture_;
            service->imageAtURL(pictureURL_, qmuibase::QMUIImageServiceOutputSize::medium, true,
                                [weakPicture](uikit::UIImagePtr image, const std::optional<foundation::URL>&) {
                                    if (auto shown = weakPicture.lock()) shown->setImage(std::move(image));
                                });
        }
    }

    void viewDidLayoutSubviews() override {
        uikit::UIViewController::viewDidLayoutSubviews();
        const auto bounds = view()->bounds();
        const auto insets = view()->safeAreaInsets();
        const uikit::CGFloat margin = 16;
        auto y = insets.top + margin;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const uikit::CGFloat x = margin + static_cast<uikit::CGFloat>(i) * 88;
            buttons_[i]->setFrame({x, y + 10, 44, 44});
            // The badge's owner gives it its width by 20, over the button's top trailing corner.
            badges_[i]->setFrame({x + 30, y, badges_[i]->width(), QMUICBadge::capsuleHeight});
        }
        y += 54 + margin;
        const auto width = bounds.width() - 2 * margin;
        card_->setFrame({margin, y, width, 100});
        cardLabel_->setFrame({12, 12, width - 24, 76});
        y += 100 + 2 * margin;
        const auto height = std::round(width * 0.6);
        picture_->setFrame({margin, y, width, height});
        shade_->setFrame({0, 0, width, 80});
        counter_->setFrame({12, 8, 80, 24});
    }

    uikit::UIImagePtr picture() const { return picture_ ? picture_->image() : nullptr; }

private:
    std::vector<std::string> badgeTexts_;
    std::optional<foundation::URL> pictureURL_;
    std::vector<std::shared_ptr<uikit::UIButton>> buttons_;
    std::vector<std::shared_ptr<QMUICBadge>> badges_;
    std::shared_ptr<QMUICShadowView> card_;
    std::shared_ptr<uikit::UILabel> cardLabel_;
    std::shared_ptr<uikit::UIImageView> picture_;
    std::shared_ptr<QMUICLinearGradientView> shade_;
    std::shared_ptr<uikit::UILabel> counter_;
};

void controlsSample(ScreenBuild& build) {
    auto sample = std::make_shared<ControlsSampleController>(
        std::vector<std::string>{"3", "128", "99+"},
        foundation::URL::create(build.apiBaseUrl() + "/image/upload/listing/3000000001/1.jpg"));
    build.showInNavigation(sample);
    build.waitUntil([sample] { return sample->picture() != nullptr; }, "the listing picture");
}

}  // namespace controlsscreens

void addQMUIControlsScreens(ScreenCatalogue& catalogue) {
    using namespace controlsscreens;
    catalogue.add("controls", "sample", "Badges on bell buttons (3, 128, 99+), a shadowed card, a shaded picture.",
                  controlsSample, {.listingService = true, .shows = {{"CHF 3,670 per month"}}});
}

}  // namespace quelmoscreens
