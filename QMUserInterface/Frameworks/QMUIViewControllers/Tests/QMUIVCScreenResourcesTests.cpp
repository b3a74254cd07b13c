// Where the screens find their resources: the library's resource bundle beside
// the libraries when the main bundle lacks it, every image the screens name,
// and the stand-ins the screens show when the bundle holds nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

constexpr std::string_view kResourceBundleFolder = "QMUIViewControllersResources.bundle";

foundation::URL picture(const std::string& name) {
    return *foundation::URL::create("https://media.quelmo.test/listings/3000000001/" + name);
}

/// A fullscreen gallery of two pictures on screen.
std::shared_ptr<QMUIVCImageGalleryViewController> showFullscreenGallery(uikit::UIWindow& window) {
    auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
        QMUIVCImageGalleryPresentationModeFullscreen, 0);
    if (!gallery) return nullptr;
    gallery->imageURLs = {picture("p0.jpg"), picture("p1.jpg")};
    window.setRootViewController(gallery);
    EXPECT_TRUE(uikit::settle());
    gallery->view()->layoutIfNeeded();
    return gallery;
}

}  // namespace

// The application's resources are the main bundle, as in the application, which holds the
// library's bundle only when the build copied it there.
class ResourcesBesideTheLibraries : public screentest::ScreenTest {
protected:
    void SetUp() override {
        formtest::prepareFormProcess("en");
        screentest::ScreenTest::SetUp();
    }
};

TEST_F(ResourcesBesideTheLibraries, TheLibrarysBundleIsFoundBesideTheLibrariesWhenTheMainBundleLacksIt) {
    auto main = foundation::Bundle::mainBundle();
    ASSERT_TRUE(main);
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(main->bundlePath()) / kResourceBundleFolder));
    auto bundle = viewControllersResourcesBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(std::filesystem::path(bundle->bundlePath()).filename(), kResourceBundleFolder);
    EXPECT_NE(bundle->bundlePath(), main->bundlePath());
    EXPECT_EQ(viewControllersInterfaceBundle()->bundlePath(), bundle->bundlePath());
    EXPECT_TRUE(bundle->pathForResource("QMUIVCAffordabilityCalculatorForm", "plist"));
}

TEST_F(ResourcesBesideTheLibraries, EveryImageTheScreensNameIsFoundAtEachScale) {
    struct Case {
        const char* name;
        bool library;  // the library's bundle, else the application's
        bool drawnForEachScale = true;
    };
    const Case cases[] = {
        {"Info", false},
        {"publish", false},
        {"close_arrow", false},
        {"back_button_white", false},
        {"NoImageSmall", false, false},
        {"OnboardingDrawPolygon", false},
        {"OnboardingDrawGesture", false},
        {"OnboardingPinSingle", false},
        {"OnboardingPinCluster", false},
        {"OnboardingPinVisited", false},
        {"close_white", true},
        {"documentNotFound", true},
        {"mandatoryField", true},
        {"navigate_back", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bundle = c.library ? viewControllersResourcesBundle() : foundation::Bundle::mainBundle();
        ASSERT_TRUE(bundle);
        auto image = uikit::UIImage::named(c.name, bundle);
        ASSERT_TRUE(image);
        EXPECT_GT(image->size().width, 0);
        if (!c.drawnForEachScale) continue;
        for (const char* scale : {"", "@2x", "@3x"}) {
            EXPECT_TRUE(bundle->pathForResource(std::string(c.name) + scale, "png")) << scale;
        }
    }
}

TEST_F(ResourcesBesideTheLibraries, TheLoadingOverlayAndTheFullscreenGalleryAreMadeFromTheLibrarysResources) {
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt);
    ASSERT_TRUE(overlay);
    overlay->loadViewIfNeeded();
    ASSERT_TRUE(overlay->infoLabel);
    EXPECT_EQ(overlay->infoLabel->text(), "Loading…");

    auto gallery = showFullscreenGallery(*window);
    ASSERT_TRUE(gallery);
    auto close = gallery->closeButton.lock();
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->isHidden());
    EXPECT_EQ(close->imageForState(uikit::UIControlStateNormal),
              uikit::UIImage::named("close_white", viewControllersResourcesBundle()));
    EXPECT_EQ(close->accessibilityLabel(), "Close");
}

// A main bundle holding an empty resource bundle: the library's images and descriptions are
// missing, and every screen still shows, with stand-ins where it would show them.
class EmptyResourceBundle : public screentest::ScreenTest {
protected:
    void SetUp() override {
        const auto main = std::filesystem::path(quelmo::test::testHome()) / "EmptyMainBundle";
        std::filesystem::create_directories(main / kResourceBundleFolder);
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), main.string());
        screentest::ScreenTest::SetUp();
    }
};

TEST_F(EmptyResourceBundle, TheScreensShowWithStandInsForTheMissingImagesAndDescriptions) {
    auto bundle = viewControllersResourcesBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(std::filesystem::path(bundle->bundlePath()).parent_path(),
              std::filesystem::path(foundation::Bundle::mainBundle()->bundlePath()));
    EXPECT_FALSE(viewControllersResourceImage("close_white"));

    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::string("Sending"));
    ASSERT_TRUE(overlay);
    overlay->loadViewIfNeeded();
    ASSERT_TRUE(overlay->infoLabel);
    EXPECT_EQ(overlay->infoLabel->text(), "Sending");

    // The gallery's close button shows a cross and says what it does; a failed picture a warning sign.
    auto gallery = showFullscreenGallery(*window);
    ASSERT_TRUE(gallery);
    auto close = gallery->closeButton.lock();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->imageForState(uikit::UIControlStateNormal), uikit::UIImage::systemName("xmark"));
    EXPECT_FALSE(close->accessibilityLabel().value_or("").empty());
    gallery->providePageControllerForImageURL(picture("p0.jpg"), nullptr);
    auto page = gallery->pageControllerForPageIndex(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentImage(), uikit::UIImage::systemName("exclamationmark.triangle"));

    // The range sheet and the calculator are built in code: they show; the calculator has no rows.
    auto sheet = QMUIVCPickerViewController::pickerViewController({});
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->pickerView.lock());
    auto storyboard = affordabilityCalculatorStoryboard();
    ASSERT_TRUE(storyboard);
    auto container = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(
        storyboard->instantiateInitialViewController());
    ASSERT_TRUE(container);
    window->setRootViewController(uikit::UINavigationController::create(container));
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(container->affordabilityCalculatorFormViewController);
    auto table = container->affordabilityCalculatorFormViewController->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfSections() > 0 ? table->numberOfRowsInSection(0) : 0, 0);
}
