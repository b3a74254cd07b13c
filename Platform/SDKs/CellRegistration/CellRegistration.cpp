#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace cellregistration {

namespace {
// "quelmo::detail::ListingCell<Item>" → "ListingCell".
std::string unqualifiedTypeName(std::string name) {
    if (auto open = name.find('<'); open != std::string::npos) name.erase(open);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}
}  // namespace

std::string classNameOfType(const std::type_info& type) {
    if (auto registered = foundation::ClassRegistry::shared().nameOfClass(type)) return *registered;
    return unqualifiedTypeName(foundation::demangledTypeName(type));
}

namespace detail {

void failTypedDequeue(const std::string& what, const std::string& identifier, const std::string& expectedClass) {
    foundation::fatalError("Failed to dequeue a " + what + " with identifier " + identifier +
                           " matching type " + expectedClass +
                           ". Check that the reuse identifier is registered for that class.");
}

std::shared_ptr<foundation::NSObject> firstTopLevelObjectOfNib(const std::shared_ptr<uikit::UINib>& nib,
                                                               const std::shared_ptr<foundation::NSObject>& owner,
                                                               bool (*matches)(const foundation::NSObject&),
                                                               const std::string& expectedClass) {
    if (nib) {
        for (const auto& object : nib->instantiateWithOwner(owner))
            if (object && matches(*object)) return object;
    }
    foundation::fatalError("The nib " + (nib ? nib->name() : std::string("(none)")) +
                           " holds no top-level object of class " + expectedClass);
}

}  // namespace detail
}  // namespace cellregistration
