#pragma once
// The two developer screens of the override storyboard. The remote screen lists
// the override store's entries (the store's own objects, taken once when the
// screen is made), one switchable row each, and writes the whole store to its
// file on done and whenever the screen disappears. The local screen holds the
// two switches kept in the standard user defaults, which write through at
// once. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmodal {
class QMDRemoteConfigOverrideEntry;
}

namespace quelmoapp {

inline constexpr std::string_view QMARemoteConfigOverrideStoryboardName = "RemoteConfigOverrideStoryboard_iPhone";
/// The user-defaults key of the remote-configuration debug switch.
inline constexpr std::string_view kFirebaseDebugEnabledKey = "FirebaseDebugEnabled";

/// Registers the override storyboard in the main bundle (and the override row's nib). Safe to call
/// more than once. Main thread.
void registerRemoteConfigOverrideStoryboard();

class QMARemoteConfigOverrideViewController : public uikit::UITableViewController, public QMAViewControlerInstantiable {
public:
    static constexpr double kRowHeight = 79;

    explicit QMARemoteConfigOverrideViewController(uikit::UICoder& coder);

    /// The storyboard's initial controller (a navigation controller gets its bar hidden).
    static uikit::UIViewControllerPtr instance();
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

    const std::vector<std::shared_ptr<quelmodal::QMDRemoteConfigOverrideEntry>>& overrideEntries() const {
        return overrideEntries_;
    }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void doneAction(uikit::UIButton* sender);

    long numberOfSectionsInTableView(uikit::UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override {
        return kRowHeight;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(uikit::UITableView&, long section) override;

private:
    void registerCells();
    std::vector<std::shared_ptr<quelmodal::QMDRemoteConfigOverrideEntry>> overrideEntries_;
};

class LocalConfigOverrideViewController : public uikit::UITableViewController, public QMAViewControlerInstantiable {
public:
    explicit LocalConfigOverrideViewController(uikit::UICoder& coder)
        : uikit::UITableViewController(coder, uikit::UITableViewStyle::grouped) {}

    /// The scene "LocalConfigOverrideViewController" of the override storyboard.
    static uikit::UIViewControllerPtr instance();
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

    // Outlets of the storyboard.
    std::weak_ptr<uikit::UISwitch> phraseOTASwitch;
    std::weak_ptr<uikit::UISwitch> firebaseDebugSwitch;
    /// The scene's static cells, in order.
    std::vector<std::shared_ptr<uikit::UITableViewCell>> staticCells;

    void viewDidLoad() override;
    void phraseOTASwitchValueChanged(uikit::UISwitch* sender);
    void firebaseDebugSwitchValueChanged(uikit::UISwitch* sender);

    long numberOfSectionsInTableView(uikit::UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(uikit::UITableView&, long section) override;

private:
    void showMessageResetApp() {}
};

}  // namespace quelmoapp
