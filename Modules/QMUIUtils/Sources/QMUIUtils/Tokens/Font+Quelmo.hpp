#pragma once
// The brand text styles for declarative views, on the family "OpenSans" whose
// four files ship in the library's resource bundle. The shared set is made on
// the first read of Font::quelmo() (thread-safe), which registers the font
// files once for the process. Each style is made on its first read and kept;
// the styles and their setters belong to the main thread.

#include <memory>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace qmuiutils {

struct Font {
    class QuelmoFonts {
    public:
        QuelmoFonts();
        QuelmoFonts(const QuelmoFonts&) = delete;
        QuelmoFonts& operator=(const QuelmoFonts&) = delete;

        const uikit::UIFontPtr& largeTitle();
        const uikit::UIFontPtr& title();
        const uikit::UIFontPtr& title2();
        const uikit::UIFontPtr& title3();
        const uikit::UIFontPtr& headline();
        const uikit::UIFontPtr& body();
        const uikit::UIFontPtr& callout();
        const uikit::UIFontPtr& subheadline();
        const uikit::UIFontPtr& footnote();
        const uikit::UIFontPtr& caption();
        void setLargeTitle(uikit::UIFontPtr font) { largeTitle_ = std::move(font); }
        void setTitle(uikit::UIFontPtr font) { title_ = std::move(font); }
        void setTitle2(uikit::UIFontPtr font) { title2_ = std::move(font); }
        void setTitle3(uikit::UIFontPtr font) { title3_ = std::move(font); }
        void setHeadline(uikit::UIFontPtr font) { headline_ = std::move(font); }
        void setBody(uikit::UIFontPtr font) { body_ = std::move(font); }
        void setCallout(uikit::UIFontPtr font) { callout_ = std::move(font); }
        void setSubheadline(uikit::UIFontPtr font) { subheadline_ = std::move(font); }
        void setFootnote(uikit::UIFontPtr font) { footnote_ = std::move(font); }
        void setCaption(uikit::UIFontPtr font) { caption_ = std::move(font); }

    private:
        uikit::UIFontPtr largeTitle_, title_, title2_, title3_, headline_, body_, callout_, subheadline_, footnote_,
            caption_;
    };

    /// The shared set, created (and the fonts registered) on first read; never destroyed.
    static QuelmoFonts& quelmo();
};

/// Registers the four "OpenSans-<weight>.ttf" files of `resources` (Bold, Light,
/// Regular, Semibold) for the process in one call; a missing file is skipped
/// silently, and registration errors print one line to standard output.
void registerQuelmoFonts(const foundation::Bundle& resources);

}  // namespace qmuiutils
