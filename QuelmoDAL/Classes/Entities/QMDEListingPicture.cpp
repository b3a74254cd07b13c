/*
 * Archives a listing picture as two keyed entries and turns lists of pictures into archive bytes
 * and back. The transformer checks the list's type in both directions and answers null when it
 * does not fit, so a caller sees either a list of pictures or nothing.
 */
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"

#include "QuelmoDAL/Classes/Helpers/ArchivedLists.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

namespace quelmodal {

using foundation::Value;

void QMDEListingPicture::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    coder.encodeObject(url_, "url");
    coder.encodeObject(Value(title_), "title");
}

std::shared_ptr<QMDEListingPicture> QMDEListingPicture::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto url = coder.decodeURLForKey("url");
    // A picture is built from both entries or not at all, so url() and title() need no empty state
    // for a failed decode.
    if (!url) return nullptr;
    auto title = coder.decodeStringForKey("title");
    if (!title) return nullptr;
    return std::make_shared<QMDEListingPicture>(std::move(*url), std::move(*title));
}

QMDEListingPictureValueTransformer::QMDEListingPictureValueTransformer() { registerRuntimeClasses(); }

std::vector<foundation::ArchiveClass> QMDEListingPictureValueTransformer::allowedTopLevelClasses() const {
    return {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::of<QMDEListingPicture>()};
}

Value QMDEListingPictureValueTransformer::transformedValue(const Value& value) const {
    if (!isListOf<QMDEListingPicture>(value)) return Value();
    return archivedList(value);
}

Value QMDEListingPictureValueTransformer::reverseTransformedValue(const Value& value) const {
    Value list = unarchivedList(value, allowedTopLevelClasses(), false);
    // The allowed classes include a bare picture as well as the array, so the result must still
    // prove to be a list.
    return isListOf<QMDEListingPicture>(list) ? list : Value();
}

}  // namespace quelmodal
