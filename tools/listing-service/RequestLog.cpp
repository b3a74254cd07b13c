#include "tools/listing-service/RequestLog.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

RequestLog& RequestLog::shared() {
    static auto* log = new RequestLog();
    return *log;
}

void RequestLog::record(const httplib::Request& request) {
    using json = nlohmann::json;
    json names = json::array();
    for (const auto& [name, value] : request.headers) names.push_back(name);
    json entry = {{"method", request.method},
                  {"target", request.target},
                  {"headers", names},
                  {"contentType", request.get_header_value("Content-Type")},
                  {"bodySize", request.body.size()},
                  {"bodySha256", sha256Prefix(request.body)}};
    if (request.has_header("Authorization")) {
        const std::string field = request.get_header_value("Authorization");
        entry["authorization"] = {{"scheme", field.substr(0, field.find(' '))}, {"sha256", sha256Prefix(field)}};
    }
    std::lock_guard lock(mutex_);
    if (entries_.size() == capacity) entries_.pop_front();
    entries_.push_back(entry.dump());
}

std::string RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    std::string array = "[";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i) array += ",";
        array += entries_[i];
    }
    return array + "]";
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void registerRequestLogRoutes(Router& router) {
    router.controlGet("requests", [](const httplib::Request&, httplib::Response& response) {
        sendJson(response, 200, RequestLog::shared().entries());
    });
    router.controlDelete("requests", [](const httplib::Request&, httplib::Response& response) {
        RequestLog::shared().clear();
        response.status = 204;
    });
}

}  // namespace listingservice
