#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Components/LocationPickerComponents.hpp"

#include <any>
#include <optional>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Bundle+ModuleInternal.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/AttributedString+Bold.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace searchlocationpicker {

using namespace declarativeui;
using qmuiutils::Color;

namespace {
auto& pickerFonts() { return qmuiutils::Font::quelmo(); }

// The circle behind a row's icon.
AnyView iconCircle(AnyView image) {
    return ZStack({Circle().fill(Color::quelmoGrey0()).frame(40, 40), std::move(image)});
}
}  // namespace

bool systemVersionAtLeast15() {
    return foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({15, 0, 0});
}

std::string SelectedLocationView::chipText(const GeoLocation& location) {
    return location.name() + " (" + foundation::capitalized(qmservices::description(location.type)) + ")";
}

AnyView SelectedLocationView::body() const {
    return HStack({TextVerbatim(chipText(location))
                       .font(pickerFonts().headline())
                       .foregroundColor(Color::quelmoWhiteCard())
                       .lineLimit(1)
                       .padding(EdgeInsets{0, 16, 0, 0}),
                   Button(ImageSystemName("xmark.circle.fill")
                              .foregroundColor(uikit::UIColor::systemBackgroundColor())
                              .padding(EdgeInsets{6, 0, 6, 0})
                              .padding(EdgeInsets{0, 0, 0, 8}),
                          onClose)
                       .accessibilityLabel(chipText(location))},
                  VerticalAlignment::center)
        .background(RoundedRectangle(18).fill(Color::quelmoBlue60()));
}

AnyView CurrentLocationView::body() const {
    AnyView tail;
    switch (state.kind) {
        case CurrentLocationState::Case::loading:
            tail = ProgressView();
            break;
        case CurrentLocationState::Case::loaded:
            tail = TextVerbatim(": " + (state.location ? state.location->name() : std::string()))
                       .font(pickerFonts().body());
            break;
        case CurrentLocationState::Case::idle:
        case CurrentLocationState::Case::invalidPermissions:
            tail = Spacer();
            break;
    }
    auto icon =
        iconCircle(ImageSystemName("location").resizable().frame(14, 18).foregroundColor(Color::quelmoGrey60()));
    return VStack(
        {HStack({std::move(icon), HStack({Text("search.currentLocation").font(pickerFonts().body()), std::move(tail)},
                                         VerticalAlignment::center, 0)},
                VerticalAlignment::center)});
}

AnyView ListItemView::imageFor(ItemType type) {
    if (type == ItemType::history) return ImageSystemName("clock.arrow.circlepath");
    return Image("locationPin", Bundle::moduleBundle()).resizable().frame(14, 18);
}

AnyView ListItemView::nameText() const {
    if (!systemVersionAtLeast15()) return TextVerbatim(locationName).font(pickerFonts().body());
    // The styled name's runs joined into one text: the bold part keeps its face and the whole
    // name wraps as one paragraph, so a long name shows in full.
    auto& fonts = pickerFonts();  // registers the brand faces the bold part needs
    auto styled = qmuiutils::partiallyBolded(foundation::NSAttributedString(locationName), highlightedText);
    std::optional<AnyView> name;
    for (const auto& run : styled.runs()) {
        uikit::UIFontPtr font = fonts.body();
        if (auto found = run.attributes.find(uikit::NSFontAttributeName); found != run.attributes.end()) {
            if (const auto* bold = std::any_cast<uikit::UIFontPtr>(&found->second)) font = *bold;
        }
        auto piece = TextVerbatim(run.text).font(font);
        name = name ? *name + piece : piece;
    }
    return name ? *name : TextVerbatim(locationName).font(fonts.body());
}

AnyView ListItemView::body() const {
    return VStack({HStack({iconCircle(imageFor(type).foregroundColor(Color::quelmoGrey60())),
                           nameText().padding(EdgeInsets{0, 8, 0, 8}), Spacer(),
                           TextVerbatim(foundation::capitalized(locationType))
                               .font(pickerFonts().subheadline())
                               .foregroundColor(Color::quelmoGrey60())
                               .padding(EdgeInsets{0, 8, 0, 8})},
                          VerticalAlignment::center)
                       .padding(EdgeInsets{4, 0, 4, 0})});
}

}  // namespace searchlocationpicker
