#pragma once
// Styled text written the way plain text is put together: literal pieces stay
// plain, styled pieces carry a list of styles, and attributed pieces keep
// their own attributes.
//
//     auto header = QMAttributedString::interpolated(
//         styled(count, {Style::qmFont(UIFontTextStyle::headline), Style::color(accent)}), " listings");
//     auto both = header + QMAttributedString(" near you");

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace quelmoapp {

class QMAttributedString {
public:
    /// One text attribute.
    class Style {
    public:
        static Style color(uikit::UIColor color) { return Style(Kind::color, std::move(color)); }
        static Style bgColor(uikit::UIColor color) { return Style(Kind::bgColor, std::move(color)); }
        static Style font(uikit::UIFontPtr font) { return Style(Kind::font, std::move(font)); }
        /// The brand font of the text style, at the text size of the moment the piece is appended.
        static Style qmFont(uikit::UIFontTextStyle textStyle) { return Style(Kind::qmFont, textStyle); }
        static Style paragraph(uikit::NSParagraphStyle style) { return Style(Kind::paragraph, std::move(style)); }

        /// The one attribute name and value this style stands for.
        foundation::NSAttributedStringAttributes attributes() const;

    private:
        enum class Kind { color, bgColor, font, qmFont, paragraph };
        using Payload = std::variant<uikit::UIColor, uikit::UIFontPtr, uikit::UIFontTextStyle, uikit::NSParagraphStyle>;
        Style(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
        Kind kind_;
        Payload payload_;
    };

    /// A text with a list of styles, for interpolated().
    struct StyledPiece {
        std::string source;
        std::vector<Style> attributes;
    };

    /// Collects the pieces of one styled text, in order.
    class StringInterpolation {
    public:
        void appendLiteral(std::string_view literal);
        /// Later styles replace earlier ones of the same attribute; no styles, no attributes.
        void appendInterpolation(std::string_view source, const std::vector<Style>& attributes);
        void appendInterpolation(const foundation::NSAttributedString& source);
        const foundation::NSMutableAttributedString& attributedString() const { return attributedString_; }

    private:
        foundation::NSMutableAttributedString attributedString_;
    };

    QMAttributedString() = default;
    /// Plain text without attributes.
    QMAttributedString(std::string_view text) : rawValue_(std::string(text)) {}  // NOLINT(implicit)
    QMAttributedString(const char* text) : QMAttributedString(std::string_view(text)) {}  // NOLINT(implicit)
    explicit QMAttributedString(const StringInterpolation& interpolation)
        : rawValue_(interpolation.attributedString()) {}
    explicit QMAttributedString(foundation::NSAttributedString rawValue) : rawValue_(std::move(rawValue)) {}

    /// Text, StyledPiece and NSAttributedString pieces joined in order.
    template <class... Pieces>
    static QMAttributedString interpolated(const Pieces&... pieces) {
        StringInterpolation interpolation;
        (appendPiece(interpolation, pieces), ...);
        return QMAttributedString(interpolation);
    }

    const foundation::NSAttributedString& rawValue() const { return rawValue_; }

    friend QMAttributedString operator+(const QMAttributedString& left, const QMAttributedString& right);

private:
    template <class Piece>
    static void appendPiece(StringInterpolation& interpolation, const Piece& piece) {
        if constexpr (std::is_same_v<Piece, StyledPiece>) {
            interpolation.appendInterpolation(piece.source, piece.attributes);
        } else if constexpr (std::is_same_v<Piece, QMAttributedString>) {
            interpolation.appendInterpolation(piece.rawValue());
        } else if constexpr (std::is_base_of_v<foundation::NSAttributedString, Piece>) {
            interpolation.appendInterpolation(piece);
        } else {
            static_assert(std::is_convertible_v<const Piece&, std::string_view>,
                          "a piece is a text, a styled(...) piece or an attributed string");
            interpolation.appendLiteral(std::string_view(piece));
        }
    }

    foundation::NSAttributedString rawValue_;
};

/// A piece of `source` with `styles`, applied in order.
inline QMAttributedString::StyledPiece styled(std::string_view source,
                                              std::initializer_list<QMAttributedString::Style> styles) {
    return {std::string(source), std::vector<QMAttributedString::Style>(styles)};
}

}  // namespace quelmoapp
