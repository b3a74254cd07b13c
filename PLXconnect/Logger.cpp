/*
 * Builds coloured log entries and hands them to observers through the notification centre. The log
 * methods only assemble text pieces; post colours them, wraps them in a LogViewModel with the
 * current time, zone and locale, and sends the entry from the main queue, so the caller does not
 * wait for the observers. Parsed colours and the time formatter are cached, each behind its own
 * mutex, and these caches are never destroyed.
 */
#include "PLXconnect/Logger.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "PLXconnect/Queue.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimeZone.hpp"

namespace plxconnect {

namespace {
// Indexed by the numeric value of LogType: the order must follow the enum, and a new type needs
// its entry here, as rawValue does no bounds check.
constexpr std::array<std::string_view, 4> rawValues = {"#FCD12A", "#578018", "#FF0000", "2832c2"};
}  // namespace

std::string_view rawValue(LogType type) { return rawValues[static_cast<std::size_t>(type)]; }

// Matches the exact text: "2832c2" gives index 3, while "#2832c2" gives nothing.
std::optional<LogType> logTypeFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) return static_cast<LogType>(i);
    }
    return std::nullopt;
}

uikit::UIColor color(LogType type) {
    // Every entry asks for its type's colour: each is read from its text once, when first asked for.
    static auto* colors = new std::array<std::optional<uikit::UIColor>, rawValues.size()>();
    static auto* mutex = new std::mutex();
    const auto index = static_cast<std::size_t>(type);
    // Held through the parsing too, so two threads asking for the same new colour do not both
    // write the slot.
    std::lock_guard lock(*mutex);
    auto& known = (*colors)[index];
    if (!known) known = Queue::colorFromHex(rawValues[index]);
    return *known;
}

namespace {

// The local time of an entry. Building a formatter costs more than the entry itself, so one
// serves every entry while the device's time zone and locale stay those it was built for.
std::string timestampText(foundation::Date when, const foundation::TimeZone& zone, const foundation::Locale& locale) {
    static auto* mutex = new std::mutex();
    static auto* formatter = new std::unique_ptr<foundation::DateFormatter>();
    // Covers the formatting as well as the exchange, since another thread could otherwise replace
    // the formatter while it is in use.
    std::lock_guard lock(*mutex);
    if (!*formatter || !((*formatter)->timeZone() == zone) ||
        (*formatter)->locale().identifier() != locale.identifier()) {
        auto fresh = std::make_unique<foundation::DateFormatter>();
        fresh->setTimeZone(zone);
        fresh->setLocale(locale);
        fresh->setDateFormat("dd.MM.yyyy HH:mm:ss");
        *formatter = std::move(fresh);
    }
    return (*formatter)->string(when);
}

}  // namespace

// Zone and locale are kept with the time, so a timestamp written later still reads as it would
// have at logging.
LogViewModel::LogViewModel(foundation::NSAttributedString text, foundation::Date when, foundation::TimeZone zone,
                           foundation::Locale locale)
    : text_(std::move(text)), logged_(Logged{when, std::move(zone), std::move(locale)}) {}

const foundation::NSAttributedString& LogViewModel::timestamp() const {
    if (logged_) {
        // The text is made on first reading, and call_once lets several threads read the same
        // entry while only one writes timestamp_. An entry without logged_ returns timestamp_ as
        // it stands.
        std::call_once(written_, [this] {
            timestamp_ = foundation::NSAttributedString(timestampText(logged_->when, logged_->zone, logged_->locale) +
                                                        "\n");
        });
    }
    return timestamp_;
}

const std::shared_ptr<Logger>& Logger::shared() {
    static const auto* logger = new std::shared_ptr<Logger>(new Logger());
    return *logger;
}

void Logger::logInfo(LogType type, std::string_view info) { post(type, {std::string(info)}); }

void Logger::logRequest(const foundation::URLRequest& request,
                        const std::shared_ptr<const foundation::URLResponse>& response,
                        const foundation::ErrorPtr& error, const std::optional<std::string>& additionalText) {
    std::vector<std::string> pieces;
    if (additionalText) {
        pieces.push_back(*additionalText);
        pieces.emplace_back("\n");
    }
    pieces.emplace_back("URL - ");
    pieces.push_back(request.url() ? request.url()->lastPathComponent() : std::string());
    pieces.emplace_back("\n");
    if (error) {
        pieces.emplace_back("ERROR - ");
        pieces.push_back(error->localizedDescription());
        pieces.emplace_back("\n");
    }
    // A null response, or one that is not HTTP, gives a null pointer here, and the entry ends
    // without a code.
    if (auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response)) {
        pieces.emplace_back("RESPONSE CODE - ");
        pieces.push_back(std::to_string(http->statusCode()));
    }
    post(LogType::request, pieces);
}

void Logger::logError(const RequestError& error) {
    std::vector<std::string> pieces{"URL - ", error.endpoint.value_or(""), "\n"};
    if (error.body) {
        pieces.emplace_back("ERROR - ");
        pieces.push_back(*error.body);
        pieces.emplace_back("\n");
    }
    pieces.emplace_back("RESPONSE CODE - ");
    pieces.push_back(std::to_string(error.code));
    post(LogType::error, pieces);
}

void Logger::logKeywords(const std::optional<std::vector<std::string>>& keywords) {
    std::vector<std::string> pieces{"KEYWORDS", "\n"};
    if (!keywords || keywords->empty()) {
        pieces.emplace_back("EMPTY");
    } else {
        for (std::size_t i = 0; i < keywords->size(); ++i) {
            // The break goes before each keyword but the first: a and b give KEYWORDS, a and b on
            // three lines, with no break at the end.
            if (i > 0) pieces.emplace_back("\n");
            pieces.push_back((*keywords)[i]);
        }
    }
    post(LogType::keywords, pieces);
}

void Logger::post(LogType type, const std::vector<std::string>& pieces) {
    const uikit::UIColor entryColor = color(type);
    foundation::NSMutableAttributedString text;
    for (const auto& piece : pieces) {
        text.appendAttributedString(foundation::NSAttributedString(
            piece, {{std::string(uikit::NSForegroundColorAttributeName), std::any(entryColor)}}));
    }
    // The time is taken here, not when the main queue gets to the entry, so a busy main thread
    // does not shift it.
    auto entry = std::make_shared<LogViewModel>(std::move(text), foundation::Date::now(),
                                                foundation::TimeZone::current(), foundation::Locale::current());
    Queue::main()->async([entry = std::move(entry)] {
        foundation::NotificationCenter::defaultCenter()->post(std::string(Logger::notificationName), entry);
    });
}

}  // namespace plxconnect
