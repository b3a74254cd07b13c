#pragma once
// The JSON body of every request to the partner's event service: the app,
// device and locale sections, one location sample for the location event, and
// the SDK's session id. Member names are the JSON names; a member without a
// value is left out (the body never holds null), and the seven measures of a
// location sample are single-precision values.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/Coder.hpp"

namespace plxconnect {

struct AppModel {
    std::string app_instance_id;
    std::optional<std::string> build_number;
    std::optional<std::string> bundle_identifier;
    std::optional<std::string> language_code;
    /// The location authorisation status code as text, "0" to "4".
    std::string location_permission;
    bool manual_optout = false;
    std::int64_t optout_method = 0;
    std::optional<std::string> sdk_build_number;
    std::optional<std::string> sdk_version_number;
    std::optional<std::string> version_number;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(
            field("app_instance_id", &AppModel::app_instance_id), field("build_number", &AppModel::build_number),
            field("bundle_identifier", &AppModel::bundle_identifier), field("language_code", &AppModel::language_code),
            field("location_permission", &AppModel::location_permission),
            field("manual_optout", &AppModel::manual_optout), field("optout_method", &AppModel::optout_method),
            field("sdk_build_number", &AppModel::sdk_build_number),
            field("sdk_version_number", &AppModel::sdk_version_number),
            field("version_number", &AppModel::version_number));
    }
    friend bool operator==(const AppModel&, const AppModel&) = default;
};

struct DeviceModel {
    std::optional<std::string> ad_id;
    bool ad_tracking_enabled = true;
    std::optional<std::string> carrier_name;
    std::string carrier_type;
    std::optional<std::string> mobile_country_code;
    std::optional<std::string> mobile_network_code;
    std::string model;
    std::string os;
    std::string os_version;
    std::int64_t user_interface_idiom = 0;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(
            field("ad_id", &DeviceModel::ad_id), field("ad_tracking_enabled", &DeviceModel::ad_tracking_enabled),
            field("carrier_name", &DeviceModel::carrier_name), field("carrier_type", &DeviceModel::carrier_type),
            field("mobile_country_code", &DeviceModel::mobile_country_code),
            field("mobile_network_code", &DeviceModel::mobile_network_code), field("model", &DeviceModel::model),
            field("os", &DeviceModel::os), field("os_version", &DeviceModel::os_version),
            field("user_interface_idiom", &DeviceModel::user_interface_idiom));
    }
    friend bool operator==(const DeviceModel&, const DeviceModel&) = default;
};

struct LocaleModel {
    std::optional<std::string> country_code;
    std::optional<std::string> language_code;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("country_code", &LocaleModel::country_code),
                               field("language_code", &LocaleModel::language_code));
    }
    friend bool operator==(const LocaleModel&, const LocaleModel&) = default;
};

struct PayloadModel {
    float altitude = 0;
    float horizontal_accuracy = 0;
    float vertical_accuracy = 0;
    float latitude = 0;
    float course = 0;
    /// The building floor; 0 without floor information.
    std::int64_t floor = 0;
    float speed = 0;
    /// The time of the fix, "yyyy-MM-dd'T'HH:mm:ssZZZZZ" in the device's zone.
    std::string timestamp;
    float longitude = 0;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("altitude", &PayloadModel::altitude),
                               field("horizontal_accuracy", &PayloadModel::horizontal_accuracy),
                               field("vertical_accuracy", &PayloadModel::vertical_accuracy),
                               field("latitude", &PayloadModel::latitude), field("course", &PayloadModel::course),
                               field("floor", &PayloadModel::floor), field("speed", &PayloadModel::speed),
                               field("timestamp", &PayloadModel::timestamp),
                               field("longitude", &PayloadModel::longitude));
    }

    /// Equal when every field but the timestamp is; a NaN measure is never equal,
    /// so a payload holding one is unequal even to itself.
    friend bool operator==(const PayloadModel& a, const PayloadModel& b);
};

struct RequestModel {
    AppModel app;
    DeviceModel device;
    LocaleModel locale;
    /// Only in the location event.
    std::optional<PayloadModel> payload;
    std::string session_id;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("app", &RequestModel::app), field("device", &RequestModel::device),
                               field("locale", &RequestModel::locale), field("payload", &RequestModel::payload),
                               field("session_id", &RequestModel::session_id));
    }
    friend bool operator==(const RequestModel&, const RequestModel&) = default;
};

/// The sample of a location: its measures narrowed to single precision (to
/// nearest), its floor level or 0, and its own timestamp as text.
PayloadModel makePayloadModel(const corelocation::CLLocation& location);

}  // namespace plxconnect
