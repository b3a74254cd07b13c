// quelmo-demo [host options]: the location suggestion screen in the terminal
// host, against the listing service at "apiBaseUrl". A summary of the chosen
// locations opens the screen; typing a place there asks the geo-area service,
// and choosing or adding suggestions comes back to the summary. The host's
// --language option decides the language of the texts and of the names.

#include <cstdio>
#include <memory>
#include <string>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKitHost/UIApplicationMain.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"

namespace {

/// The chosen locations, and the button that opens the suggestion screen.
class LocationSummaryController : public uikit::UIViewController {
public:
    // The application's own title of its search, in the language the person reads.
    LocationSummaryController() {
        setTitle(foundation::Bundle::mainBundle()->localizedStringForKey("search.title", "Search"));
    }

    void loadView() override {
        auto root = uikit::UIView::create({0, 0, 390, 844});
        root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        summary_ = uikit::UILabel::create({16, 110, 358, 60});
        summary_->setNumberOfLines(0);
        root->addSubview(summary_);
        auto choose = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
        choose->setTitle(std::string("Choose locations"), uikit::UIControlStateNormal);
        choose->setFrame({16, 180, 200, 44});
        choose->addTarget(std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
                          uikit::selector<&LocationSummaryController::chooseLocations>("chooseLocations"),
                          uikit::UIControlEventTouchUpInside);
        root->addSubview(choose);
        setView(root);
        showSelection();
    }

    void chooseLocations() {
        auto navigation = navigationController();
        if (!navigation) return;
        std::weak_ptr<LocationSummaryController> weakSummary =
            std::dynamic_pointer_cast<LocationSummaryController>(shared_from_this());
        // As the search does: the current areas go along only when there are several.
        auto screen = qmuiviewcontrollers::QMUIVCGeoAreaSuggestionViewController::instantiateWith(
            service_, selection_.size() > 1 ? std::optional<quelmodal::GeoAreas>(selection_) : std::nullopt,
            [weakSummary](quelmodal::GeoAreas areas) {
                auto summary = weakSummary.lock();
                if (!summary) return;
                summary->selection_ = std::move(areas);
                summary->showSelection();
                if (auto nav = summary->navigationController(); nav && nav->topViewController().get() != summary.get())
                    nav->popViewController(true);
            },
            nullptr);
        navigation->pushViewController(screen, true);
    }

private:
    void showSelection() {
        if (!summary_) return;
        std::string text = "Locations: ";
        if (selection_.empty()) text += "none";
        for (std::size_t i = 0; i < selection_.size(); ++i) text += (i ? ", " : "") + selection_[i]->uiRepresentation();
        summary_->setText(text);
    }

    std::shared_ptr<quelmodal::GeoAreaServiceObjc> service_ = std::make_shared<quelmodal::GeoAreaServiceObjc>();
    quelmodal::GeoAreas selection_;
    std::shared_ptr<uikit::UILabel> summary_;
};

class LocationSuggestionAppDelegate : public foundation::NSObject, public uikit::UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        // The device language is the host's --language: the texts, the query and the names follow it.
        auto languages = foundation::Locale::preferredLanguages();
        if (!languages.empty()) foundation::Locale::setCurrent(foundation::Locale(languages.front() + "_CH"));
        for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"})
            (void)coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                             coretext::CTFontManagerScope::process);
        auto summary = std::make_shared<LocationSummaryController>();
        auto navigation = uikit::UINavigationController::create(summary);
        window_ = uikit::UIWindow::create();
        window_->setRootViewController(navigation);
        window_->makeKeyAndVisible();
        summary->loadViewIfNeeded();
        summary->chooseLocations();
        return true;
    }

private:
    std::shared_ptr<uikit::UIWindow> window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (!foundation::ProcessInfo::processInfo().environmentValue("apiBaseUrl")) {
        std::fprintf(stderr, "quelmo-demo: apiBaseUrl is not set; start the listing service first\n");
        return 2;
    }
    foundation::ClassRegistry::shared().registerClass<LocationSuggestionAppDelegate>("LocationSuggestionAppDelegate");
    return uikithost::UIApplicationMain(argc, argv, std::nullopt, std::string("LocationSuggestionAppDelegate"));
}
