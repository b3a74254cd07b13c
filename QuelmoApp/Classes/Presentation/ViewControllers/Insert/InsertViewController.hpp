#pragma once
// The insertion tab's first page: an offer to advertise a property on the
// listing service's web site, as a static table (a header, a summary row and
// the offer row) over two buttons that open the create-ad flow and the user's
// own ads in the browser. Loaded from the storyboard "InsertStoryboard_iPhone",
// whose initial controller is a navigation controller holding this page.
// Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/InsertionFlowHandler.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

inline constexpr std::string_view InsertStoryboardName = "InsertStoryboard_iPhone";

/// Registers the storyboard and the table's nibs in the main bundle. Safe to call more than once.
void registerInsertStoryboard();

class InsertViewController : public uikit::UIViewController,
                             public uikit::UITableViewDataSource,
                             public uikit::UITableViewDelegate,
                             public QMAViewControlerInstantiable {
public:
    /// The flow handler opens through the application with the shared remote configuration.
    explicit InsertViewController(uikit::UICoder& coder);

    /// The storyboard's navigation controller holding a new page.
    static uikit::UIViewControllerPtr instance();
    /// The page takes no parameters.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    long numberOfSectionsInTableView(uikit::UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 2; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;

    void actionCreateAd(const std::shared_ptr<foundation::NSObject>& sender);
    void actionMyAds(const std::shared_ptr<foundation::NSObject>& sender);

    /// Replaces the handler the buttons use (the tests' recording opener and remote flags).
    void setFlowHandler(InsertionFlowHandler handler) { flowHandler_ = std::move(handler); }

    std::weak_ptr<uikit::UITableView> tableView;
    std::weak_ptr<uikit::UIStackView> buttonsStackView;
    std::weak_ptr<QMButton> createAdButton;
    std::weak_ptr<QMButton> myAdsButton;

private:
    void updateButtonsShadowPath();
    InsertionFlowHandler flowHandler_;
};

}  // namespace quelmoapp
