#pragma once
// Views that draw a fixed shadow or rounded corners again whenever their size changes.

#include "Platform/UIKit/UIView.hpp"

namespace quelmoapp {

/// Radius 10 and a soft black shadow on a rounded path.
class TableCellShadowView : public uikit::UIView {
public:
    explicit TableCellShadowView(uikit::CGRect frame = {});
    explicit TableCellShadowView(uikit::UICoder& coder);

protected:
    void boundsDidChangeSize() override;
};

/// The search mask's text fields; made only from interface files.
class QMASearchMaskTextEditShadow : public uikit::UIView {
public:
    explicit QMASearchMaskTextEditShadow(uikit::UICoder& coder);
    bool accessibilityElementsHidden() const { return true; }

protected:
    void boundsDidChangeSize() override;
};

/// Continuous corners of radius 10.
class RoundedCornersView : public uikit::UIView {
public:
    explicit RoundedCornersView(uikit::CGRect frame = {});
    explicit RoundedCornersView(uikit::UICoder& coder);

protected:
    void boundsDidChangeSize() override;
};

}  // namespace quelmoapp
