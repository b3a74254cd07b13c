// The web pages and files that listings link to: "web/<lang>/listing/<id>"
// (also reached as "web/<lang>/<rent|buy>/<id>"), "web/tour/<id>" and
// "web/movie/<id>" are small HTML pages with links between them, for the
// in-app browser and web views; "files/listing/<id>/<n>.pdf" is a one-page
// PDF; "web/privacy/opt-out" is the media group's opt-out page, in the language
// the request accepts first, whose second link is the one that calls the
// tracking script's do-not-track function; "web/privacy/policy" is the privacy
// policy the search header's notice links to.
// "web/<lang>" is the site's home page, where a click-tracking link without a
// listing leads.
// Unknown or deleted listings and unknown languages get an empty 404.

#include <httplib.h>

#include <cstdio>
#include <string>

#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

// The charset matters to the German and French texts below, whose umlauts and accents leave here
// as UTF-8 bytes; webPage repeats it in a meta tag.
constexpr const char* htmlContentType = "text/html; charset=utf-8";
// Documents per listing: the generator names only the first.
constexpr int listingDocumentCount = 3;

// A deleted listing can still be found in the data, so its flag is checked as well as the pointer.
// The null test has to come first.
bool isKnownListing(const ListingData& data, const std::string& id) {
    const auto* record = data.find(id);
    return record && !record->index.deleted;
}

// The route patterns let through two lower-case letters of any kind, so "web/es" reaches a handler
// and is turned away here. Without this check listingPageTextsFor would answer it in English, on a
// page marked lang="es".
bool isWebLanguage(const std::string& language) {
    return language == "de" || language == "fr" || language == "it" || language == "en";
}

void sendEmptyNotFound(httplib::Response& response) {
    response.status = 404;
    response.set_content("", "text/plain");
}

// Title and body are inserted unchanged, so body must be finished markup. It should end with a
// newline, since the closing tags follow directly.
std::string webPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n" + body +
           "</body></html>\n";
}

// The listing page's texts in the language of its address.
struct ListingPageTexts {
    // The language tables fill these fields by position, so a change of order here has to be made
    // in each of them too.
    const char* listing;
    const char* about;
    const char* tour;
    const char* film;
    const char* documentation;
};

// The tables are static, so the returned reference stays valid after the call. English doubles as
// the fallback, which the listing route doesn't reach, because it checks isWebLanguage first.
const ListingPageTexts& listingPageTextsFor(const std::string& language) {
    static const ListingPageTexts en{"Listing", "The listing's page on the web.", "Virtual tour", "Film",
                                     "Documentation"};
    static const ListingPageTexts de{"Inserat", "Die Seite des Inserats im Web.", "Virtueller Rundgang", "Film",
                                     "Dokumentation"};
    static const ListingPageTexts fr{"Annonce", "La page de l'annonce sur le web.", "Visite virtuelle", "Film",
                                     "Documentation"};
    static const ListingPageTexts it{"Annuncio", "La pagina dell'annuncio sul web.", "Tour virtuale", "Filmato",
                                     "Documentazione"};
    if (language == "de") return de;
    if (language == "fr") return fr;
    if (language == "it") return it;
    return en;
}

// For "de" and 3000000001 the title and heading are both "Inserat 3000000001". Only the texts
// follow the language: the tour and film addresses carry none, and the document link always names
// number 1. The film link asks for a new window through its target, while the tour opens in place.
std::string listingWebPage(const std::string& language, const std::string& id) {
    const auto& texts = listingPageTextsFor(language);
    const std::string heading = std::string(texts.listing) + " " + id;
    return webPage(heading, "<h1>" + heading + "</h1>\n"
                   "<p lang=\"" + language + "\">" + texts.about + "</p>\n"
                   "<a id=\"tour\" href=\"/web/tour/" + id + "\">" + texts.tour + "</a>\n"
                   "<a id=\"movie\" href=\"/web/movie/" + id + "\" target=\"_blank\">" + texts.film + "</a>\n"
                   "<a id=\"document\" href=\"/files/listing/" + id + "/1.pdf\">" + texts.documentation + "</a>\n");
}

// The opt-out page's texts in one of the four languages.
struct OptOutTexts {
    // Filled by position in optOutTextsFor, like ListingPageTexts.
    const char* title;
    const char* policy;
    const char* doNotTrack;
    const char* group;
    const char* mail;
};

// The language a web view asks for first (Accept-Language), among the four; English otherwise.
const OptOutTexts& optOutTextsFor(const httplib::Request& request) {
    static const OptOutTexts en{"Privacy", "Privacy policy", "Opt out of tracking", "The media group", "Write to us"};
    static const OptOutTexts de{"Datenschutz", "Datenschutzerklärung", "Tracking ablehnen", "Die Mediengruppe",
                                "Schreiben Sie uns"};
    static const OptOutTexts fr{"Confidentialité", "Politique de confidentialité", "Refuser le suivi",
                                "Le groupe de médias", "Écrivez-nous"};
    static const OptOutTexts it{"Privacy", "Informativa sulla privacy", "Rifiuta il tracciamento",
                                "Il gruppo mediatico", "Scriveteci"};
    // Only the first two characters decide: "fr-CH,de;q=0.9" gives "fr", and the quality values
    // are not read. Without the header the string is empty, substr(0, 2) of it is empty too, and
    // English is chosen.
    const auto accepted = request.get_header_value("Accept-Language");
    const auto first = accepted.substr(0, 2);
    if (first == "de") return de;
    if (first == "fr") return fr;
    if (first == "it") return it;
    return en;
}

// "return false" in the do-not-track link keeps the web view from following the href after the
// script call, so "#done" is reached only where the onclick doesn't run. The policy link has no
// such return and does move to "#policy". The page defines neither script function itself.
std::string trackingOptOutWebPage(const OptOutTexts& texts) {
    return webPage(texts.title,
                   std::string("<h1>Tracking</h1>\n"
                               "<a id=\"policy\" href=\"/web/privacy/opt-out#policy\" onclick=\"showPolicy()\">") +
                       texts.policy +
                       "</a>\n"
                       "<a id=\"do-not-track\" href=\"/web/privacy/opt-out#done\" "
                       "onclick=\"Ferk2.doNotTrack(); return false;\">" +
                       texts.doNotTrack +
                       "</a>\n"
                       "<a id=\"group\" href=\"/web/privacy/opt-out#group\" target=\"_blank\">" +
                       texts.group +
                       "</a>\n"
                       "<a id=\"mail\" href=\"mailto:privacy@velmar-analytics.example\" target=\"_blank\">" +
                       texts.mail + "</a>\n");
}

// A minimal, valid one-page PDF whose page names the listing.
std::string listingDocument(const std::string& id, int number) {
    std::string text = "Listing " + id + " document " + std::to_string(number);
    // Text operators: Helvetica at 18 points, starting 72 points from the left and 720 from the
    // bottom of a page 792 high, so near the top.
    std::string stream = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
    // Position decides the object number: entry i is written as object i + 1, and references such
    // as "4 0 R" count on that. Inserting or moving an entry means renumbering them, and the
    // trailer's /Root. /Length counts the stream's bytes without the line breaks around it, 60 for
    // "Listing 3000000001 document 1".
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where "1 0 obj" begins: 9 for the
        // first object, just after the header line, and 58 for the second.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    auto xref = pdf.size();
    // One entry more than there are objects, because the table starts with the reserved entry 0,
    // the head of the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[24];
        // The format demands exactly 20 bytes an entry, hence the zero padding and the space
        // before the newline: offset 9 becomes "0000000009 00000 n ". With the terminating null
        // that is 21 bytes, which fits the buffer.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // startxref gives the byte offset of the "xref" keyword, from which a reader finds the table
    // and through it the objects.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

// The handlers keep a reference to listings, so it must outlive the router's use of them. Taken as
// whole paths, no address fits two of the patterns: "tour", "movie" and "privacy" are too long for
// the two-letter language.
void registerWebRoutes(Router& router, const ListingData& listings) {
    // Shared by two routes, so both patterns must capture the language as group 1 and the id as
    // group 2.
    auto listingPage = [&listings](const httplib::Request& request, httplib::Response& response) {
        auto language = request.matches[1].str();
        auto id = request.matches[2].str();
        if (!isWebLanguage(language) || !isKnownListing(listings, id)) return sendEmptyNotFound(response);
        response.set_content(listingWebPage(language, id), htmlContentType);
    };
    router.get("web/([a-z]{2})/?", [](const httplib::Request& request, httplib::Response& response) {
        auto language = request.matches[1].str();
        if (!isWebLanguage(language)) return sendEmptyNotFound(response);
        response.set_content(
            webPage("Quelmo", "<h1>Quelmo</h1>\n<p lang=\"" + language + "\">Homes to rent and to buy.</p>\n"),
            htmlContentType);
    });
    router.get("web/([a-z]{2})/listing/([^/]+)", listingPage);
    // The group for rent or buy is non-capturing, which keeps the id at group 2. Which of the two
    // words was used is not compared with the listing.
    router.get("web/([a-z]{2})/(?:rent|buy)/([^/]+)", listingPage);
    router.get("web/(tour|movie)/([^/]+)", [&listings](const httplib::Request& request, httplib::Response& response) {
        auto kind = request.matches[1].str();
        auto id = request.matches[2].str();
        if (!isKnownListing(listings, id)) return sendEmptyNotFound(response);
        // These pages have no language in their address, so their texts are English and the link
        // back leads to the English listing page, even for someone who came from the German one.
        auto title = (kind == "tour" ? "Virtual tour of listing " : "Film of listing ") + id;
        response.set_content(webPage(title, "<h1>" + title + "</h1>\n<a id=\"back\" href=\"/web/en/listing/" + id +
                                                "\">The listing</a>\n"),
                             htmlContentType);
    });
    router.get("web/privacy/opt-out", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(trackingOptOutWebPage(optOutTextsFor(request)), htmlContentType);
    });
    router.get("web/privacy/policy", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(webPage("Privacy policy", "<h1>Privacy policy</h1>\n"
                                                       "<p id=\"updated\">This policy was updated.</p>\n"),
                             htmlContentType);
    });
    router.get("files/listing/([^/]+)/([0-9]+)\\.pdf",
               [&listings](const httplib::Request& request, httplib::Response& response) {
                   auto id = request.matches[1].str();
                   // The pattern guarantees at least one digit, and cutting to three keeps
                   // std::stoi from throwing on a number too large for an int. A request for 1234
                   // is read as 123, still above listingDocumentCount, and gets the 404.
                   auto number = std::stoi(request.matches[2].str().substr(0, 3));
                   if (!isKnownListing(listings, id) || number < 1 || number > listingDocumentCount) {
                       return sendEmptyNotFound(response);
                   }
                   response.set_content(listingDocument(id, number), "application/pdf");
               });
}

}  // namespace listingservice
