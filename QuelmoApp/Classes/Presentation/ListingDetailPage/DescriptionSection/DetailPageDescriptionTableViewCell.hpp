/*
 * Pairs the cell with the small state machine behind its translate button. Translate is a plain
 * value: the cell copies it, steps the copy with start or finish and passes it to setTranslation,
 * which stores it and updates the button. The show-more state is kept apart from it, so a tap on
 * one button leaves the other's state as it was.
 */
#pragma once
// The description row: the styled text collapsed to nine lines under a fade,
// the show-more button and the translate button. The cell keeps its show-more
// and translation states while it lives.

#include <memory>

#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

// Runs from original through translating to translated and back to original. A step that does not
// fit the current state changes nothing.
struct Translate {
    enum class State { original, translating, translated };
    State state = State::original;

    // From translated this goes straight back to original, so one tap handler serves both
    // directions.
    void start() {
        if (state == State::original) state = State::translating;
        else if (state == State::translated) state = State::original;
    }
    // Takes effect only while translating, so a stray call cannot mark an original text as
    // translated.
    void finish() {
        if (state == State::translating) state = State::translated;
    }
    bool isTranslated() const { return state == State::translated; }
    bool isTranslating() const { return state == State::translating; }
    bool operator==(const Translate&) const = default;
};

class DetailPageDescriptionTableViewCell final : public DetailPageTableViewCell {
public:
    // Used both when the row is built and when it is folded again, so the two agree.
    static constexpr long collapsedNumberOfLines = 9;

    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    void showMoreButtonPressed(const std::shared_ptr<foundation::NSObject>& sender);
    void translateButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void layoutSubviews() override;

    std::weak_ptr<uikit::UILabel> descriptionTitle;
    std::weak_ptr<uikit::UILabel> descriptionLabel;
    std::weak_ptr<uikit::UIButton> showMoreButton;
    std::weak_ptr<uikit::UIStackView> showMoreContainerStackView;
    std::weak_ptr<uikit::UIButton> translateButton;
    std::weak_ptr<uikit::NSLayoutConstraint> translateButtonWidthConstraint;
    std::weak_ptr<uikit::UIStackView> translateButtonContainer;

    const Translate& translation() const { return translation_; }
    /// Collapsed (true) or expanded (false) while the text is longer than the label; none when it fits.
    std::optional<bool> showMoreCollapsed() const { return showMoreState_; }
    const std::shared_ptr<DetailPageDescriptionViewModel>& item() const { return item_; }

private:
    void setShowMoreState(std::optional<bool> collapsed);
    void setTranslation(Translate translation);

    std::shared_ptr<DetailPageDescriptionViewModel> item_;
    std::optional<bool> showMoreState_;
    // Kept while the row is expanded, so folding can set it as the mask again. Null until a cut
    // text has been configured.
    std::shared_ptr<quartzcore::CAGradientLayer> labeFadeGradientLayer_;
    Translate translation_;
};

void registerDetailPageDescriptionTableViewCellNib();

}  // namespace quelmoapp
