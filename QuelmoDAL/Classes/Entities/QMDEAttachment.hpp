#pragma once
// One attachment of a stored listing (document, movie, plan, virtual tour, ...)
// and the transformer through which the listing's attachment list is stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

/// Immutable; shared between threads freely.
class QMDEAttachment {
public:
    static constexpr std::string_view archiveClassName = "QuelmoDAL.QMDEAttachment";

    /// Kinds 0 to 5 are those of the listing document, in its order; 6 is the virtual tour.
    enum class AttachmentType : std::int64_t {
        image = 0,
        document = 1,
        movie = 2,
        plan = 3,
        offerLogo = 4,
        salesBrochure = 5,
        virtualTour = 6
    };

    QMDEAttachment(std::optional<foundation::URL> url, std::optional<std::string> title, AttachmentType type)
        : url_(std::move(url)), title_(std::move(title)), type_(type) {}

    const std::optional<foundation::URL>& url() const { return url_; }
    const std::optional<std::string>& title() const { return title_; }
    AttachmentType type() const { return type_; }

    static bool supportsSecureCoding() { return true; }
    /// "url" and "title" as objects (none when absent), "type" as a whole number.
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    /// None without a "url" or with a "type" outside the kinds; a missing "title" is no caption.
    static std::shared_ptr<QMDEAttachment> initWithCoder(foundation::NSKeyedUnarchiver& coder);

private:
    std::optional<foundation::URL> url_;
    std::optional<std::string> title_;
    AttachmentType type_;
};

constexpr std::int64_t rawValue(QMDEAttachment::AttachmentType type) { return static_cast<std::int64_t>(type); }
/// The kind for 0 to 6, none otherwise.
std::optional<QMDEAttachment::AttachmentType> attachmentTypeFromRawValue(std::int64_t raw);

/// Stores a list of attachments; the object model names it by this class name. An archived
/// attachment that does not decode is left out of the list it stands in, so one bad entry
/// does not lose the others.
class QMDEAttachmentValueTransformer : public coredata::NSSecureUnarchiveFromDataTransformer {
public:
    /// Registers the classes its archives hold.
    QMDEAttachmentValueTransformer();
    /// The list class and QMDEAttachment.
    std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const override;
    /// A list of attachments to archive bytes; null for anything else or a failed archive.
    foundation::Value transformedValue(const foundation::Value& value) const override;
    /// Archive bytes to the list of attachments; null for anything else.
    foundation::Value reverseTransformedValue(const foundation::Value& value) const override;
};

}  // namespace quelmodal
