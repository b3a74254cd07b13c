/*
 * Decides whether a listing gets a description row, prepares its text and translates it. create
 * refuses a listing with neither title nor description; the text getters build their result from
 * the listing on each call. For a translation, title and description pass separately through the
 * static translate, are joined on the main queue, stored in the model and handed to the
 * completion. The static translate turns a failure into the untranslated text, so one failed part
 * does not hold back the other.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionViewModel.hpp"

#include "Platform/Combine/Operators.hpp"
#include "Platform/Combine/Publishers.hpp"
#include "Platform/Combine/Scheduler.hpp"
#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/NaturalLanguage/NLLanguageRecognizer.hpp"
#include "Platform/SDKs/Translation/Translator.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

std::string removingAllOccurrences(std::string text, std::string_view of) {
    // The search goes on from the cut, as the rest of the text has moved up to that place. The
    // piece to remove must not be empty: it would be found at the same place again and the loop
    // would not end.
    for (auto at = text.find(of); at != std::string::npos; at = text.find(of, at)) text.erase(at, of.size());
    return text;
}

void reportTranslationFailure(const std::shared_ptr<quelmodal::QMDTrackingServiceInterface>& trackingService,
                              const foundation::ErrorPtr& error, const std::string& text) {
    // Without a tracking service the failure goes unrecorded; the callers deliver the original
    // text either way.
    if (!trackingService) return;
    trackingService->logNonFatalToCrashlyticsQmError(DetailPageDescriptionViewError::translatingError(
        "Error " + (error ? error->localizedDescription() : std::string()) +
        " encountered when translating text: " + text + " !"));
}

}  // namespace

std::shared_ptr<const DetailPageDescriptionViewError> DetailPageDescriptionViewError::translatingError(std::string message) {
    return std::make_shared<DetailPageDescriptionViewError>(std::move(message));
}

std::shared_ptr<DetailPageDescriptionViewModel> DetailPageDescriptionViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing) {
    if (!listing) return nullptr;
    auto model = std::make_shared<DetailPageDescriptionViewModel>(std::move(listing));
    // titleText adds its line break only when there is a description, so without one it is empty
    // exactly when the title is.
    if (model->descriptionText().empty() && model->titleText().empty()) return nullptr;
    return model;
}

std::shared_ptr<DetailPageTableViewCell> DetailPageDescriptionViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageDescriptionTableViewCell>(tableView, indexPath);
}

// For " &amp; &amp; " the first trim leaves "&amp; &amp;", the removal a single blank and the
// second trim nothing.
std::string DetailPageDescriptionViewModel::descriptionText() const {
    const auto& blanks = foundation::CharacterSet::whitespacesAndNewlines();
    // Trimmed again after the removal, so a text of blanks and entities counts as empty.
    return foundation::trimmingCharacters(
        removingAllOccurrences(foundation::trimmingCharacters(listing_->adDescription().value_or(""), blanks), "&amp;"),
        blanks);
}

std::string DetailPageDescriptionViewModel::titleText() const {
    auto title = listing_->title().value_or("");
    // A listing with a description but no title gives just the line break, which translate strips
    // again.
    if (!descriptionText().empty()) title += "\n";
    return title;
}

foundation::NSAttributedString DetailPageDescriptionViewModel::formatText(const std::string& title,
                                                                          const std::string& description) {
    using Style = QMAttributedString::Style;
    // No break is added between the two texts here, so it has to be part of title already. Each
    // text has its own line spacing, 10 for the title and 6 for the description.
    uikit::NSParagraphStyle titleParagraph;
    titleParagraph.lineSpacing = 10;
    uikit::NSParagraphStyle bodyParagraph;
    bodyParagraph.lineSpacing = 6;
    return QMAttributedString::interpolated(
               styled(title, {Style::qmFont(uikit::UIFontTextStyle::title3), Style::color(quelmoGrey90()),
                              Style::paragraph(titleParagraph)}),
               styled(description, {Style::qmFont(uikit::UIFontTextStyle::body), Style::color(quelmoGrey90()),
                                    Style::paragraph(bodyParagraph)}))
        .rawValue();
}

foundation::NSAttributedString DetailPageDescriptionViewModel::descriptionAttributedText() const {
    return formatText(titleText(), descriptionText());
}

qmutils::QMLocale DetailPageDescriptionViewModel::locale() {
    static const auto language = qmutils::qmLocale(foundation::Locale::current());
    return language;
}

qmutils::QMLocale DetailPageDescriptionViewModel::languageForText(const std::string& text) {
    naturallanguage::NLLanguageRecognizer recognizer;
    recognizer.processString(text);
    const auto dominant = recognizer.dominantLanguage();
    // English is the answer both when no language is recognised and when the recognised one has no
    // QMLocale value.
    if (!dominant) return qmutils::QMLocale::en;
    return qmutils::qmLocaleFromRawValue(dominant->rawValue).value_or(qmutils::QMLocale::en);
}

bool DetailPageDescriptionViewModel::isTranslationNeeded() const {
    const auto description = descriptionText();
    if (description.empty() && titleText().empty()) return false;
    // The description's language alone decides; a title in another language does not bring up the
    // translate button.
    return languageForText(description) != locale();
}

combine::AnyPublisher<std::string, combine::Never> DetailPageDescriptionViewModel::translate(
    const std::string& text, qmutils::QMLocale sourceLanguage, qmutils::QMLocale targetLanguage,
    std::shared_ptr<quelmodal::QMDTrackingServiceInterface> trackingService) {
    return combine::Future<std::string, combine::Never>::create(
               [text, sourceLanguage, targetLanguage,
                trackingService = std::move(trackingService)](combine::Promise<std::string, combine::Never> promise) {
                   // Equal languages end here, before any model is downloaded.
                   if (sourceLanguage == targetLanguage) {
                       promise.succeed(text);
                       return;
                   }
                   // The download callback below captures the translator, which keeps it alive
                   // until that callback has run.
                   auto translator = translation::Translator::translator(
                       {std::string(qmutils::rawValue(sourceLanguage)), std::string(qmutils::rawValue(targetLanguage))});
                   // The translator calls back on its own queue; the promise may be fulfilled there.
                   translator->downloadModelIfNeeded([translator, text, trackingService,
                                                      promise](foundation::ErrorPtr error) {
                       // Each path from here on fulfils the promise, errors included. One that did
                       // not would leave zip waiting and the cell in its translating state.
                       if (error) {
                           reportTranslationFailure(trackingService, error, text);
                           promise.succeed(text);
                           return;
                       }
                       translator->translate(text, [text, trackingService, promise](std::optional<std::string> translated,
                                                                                    foundation::ErrorPtr error) {
                           if (error) {
                               reportTranslationFailure(trackingService, error, text);
                               promise.succeed(text);
                               return;
                           }
                           // No error and no result also falls back to the original text.
                           promise.succeed(translated.value_or(text));
                       });
                   });
               })
        ->eraseToAnyPublisher();
}

void DetailPageDescriptionViewModel::translate(foundation::UniqueFunction<void(foundation::NSAttributedString)> completion) {
    // The title goes to the translator without the line break that joins it to the description.
    auto title = titleText();
    if (!title.empty() && title.back() == '\n') title.pop_back();
    const auto description = descriptionText();
    std::shared_ptr<quelmodal::QMDTrackingServiceInterface> tracking = QMATrackingService::sharedInstance();
    // The language is recognised for each text by itself, so a title already in the application's
    // language stays as it is while the description is translated.
    auto titlePublisher = translate(title, languageForText(title), locale(), tracking);
    auto descriptionPublisher = translate(description, languageForText(description), locale(), tracking);
    // Held weakly: a released section has no cell left to tell.
    std::weak_ptr<DetailPageDescriptionViewModel> weakSelf = weak_from_this();
    const bool hasDescription = !description.empty();
    // Keeping the cancellable keeps the subscription alive; dropped here, it would be cancelled
    // before a later result could arrive. zip waits for both texts, and the main queue is needed
    // because the cell's completion changes views.
    cancellables_.push_back(
        titlePublisher.zip(descriptionPublisher)
            .receiveOn(combine::Scheduler::mainQueue())
            .sink([weakSelf, hasDescription, completion = std::move(completion)](
                      std::pair<std::string, std::string> translated) mutable {
                auto self = weakSelf.lock();
                if (!self) return;
                // One line break between title and description, whatever the translator kept of the first.
                auto translatedTitle = translated.first;
                // A title that comes back with a trailing blank and line break loses both, then
                // gets one break if a description follows.
                while (!translatedTitle.empty() && (translatedTitle.back() == '\n' || translatedTitle.back() == ' '))
                    translatedTitle.pop_back();
                if (hasDescription) translatedTitle += "\n";
                // Stored before the completion runs, so a cell configured again in its translated
                // state finds the text in the model.
                self->translatedDescriptionText_ = formatText(translatedTitle, translated.second);
                completion(*self->translatedDescriptionText_);
            }));
}

}  // namespace quelmoapp
