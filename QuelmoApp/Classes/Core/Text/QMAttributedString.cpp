#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"

#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"

namespace quelmoapp {

foundation::NSAttributedStringAttributes QMAttributedString::Style::attributes() const {
    switch (kind_) {
        case Kind::color:
            return {{std::string(uikit::NSForegroundColorAttributeName), std::get<uikit::UIColor>(payload_)}};
        case Kind::bgColor:
            return {{std::string(uikit::NSBackgroundColorAttributeName), std::get<uikit::UIColor>(payload_)}};
        case Kind::font:
            return {{std::string(uikit::NSFontAttributeName), std::get<uikit::UIFontPtr>(payload_)}};
        case Kind::qmFont:
            return {{std::string(uikit::NSFontAttributeName),
                     ScaledFont::defaultQMFont()->font(std::get<uikit::UIFontTextStyle>(payload_))}};
        case Kind::paragraph:
            return {{std::string(uikit::NSParagraphStyleAttributeName), std::get<uikit::NSParagraphStyle>(payload_)}};
    }
    return {};
}

void QMAttributedString::StringInterpolation::appendLiteral(std::string_view literal) {
    attributedString_.appendAttributedString(foundation::NSAttributedString(std::string(literal)));
}

void QMAttributedString::StringInterpolation::appendInterpolation(std::string_view source,
                                                                  const std::vector<Style>& attributes) {
    foundation::NSAttributedStringAttributes merged;
    for (const auto& style : attributes) {
        for (auto& [name, value] : style.attributes()) merged.insert_or_assign(name, value);
    }
    attributedString_.appendAttributedString(foundation::NSAttributedString(std::string(source), std::move(merged)));
}

void QMAttributedString::StringInterpolation::appendInterpolation(const foundation::NSAttributedString& source) {
    attributedString_.appendAttributedString(source);
}

QMAttributedString operator+(const QMAttributedString& left, const QMAttributedString& right) {
    foundation::NSMutableAttributedString joined;
    joined.appendAttributedString(left.rawValue());
    joined.appendAttributedString(right.rawValue());
    return QMAttributedString(foundation::NSAttributedString(joined));
}

}  // namespace quelmoapp
