#pragma once
// The testers' settings screen: switches for the development settings address and
// the opt-out, a refresh of the remote settings, the SDK's current values, and a
// text report shared through the share sheet. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuCells.hpp"

namespace tervonativesdk {

/// Always the subtitle style, whatever style is asked for; the detail text takes any number of lines.
class SubtitleCell : public uikit::UITableViewCell {
public:
    static std::shared_ptr<SubtitleCell> create(const std::string& reuseIdentifier);
    explicit SubtitleCell(std::string reuseIdentifier)
        : UITableViewCell(uikit::UITableViewCellStyle::subtitle, std::move(reuseIdentifier)) {}
    SubtitleCell(uikit::UITableViewCellStyle /*style*/, std::string reuseIdentifier)
        : SubtitleCell(std::move(reuseIdentifier)) {}
};

class TervoNativeDebugMenuViewController final : public uikit::UIViewController,
                                                 public uikit::UITableViewDataSource,
                                                 public uikit::UITableViewDelegate,
                                                 public SwitchCellDelegate,
                                                 public uikit::UIGestureRecognizerDelegate {
public:
    TervoNativeDebugMenuViewController() = default;
    ~TervoNativeDebugMenuViewController() override;

    std::shared_ptr<uikit::UITableView> tableView() const { return tableView_.lock(); }
    /// The information rows (label, value) the screen shows and shares.
    const std::vector<std::pair<std::string, std::string>>& sdkData() const { return sdkData_; }

    void viewDidLoad() override;
    void refreshValues();
    /// The text report, handed to the share sheet.
    void share();
    void closeModal();
    /// After a change of the development switch: the switches show the value in force,
    /// and the values are read again when the settings address changed.
    void configURLChanged(const foundation::Notification& notification);
    /// The main bundle's information value for `key`, as text.
    static std::optional<std::string> infoPlistValue(const std::string& key);

    long numberOfSectionsInTableView(uikit::UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(uikit::UITableView& tableView, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath& indexPath) override;
    std::optional<uikit::IndexPath> tableViewWillSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                      const uikit::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;

    void switchChangedTo(bool value, SwitchCell& cell) override;

    /// The share control's action; the pinch's.
    void shareTapped() { share(); }
    void pinched(const std::shared_ptr<uikit::UIPinchGestureRecognizer>& recognizer);
    /// The closing pinch works over the table, whose own recognizers see the same touches.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(uikit::UIGestureRecognizer&,
                                                                             uikit::UIGestureRecognizer&) override {
        return true;
    }

private:
    std::weak_ptr<uikit::UITableView> tableView_;
    std::vector<std::pair<std::string, std::string>> sdkData_;
};

}  // namespace tervonativesdk
