#pragma once
// The object-type chooser: the options of one offer kind with the current one
// marked. A tap reports the option and pops the chooser. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableViewController.hpp"

namespace quelmoapp {

inline constexpr std::string_view QMAChooseTypeOptionCellIdentifier = "OptionCell";
inline constexpr long QMAChooseTypeOptionLabelTag = 1;
inline constexpr long QMAChooseTypeOptionImageTag = 2;

class QMAChooseTypeOptionsViewController : public uikit::UITableViewController {
public:
    using Option = foundation::Value::Dictionary;
    using OptionSelectedBlock = std::function<void(const std::optional<Option>&)>;

    explicit QMAChooseTypeOptionsViewController(uikit::UICoder& coder);
    std::string className() const override { return "QMAChooseTypeOptionsViewController"; }

    /// The scene of the search storyboard, with its "OptionCell" prototype.
    static uikit::UIStoryboardScene storyboardScene();
    /// A chooser made as its scene makes it.
    static std::shared_ptr<QMAChooseTypeOptionsViewController> instance();

    /// Stores the options, the marked one and the block (replacing an earlier one), and reloads.
    void setupWithOptions(std::vector<Option> options, std::optional<Option> selectedOption,
                          OptionSelectedBlock optionSelectedBlock);

    const std::vector<Option>& options() const { return options_; }
    const std::optional<Option>& selectedOption() const { return selectedOption_; }

    void viewDidLoad() override;
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;

private:
    std::vector<Option> options_;
    std::optional<Option> selectedOption_;
    OptionSelectedBlock optionSelectedBlock_;
};

}  // namespace quelmoapp
