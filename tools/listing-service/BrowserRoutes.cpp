// The page the in-app browser's tests navigate from: "web/browser/links"
// links a listing's page over the service itself and addresses of schemes a
// browser must not follow from a page (a script, a local file, a mail draft).

#include <httplib.h>

#include <string>

#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

std::string browserLinksWebPage() {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Links</title></head>\n<body>\n"
           "<h1>Links</h1>\n"
           "<a id=\"listing\" href=\"/web/en/listing/3000000001\">A listing</a>\n"
           "<a id=\"script\" href=\"javascript:void(document.title='run')\">Run a script</a>\n"
           "<a id=\"file\" href=\"file:///etc/hosts\">A local file</a>\n"
           "<a id=\"mail\" href=\"mailto:info@quelmo.test\">Write to us</a>\n"
           "</body></html>\n";
}

}  // namespace

void registerBrowserRoutes(Router& router) {
    router.get("web/browser/links", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(browserLinksWebPage(), "text/html; charset=utf-8");
    });
}

}  // namespace listingservice
