#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/MainView.hpp"

#include <utility>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Components/LocationPickerComponents.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/TagsCollectionView/TagsCollectionView.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIApplication+Extensions.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/TableView/AnyTableSection.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIFeedbackGenerator.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace searchlocationpicker {

using namespace declarativeui;
using qmuiutils::Color;
using Event = qmutils::TrackingEvent::SearchLocationPicker;
using LocationType = Event::LocationType;

namespace {

auto& mainViewFonts() { return qmuiutils::Font::quelmo(); }

// A row item of a table section: sections identify rows by `id()`.
struct LocationItem {
    GeoLocation location;
    std::string id() const { return location.id; }
};
struct CombinedItem {
    CombinedLocations value;
    std::string id() const { return value.id; }
};

// One section of geographic locations, rows by display name and area type.
AnyView locationSection(std::string title, const std::vector<GeoLocation>& items, const std::string& highlightedText,
                        std::function<void(const GeoLocation&)> onAction) {
    std::vector<LocationItem> rows;
    for (const auto& location : items) rows.push_back({location});
    return qmuiutils::AnyTableSection<LocationItem>(
        std::move(title), std::move(rows),
        [highlightedText](const LocationItem& item) -> AnyView {
            return ListItemView{item.location.name(), qmservices::description(item.location.type), highlightedText,
                                ListItemView::ItemType::location};
        },
        [onAction](const LocationItem& item) { onAction(item.location); });
}

void closeKeyboard() { qmuiutils::endEditing(*uikit::UIApplication::sharedApplication()); }

std::string joinedNames(const CombinedLocations& search) {
    std::string names;
    for (const auto& location : search.locations) {
        if (!names.empty()) names += ", ";
        names += location.name();
    }
    return names;
}

}  // namespace

void applyLocationPickerAppearance() {
    uikit::UITableView::appearance().separatorColor = uikit::UIColor::clearColor();
    uikit::UIScrollView::appearance().keyboardDismissModeOnDrag = true;
    uikit::UINavigationBarAppearance appearance;
    appearance.shadowColor = uikit::UIColor::clearColor();
    appearance.backgroundColor = uikit::UIColor::systemBackgroundColor();
    uikit::UINavigationBar::appearance().standardAppearance = appearance;
    uikit::UINavigationBar::appearance().scrollEdgeAppearance = appearance;
    if (systemVersionAtLeast15()) uikit::UITableView::appearance().sectionHeaderTopPadding = 0;
}

MainView::MainView(std::vector<GeoLocation> selectedLocations, LocationService locationService,
                   std::vector<std::string> searchHistory, bool isReturningUser, ViewModel::OnComplete onComplete)
    : MainView(ViewModel::create(std::move(selectedLocations), std::move(searchHistory), isReturningUser,
                                 std::move(locationService), std::move(onComplete))) {}

MainView::MainView(std::shared_ptr<ViewModel> viewModel) : model(std::move(viewModel)) {
    applyLocationPickerAppearance();
}

void MainView::track(Event event) const {
    if (onEventTrack) onEventTrack(event);
}

void MainView::confirm() const {
    if (model->selectedLocations.get().size() > 1) track(Event::selectLocation(LocationType::multiple));
    model->complete(std::nullopt);
}

AnyView MainView::searchField() const {
    auto m = model.get();
    Binding<std::string> term([m] { return m->searchTerm.get(); },
                              [m](std::string text) { m->searchTerm.set(std::move(text)); });
    if (!systemVersionAtLeast15()) {
        return TextField("search.geoArea.placeholder", term).disableAutocorrection().font(mainViewFonts().body());
    }
    AnyView placeholder;
    if (m->searchTerm.get().empty()) {
        // Grey 60 rather than 40: a placeholder is read too, and grey 40 on white is too faint.
        placeholder = HStack({Text("search.geoArea.placeholder")
                                  .font(mainViewFonts().body())
                                  .foregroundColor(Color::quelmoGrey60())
                                  .accessibilityHidden(),
                              Spacer()});
    }
    return TextField("", term)
        .focused(focused.binding())
        .disableAutocorrection()
        .font(mainViewFonts().body())
        .accessibilityLabel(foundation::Bundle::mainBundle()->localizedStringForKey("search.geoArea.placeholder"))
        .background(placeholder);
}

AnyView MainView::trailingItem() const {
    auto m = model.get();
    if (!m->selectedLocations.get().empty()) {
        auto self = *this;
        return Button(Text("watchlist.buttonbaritem.done").font(mainViewFonts().subheadline()),
                      [self] { self.confirm(); });
    }
    if (!m->searchTerm.get().empty()) {
        return Button(ImageSystemName("xmark.circle.fill")
                          .resizable()
                          .frame(18, 18)
                          .padding()
                          .foregroundColor(Color::quelmoGrey40()),
                      [m] { m->searchTerm.set(std::string()); })
            .accessibilityLabel(foundation::Bundle::mainBundle()->localizedStringForKey("button.delete"));
    }
    return EmptyView();
}

// The bar row: the back chevron, the search field and the trailing item.
AnyView MainView::bar() const {
    auto mode = presentationMode.get();
    auto back =
        Button(HStack({ImageSystemName("chevron.backward").foregroundColor(uikit::UIColor::labelColor()), Spacer()},
                      VerticalAlignment::center)
                   .frame(44, 44),
               [mode] { mode.dismiss(); })
            .accessibilityLabel(foundation::Bundle::mainBundle()->localizedStringForKey("button.back"));
    auto field = HStack({searchField(), Spacer()}, VerticalAlignment::center).padding(EdgeInsets{0, -16, 0, 0});
    return HStack({std::move(back), std::move(field), trailingItem()}, VerticalAlignment::center)
        .frame(std::nullopt, 44)
        .padding(EdgeInsets{0, 8, 0, 8});
}

AnyView MainView::list() const {
    auto m = model.get();
    const std::string term = m->searchTerm.get();
    auto self = *this;
    if (!m->matchingLocations.get().empty()) {
        return List({locationSection("location.screen.suggestions.location.title", m->matchingLocations.get(), term,
                                     [self, m](const GeoLocation& location) {
                                         m->select(location);
                                         m->searchTerm.set(std::string());
                                         self.track(Event::selectLocation(LocationType::custom));
                                         closeKeyboard();
                                     })});
    }
    ViewList sections;
    const CurrentLocationState state = m->currentLocationState.get();
    sections.add(qmuiutils::AnyTableSection<CombinedItem>(
        "location.screen.suggestions.title", {CombinedItem{CombinedLocations::make({})}},
        [state](const CombinedItem&) -> AnyView {
            return AnyView(CurrentLocationView{state}).foregroundColor(uikit::UIColor::labelColor());
        },
        [self, m](const CombinedItem&) {
            if (auto current = m->currentLocation()) {
                m->complete(*current);
                self.track(Event::selectLocation(LocationType::current));
            } else {
                m->fetchCurrentLocation(true);
            }
        }));
    sections.addIf(!m->recentSearches.get().empty(), [&] {
        std::vector<CombinedItem> rows;
        for (const auto& search : m->recentSearches.get()) rows.push_back({search});
        return AnyView(qmuiutils::AnyTableSection<CombinedItem>(
            "location.screen.recent.locations.title", std::move(rows),
            [term](const CombinedItem& item) -> AnyView {
                return ListItemView{joinedNames(item.value), "", term, ListItemView::ItemType::history};
            },
            [self, m](const CombinedItem& item) {
                m->selectMultiple(item.value.locations);
                m->searchTerm.set(std::string());
                self.track(Event::selectLocation(LocationType::recent));
                closeKeyboard();
            }));
    });
    sections.addIf(!m->returningUser.get(), [&] {
        return locationSection("location.screen.popular.locations.title", m->popularLocations.get(), term,
                               [self, m](const GeoLocation& location) {
                                   m->select(location);
                                   m->searchTerm.set(std::string());
                                   self.track(Event::selectLocation(LocationType::popular));
                                   closeKeyboard();
                               });
    });
    return List(std::move(sections));
}

AnyView MainView::confirmBar() const {
    auto self = *this;
    auto label = ZStack({Rectangle().fill(Color::quelmoMagenta50CTA()).frame(std::nullopt, 50),
                         HStack({Spacer(),
                                 Text("more.account.signup.continue")
                                     .font(mainViewFonts().title3())
                                     .foregroundColor(uikit::UIColor::whiteColor()),
                                 Spacer()})})
                     .clipShape(RoundedRectangle(4));
    return Button(std::move(label), [self] { self.confirm(); }).padding(EdgeInsets{0, 16, 8, 16});
}

AnyView MainView::body() const {
    auto m = model.get();
    const bool hasSelection = !m->selectedLocations.get().empty();
    auto chips = qmuiutils::TagsCollectionView<GeoLocation>(
        m->selectedLocations.get(), [m](const GeoLocation& location) -> AnyView {
            return SelectedLocationView{
                location, [m, location] {
                    m->deselect(location);
                    uikit::UIImpactFeedbackGenerator(uikit::UIImpactFeedbackStyle::light).impactOccurred();
                }};
        });
    ViewList content;
    content.add(bar());
    content.add(AnyView(chips).padding(EdgeInsets{8, 16, 0, 16}));
    content.addIf(hasSelection,
                  [] { return declarativeui::Color(uikit::UIColor::clearColor()).frame(std::nullopt, 8); });
    content.add(Rectangle().fill(Color::quelmoGrey0()).frame(std::nullopt, 1));
    content.add(list());
    content.addIf(hasSelection, [&] { return confirmBar(); });
    content.add(Spacer(0));

    auto self = *this;
    auto focus = focused;
    Binding<bool> alertShown(
        [m] { return m->currentLocationState.get().kind == CurrentLocationState::Case::invalidPermissions; },
        [](bool) {});
    return NavigationView(
               VStack(std::move(content), HorizontalAlignment::leading, 0)
                   .alert(
                       "locationAuthorization.activate.title", alertShown,
                       {AlertButton::defaultButton("button.ok",
                                                   [m] { m->currentLocationState.set(CurrentLocationState::idle()); }),
                        AlertButton::defaultButton("button.openSettings",
                                                   [m] {
                                                       m->currentLocationState.set(CurrentLocationState::idle());
                                                       if (auto settings = foundation::URL::create(
                                                               std::string(uikit::UIApplicationOpenSettingsURLString)))
                                                           uikit::UIApplication::sharedApplication()->open(*settings);
                                                   })},
                       "locationAuthorization.activate.message")
                   .navigationBarTitleDisplayModeInline()
                   .navigationBarBackButtonHidden()
                   .onAppear([self, m, focus] {
                       self.track(Event::screen());
                       m->fetchCurrentLocation(false);
                       if (systemVersionAtLeast15() && m->selectedLocations.get().empty()) {
                           foundation::DispatchQueue::main()->asyncAfter(0.3, [focus] { focus.set(true); });
                       }
                   }))
        .navigationViewStyleStack();
}

}  // namespace searchlocationpicker
