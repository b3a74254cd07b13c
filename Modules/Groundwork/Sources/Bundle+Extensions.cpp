/*
 * Finds a package's resource bundle by its doubled name and then opens it; if either step fails
 * the program ends, so callers never receive a null pointer.
 */
#include "Modules/Groundwork/Sources/Bundle+Extensions.hpp"

#include <string>

#include "Platform/Foundation/Exception.hpp"

namespace groundwork {

std::shared_ptr<foundation::Bundle> packageResources(const foundation::Bundle& bundle, std::string_view packageName) {
    std::string resourceName = std::string(packageName) + "_" + std::string(packageName);
    auto url = bundle.URLForResource(resourceName, "bundle");
    // Has to come before `*url` is read, which needs a value.
    if (!url) foundation::fatalError("No resource bundle " + resourceName + ".bundle in " + bundle.bundlePath());
    auto resources = foundation::Bundle::create(*url);
    if (!resources) foundation::fatalError("Cannot open the resource bundle " + url->absoluteString());
    return resources;
}

}  // namespace groundwork
