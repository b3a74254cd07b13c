#include "Platform/UIKit/UIPickerView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScrollView.hpp"

namespace uikit {

// One component's wheel: rows stacked in the content, the selection band in
// the middle of the bounds, insets so the first and last rows can reach it.
class UIPickerViewWheel final : public UIScrollView, public UIScrollViewDelegate {
public:
    UIPickerViewWheel(const std::shared_ptr<UIPickerView>& picker, long component)
        : UIScrollView(CGRect{}), picker_(picker), component_(component) {
        setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        setShowsVerticalScrollIndicator(false);
        setShowsHorizontalScrollIndicator(false);
        setScrollsToTop(false);
        setAlwaysBounceVertical(true);
    }

    long rows = 0;
    CGFloat rowHeight = UIPickerView::defaultRowHeight;
    long selected = 0;
    std::map<long, UIViewPtr> visible;
    std::vector<UIViewPtr> reusable;

    CGFloat offsetForRow(long row) const { return static_cast<CGFloat>(row) * rowHeight - contentInset().top; }
    long rowAtRest(CGFloat offsetY) const {
        if (rows <= 0 || rowHeight <= 0) return 0;
        auto row = static_cast<long>(std::lround((offsetY + contentInset().top) / rowHeight));
        return std::clamp(row, 0L, rows - 1);
    }

    void configure(CGRect frame, long rowCount, CGFloat height) {
        rows = rowCount;
        rowHeight = height > 0 ? height : UIPickerView::defaultRowHeight;
        setFrame(frame);
        CGFloat band = std::max<CGFloat>(0, (frame.height() - rowHeight) / 2);
        setContentInset({band, 0, band, 0});
        setContentSize({frame.width(), static_cast<CGFloat>(rows) * rowHeight});
        selected = rows > 0 ? std::clamp(selected, 0L, rows - 1) : 0;
        for (auto& [row, view] : visible) giveBack(view);
        visible.clear();
        stopScrolling();
        setContentOffset({0, offsetForRow(selected)});
        layoutRows();
    }

    void layoutRows() {
        auto picker = picker_.lock();
        if (!picker) return;
        auto b = bounds();
        long first = rowHeight > 0 ? static_cast<long>(std::floor(b.minY() / rowHeight)) : 0;
        long last = rowHeight > 0 ? static_cast<long>(std::ceil(b.maxY() / rowHeight)) - 1 : -1;
        first = std::max(first, 0L);
        last = std::min(last, rows - 1);
        for (auto it = visible.begin(); it != visible.end();) {
            if (it->first < first || it->first > last) {
                giveBack(it->second);
                it = visible.erase(it);
            } else {
                ++it;
            }
        }
        for (long row = first; row <= last; ++row) {
            if (visible.count(row)) continue;
            UIViewPtr offered;
            if (!reusable.empty()) {
                offered = reusable.back();
                reusable.pop_back();
            }
            auto view = picker->makeRowView(row, component_, offered);
            view->setFrame({0, static_cast<CGFloat>(row) * rowHeight, b.width(), rowHeight});
            addSubview(view);
            visible[row] = view;
        }
    }

    void contentOffsetDidChange() override { layoutRows(); }

    void scrollViewWillEndDragging(UIScrollView&, CGPoint, CGPoint& target) override {
        target.y = offsetForRow(rowAtRest(target.y));
    }
    void scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) override {
        if (!willDecelerate) settle();
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { settle(); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override {
        if (!turningToTappedRow_) return;
        turningToTappedRow_ = false;
        settle();
    }

    // A tap on a row above or below the band turns the wheel to it.
    void installRowTap() {
        auto self = std::static_pointer_cast<UIPickerViewWheel>(sharedView());
        rowTap_ =
            std::make_shared<UITapGestureRecognizer>(self, selector<&UIPickerViewWheel::handleRowTap>("handleRowTap:"));
        addGestureRecognizer(rowTap_);
    }
    void handleRowTap(UITapGestureRecognizer* tap) {
        if (!tap || tap->state() != UIGestureRecognizerState::ended || rows <= 0 || rowHeight <= 0) return;
        auto point = tap->locationInView(sharedView());
        auto row = static_cast<long>(std::floor(point.y / rowHeight));
        if (row < 0 || row >= rows || row == selected) return;
        turningToTappedRow_ = UIView::areAnimationsEnabled();
        setContentOffset({0, offsetForRow(row)}, true);
        if (!turningToTappedRow_) settle();
    }

private:
    void giveBack(const UIViewPtr& view) {
        view->removeFromSuperview();
        reusable.push_back(view);
    }
    void settle() {
        long row = rowAtRest(contentOffset().y);
        if (contentOffset().y != offsetForRow(row)) setContentOffset({0, offsetForRow(row)});
        if (rows <= 0 || row == selected) return;
        selected = row;
        if (auto picker = picker_.lock()) picker->wheelDidSettle(component_, row);
    }

    std::weak_ptr<UIPickerView> picker_;
    long component_;
    std::shared_ptr<UITapGestureRecognizer> rowTap_;
    bool turningToTappedRow_ = false;
};

UIPickerView::~UIPickerView() = default;

std::shared_ptr<UIPickerView> UIPickerView::create(CGRect frame) {
    if (frame.size.height == 0) frame.size.height = defaultHeight;
    return std::make_shared<UIPickerView>(frame);
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
    foundation::dispatchPreconditionOnMain("UIPickerView.setDataSource");
    dataSource_ = std::move(dataSource);
    loaded_ = false;
    setNeedsLayout();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
    foundation::dispatchPreconditionOnMain("UIPickerView.setDelegate");
    delegate_ = std::move(delegate);
    loaded_ = false;
    setNeedsLayout();
}

void UIPickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

long UIPickerView::numberOfComponents() {
    foundation::dispatchPreconditionOnMain("UIPickerView.numberOfComponents");
    ensureLoaded();
    return static_cast<long>(wheels_.size());
}

long UIPickerView::numberOfRowsInComponent(long component) {
    foundation::dispatchPreconditionOnMain("UIPickerView.numberOfRowsInComponent");
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return 0;
    return wheels_[component]->rows;
}

CGSize UIPickerView::rowSizeForComponent(long component) {
    foundation::dispatchPreconditionOnMain("UIPickerView.rowSizeForComponent");
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return {};
    return {wheels_[component]->bounds().width(), wheels_[component]->rowHeight};
}

void UIPickerView::reloadAllComponents() {
    foundation::dispatchPreconditionOnMain("UIPickerView.reloadAllComponents");
    loaded_ = true;
    auto source = dataSource_.lock();
    long count = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
    while (static_cast<long>(wheels_.size()) > count) {
        wheels_.back()->removeFromSuperview();
        wheels_.pop_back();
    }
    auto self = std::static_pointer_cast<UIPickerView>(sharedView());
    while (static_cast<long>(wheels_.size()) < count) {
        auto wheel = std::make_shared<UIPickerViewWheel>(self, static_cast<long>(wheels_.size()));
        wheel->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(wheel));
        wheel->installRowTap();
        addSubview(wheel);
        wheels_.push_back(std::move(wheel));
    }
    layoutWheels();
}

void UIPickerView::reloadComponent(long component) {
    foundation::dispatchPreconditionOnMain("UIPickerView.reloadComponent");
    if (!loaded_) {
        reloadAllComponents();
        return;
    }
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return;
    configureWheel(component);
    placeSelectionBand();
}

void UIPickerView::layoutWheels() {
    for (long c = 0; c < static_cast<long>(wheels_.size()); ++c) configureWheel(c);
    placeSelectionBand();
}

void UIPickerView::placeSelectionBand() {
    // Behind the wheels, across all of them: the rounded band that marks the selected rows.
    if (wheels_.empty()) {
        if (selectionBand_) selectionBand_->setHidden(true);
        return;
    }
    if (!selectionBand_) {
        selectionBand_ = UIView::create();
        selectionBand_->setBackgroundColor(UIColor::tertiarySystemFillColor());
        selectionBand_->layer()->setCornerRadius(8);
        selectionBand_->setUserInteractionEnabled(false);
        insertSubviewAtIndex(selectionBand_, 0);
    }
    CGFloat rowHeight = 0;
    for (const auto& wheel : wheels_) rowHeight = std::max(rowHeight, wheel->rowHeight);
    const CGFloat inset = std::min<CGFloat>(8, bounds().width() / 4);
    selectionBand_->setHidden(false);
    selectionBand_->setFrame(
        {inset, (bounds().height() - rowHeight) / 2, std::max<CGFloat>(0, bounds().width() - 2 * inset), rowHeight});
}

void UIPickerView::configureWheel(long component) {
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    const auto count = static_cast<CGFloat>(wheels_.size());
    CGFloat x = 0;
    for (long c = 0; c < component; ++c) x += wheels_[c]->frame().width();
    CGFloat width = bounds().width() / count;
    if (delegate && delegate->implementsWidthForComponent())
        width = delegate->pickerViewWidthForComponent(*this, component);
    CGFloat height = delegate && delegate->implementsRowHeightForComponent()
                         ? delegate->pickerViewRowHeightForComponent(*this, component)
                         : defaultRowHeight;
    long rows = source ? std::max(0L, source->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
    wheels_[component]->configure({x, 0, width, bounds().height()}, rows, height);
}

void UIPickerView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!loaded_) {
        reloadAllComponents();
        return;
    }
    // Only a change of size moves the wheels; a pass of layout alone leaves them turning.
    bool resized = false;
    CGFloat x = 0;
    for (const auto& wheel : wheels_) {
        resized = resized || wheel->frame().height() != bounds().height();
        x += wheel->frame().width();
    }
    auto delegate = delegate_.lock();
    if (!(delegate && delegate->implementsWidthForComponent())) resized = resized || (x != bounds().width());
    if (resized) layoutWheels();
}

void UIPickerView::selectRow(long row, long component, bool animated) {
    foundation::dispatchPreconditionOnMain("UIPickerView.selectRow");
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return;
    auto& wheel = *wheels_[component];
    if (row < 0 || row >= wheel.rows) return;
    wheel.selected = row;
    wheel.setContentOffset({0, wheel.offsetForRow(row)}, animated);
}

long UIPickerView::selectedRowInComponent(long component) {
    foundation::dispatchPreconditionOnMain("UIPickerView.selectedRowInComponent");
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return -1;
    const auto& wheel = *wheels_[component];
    return wheel.rows > 0 ? wheel.selected : -1;
}

UIViewPtr UIPickerView::viewForRow(long row, long component) {
    foundation::dispatchPreconditionOnMain("UIPickerView.viewForRow");
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return nullptr;
    auto it = wheels_[component]->visible.find(row);
    return it == wheels_[component]->visible.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UIPickerView::wheelForComponent(long component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return nullptr;
    return wheels_[component];
}

UIViewPtr UIPickerView::makeRowView(long row, long component, const UIViewPtr& reusable) {
    auto delegate = delegate_.lock();
    if (delegate) {
        if (auto view = delegate->pickerViewViewForRow(*this, row, component, reusable)) return view;
    }
    auto label = std::dynamic_pointer_cast<UILabel>(reusable);
    if (!label) label = UILabel::create();
    label->setTextAlignment(NSTextAlignment::center);
    std::optional<foundation::NSAttributedString> attributed;
    if (delegate) attributed = delegate->pickerViewAttributedTitleForRow(*this, row, component);
    if (attributed) {
        label->setAttributedText(std::move(attributed));
    } else {
        auto title = delegate ? delegate->pickerViewTitleForRow(*this, row, component) : std::nullopt;
        label->setText(title.value_or("?"));
    }
    return label;
}

void UIPickerView::wheelDidSettle(long component, long row) {
    if (auto delegate = delegate_.lock()) delegate->pickerViewDidSelectRow(*this, row, component);
}

std::optional<std::string> UIPickerView::accessibilityTitleForRow(long row, long component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<long>(wheels_.size())) return std::nullopt;
    if (row < 0 || row >= wheels_[component]->rows) return std::nullopt;
    auto readView = [](const UIViewPtr& view) -> std::optional<std::string> {
        if (!view) return std::nullopt;
        if (auto label = view->accessibilityLabel(); label && !label->empty()) return label;
        if (auto* text = dynamic_cast<UILabel*>(view.get()); text && text->text()) return text->text();
        for (const auto& child : view->subviews()) {
            auto* inner = dynamic_cast<UILabel*>(child.get());
            if (inner && inner->text() && !inner->text()->empty()) return inner->text();
        }
        return std::nullopt;
    };
    // A row on the wheel reads as it shows.
    if (auto shown = viewForRow(row, component)) {
        if (auto text = readView(shown)) return text;
    }
    auto delegate = delegate_.lock();
    if (!delegate) return std::string("?");
    if (auto view = delegate->pickerViewViewForRow(*this, row, component, nullptr)) return readView(view).value_or("?");
    if (auto attributed = delegate->pickerViewAttributedTitleForRow(*this, row, component)) return attributed->string();
    return delegate->pickerViewTitleForRow(*this, row, component).value_or("?");
}

std::vector<UIAccessibilityElement> UIPickerView::accessibilityElements() const {
    // Reading the titles asks the data source and delegate, which take the picker itself.
    auto& self = const_cast<UIPickerView&>(*this);
    self.ensureLoaded();
    std::vector<UIAccessibilityElement> elements;
    for (long c = 0; c < static_cast<long>(wheels_.size()); ++c) {
        const auto& wheel = *wheels_[c];
        UIAccessibilityElement element;
        element.label = accessibilityLabel();
        element.identifier = accessibilityIdentifier();
        if (wheel.rows > 0) element.value = self.accessibilityTitleForRow(wheel.selected, c);
        element.traits = UIAccessibilityTraitAdjustable;
        if (!isUserInteractionEnabled()) element.traits |= UIAccessibilityTraitNotEnabled;
        element.frame = wheel.frame();
        elements.push_back(std::move(element));
    }
    return elements;
}

}  // namespace uikit
