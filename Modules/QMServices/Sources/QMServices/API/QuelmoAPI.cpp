/*
 * Supplies the parts of the request layer that need no templates: its error, the check of a loaded
 * response, and the lookup of the package's resource bundle. The HTTP service built in the header
 * passes each load result through acceptedResponse before completing.
 */
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"

#include <atomic>

#include "Modules/Groundwork/Sources/Bundle+Extensions.hpp"
#include "Modules/Groundwork/Sources/Functions.hpp"
#include "Platform/OSLog/OSLog.hpp"

namespace qmservices {

namespace {

constexpr std::string_view packageName = "QMServices";

// Its address names the library whose folder holds the package's resources.
constexpr char moduleMarker = 0;

}  // namespace

const std::shared_ptr<const QuelmoAPI::Error>& QuelmoAPI::Error::invalidResponse() {
    static const auto* error = new std::shared_ptr<const Error>(std::make_shared<const Error>(Case::invalidResponse));
    return *error;
}

std::string QuelmoAPI::Error::domain() const { return "QMServices.QuelmoAPI.Error"; }

std::string QuelmoAPI::Error::localizedDescription() const {
    return "The operation couldn’t be completed. (" + domain() + " error " + std::to_string(code()) + ".)";
}

std::shared_ptr<foundation::Bundle> moduleBundle() {
    auto code = foundation::Bundle::forAddress(&moduleMarker);
    // No log entry is made on this path; only the step below reports a missing resource bundle.
    if (!code) return nullptr;
    return detail::packageResourcesIfPresent(*code);
}

namespace detail {

std::shared_ptr<foundation::Bundle> packageResourcesIfPresent(const foundation::Bundle& code) {
    // Gives "QMServices_QMServices", the name probed before packageResources is called.
    std::string name = std::string(packageName) + "_" + std::string(packageName);
    // The lookup proper stops the program on a missing bundle; texts fall back to their keys instead.
    if (code.URLForResource(name, "bundle")) return groundwork::packageResources(code, packageName);
    static std::atomic<bool> reported{false};
    // exchange sets the flag and returns its old value in one atomic step, so if several threads
    // find the bundle missing at once, only one of them logs.
    if (!reported.exchange(true)) {
        oslog::Logger("QMServices", "Resources")
            .error("No resource bundle " + name + ".bundle in " + code.bundlePath() + "; texts show their keys");
    }
    return nullptr;
}

foundation::Result<HTTPDataAndResponse> acceptedResponse(foundation::Result<groundwork::DataAndResponse> loaded) {
    // A loading error keeps its own identity, so callers can tell it from invalidResponse.
    if (!loaded) return loaded.error();
    auto [body, response] = std::move(loaded).value();
    auto http = groundwork::cast<std::shared_ptr<const foundation::HTTPURLResponse>>(
        response, QuelmoAPI::Error::invalidResponse());
    if (!http) return http.error();
    int status = http.value()->statusCode();
    // Both ends are included: 200 and 205 pass, while 206 (partial content) and 304 fail.
    if (status < 200 || status > 205) return QuelmoAPI::Error::invalidResponse();
    return HTTPDataAndResponse(std::move(body), std::move(http).value());
}

}  // namespace detail

}  // namespace qmservices
