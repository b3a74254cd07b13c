#include <gtest/gtest.h>

#include <atomic>

#include "Platform/SDKs/Translation/Translator.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using namespace translation;

// The error is a plain field, so it must be written before done is set and read only after done
// was seen as true; the atomic flag then makes the write visible to the test thread.
struct DownloadAnswer {
    std::atomic<bool> done{false};
    foundation::ErrorPtr error;
};

// Returns at once, so that a test can start several downloads or move the clock before any
// completes. The callback holds a reference, so the answer must outlive the download.
void startDownload(const std::shared_ptr<Translator>& translator, DownloadAnswer& answer) {
    translator->downloadModelIfNeeded([&answer](foundation::ErrorPtr error) {
        answer.error = error;
        answer.done = true;
    });
}

struct TranslateAnswer {
    std::atomic<bool> done{false};
    std::optional<std::string> text;
    foundation::ErrorPtr error;
};

// Waits for the completion and returns the caller's own answer, which lets a call stand directly
// inside an expectation.
TranslateAnswer& translated(const std::shared_ptr<Translator>& translator, const std::string& text, TranslateAnswer& answer) {
    translator->translate(text, [&answer](std::optional<std::string> result, foundation::ErrorPtr error) {
        answer.text = result;
        answer.error = error;
        answer.done = true;
    });
    EXPECT_TRUE(quelmo::test::waitUntil([&] { return answer.done.load(); }));
    return answer;
}

TEST(Translator, TheModelDownloadTakesItsTimeOnTheClockAndServesEveryWaitingCaller) {
    auto& clock = quelmo::test::useManualClock();
    auto translator = Translator::translator({"fr", "de"});
    EXPECT_EQ(translator, Translator::translator({"fr", "de"}));
    TranslateAnswer early;
    // Without a model, translating fails at once and does not start or await a download.
    ASSERT_EQ(translated(translator, "Available", early).error->code(), static_cast<long>(TranslateErrorCode::modelNotDownloaded));

    DownloadAnswer first, second;
    startDownload(translator, first);
    startDownload(translator, second);
    // Stops half a second short of the full duration, then adds that half: completion is due
    // exactly at the duration. Both callers asked before the clock moved, so one duration must
    // serve them both.
    clock.advance(ModelManager::downloadDuration - 0.5);
    EXPECT_FALSE(first.done.load()) << "nothing completes early";
    clock.advance(0.5);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return first.done.load() && second.done.load(); }));
    EXPECT_FALSE(first.error);
    EXPECT_FALSE(second.error);
    EXPECT_TRUE(ModelManager::shared().isModelDownloaded("fr", "de"));

    DownloadAnswer again;
    // The clock is not advanced after this call, so it could not complete if it began a new
    // download.
    startDownload(translator, again);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return again.done.load(); })) << "a present model answers at once";

    TranslateAnswer phrase;
    EXPECT_EQ(translated(translator, "Appartement lumineux avec balcon", phrase).text, "Helle Wohnung mit Balkon");
    TranslateAnswer words;
    // Unlike the whole phrase above, this text is translated word by word and marked with the
    // language pair. Unknown words such as "et" and "Lausanne" stay, punctuation is kept, and
    // "Cuisine" gives a capital where "jardin" gives a small letter.
    EXPECT_EQ(translated(translator, "Cuisine moderne, jardin et Lausanne.", words).text,
              "[fr\u2192de] Küche modern, garten und Lausanne.");
    TranslateAnswer empty;
    // Empty text completes with neither a text nor an error, so callers cannot take a missing text
    // for a failure.
    translated(translator, "", empty);
    EXPECT_FALSE(empty.text);
    EXPECT_FALSE(empty.error);
}

TEST(Translator, DownloadsFailOnRequestAndUnsupportedLanguagesHaveNoModel) {
    auto& clock = quelmo::test::useManualClock();
    // Only the next download fails, and its error is awaited after the full duration has passed.
    // The retry with the same translator then succeeds, so a failure leaves nothing behind that
    // blocks it.
    ModelManager::shared().failDownloads(1);
    auto translator = Translator::translator({"en", "it"});
    DownloadAnswer failed;
    startDownload(translator, failed);
    clock.advance(ModelManager::downloadDuration);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return failed.done.load(); }));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain(), TranslateErrorDomain);
    EXPECT_EQ(failed.error->code(), static_cast<long>(TranslateErrorCode::downloadFailed));
    EXPECT_FALSE(ModelManager::shared().isModelDownloaded("en", "it"));

    DownloadAnswer retried;
    startDownload(translator, retried);
    clock.advance(ModelManager::downloadDuration);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return retried.done.load(); }));
    EXPECT_FALSE(retried.error);

    DownloadAnswer unsupported;
    // Answers without any advance of the clock: an unsupported pair is turned down before a
    // download would start.
    startDownload(Translator::translator({"es", "de"}), unsupported);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return unsupported.done.load(); }));
    ASSERT_TRUE(unsupported.error);
    EXPECT_EQ(unsupported.error->code(), static_cast<long>(TranslateErrorCode::unsupportedLanguage));
}

TEST(StandInTranslation, SameLanguagesPassUnchangedAndCaseFollowsTheSource) {
    EXPECT_EQ(standInTranslation("Helle Wohnung", "de", "de"), "Helle Wohnung");
    // A known phrase is found although the source starts with a small letter, and comes back
    // without the language mark; the next text is translated by words and carries it.
    EXPECT_EQ(standInTranslation("available immediately", "en", "fr"), "Disponible immédiatement");
    EXPECT_EQ(standInTranslation("Garden with view", "en", "it"), "[en\u2192it] Giardino con vista");
    // An unknown target language gives no text at all, not the source unchanged.
    EXPECT_FALSE(standInTranslation("x", "en", "xx"));
}

}  // namespace
