// The screens of QMUIControls in the catalogue: its three small views the way
// the screens that place them do: a badge over the corner of an icon, a card
// casting its shadow and a gradient darkening the foot of a picture.

#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICBadge/QMUICBadge.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICLinearGradientView/QMUICLinearGradientView.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICShadowView/QMUICShadowView.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace controlsscreens {

class SmallViewsController final : public uikit::UIViewController {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        auto root = view();
        root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        const auto top = 140.0;

        // The badge over the top right corner of an icon, sized as its placer does.
        auto icon = uikit::UIImageView::create(uikit::UIImage::systemName("bell"));
        icon->setFrame({32, top, 44, 44});
        icon->setTintColor(uikit::UIColor::labelColor());
        root->addSubview(icon);
        auto badge = qmuicontrols::QMUICBadge::create();
        badge->setText("12");
        badge->setFrame({60, top - 8, badge->width(), qmuicontrols::QMUICBadge::capsuleHeight});
        root->addSubview(badge);

        // A card with its shadow.
        auto card = std::make_shared<qmuicontrols::QMUICShadowView>(uikit::CGRect{32, top + 80, 200, 120});
        card->setBackgroundColor(uikit::UIColor::secondarySystemBackgroundColor());
        root->addSubview(card);

        // A picture whose lower half darkens towards its foot.
        auto picture = uikit::UIView::create(uikit::CGRect{32, top + 240, 300, 200});
        picture->setBackgroundColor(uikit::UIColor(0.35, 0.6, 0.85, 1));
        root->addSubview(picture);
        auto gradient = std::make_shared<qmuicontrols::QMUICLinearGradientView>(uikit::CGRect{0, 100, 300, 100});
        picture->addSubview(gradient);
    }
};

void smallViews(ScreenBuild& build) { build.show(std::make_shared<SmallViewsController>()); }

}  // namespace controlsscreens

void addQMUIControlsScreens(ScreenCatalogue& catalogue) {
    using namespace controlsscreens;
    catalogue.add("small-views", "badge-shadow-gradient",
                  "A counter badge over an icon's corner, a card with its shadow and a picture with its gradient.",
                  smallViews);
}

}  // namespace quelmoscreens
