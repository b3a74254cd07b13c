#pragma once
// The advertiser block of the contact form: one wrapped label per line, laid
// out from the top; the same layout gives the form the height of its row.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace quelmoapp {

inline constexpr uikit::CGFloat labelInitalYCoordinate = 12;
inline constexpr uikit::CGFloat labelLeftInset = 17;
inline constexpr uikit::CGFloat labelHeight = 25;
inline constexpr uikit::CGFloat labelFontSize = 16;
inline constexpr uikit::CGFloat labelSpacing = 5;
inline constexpr uikit::CGFloat containerTitle = 20;
/// The height of the empty entry that closes every non-empty layout.
inline constexpr uikit::CGFloat contactSectionSpacerHeight = 45;

/// One label per text, fitted to `width` less five insets, each with its height plus the
/// spacing, then the spacer entry; no entries for no texts.
std::vector<std::pair<std::shared_ptr<uikit::UILabel>, uikit::CGFloat>> labels(const std::vector<std::string>& texts,
                                                                               uikit::CGFloat width);

class QMAContactFormContactSectionView : public uikit::UIView {
public:
    /// With a zero frame.
    explicit QMAContactFormContactSectionView(std::vector<std::string> contactData);
    /// From an archive: no lines.
    explicit QMAContactFormContactSectionView(uikit::UICoder& coder);

    const std::vector<std::string>& contactData() const { return contactData_; }
    const std::vector<uikit::CGFloat>& heights() const { return heights_; }

    /// Rebuilds the labels for the view's own width; no lines is a programming error.
    void configure();
    /// 0 without lines; else the entries' heights plus the label height and the title space.
    uikit::CGFloat height() const;

private:
    std::vector<std::string> contactData_;
    std::vector<uikit::CGFloat> heights_;
};

}  // namespace quelmoapp
