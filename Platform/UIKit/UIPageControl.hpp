#pragma once
// Page dots. A tap left of the current dot goes back a page, right of it
// forward, sending value-changed; setting the page in code sends nothing.

#include "Platform/UIKit/UIControl.hpp"

namespace uikit {

class UIPageControl : public UIControl {
public:
    UIPageControl() : UIPageControl(CGRect{}) {}
    explicit UIPageControl(CGRect frame);
    static std::shared_ptr<UIPageControl> create(CGRect frame = {}) { return std::make_shared<UIPageControl>(frame); }

    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long pages);
    long currentPage() const { return current_; }
    /// Clamped to the pages.
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    const std::optional<UIColor>& pageIndicatorTintColor() const { return indicatorTint_; }
    void setPageIndicatorTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<UIColor> color);

    CGSize sizeForNumberOfPages(long pages) const;
    CGSize intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
    CGSize sizeThatFits(CGSize) const override { return sizeForNumberOfPages(pages_); }
    void draw(CGRect rect) override;
    std::optional<std::string> accessibilityValue() const override;
    unsigned long long accessibilityTraits() const override;

protected:
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void sendTouchUpInside(UIEvent* event) override;

private:
    void updateVisibility();
    long pages_ = 0;
    long current_ = 0;
    int pendingStep_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<UIColor> indicatorTint_;
    std::optional<UIColor> currentTint_;
};

}  // namespace uikit
