#pragma once
// Spinning wheels of rows, one per component, side by side. The data source
// gives the counts, the delegate the sizes, the rows' contents (a view, else
// an attributed title, else a title, else "?") and hears when a user's turn of
// a wheel comes to rest on another row. A wheel is a vertical scroll view
// whose release always settles with a row centred in the selection band (a
// rounded grey band drawn behind the wheels; the picker has no background of
// its own, as on the platform),
// and a tap on another row turns the wheel to it; selecting in code moves
// the wheel and tells nobody. Rows that leave the
// wheel give their views back, and the next row asked for is offered one for
// reuse. Counts are read on first use and on reload.
//
// Readers see one adjustable element per wheel, labelled with the picker's
// accessibility label and valued with the selected row's title; the rows
// themselves are no elements. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UIPickerView;
class UIPickerViewWheel;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView& pickerView) = 0;
    virtual long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) = 0;
};

/// Optional throughout; absent methods do what the platform does without them.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual bool implementsWidthForComponent() const { return false; }
    virtual CGFloat pickerViewWidthForComponent(UIPickerView&, long /*component*/) { return 0; }
    virtual bool implementsRowHeightForComponent() const { return false; }
    virtual CGFloat pickerViewRowHeightForComponent(UIPickerView&, long /*component*/) { return 0; }
    virtual std::optional<std::string> pickerViewTitleForRow(UIPickerView&, long /*row*/, long /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<foundation::NSAttributedString> pickerViewAttributedTitleForRow(UIPickerView&, long /*row*/,
                                                                                          long /*component*/) {
        return std::nullopt;
    }
    /// The row's view, which wins over the titles; `reusingView` is a view a row gave back, or null.
    virtual UIViewPtr pickerViewViewForRow(UIPickerView&, long /*row*/, long /*component*/,
                                           const UIViewPtr& /*reusingView*/) {
        return nullptr;
    }
    virtual void pickerViewDidSelectRow(UIPickerView&, long /*row*/, long /*component*/) {}
};

class UIPickerView : public UIView, public UIAccessibilityContainer {
public:
    /// Rows are this high unless the delegate says otherwise.
    static constexpr CGFloat defaultRowHeight = 32;
    /// The height the picker takes when created without one.
    static constexpr CGFloat defaultHeight = 216;

    using UIView::UIView;
    ~UIPickerView() override;
    static std::shared_ptr<UIPickerView> create(CGRect frame = {});

    std::weak_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    std::weak_ptr<UIPickerViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);

    long numberOfComponents();
    long numberOfRowsInComponent(long component);
    /// The delegate's (or the shared) width and the row height of the component.
    CGSize rowSizeForComponent(long component);
    void reloadAllComponents();
    /// Reads the component's row count again; the selection stays when it still exists.
    void reloadComponent(long component);

    /// Turns the wheel to the row (animated on the clock); rows outside the component are ignored.
    void selectRow(long row, long component, bool animated);
    /// -1 for a component without rows or a component that does not exist.
    long selectedRowInComponent(long component);
    /// The view showing the row while it is on the wheel, else null.
    UIViewPtr viewForRow(long row, long component);
    /// The wheel of a component (its scroll view), for drivers and tests.
    std::shared_ptr<UIView> wheelForComponent(long component);

    void layoutSubviews() override;

    /// What a reader reads for a row: its title (of the attributed title, the title, or the
    /// row view's accessibility label or text), else "?"; none for a row that does not exist.
    std::optional<std::string> accessibilityTitleForRow(long row, long component);
    bool isAccessibilityElement() const override { return false; }
    /// One element per wheel, in the picker's coordinates.
    std::vector<UIAccessibilityElement> accessibilityElements() const override;

private:
    friend class UIPickerViewWheel;
    void ensureLoaded();
    void layoutWheels();
    void placeSelectionBand();
    void configureWheel(long component);
    UIViewPtr makeRowView(long row, long component, const UIViewPtr& reusable);
    void wheelDidSettle(long component, long row);

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    std::vector<std::shared_ptr<UIPickerViewWheel>> wheels_;
    UIViewPtr selectionBand_;
    bool loaded_ = false;
};

}  // namespace uikit
