#pragma once
// One picture of a stored listing, and the transformer through which the
// listing's picture list is stored as one secure keyed archive.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

/// Immutable; shared between threads freely.
class QMDEListingPicture {
public:
    /// The name archives carry for the class.
    static constexpr std::string_view archiveClassName = "QuelmoDAL.QMDEListingPicture";

    QMDEListingPicture(foundation::URL url, std::string title) : url_(std::move(url)), title_(std::move(title)) {}

    const foundation::URL& url() const { return url_; }
    const std::string& title() const { return title_; }

    static bool supportsSecureCoding() { return true; }
    /// "url" (URL object) and "title" (text object).
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    /// None when either entry is missing or of another class.
    static std::shared_ptr<QMDEListingPicture> initWithCoder(foundation::NSKeyedUnarchiver& coder);

private:
    foundation::URL url_;
    std::string title_;
};

/// Stores a list of pictures; the object model names it by this class name. The store's
/// forward direction (transformedValue) archives, the reverse one unarchives.
class QMDEListingPictureValueTransformer : public coredata::NSSecureUnarchiveFromDataTransformer {
public:
    /// Registers the classes its archives hold.
    QMDEListingPictureValueTransformer();
    /// The list class and QMDEListingPicture.
    std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const override;
    /// A list of pictures to archive bytes; null for anything else or a failed archive.
    foundation::Value transformedValue(const foundation::Value& value) const override;
    /// Archive bytes to the list of pictures; null for anything else.
    foundation::Value reverseTransformedValue(const foundation::Value& value) const override;
};

}  // namespace quelmodal
