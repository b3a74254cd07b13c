// "inquiries/contact-request": contact inquiries to the advertiser of one
// listing. A sound inquiry is kept, in arrival order, so a test or a person can
// see what was sent ("_control/contact-requests": the members of an inquiry as
// sent; members it does not know are read past and never kept), and answered
// with its contact request, whose "createdAt" grows with every inquiry.
// Inquiries hold personal data: errors name the field, never its value.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingOverlay.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

using json = nlohmann::json;

constexpr std::size_t maximumInquiryFieldLength = 5000;

// The members the client sends; only these are kept.
constexpr std::string_view inquiryMemberNames[] = {"id",  "firstName", "lastName", "email",    "phone",    "street",
                                                   "zip", "city",      "message",  "language", "platform", "owner"};

// The inquiry's known members, as sent.
json keptInquiryMembers(const json& body) {
    json kept = json::object();
    for (auto name : inquiryMemberNames) {
        const std::string key(name);
        auto member = body.find(key);
        if (member != body.end()) kept[key] = *member;
    }
    return kept;
}

struct KeptInquiry {
    std::string id;
    std::int64_t createdAt = 0;
    json body;
};

struct InquiryBook {
    std::mutex mutex;
    std::deque<KeptInquiry> kept;  // the newest limits::keptInquiries
    std::int64_t lastCreatedAt = 0;
    std::uint64_t nextNumber = 1;
};

bool isBlankInquiryText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A plain address: one "@" with text before it and a dotted domain after it, no blanks.
bool looksLikeEmailAddress(const std::string& text) {
    const auto at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos) return false;
    const std::string domain = text.substr(at + 1);
    const auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == domain.size()) return false;
    return text.find_first_of(" \t\r\n") == std::string::npos;
}

// The contact-form size the listing's document names ("NO_ADDRESS" without one).
std::string contactFormSizeOf(const ListingRecord& record) {
    json entry = json::parse(record.entry, nullptr, false);
    if (!entry.is_object()) return "NO_ADDRESS";
    const json* form = nullptr;
    if (entry.contains("listing") && entry["listing"].is_object() && entry["listing"].contains("contactForm"))
        form = &entry["listing"]["contactForm"];
    if (!form || !form->is_object() || !form->contains("size") || !(*form)["size"].is_string()) return "NO_ADDRESS";
    return (*form)["size"].get<std::string>();
}

// The reason an inquiry is refused, or empty for a sound one.
std::string inquiryFault(const json& body) {
    if (!body.is_object()) return "the body is no JSON object";
    if (body.size() > limits::inquiryMembers)
        return "the inquiry has more than " + std::to_string(limits::inquiryMembers) + " members";
    for (const char* key : {"id", "firstName", "lastName", "message", "platform"}) {
        if (!body.contains(key) || !body[key].is_string()) return std::string("\"") + key + "\" is missing";
        if (isBlankInquiryText(body[key].get<std::string>())) return std::string("\"") + key + "\" is blank";
    }
    for (const auto& [key, value] : body.items()) {
        if (value.is_null()) return "\"" + key + "\" is null";
        if (value.is_string() && value.get<std::string>().size() > maximumInquiryFieldLength)
            return "\"" + key + "\" is longer than 5000 characters";
    }
    for (const char* key : {"email", "phone", "street", "zip", "city", "language", "owner"}) {
        if (body.contains(key) && !body[key].is_string()) return std::string("\"") + key + "\" is no text";
    }
    const bool hasEmail = body.contains("email") && !isBlankInquiryText(body["email"].get<std::string>());
    const bool hasPhone = body.contains("phone") && !isBlankInquiryText(body["phone"].get<std::string>());
    if (!hasEmail && !hasPhone) return "neither \"email\" nor \"phone\" is given";
    if (hasEmail && !looksLikeEmailAddress(body["email"].get<std::string>())) return "\"email\" is no e-mail address";
    if (body.contains("language")) {
        const auto language = body["language"].get<std::string>();
        if (language != "en" && language != "de" && language != "fr" && language != "it")
            return "\"language\" is not one of en, de, fr, it";
    }
    return {};
}

bool hasInquiryText(const json& body, const char* key) {
    return body.contains(key) && body[key].is_string() && !isBlankInquiryText(body[key].get<std::string>());
}

void contactRequest(InquiryBook& book, const ListingData& listings, const httplib::Request& request,
                    httplib::Response& response) {
    const auto type = request.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0) return sendError(response, 415, "the body must be JSON");
    std::string reason;
    auto parsed = parseJsonBody(request.body, reason);
    if (!parsed) return sendError(response, 400, reason);
    const json& body = *parsed;
    if (auto fault = inquiryFault(body); !fault.empty()) return sendError(response, 400, fault);

    const auto* record = listings.find(body["id"].get<std::string>());
    if (!record) return sendError(response, 404, "no such listing");
    if (ListingOverlay::shared().isDeleted(*record)) return sendError(response, 410, "the listing was withdrawn");
    const auto size = contactFormSizeOf(*record);
    if ((size == "WITH_ADDRESS" || size == "MAXI") &&
        !(hasInquiryText(body, "street") && hasInquiryText(body, "zip") && hasInquiryText(body, "city")))
        return sendError(response, 400, "this listing's form asks for the sender's address");

    KeptInquiry kept;
    {
        std::lock_guard lock(book.mutex);
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        kept.createdAt = std::max<std::int64_t>(now, book.lastCreatedAt + 1);
        book.lastCreatedAt = kept.createdAt;
        kept.id = "cr-" + std::to_string(book.nextNumber++);
        kept.body = keptInquiryMembers(body);
        book.kept.push_back(kept);
        if (book.kept.size() > limits::keptInquiries) book.kept.pop_front();
    }
    json answer = {{"contactRequest", {{"createdAt", kept.createdAt}, {"id", kept.id}, {"message", body["message"]}}}};
    sendJson(response, 201, answer.dump());
}

}  // namespace

void registerInquiryRoutes(Router& router, const ListingData& listings) {
    auto book = std::make_shared<InquiryBook>();
    router.post("inquiries/contact-request",
                [book, &listings](const httplib::Request& request, httplib::Response& response) {
                    contactRequest(*book, listings, request, response);
                });
    router.controlGet("contact-requests", [book](const httplib::Request&, httplib::Response& response) {
        json list = json::array();
        std::lock_guard lock(book->mutex);
        for (const auto& kept : book->kept)
            list.push_back({{"id", kept.id}, {"createdAt", kept.createdAt}, {"body", kept.body}});
        sendJson(response, 200, list.dump());
    });
    router.controlDelete("contact-requests", [book](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(book->mutex);
        book->kept.clear();
        sendJson(response, 200, "{}");
    });
}

}  // namespace listingservice
