#include "QuelmoApp/Classes/UIKitExtensions/UILabel+Measurement.hpp"

#include <cmath>
#include <optional>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"

namespace quelmoapp {

namespace {

// An unbounded extent for measuring: half the largest finite double.
constexpr double kLabelMeasureUnbounded = 8.988465674311579e307;

struct LabelTextFrameAttributes {
    double width = 0;
    std::optional<std::string> string;
    std::optional<foundation::NSAttributedString> attributedString;
    foundation::NSAttributedStringAttributes attributes;
    long lineBreakingMode = 0;
};

struct LabelTextFrame {
    explicit LabelTextFrame(LabelTextFrameAttributes attributes) : attributes_(std::move(attributes)) {}

    void calculate() {
        const uikit::CGSize box{attributes_.width, kLabelMeasureUnbounded};
        const uikit::CGSize unbounded{kLabelMeasureUnbounded, kLabelMeasureUnbounded};
        constexpr unsigned options = uikit::NSStringDrawingUsesLineFragmentOrigin;
        if (attributes_.string) {
            height_ =
                uikit::boundingRectWithSize(*attributes_.string, box, options, attributes_.attributes).size.height;
            width_ =
                uikit::boundingRectWithSize(*attributes_.string, unbounded, options, attributes_.attributes).size.width;
        } else if (attributes_.attributedString) {
            height_ = uikit::attributedStringBoundingRect(*attributes_.attributedString, box, options).size.height;
            width_ = uikit::attributedStringBoundingRect(*attributes_.attributedString, unbounded, options).size.width;
        }
        height_ = roundTillHalf(height_);
        width_ = roundTillHalf(width_);
    }

    double width() const { return width_; }
    double height() const { return height_; }

private:
    LabelTextFrameAttributes attributes_;
    double width_ = 0;
    double height_ = 0;
};

}  // namespace

double roundTillHalf(double value) {
    const auto whole = static_cast<double>(static_cast<long long>(value));
    return value - whole >= 0.5 ? whole + 1 : whole + 0.5;
}

bool isAttributedTextTruncated(const uikit::UILabel& label) {
    auto text = label.attributedText();
    if (!text) return false;
    LabelTextFrameAttributes attributes;
    attributes.attributedString = std::move(text);
    attributes.width = label.bounds().size.width;
    LabelTextFrame frame(std::move(attributes));
    frame.calculate();
    return frame.height() > label.bounds().size.height;
}

std::string stringId(const uikit::UILabel&) { return {}; }

void setStringId(uikit::UILabel& label, const std::string& key) { label.setText(foundation::NSLocalizedString(key)); }

std::string attributedStringId(const uikit::UILabel&) { return {}; }

void setAttributedStringId(uikit::UILabel& label, const std::string& key) {
    label.setAttributedText(foundation::NSAttributedString(foundation::NSLocalizedString(key)));
}

uikit::UIColor QMASwiftUtilities::colorWithRed(long red, long green, long blue, double alpha) {
    return uikit::UIColor(static_cast<double>(red) / 255.0, static_cast<double>(green) / 255.0,
                          static_cast<double>(blue) / 255.0, alpha);
}

}  // namespace quelmoapp
