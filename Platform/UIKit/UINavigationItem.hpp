#pragma once
// What a controller shows in a navigation bar: its title or title view, bar
// items, the back button and the bar's appearances while it is on top.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UINavigationBarAppearance.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UIBarButtonItem;

enum class UINavigationItemBackButtonDisplayMode : long { defaultMode = 0, generic = 1, minimal = 2 };
enum class UINavigationItemLargeTitleDisplayMode : long { automatic = 0, always = 1, never = 2 };

class UINavigationItem {
public:
    explicit UINavigationItem(std::optional<std::string> title = {}) : title_(std::move(title)) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const UIViewPtr& titleView() const { return titleView_; }
    void setTitleView(UIViewPtr view) { titleView_ = std::move(view); }
    const std::optional<std::string>& prompt() const { return prompt_; }
    void setPrompt(std::optional<std::string> prompt) { prompt_ = std::move(prompt); }

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const {
        return leftItems_.empty() ? nullptr : leftItems_.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool /*animated*/ = false) {
        leftItems_.clear();
        if (item) leftItems_.push_back(std::move(item));
    }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const {
        return rightItems_.empty() ? nullptr : rightItems_.front();
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool /*animated*/ = false) {
        rightItems_.clear();
        if (item) rightItems_.push_back(std::move(item));
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/ = false) {
        leftItems_ = std::move(items);
    }
    /// Right to left, as the platform lays them out.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/ = false) {
        rightItems_ = std::move(items);
    }
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool supplements) { leftItemsSupplementBackButton_ = supplements; }

    /// The item the next controller's back button shows for this one.
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backBarButtonItem_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { backBarButtonItem_ = std::move(item); }
    const std::optional<std::string>& backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(std::optional<std::string> title) { backButtonTitle_ = std::move(title); }
    UINavigationItemBackButtonDisplayMode backButtonDisplayMode() const { return backButtonDisplayMode_; }
    void setBackButtonDisplayMode(UINavigationItemBackButtonDisplayMode mode) { backButtonDisplayMode_ = mode; }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool /*animated*/ = false) { hidesBackButton_ = hides; }

    UINavigationItemLargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitleDisplayMode_; }
    void setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode mode) { largeTitleDisplayMode_ = mode; }

    /// Appearances that replace the bar's own while this item is on top.
    const std::optional<UINavigationBarAppearance>& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(std::optional<UINavigationBarAppearance> a) { standardAppearance_ = std::move(a); }
    const std::optional<UINavigationBarAppearance>& compactAppearance() const { return compactAppearance_; }
    void setCompactAppearance(std::optional<UINavigationBarAppearance> a) { compactAppearance_ = std::move(a); }
    const std::optional<UINavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<UINavigationBarAppearance> a) { scrollEdgeAppearance_ = std::move(a); }

private:
    std::optional<std::string> title_;
    UIViewPtr titleView_;
    std::optional<std::string> prompt_;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems_;
    bool leftItemsSupplementBackButton_ = false;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem_;
    std::optional<std::string> backButtonTitle_;
    UINavigationItemBackButtonDisplayMode backButtonDisplayMode_ = UINavigationItemBackButtonDisplayMode::defaultMode;
    bool hidesBackButton_ = false;
    UINavigationItemLargeTitleDisplayMode largeTitleDisplayMode_ = UINavigationItemLargeTitleDisplayMode::automatic;
    std::optional<UINavigationBarAppearance> standardAppearance_;
    std::optional<UINavigationBarAppearance> compactAppearance_;
    std::optional<UINavigationBarAppearance> scrollEdgeAppearance_;
};

}  // namespace uikit
