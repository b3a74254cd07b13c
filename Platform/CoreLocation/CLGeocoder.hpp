#pragma once
// Forward and reverse geocoding. Answers come from the process-wide geocoding
// source (tests and the application's host set it); without one every request
// fails with CLError network, as without a reachable service.
//
// A geocoder runs one request at a time: it is geocoding from the request until
// just before its completion runs. The completion runs on the main queue,
// exactly once. A request made while another runs fails at once (posted) with
// CLError network and leaves the running one alone. cancelGeocode ends the
// running request with CLError geocodeCanceled; its late answer is dropped. A
// request keeps its geocoder alive until it completes.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLPlacemark.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace corelocation {

using CLGeocodeResult = foundation::Result<std::vector<CLPlacemark>>;
using CLGeocodeCompletionHandler = foundation::UniqueFunction<void(CLGeocodeResult)>;

/// Answers geocoding requests. A reply may be called at once or later, from any
/// thread; a reply dropped without being called answers CLError network.
class CLGeocodingSource {
public:
    using Reply = foundation::UniqueFunction<void(CLGeocodeResult)>;
    virtual ~CLGeocodingSource() = default;
    virtual void reverseGeocodeLocation(const CLLocation& location, Reply reply) = 0;
    virtual void geocodeAddressString(const std::string& address, Reply reply) = 0;
};

class CLGeocoder : public std::enable_shared_from_this<CLGeocoder> {
public:
    static std::shared_ptr<CLGeocoder> create();

    /// Replaces the process's geocoding source (null: none). Requests already
    /// handed to a source stay with it.
    static void setGeocodingSource(std::shared_ptr<CLGeocodingSource> source);
    static std::shared_ptr<CLGeocodingSource> geocodingSource();

    CLGeocoder(const CLGeocoder&) = delete;
    CLGeocoder& operator=(const CLGeocoder&) = delete;

    bool isGeocoding() const;
    void reverseGeocodeLocation(const CLLocation& location, CLGeocodeCompletionHandler completionHandler);
    void geocodeAddressString(const std::string& address, CLGeocodeCompletionHandler completionHandler);
    void cancelGeocode();

    struct Request;

private:
    CLGeocoder() = default;
    std::shared_ptr<Request> begin(CLGeocodeCompletionHandler& completionHandler);
    CLGeocodingSource::Reply replyFor(std::shared_ptr<Request> request);
    void finish(const std::shared_ptr<Request>& request, CLGeocodeResult result, bool fromCancel);

    mutable std::mutex mutex_;
    std::shared_ptr<Request> running_;
};

}  // namespace corelocation
