#pragma once
// The on-device translator. A translator serves one language pair (two-letter
// codes of "en", "de", "fr", "it"); its model must be downloaded first, which
// takes `ModelManager::downloadDuration` on the process clock and leaves a
// model file in the sandbox ("<Library>/SDKs/TranslationModels/"). Texts found
// whole in the phrase table get its translation; any other text is translated
// word by word from a small vocabulary, unknown words kept, and is marked
// "[src→dst] " so nobody takes it for a real translation. Callbacks run on the
// translator's own serial queue.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace translation {

inline constexpr std::string_view TranslateErrorDomain = "TranslateErrorDomain";

enum class TranslateErrorCode : long {
    unsupportedLanguage = 1,
    modelNotDownloaded = 2,
    downloadFailed = 3,
};

struct TranslatorOptions {
    std::string sourceLanguage;
    std::string targetLanguage;
};

/// The languages models exist for.
bool isSupportedTranslateLanguage(const std::string& code);

class Translator {
public:
    using DownloadCompletion = foundation::UniqueFunction<void(foundation::ErrorPtr)>;
    using TranslateCompletion = foundation::UniqueFunction<void(std::optional<std::string>, foundation::ErrorPtr)>;

    /// The translator of the pair, one object per pair for the process.
    static std::shared_ptr<Translator> translator(const TranslatorOptions& options);

    const TranslatorOptions& options() const { return options_; }
    /// Completes at once when the model is there, else after the download.
    void downloadModelIfNeeded(DownloadCompletion completion);
    /// The translation; no text (and no error) for an empty text.
    void translate(const std::string& text, TranslateCompletion completion);

    explicit Translator(TranslatorOptions options);

private:
    TranslatorOptions options_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
    std::mutex mutex_;
    std::vector<DownloadCompletion> waiting_;
};

class ModelManager {
public:
    static constexpr foundation::TimeInterval downloadDuration = 2.0;

    static ModelManager& shared();

    bool isModelDownloaded(const std::string& source, const std::string& target) const;
    void deleteDownloadedModel(const std::string& source, const std::string& target);
    /// The next `times` downloads fail with `error` (a downloadFailed error when null).
    void failDownloads(int times, foundation::ErrorPtr error = nullptr);

    /// Internal: the failure of the download that is ending, if one is due.
    foundation::ErrorPtr takeDownloadFailure();
    /// Internal: stores the model file.
    foundation::Result<void> storeModel(const std::string& source, const std::string& target);

private:
    ModelManager() = default;
    std::optional<std::string> modelPath(const std::string& source, const std::string& target) const;
    mutable std::mutex mutex_;
    int failuresLeft_ = 0;
    foundation::ErrorPtr failure_;
};

/// The stand-in translation of `text` (exposed for tests of the tables).
std::optional<std::string> standInTranslation(const std::string& text, const std::string& source,
                                              const std::string& target);

}  // namespace translation
