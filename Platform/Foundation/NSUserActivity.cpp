#include "Platform/Foundation/NSUserActivity.hpp"

namespace foundation {

std::shared_ptr<NSUserActivity> NSUserActivity::create(std::string activityType) {
    return std::shared_ptr<NSUserActivity>(new NSUserActivity(std::move(activityType)));
}

}  // namespace foundation
