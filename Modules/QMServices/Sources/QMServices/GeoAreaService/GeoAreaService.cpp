#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoAreaService.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"

namespace qmservices::detail {

namespace {

// The default text of an error: the three values of an error of the app's own
// shape, else the platform form with domain, code and description.
std::string describing(const foundation::Error& error) {
    if (const auto* shaped = dynamic_cast<const qmutils::QMError*>(&error)) {
        return shaped->category() + "(message: \"" + shaped->message() + "\", code: " + std::to_string(shaped->code()) +
               ")";
    }
    return qmnetwork::errorDescription(error);
}

}  // namespace

std::string geoLocationFailureLine(const foundation::Error& error) {
    return "Failed to load geo location data: " + describing(error);
}

void onMainQueue(foundation::UniqueFunction<void()> block) {
    foundation::DispatchQueue::main()->async(std::move(block));
}

void offMainQueue(foundation::UniqueFunction<void()> block) {
    if (!foundation::DispatchQueue::main()->isCurrent()) return block();
    foundation::DispatchQueue::global()->async(std::move(block));
}

void inBackground(foundation::UniqueFunction<void()> block) {
    foundation::DispatchQueue::global()->async(std::move(block));
}

}  // namespace qmservices::detail
