/*
 * Turns stored attachments into archive bytes and back. Writing checks that the value is a list of
 * attachments before archiving it; each attachment puts its URL, title and kind number under the
 * keys "url", "title" and "type", which decoding reads again, so both sides must change together.
 */
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"

#include "QuelmoDAL/Classes/Helpers/ArchivedLists.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

namespace quelmodal {

using foundation::Value;

// Relies on the kinds running from 0 without gaps and on virtualTour being the highest: 6 gives
// virtualTour, 7 and -1 give none. A kind added above it must also move this bound.
std::optional<QMDEAttachment::AttachmentType> attachmentTypeFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > rawValue(QMDEAttachment::AttachmentType::virtualTour)) return std::nullopt;
    return static_cast<QMDEAttachment::AttachmentType>(raw);
}

void QMDEAttachment::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    if (url_) {
        coder.encodeObject(*url_, "url");
    } else {
        coder.encodeObject(Value(), "url");
    }
    coder.encodeObject(title_ ? Value(*title_) : Value(), "title");
    coder.encodeInteger(rawValue(type_), "type");
}

std::shared_ptr<QMDEAttachment> QMDEAttachment::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto url = coder.decodeURLForKey("url");
    if (!url) return nullptr;
    // Read as unsigned, as the kind's raw value is: a negative number is out of range too.
    auto type = attachmentTypeFromRawValue(coder.decodeIntegerForKey("type"));
    if (!type) return nullptr;
    return std::make_shared<QMDEAttachment>(std::move(url), coder.decodeStringForKey("title"), *type);
}

QMDEAttachmentValueTransformer::QMDEAttachmentValueTransformer() { registerRuntimeClasses(); }

std::vector<foundation::ArchiveClass> QMDEAttachmentValueTransformer::allowedTopLevelClasses() const {
    return {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::of<QMDEAttachment>()};
}

Value QMDEAttachmentValueTransformer::transformedValue(const Value& value) const {
    if (!isListOf<QMDEAttachment>(value)) return Value();
    return archivedList(value);
}

Value QMDEAttachmentValueTransformer::reverseTransformedValue(const Value& value) const {
    Value list = unarchivedList(value, allowedTopLevelClasses(), true);
    // The allowed classes admit a lone attachment as the top object, so the result is checked
    // again to be a list.
    return isListOf<QMDEAttachment>(list) ? list : Value();
}

}  // namespace quelmodal
