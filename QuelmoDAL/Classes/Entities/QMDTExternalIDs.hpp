#pragma once
// The property's references in the advertiser's own systems: a structured
// reference, kept only when it has the reference shape, and the reference shown
// to users, kept as sent.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

struct QMDTExternalIDs {
    /// Empty when absent, null, or not of the reference shape.
    std::optional<std::string> propertyReferenceId;
    /// Read from "displayPropertyReferenceId".
    std::optional<std::string> displayPropertyReferenceID;

    static foundation::Result<QMDTExternalIDs> decode(foundation::Decoder& decoder);
};

/// Whether a reference has the shape: a prefix of 3 to 80 lower-case letters, digits or
/// "-", then three parts of "#" and up to 80 characters on one line, and not ending in
/// "###" followed by white space.
bool hasPropertyReferenceShape(std::string_view reference);

}  // namespace quelmodal
