// Storyboards by case and controllers and views by their type's name, with the
// stops that name a defect of the shipped interface files.

#include <gtest/gtest.h>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIStoryboard+Storyboards.hpp"

using namespace qmuibase;

namespace {

class SettingsViewController : public uikit::UIViewController {
public:
    explicit SettingsViewController(uikit::UICoder& coder) : UIViewController(coder) {}
};

class PreviewCardView : public uikit::UIView {
public:
    explicit PreviewCardView(uikit::CGRect frame) : UIView(frame) {}
};
class EmptyView : public uikit::UIView {};
class MislabelledView : public uikit::UIView {};

const std::string& mainBundlePath() { return foundation::Bundle::mainBundle()->bundlePath(); }

void registerTabBarStoryboard() {
    uikit::UIStoryboardDefinition definition;
    definition.scenes["SettingsViewController"] = uikit::UIStoryboardScene::of<SettingsViewController>();
    uikit::UIStoryboard::registerStoryboard(mainBundlePath(), "QMANavigationTabBarStoryboard", definition);
    // A shipped defect: the scene named after the settings screen holds a plain controller.
    uikit::UIStoryboardDefinition broken;
    broken.scenes["SettingsViewController"] = uikit::UIStoryboardScene::of<uikit::UIViewController>();
    uikit::UIStoryboard::registerStoryboard(mainBundlePath(), "QMAObjectPreviewStoryboard", broken);
}

void registerNibs() {
    uikit::UINib::registerNib(mainBundlePath(), "PreviewCardView", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{
            std::make_shared<PreviewCardView>(uikit::CGRect{0, 0, 320, 120})};
    });
    uikit::UINib::registerNib(mainBundlePath(), "EmptyView", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{};
    });
    uikit::UINib::registerNib(mainBundlePath(), "MislabelledView", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{uikit::UIView::create()};
    });
}

}  // namespace

TEST(Storyboards, ACaseOpensItsStoryboardAndAControllerComesByItsTypeName) {
    registerTabBarStoryboard();
    auto tabs = storyboard(Storyboard::navigationTabBar);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->name(), "QMANavigationTabBarStoryboard");
    auto settings = instantiateViewController<SettingsViewController>(*tabs);
    ASSERT_TRUE(settings);
    EXPECT_EQ(storyboardIdentifier<SettingsViewController>(), "SettingsViewController");
}

TEST(Storyboards, AStoryboardOrIdentifierTheFilesLackRaisesThePlatformsException) {
    registerTabBarStoryboard();
    auto raised = [](auto call) -> std::string {
        try {
            call();
        } catch (const foundation::NSException& exception) {
            return exception.name();
        }
        return "nothing";
    };
    EXPECT_EQ(raised([] { storyboard(Storyboard::splashScreen); }), foundation::NSInvalidArgumentException);
    auto tabs = storyboard(Storyboard::navigationTabBar);
    EXPECT_EQ(raised([&] { instantiateViewController<uikit::UIViewController>(*tabs); }),
              foundation::NSInvalidArgumentException);
}

TEST(StoryboardsDeathTest, AControllerOfAnotherTypeStopsTheProgram) {
    registerTabBarStoryboard();
    auto broken = storyboard(Storyboard::objectPreview);
    EXPECT_DEATH(instantiateViewController<SettingsViewController>(*broken),
                 "Couldnt instantiate view controller with identifier SettingsViewController: file "
                 "QMUIBase/UIStoryboard\\+Storyboards");
}

TEST(Storyboards, AViewComesFromTheNibNamedAfterItsType) {
    registerNibs();
    auto card = loadView<PreviewCardView>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame(), (uikit::CGRect{0, 0, 320, 120}));
    EXPECT_TRUE(loadView<PreviewCardView>(foundation::Bundle::mainBundle()));
}

TEST(StoryboardsDeathTest, ANibWithoutAViewOfTheTypeStopsTheProgram) {
    registerNibs();
    EXPECT_DEATH(loadView<EmptyView>(),
                 "Could not load view with type EmptyView: file QMUIBase/UIStoryboard\\+Storyboards");
    EXPECT_DEATH(loadView<MislabelledView>(), "Could not load view with type MislabelledView");
}
