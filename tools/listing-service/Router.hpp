#pragma once
// Registration of the service's routes. A route is a path below the API root
// without its leading slash ("geo/locations"), or a regular expression for
// paths with identifiers ("sns/inquiries/([^/]+)"). Every route of the API
// passes through the fault injector first; control routes do not.

#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace listingservice {

class FaultInjector;

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Router {
public:
    Router(httplib::Server& server, FaultInjector& faults);

    void get(const std::string& route, Handler handler);
    void post(const std::string& route, Handler handler);
    void put(const std::string& route, Handler handler);
    void patch(const std::string& route, Handler handler);
    void del(const std::string& route, Handler handler);

    /// Routes of the test controls, under "/_control/", never faulted.
    void controlGet(const std::string& name, Handler handler);
    void controlPost(const std::string& name, Handler handler);
    void controlPatch(const std::string& name, Handler handler);
    void controlDelete(const std::string& name, Handler handler);

    FaultInjector& faults() { return faults_; }

private:
    Handler faulted(const std::string& route, Handler handler);

    httplib::Server& server_;
    FaultInjector& faults_;
};

/// Closes the request's connection at once, without an answer.
bool dropConnection(const httplib::Request& request);

}  // namespace listingservice
