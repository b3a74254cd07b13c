// URLs: parsing, resolution against a base and components. The input is a base
// and a reference separated by the first newline. Never a crash; a resolved URL's
// text reads back as the same scheme, host and port, and components built from
// a URL's text give a text that parses.

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::URL;
using foundation::URLComponents;

namespace {

void checkReadsBack(const URL& url) {
    auto again = URL::create(url.absoluteString());
    if (url.absoluteString().empty()) return;
    quelmofuzz::check(again.has_value(), "a URL's text parses");
    quelmofuzz::check(again->scheme() == url.scheme(), "a URL's text keeps its scheme");
    quelmofuzz::check(again->host() == url.host(), "a URL's text keeps its host");
    quelmofuzz::check(again->port() == url.port(), "a URL's text keeps its port");
    quelmofuzz::check(again->absoluteString() == url.absoluteString(), "a URL's text is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view first = input.substr(0, newline);
    auto base = URL::create(first);
    if (base) {
        checkReadsBack(*base);
        (void)base->pathComponents();
        (void)base->lastPathComponent();
        (void)base->pathExtension();
        (void)base->deletingLastPathComponent();
        auto components = URLComponents::create(*base, false);
        (void)components.queryItems();
        if (auto text = components.string()) quelmofuzz::check(URL::create(*text).has_value(), "components' text parses");
    }
    if (auto components = URLComponents::create(first)) {
        (void)components->queryItems();
        (void)components->path();
        (void)components->host();
        (void)components->string();
    }
    if (newline == std::string_view::npos || !base) return 0;
    if (auto resolved = URL::create(input.substr(newline + 1), *base)) {
        checkReadsBack(resolved->absoluteURL());
        (void)resolved->path();
    }
    return 0;
}
