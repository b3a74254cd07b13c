#include "PLXconnect/Logger.hpp"

#include <array>

#include "PLXconnect/Queue.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace plxconnect {

namespace {
constexpr std::array<std::string_view, 4> rawValues = {"#FCD12A", "#578018", "#FF0000", "2832c2"};
}  // namespace

std::string_view rawValue(LogType type) { return rawValues[static_cast<std::size_t>(type)]; }

std::optional<LogType> logTypeFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) return static_cast<LogType>(i);
    }
    return std::nullopt;
}

uikit::UIColor color(LogType type) {
    // Every entry asks for its type's colour: each is read from its text once.
    static const auto* colors = new std::array<uikit::UIColor, rawValues.size()>{
        Queue::colorFromHex(rawValues[0]), Queue::colorFromHex(rawValues[1]), Queue::colorFromHex(rawValues[2]),
        Queue::colorFromHex(rawValues[3])};
    return (*colors)[static_cast<std::size_t>(type)];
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
    foundation::DateFormatter formatter;
    formatter.setDateFormat("dd.MM.yyyy HH:mm:ss");
    foundation::NSAttributedString timestamp(formatter.string(foundation::Date::now()) + "\n");
    auto entry = std::make_shared<LogViewModel>(std::move(text), std::move(timestamp));
    Queue::main()->async([entry = std::move(entry)] {
        foundation::NotificationCenter::defaultCenter()->post(std::string(Logger::notificationName), entry);
    });
}

}  // namespace plxconnect
