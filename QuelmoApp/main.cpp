// The application's program entry: the test delegate while unit tests run,
// else the application's own, handed to the host's main loop by class name.

#include <optional>
#include <string>

#include "Platform/UIKitHost/UIApplicationMain.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryViewController.hpp"

int main(int argc, char* argv[]) {
    quelmoapp::registerApplicationDelegateClasses();
    // The search mask opens the history by its storyboard's name, so the storyboard is there from launch.
    quelmoapp::registerSearchHistoryStoryboard();
    return uikithost::UIApplicationMain(argc, argv, std::nullopt, quelmoapp::applicationDelegateClassName());
}
