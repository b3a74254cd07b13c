#pragma once
// The suggestion list of the location suggestion screen: the current-location
// row first, then one row per suggestion in the service's order, the typed
// fragment in bold inside each name, and a footer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionCell.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"

namespace qmuiviewcontrollers {

class QMUIVCGeoAreaSuggestionTableViewController : public uikit::UITableViewController {
public:
    static constexpr std::string_view currentLocationCellReuseIdentifier = "CurrentLocationCell";
    static constexpr std::string_view suggestionCellReuseIdentifier = "SuggestionCell";

    QMUIVCGeoAreaSuggestionTableViewController() = default;
    explicit QMUIVCGeoAreaSuggestionTableViewController(uikit::UICoder& coder) : uikit::UITableViewController(coder) {}

    std::shared_ptr<uikit::UIView> footerView;
    std::weak_ptr<uikit::UILabel> footerTitleLabel;
    std::weak_ptr<uikit::UILabel> footerTextLabel;

    const std::string& currentLocationText() const { return currentLocationText_; }
    void setCurrentLocationText(std::string text) { currentLocationText_ = std::move(text); }
    /// None when cleared.
    const std::optional<quelmodal::GeoAreas>& suggestions() const { return suggestions_; }
    const std::optional<std::string>& nameFragment() const { return nameFragment_; }
    /// A tapped row's area, or none for the current-location row.
    void setSuggestionActionHandler(QMUIVCGeoAreaActionBlock handler) { suggestionActionHandler_ = std::move(handler); }
    /// Handed to every cell as its add button's action.
    void setAddActionHandler(QMUIVCGeoAreaActionBlock handler) { addActionHandler_ = std::move(handler); }
    const QMUIVCGeoAreaActionBlock& addActionHandler() const { return addActionHandler_; }

    /// Stores both, reloads the table and announces the changed screen.
    void updateWithSuggestions(std::optional<quelmodal::GeoAreas> suggestions, std::optional<std::string> nameFragment);
    void registerCells();

    /// `text` in quelmoGrey90 with `font` on every occurrence of `fragment`, found
    /// left to right ignoring case and diacritics; an empty fragment finds nothing.
    static foundation::NSAttributedString stringWithHighlightedFragments(const std::string& fragment,
                                                                         const std::string& text,
                                                                         const uikit::UIFontPtr& font);

    void viewDidLoad() override;
    long numberOfSectionsInTableView(uikit::UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;

private:
    /// Insets the list by what the keyboard covers of it, so its last rows scroll out from under it.
    void keyboardWillMove(const foundation::Notification& notification);

    std::string currentLocationText_;
    std::optional<quelmodal::GeoAreas> suggestions_;
    std::optional<std::string> nameFragment_;
    QMUIVCGeoAreaActionBlock suggestionActionHandler_;
    QMUIVCGeoAreaActionBlock addActionHandler_;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> keyboardObservers_;
    uikit::CGFloat keyboardInset_ = 0;
};

}  // namespace qmuiviewcontrollers
