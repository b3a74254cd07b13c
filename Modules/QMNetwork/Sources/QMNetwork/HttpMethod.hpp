#pragma once
// The HTTP method of a request, carrying the request's body for the methods
// that have one (post, patch, put).

#include <optional>
#include <string_view>
#include <utility>

namespace qmnetwork {

template <class Body>
class HttpMethod {
public:
    enum class Case { post, patch, put, get, delete_ };

    static HttpMethod post(Body body) { return HttpMethod(Case::post, std::move(body)); }
    static HttpMethod patch(Body body) { return HttpMethod(Case::patch, std::move(body)); }
    static HttpMethod put(Body body) { return HttpMethod(Case::put, std::move(body)); }
    static HttpMethod get() { return HttpMethod(Case::get, std::nullopt); }
    static HttpMethod delete_() { return HttpMethod(Case::delete_, std::nullopt); }

    Case kind() const { return kind_; }
    /// True for post, patch and put.
    bool carriesBody() const { return kind_ == Case::post || kind_ == Case::patch || kind_ == Case::put; }
    /// The carried body; null for get and delete.
    const Body* body() const { return body_ ? &*body_ : nullptr; }

    /// The method's text: "POST", "PATCH", "PUT", "GET", "DELETE".
    std::string_view rawValue() const {
        switch (kind_) {
            case Case::post:
                return "POST";
            case Case::patch:
                return "PATCH";
            case Case::put:
                return "PUT";
            case Case::get:
                return "GET";
            case Case::delete_:
                return "DELETE";
        }
        return "GET";
    }

private:
    HttpMethod(Case kind, std::optional<Body> body) : kind_(kind), body_(std::move(body)) {}

    Case kind_;
    std::optional<Body> body_;
};

}  // namespace qmnetwork
