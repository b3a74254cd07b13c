/*
 * Reads and writes an alert record through its keyed attributes, converting between stored values
 * and typed lists. The preview methods build on the raw accessors: adding an image reads the list,
 * changes a copy and writes the whole list back.
 */
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"

#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmodal {

using foundation::Value;

coredata::NSFetchRequest QMDESNSSubscription::fetchRequest() {
    return coredata::NSFetchRequest(std::string(entityName));
}

std::optional<std::vector<foundation::URL>> QMDESNSSubscription::previewImageURLsRaw() const {
    Value value = valueForKey("previewImageURLsRaw");
    const Value::Array* list = value.asArray();
    if (!list) return std::nullopt;
    std::vector<foundation::URL> urls;
    for (const auto& element : *list) {
        // Elements of another class are skipped, so the result can be shorter than the stored
        // list.
        if (auto url = element.objectAs<foundation::URL>()) urls.push_back(*url);
    }
    return urls;
}

void QMDESNSSubscription::setPreviewImageURLsRaw(const std::optional<std::vector<foundation::URL>>& urls) {
    // None stores null while an empty vector stores an empty list, and the getter keeps the two
    // apart.
    if (!urls) {
        setValueForKey(Value(), "previewImageURLsRaw");
        return;
    }
    Value::Array list;
    list.reserve(urls->size());
    for (const auto& url : *urls) list.push_back(Value::object(std::make_shared<foundation::URL>(url)));
    setValueForKey(Value(std::move(list)), "previewImageURLsRaw");
}

std::shared_ptr<QMDESearchParameter> QMDESNSSubscription::parameter() const {
    return std::dynamic_pointer_cast<QMDESearchParameter>(objectForKey("parameter"));
}

void QMDESNSSubscription::setParameter(const std::shared_ptr<QMDESearchParameter>& parameter) {
    setObjectForKey(parameter, "parameter");
}

std::vector<std::shared_ptr<QMDEItem>> QMDESNSSubscription::itemsArray() const {
    std::vector<std::shared_ptr<QMDEItem>> items;
    for (const auto& object : objectsForKey("items")) {
        auto item = std::dynamic_pointer_cast<QMDEItem>(object);
        // One foreign object empties the whole answer, unlike the preview list, which drops just
        // the odd element.
        if (!item) return {};
        items.push_back(std::move(item));
    }
    return items;
}

bool QMDESNSSubscription::isLocalSubscription() const { return subscriptionID().value_or("").empty(); }

std::vector<foundation::URL> QMDESNSSubscription::previewImageURLs() const {
    return previewImageURLsRaw().value_or(std::vector<foundation::URL>{});
}

void QMDESNSSubscription::addPreviewImageURL(const foundation::URL& url) {
    std::vector<foundation::URL> urls = previewImageURLs();
    urls.insert(urls.begin(), url);
    // With b, c, d stored, adding a gives a, b, c, d; four exceeds three, so the tail from index 3
    // goes and a, b, c remain.
    if (urls.size() > maximumPreviewImageCount) urls.erase(urls.begin() + maximumPreviewImageCount, urls.end());
    setPreviewImageURLsRaw(urls);
}

}  // namespace quelmodal
