/*
 * Answers translation requests for one language pair at a time from fixed tables, behind an
 * asynchronous interface with a simulated model download. A caller gets the pair's shared
 * Translator, has the model downloaded and then translates; without the model file, translate
 * answers with modelNotDownloaded. That file's existence is what counts as downloaded: nothing
 * here reads its content. Each Translator guards its waiting callers with its own mutex and
 * answers on its serial queue, while the single ModelManager guards the count of planned download
 * failures.
 */
#include "Platform/SDKs/Translation/Translator.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace translation {

using foundation::ErrorPtr;
using foundation::NSError;

namespace {

// The position of a code here selects the column in every table row, so a new language needs a
// text at the same position in each row. A row left short would compile and yield an empty text.
constexpr std::array<std::string_view, 4> translateLanguages = {"en", "de", "fr", "it"};

// One concept in the four languages, in the order of translateLanguages.
struct TranslationEntry {
    std::array<std::string_view, 4> texts;
};

// Whole texts the stand-in knows.
constexpr TranslationEntry translationPhrases[] = {
    {{"Bright apartment with balcony", "Helle Wohnung mit Balkon", "Appartement lumineux avec balcon",
      "Appartamento luminoso con balcone"}},
    {{"Quiet location close to the lake", "Ruhige Lage nahe am See", "Situation calme près du lac",
      "Posizione tranquilla vicino al lago"}},
    {{"Available immediately", "Ab sofort verfügbar", "Disponible immédiatement", "Disponibile subito"}},
    {{"Parking space in the garage", "Parkplatz in der Garage", "Place de parc dans le garage",
      "Posteggio nel garage"}},
};

// Words, lower case; the word-by-word fallback keeps every other word.
constexpr TranslationEntry translationWords[] = {
    {{"apartment", "wohnung", "appartement", "appartamento"}},
    {{"flat", "wohnung", "appartement", "appartamento"}},
    {{"house", "haus", "maison", "casa"}},
    {{"room", "zimmer", "pièce", "locale"}},
    {{"rooms", "zimmer", "pièces", "locali"}},
    {{"kitchen", "küche", "cuisine", "cucina"}},
    {{"bathroom", "badezimmer", "salle de bain", "bagno"}},
    {{"balcony", "balkon", "balcon", "balcone"}},
    {{"garden", "garten", "jardin", "giardino"}},
    {{"garage", "garage", "garage", "garage"}},
    {{"lake", "see", "lac", "lago"}},
    {{"view", "aussicht", "vue", "vista"}},
    {{"bright", "hell", "lumineux", "luminoso"}},
    {{"quiet", "ruhig", "calme", "tranquillo"}},
    {{"new", "neu", "nouveau", "nuovo"}},
    {{"large", "gross", "grand", "grande"}},
    {{"small", "klein", "petit", "piccolo"}},
    {{"modern", "modern", "moderne", "moderno"}},
    {{"renovated", "renoviert", "rénové", "ristrutturato"}},
    {{"floor", "stock", "étage", "piano"}},
    {{"rent", "miete", "loyer", "affitto"}},
    {{"price", "preis", "prix", "prezzo"}},
    {{"with", "mit", "avec", "con"}},
    {{"and", "und", "et", "e"}},
    {{"in", "in", "dans", "in"}},
    {{"the", "die", "le", "il"}},
    {{"a", "eine", "un", "un"}},
    {{"near", "nahe", "près", "vicino"}},
    {{"station", "bahnhof", "gare", "stazione"}},
    {{"school", "schule", "école", "scuola"}},
    {{"shops", "geschäfte", "magasins", "negozi"}},
    {{"available", "verfügbar", "disponible", "disponibile"}},
    {{"cellar", "keller", "cave", "cantina"}},
    {{"terrace", "terrasse", "terrasse", "terrazza"}},
    {{"sunny", "sonnig", "ensoleillé", "soleggiato"}},
};

std::optional<std::size_t> translateLanguageIndex(const std::string& code) {
    for (std::size_t i = 0; i < translateLanguages.size(); ++i)
        if (translateLanguages[i] == code) return i;
    return std::nullopt;
}

ErrorPtr translateError(TranslateErrorCode code, const std::string& description) {
    return NSError::withDescription(std::string(TranslateErrorDomain), static_cast<long>(code), description);
}

// Folds byte by byte. The cast matters because std::tolower is undefined for negative char values.
// In the default C locale the bytes of non-ASCII letters stay as they are, so "Étage" does not
// match the table's "étage".
std::string asciiFolded(std::string_view text) {
    std::string folded(text);
    for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters; counting them as word bytes keeps
// "Küche" in one piece. Non-ASCII punctuation sticks to its neighbours for the same reason.
bool isTranslationWordByte(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

}  // namespace

bool isSupportedTranslateLanguage(const std::string& code) { return translateLanguageIndex(code).has_value(); }

// Gives nullopt only for an unsupported code. An empty text, or a pair of equal languages, returns
// the text as it is, without the marker.
std::optional<std::string> standInTranslation(const std::string& text, const std::string& source,
                                              const std::string& target) {
    auto from = translateLanguageIndex(source), to = translateLanguageIndex(target);
    if (!from || !to) return std::nullopt;
    if (text.empty() || *from == *to) return text;
    const std::string folded = asciiFolded(text);
    // A phrase must match the whole text apart from ASCII case; one extra full stop sends the text
    // to the word loop below. A match returns the table's own capitals, not the caller's.
    for (const auto& phrase : translationPhrases)
        if (asciiFolded(phrase.texts[*from]) == folded) return std::string(phrase.texts[*to]);

    // From here "Bright kitchen!" from en to de becomes "[en→de] Hell küche!": two words are
    // replaced, while the space and the exclamation mark are copied.
    std::string result = "[" + source + "\u2192" + target + "] ";
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && isTranslationWordByte(static_cast<unsigned char>(text[j]))) ++j;
        // No word starts at i, so this one byte is copied. Advancing i here is what lets the loop
        // end on spaces and punctuation.
        if (j == i) {
            result.push_back(text[i++]);
            continue;
        }
        const std::string word = text.substr(i, j - i);
        std::string translated = word;
        const std::string lower = asciiFolded(word);
        // The first matching row wins, so row order matters where a column repeats: German
        // "wohnung" gives "apartment", not "flat". A source text with spaces, such as "salle de
        // bain", cannot match, because a word never contains a space.
        for (const auto& entry : translationWords) {
            if (entry.texts[*from] == lower) {
                translated = std::string(entry.texts[*to]);
                // Carries an initial capital over for ASCII letters only: "School" to French stays
                // "école", since its first byte is not a lower-case letter in the C locale.
                // word[0] exists because j is greater than i.
                if (std::isupper(static_cast<unsigned char>(word[0])) && std::islower(static_cast<unsigned char>(translated[0])))
                    translated[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(translated[0])));
                break;
            }
        }
        result += translated;
        i = j;
    }
    return result;
}

// The pair is not checked here; an unsupported one also gets a translator, whose calls then answer
// with unsupportedLanguage.
std::shared_ptr<Translator> Translator::translator(const TranslatorOptions& options) {
    struct Registry {
        std::mutex mutex;
        std::map<std::pair<std::string, std::string>, std::shared_ptr<Translator>> translators;
    };
    // Allocated once and not destroyed, so the translators in it stay alive for queued work until
    // the process ends.
    static auto* registry = new Registry();
    std::lock_guard lock(registry->mutex);
    // The lookup inserts a null pointer for a new pair, and it is filled under the same lock, so
    // racing callers receive the same object.
    auto& translator = registry->translators[{options.sourceLanguage, options.targetLanguage}];
    if (!translator) translator = std::make_shared<Translator>(options);
    return translator;
}

// The queue's name reads options_, which is initialised first because it is declared before
// queue_.
Translator::Translator(TranslatorOptions options)
    : options_(std::move(options)),
      queue_(foundation::DispatchQueue::serial("translation." + options_.sourceLanguage + "-" + options_.targetLanguage)) {}

// All outcomes, even those known at once, are delivered through queue_ and not from inside this
// call.
void Translator::downloadModelIfNeeded(DownloadCompletion completion) {
    const std::string source = options_.sourceLanguage, target = options_.targetLanguage;
    if (!isSupportedTranslateLanguage(source) || !isSupportedTranslateLanguage(target)) {
        return queue_->async([completion = std::move(completion), source, target]() mutable {
            completion(translateError(TranslateErrorCode::unsupportedLanguage,
                                      "No translation model exists for " + source + " to " + target));
        });
    }
    if (ModelManager::shared().isModelDownloaded(source, target)) {
        return queue_->async([completion = std::move(completion)]() mutable { completion(nullptr); });
    }
    {
        // The list doubles as the sign of a running download: whoever finds only their own entry
        // starts it, and later callers just wait in it.
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(completion));
        if (waiting_.size() > 1) return;  // one download serves every caller
    }
    sdksupport::EventSink::named("translation")->append({{"event", "download"}, {"source", source}, {"target", target}});
    // The task holds a plain this and relies on the registry in translator() to keep the object
    // alive through the delay.
    queue_->asyncAfter(ModelManager::downloadDuration, [this, source, target] {
        // A planned failure is used up when a download ends, once per download however many
        // callers wait, and no model file is written then.
        ErrorPtr error = ModelManager::shared().takeDownloadFailure();
        if (!error) {
            auto stored = ModelManager::shared().storeModel(source, target);
            if (!stored.ok())
                error = translateError(TranslateErrorCode::downloadFailed,
                                       "The model could not be stored: " + stored.error()->localizedDescription());
        }
        // The completions run after the lock is released, because one may call
        // downloadModelIfNeeded again and mutex_ is not recursive. Emptying the list also lets the
        // next call start a new download after a failure.
        std::vector<DownloadCompletion> waiting;
        {
            std::lock_guard lock(mutex_);
            waiting.swap(waiting_);
        }
        for (auto& completion : waiting) completion(error);
    });
}

// The checks run when the queued task does, so they see the model file as it is then. Their order
// shows for an empty text: without a model it gets the error, not the empty answer.
void Translator::translate(const std::string& text, TranslateCompletion completion) {
    const std::string source = options_.sourceLanguage, target = options_.targetLanguage;
    queue_->async([completion = std::move(completion), text, source, target]() mutable {
        if (!isSupportedTranslateLanguage(source) || !isSupportedTranslateLanguage(target))
            return completion(std::nullopt, translateError(TranslateErrorCode::unsupportedLanguage,
                                                           "No translation model exists for " + source + " to " + target));
        if (!ModelManager::shared().isModelDownloaded(source, target))
            return completion(std::nullopt, translateError(TranslateErrorCode::modelNotDownloaded,
                                                           "The model for " + source + " to " + target + " is not downloaded"));
        if (text.empty()) return completion(std::nullopt, nullptr);
        completion(standInTranslation(text, source, target), nullptr);
    });
}

ModelManager& ModelManager::shared() {
    static auto* manager = new ModelManager();
    return *manager;
}

// Direction counts: en to de is "en-de.model", and the reverse pair has its own file. Without a
// state directory there is no path, which isModelDownloaded treats as not downloaded.
std::optional<std::string> ModelManager::modelPath(const std::string& source, const std::string& target) const {
    auto folder = sdksupport::sdkStateDirectory();
    if (!folder.ok()) return std::nullopt;
    return folder.value() + "/TranslationModels/" + source + "-" + target + ".model";
}

bool ModelManager::isModelDownloaded(const std::string& source, const std::string& target) const {
    auto path = modelPath(source, target);
    return path && foundation::FileManager::defaultManager().fileExists(*path);
}

// The result of the removal is dropped, so deleting a model that is not there goes unreported.
void ModelManager::deleteDownloadedModel(const std::string& source, const std::string& target) {
    if (auto path = modelPath(source, target)) (void)foundation::FileManager::defaultManager().removeItem(*path);
}

// Replaces the remaining count and does not add to it; zero ends the planned failures.
void ModelManager::failDownloads(int times, ErrorPtr error) {
    std::lock_guard lock(mutex_);
    failuresLeft_ = times;
    failure_ = std::move(error);
}

// Null means the download may succeed. After failDownloads(2) two calls return an error and the
// third returns null.
ErrorPtr ModelManager::takeDownloadFailure() {
    std::lock_guard lock(mutex_);
    if (failuresLeft_ <= 0) return nullptr;
    --failuresLeft_;
    return failure_ ? failure_ : translateError(TranslateErrorCode::downloadFailed, "The model download failed");
}

foundation::Result<void> ModelManager::storeModel(const std::string& source, const std::string& target) {
    auto stored = modelPath(source, target);
    if (!stored) return translateError(TranslateErrorCode::downloadFailed, "The sandbox has no room for models");
    const std::string path = *stored;
    // Cuts the path at its last slash to get the folder, which must exist before the file is
    // written. modelPath puts slashes in, so rfind finds one.
    auto created = foundation::createPrivateDirectory(path.substr(0, path.rfind('/')));
    if (!created.ok()) return created.error();
    return foundation::writePrivateFile(path, "stand-in model " + source + "-" + target + "\n");
}

}  // namespace translation
