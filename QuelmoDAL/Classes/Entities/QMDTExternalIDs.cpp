#include "QuelmoDAL/Classes/Entities/QMDTExternalIDs.hpp"

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RegularExpression.hpp"
#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"

namespace quelmodal {

namespace {

constexpr std::string_view propertyReferencePattern = R"((?!^.*###\s+$)^[a-z0-9-]{3,80}#.{0,80}#.{0,80}#.{0,80}$)";

// Compiled once: the pattern is constant and a compiled expression may be shared.
const foundation::RegularExpression& propertyReferenceExpression() {
    static const foundation::RegularExpression* expression = [] {
        auto compiled = foundation::RegularExpression::create(propertyReferencePattern);
        if (!compiled) foundation::fatalError("the property reference pattern does not compile");
        return new foundation::RegularExpression(std::move(compiled).value());
    }();
    return *expression;
}

}  // namespace

bool hasPropertyReferenceShape(std::string_view reference) {
    return propertyReferenceExpression().firstMatch(reference).has_value();
}

foundation::Result<QMDTExternalIDs> QMDTExternalIDs::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTExternalIDs ids;
    if (auto r = decodeIfPresent(container, ids.propertyReferenceId, "propertyReferenceId"); !r) return r.error();
    if (ids.propertyReferenceId && !hasPropertyReferenceShape(*ids.propertyReferenceId))
        ids.propertyReferenceId.reset();
    if (auto r = decodeIfPresent(container, ids.displayPropertyReferenceID, "displayPropertyReferenceId"); !r)
        return r.error();
    return ids;
}

}  // namespace quelmodal
