#pragma once
// The map marker of a stored listing: at its location, tappable, with the
// listing's texts as user data and its title for assistive readers. A listing
// without a location has no place on the map and gets no marker.

#include <memory>
#include <string_view>

#include "Platform/SDKs/Maps/MapView.hpp"

namespace quelmodal {
class QMDEItem;
}

namespace quelmoapp {

inline constexpr std::string_view kQMAMarkerTitleKey = "kQMAMarkerTitleKey";
inline constexpr std::string_view kQMAMarkerAdvIDKey = "kQMAMarkerAdvIDKey";
inline constexpr std::string_view kQMAMarkerStreetKey = "kQMAMarkerStreetKey";
inline constexpr std::string_view kQMAMarkerObjectTypeLabelKey = "kQMAMarkerObjectTypeLabelKey";

/// Null for a listing without a location.
std::shared_ptr<maps::Marker> marker(const quelmodal::QMDEItem& item);

}  // namespace quelmoapp
