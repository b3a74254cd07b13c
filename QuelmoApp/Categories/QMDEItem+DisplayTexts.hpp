#pragma once
// The summary texts of a stored listing: the contact form's preview line,
// the address line, and the surface and room texts that a listing's choose
// type may hide.

#include <optional>
#include <string>
#include <string_view>

namespace quelmodal {
class QMDEItem;
}

namespace quelmoapp {

/// Price • rooms • surface, each part only when the listing has it (a zero is shown).
std::string contactPreviewObjectDetails(const quelmodal::QMDEItem& item);
/// "Street, zip city"; without a street the line starts with the zip.
std::string address(const quelmodal::QMDEItem& item);
/// "85 ㎡", or absent for a kind without surface or no positive surface.
std::optional<std::string> surfaceText(const quelmodal::QMDEItem& item, std::string_view forChoosetype);
/// "4.5", or absent for a kind without rooms or no positive room count.
std::optional<std::string> roomsText(const quelmodal::QMDEItem& item, std::string_view forChoosetype);

}  // namespace quelmoapp
