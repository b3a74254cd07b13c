#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"

using namespace foundation;

TEST(URLParsing, ReadsEveryComponent) {
    auto url =
        URL::create("https://user:pa%20ss@api.example.ch:8443/v1/list%20ings/photo.large.jpg?lang=de&q=a%2Fb#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pa ss");
    EXPECT_EQ(url->host(), "api.example.ch");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/v1/list ings/photo.large.jpg");
    EXPECT_EQ(url->query(), "lang=de&q=a%2Fb");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"/", "v1", "list ings", "photo.large.jpg"}));
    EXPECT_EQ(url->lastPathComponent(), "photo.large.jpg");
    EXPECT_EQ(url->pathExtension(), "jpg");
    EXPECT_EQ(url->absoluteString(),
              "https://user:pa%20ss@api.example.ch:8443/v1/list%20ings/photo.large.jpg?lang=de&q=a%2Fb#top");

    auto bare = URL::create("http://example.ch");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path(), "");
    EXPECT_EQ(bare->query(), std::nullopt);
    EXPECT_EQ(bare->port(), std::nullopt);
    EXPECT_EQ(URL::create("http://[::1]:80/x")->host(), "::1");
    EXPECT_EQ(URL::create("http://example.ch/folder/")->path(), "/folder");
    EXPECT_EQ(URL::create("http://example.ch/.hidden")->pathExtension(), "");
}

// User and password end at the last "@" of the authority, the port begins at the last ":"
// after it, and the authority itself ends at the first "/", "?" or "#".
TEST(URLParsing, TheAuthorityIsSplitAtItsLastAtSignAndTheColonAfterIt) {
    struct Case {
        const char* text;
        bool valid;
        std::optional<std::string> user, password, host;
        std::optional<int> port;
    };
    const std::vector<Case> cases = {
        {"http://u:p@h/x", true, "u", "p", "h", std::nullopt},
        {"http://u@h:65535", true, "u", std::nullopt, "h", 65535},
        {"http://h:/x", true, std::nullopt, std::nullopt, "h", std::nullopt},
        {"http://h?q:9", true, std::nullopt, std::nullopt, "h", std::nullopt},
        {"http://h#f@g:9", true, std::nullopt, std::nullopt, "h", std::nullopt},
        {"http://u:p@[::1]:8/", true, "u", "p", "::1", 8},
        {"http://a@b@h/", false, {}, {}, {}, {}},
        {"http://a:b:80/", false, {}, {}, {}, {}},
        {"http://h:65536/", false, {}, {}, {}, {}},
        {"http://u:p@h:8x/", false, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(URL::isValid(c.text), c.valid) << c.text;
        auto url = URL::create(c.text);
        ASSERT_EQ(static_cast<bool>(url), c.valid) << c.text;
        if (!url) continue;
        EXPECT_EQ(url->user(), c.user) << c.text;
        EXPECT_EQ(url->password(), c.password) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
    }
}

TEST(URLParsing, ThePartsAndTextOfACopiedURLReadTheSameOnEveryThreadThatAsksFirst) {
    const char* text = "https://user@media.example.ch:8443/listing/42/1.jpg?w=640#top";
    const auto reference = URL::parse(text);
    ASSERT_TRUE(reference);
    for (int round = 0; round < 20; ++round) {
        const auto url = URL::create(text);
        ASSERT_TRUE(url);
        std::vector<std::thread> readers;
        std::vector<URL::Pieces> seen(4);
        std::vector<std::string> texts(seen.size());
        std::vector<const std::string*> textAddresses(seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            readers.emplace_back([copy = *url, &seen, &texts, &textAddresses, i] {
                // Half the threads ask for the text first: it is made once, whoever asks first.
                if (i % 2) textAddresses[i] = &copy.relativeString();
                seen[i] = copy.parts();
                textAddresses[i] = &copy.absoluteString();
                texts[i] = copy.relativeString();
            });
        }
        for (auto& reader : readers) reader.join();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(texts[i], text);
            EXPECT_EQ(textAddresses[i], &url->relativeString());
        }
        EXPECT_EQ(url->relativeStringView(), text);
        for (const auto& parts : seen) {
            EXPECT_EQ(parts.scheme, reference->scheme);
            EXPECT_EQ(parts.user, reference->user);
            EXPECT_EQ(parts.host, reference->host);
            EXPECT_EQ(parts.port, reference->port);
            EXPECT_EQ(parts.path, reference->path);
            EXPECT_EQ(parts.query, reference->query);
            EXPECT_EQ(parts.fragment, reference->fragment);
        }
    }
}

TEST(URLParsing, RefusesTextThatIsNoURLReference) {
    for (const char* text : {"", "http://exa mple.ch", "http://example.ch/ä", "http://example.ch/%zz",
                             "http://example.ch/%4", "http://example.ch:99999/", "http://example.ch:8a/",
                             "http://[::1/", "http://example.ch/{x}", "a b", "http://example.ch/?q=\"x\""}) {
        EXPECT_FALSE(URL::create(text)) << text;
        EXPECT_FALSE(URL::isValid(text)) << text;
    }
}

// Every text of a few pieces that each split or end a component (escapes included, no byte
// outside a query's set), behind no authority, an empty one and a full one: a URL made from
// text known to be query-escaped is refused, or read, exactly as create reads it.
TEST(URLParsing, AQueryEscapedTextIsReadAsCreateReadsIt) {
    const std::vector<std::string> pieces = {"h", "9", ":", "/", "?", "@", ".", "%2F", "-"};
    // Texts of up to 64 bytes are checked by their signs' masks, longer ones byte by byte.
    const std::string padding(50, 'p');
    std::size_t refused = 0;
    std::vector<std::string> texts = {""};
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const auto& text : texts) {
            for (const auto& piece : pieces) longer.push_back(text + piece);
        }
        for (const std::string& lead : std::vector<std::string>{"", "//", "s://u@h:8", "s://" + padding, padding + "s://u@h:8"}) {
            for (const auto& text : longer) {
                const std::string full = lead + text;
                const auto made = URL::createFromQueryEscaped(std::string_view(full));
                const auto general = URL::create(full);
                ASSERT_EQ(static_cast<bool>(made), static_cast<bool>(general)) << full;
                if (!general) {
                    ++refused;
                    continue;
                }
                EXPECT_EQ(made->relativeString(), full);
                EXPECT_EQ(made->scheme(), general->scheme()) << full;
                EXPECT_EQ(made->user(), general->user()) << full;
                EXPECT_EQ(made->host(), general->host()) << full;
                EXPECT_EQ(made->port(), general->port()) << full;
                EXPECT_EQ(made->percentEncodedPath(), general->percentEncodedPath()) << full;
                EXPECT_EQ(made->query(), general->query()) << full;
            }
        }
        texts = std::move(longer);
    }
    EXPECT_GT(refused, 0u);  // the pieces make refused texts too: a colon in a relative first segment, a bad port

    const auto kept = URL::createFromQueryEscaped("https://cdn.example.ch/listings/a%20b.jpg?w=1&h=2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path(), "/listings/a b.jpg");
    EXPECT_FALSE(URL::createFromQueryEscaped(std::string_view()));
    EXPECT_FALSE(URL::createFromQueryEscaped(std::string_view("http://h:99999/")));
    // Signs a query's set lacks are still read as create reads them.
    for (const char* text : {"http://h/p#f", "http://[::1]:80/p", "http://[::1/", "a:b#c:d"}) {
        EXPECT_EQ(static_cast<bool>(URL::createFromQueryEscaped(std::string_view(text))),
                  static_cast<bool>(URL::create(text)))
            << text;
    }
}

// A text of a query's bytes alone is read as a query-escaped one; any other byte, wherever it
// stands in a short text (checked by masks) or a long one, is found and no URL made of it.
TEST(URLParsing, AQueryTextIsReadAsEscapedOrFoundToHoldOtherBytes) {
    constexpr auto allowed = URLCharacterSet::urlQueryAllowed();
    const std::string shortText = "https://u@cdn.example.ch:8080/listings/1/a.jpg?w=1";
    const std::string longText = "https://cdn.example.ch/listings/photos/house/garden-view-large.jpg?w=1";
    for (const std::string& plain : {shortText, longText, std::string("relative/path"), std::string("a:b/c")}) {
        bool other = true;
        const auto made = URL::createFromQueryText(plain, other);
        EXPECT_FALSE(other) << plain;
        ASSERT_EQ(static_cast<bool>(made), static_cast<bool>(URL::create(plain))) << plain;
        if (made) {
            EXPECT_EQ(made->relativeString(), plain);
            EXPECT_EQ(made->host(), URL::create(plain)->host());
        }
        for (std::size_t at = 0; at < plain.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = plain;
                text[at] = static_cast<char>(byte);
                const auto read = URL::createFromQueryText(text, other);
                if (allowed.contains(static_cast<unsigned char>(byte))) {
                    ASSERT_FALSE(other) << "byte " << byte << " at " << at << " of " << plain;
                    ASSERT_EQ(static_cast<bool>(read), static_cast<bool>(URL::createFromQueryEscaped(text))) << text;
                } else {
                    ASSERT_TRUE(other) << "byte " << byte << " at " << at << " of " << plain;
                    ASSERT_FALSE(read);
                }
            }
        }
    }
    bool other = true;
    EXPECT_FALSE(URL::createFromQueryText("", other));
    EXPECT_FALSE(other);
    EXPECT_FALSE(URL::createFromQueryText("http://h:99999/", other));
    EXPECT_FALSE(other);
    EXPECT_FALSE(URL::createFromQueryText("http://h/a%20b", other));
    EXPECT_TRUE(other);
}

// URLs made in a batch are the URLs createFromQueryText makes, through as many blocks as they
// fill and for a text too long to share one; they outlive the batch and are let go on any
// thread, in any order (the sanitizers see a block used after it is freed, or never freed).
TEST(URLBatch, MakesTheURLsOfQueryTextsWhichOutliveItOnAnyThread) {
    std::vector<URL> made;
    {
        URL::Batch batch;
        const std::string longPath(600, 'p');
        for (int i = 0; i < 200; ++i) {
            const std::string text = i % 50 == 7 ? "http://h/" + longPath + std::to_string(i)
                                                 : "http://127.0.0.1:8080/image/upload/listing/" + std::to_string(i) + "/1.jpg";
            bool other = true;
            auto url = batch.createFromQueryText(text, other);
            ASSERT_FALSE(other);
            ASSERT_TRUE(url) << text;
            EXPECT_EQ(url->relativeString(), text);
            EXPECT_EQ(url->port(), URL::create(text)->port());
            made.push_back(*url);
        }
        for (const char* text : {"", "http://h:99999/", "a:b:c/%zz", "http://h/a b"}) {
            bool other = false;
            bool plainOther = false;
            EXPECT_FALSE(batch.createFromQueryText(text, other)) << text;
            EXPECT_FALSE(URL::createFromQueryText(text, plainOther));
            EXPECT_EQ(other, plainOther) << text;
        }
    }
    // Half are let go on other threads, the rest here, copies in between.
    std::vector<URL> mine(made.begin(), made.begin() + 100);
    std::vector<URL> theirs(made.begin() + 100, made.end());
    made.clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        std::vector<URL> share(theirs.begin() + t * 25, theirs.begin() + (t + 1) * 25);
        threads.emplace_back([share = std::move(share)]() mutable {
            for (auto& url : share) {
                const URL copy = url;
                EXPECT_FALSE(copy.absoluteString().empty());
                url = URL::fileURLWithPath("/");
            }
        });
    }
    theirs.clear();
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) EXPECT_TRUE(it->host());
    mine.clear();
    for (auto& thread : threads) thread.join();
}

// A batch looks at a text that begins as the one before it did by the bytes after the start
// that decided the earlier one's structure: whatever the two share, and whatever follows,
// each is refused, read, or found to need escaping exactly as it would be alone.
TEST(URLBatch, ATextSharingTheStartOfTheOneBeforeIsReadAsItWouldBeAlone) {
    const std::vector<std::string> pieces = {"h", "9", ":", "/", "?", "@"};
    // Tails long enough to be looked at in runs, with a byte to escape in a run or in the rest.
    const std::string run(20, 't');
    const std::vector<std::string> tails = {"",      "x",       ":9",      "/",       "//h:99999",     "?@:",
                                            "a b",   ":",       "@h:1/",   run,       run + run + "/", run + " ",
                                            " " + run, run.substr(0, 15) + "\"" + run};
    std::vector<std::string> earlier;
    std::vector<std::string> texts = {""};
    for (int length = 1; length <= 3; ++length) {
        std::vector<std::string> longer;
        for (const auto& text : texts) {
            for (const auto& piece : pieces) longer.push_back(text + piece);
        }
        for (const std::string& lead :
             std::vector<std::string>{"", "/", "//", "s:", "s:/", "s://u@h:8", "s://h/", "a/", "s://h/" + run}) {
            for (const auto& text : longer) earlier.push_back(lead + text);
        }
        texts = std::move(longer);
    }
    std::size_t shortcuts = 0;
    for (const auto& first : earlier) {
        bool other = false;
        if (!URL::createFromQueryText(first, other)) continue;
        for (std::size_t shared = 0; shared <= first.size(); ++shared) {
            for (const auto& tail : tails) {
                const std::string text = first.substr(0, shared) + tail;
                URL::Batch batch;
                ASSERT_TRUE(batch.createFromQueryText(first, other));
                bool otherInBatch = false;
                const auto made = batch.createFromQueryText(text, otherInBatch);
                const auto alone = URL::createFromQueryText(text, other);
                ASSERT_EQ(static_cast<bool>(made), static_cast<bool>(alone)) << first << " then " << text;
                ASSERT_EQ(otherInBatch, other) << first << " then " << text;
                if (made) {
                    ++shortcuts;
                    EXPECT_EQ(made->relativeString(), text);
                    EXPECT_EQ(made->port(), alone->port()) << text;
                    EXPECT_EQ(made->percentEncodedPath(), alone->percentEncodedPath()) << text;
                }
            }
        }
    }
    EXPECT_GT(shortcuts, 1000u);
}

// A URL made of a prefix and a tail is the URL of the two texts joined, or none as for them:
// whether the tail lands in the host, the path, the query or the fragment, and whatever it holds.
TEST(URLParsing, APrefixAndATailAreReadAsTheirJoinedText) {
    const char* prefixes[] = {"https://www.example.ch/rent/", "http://h:8080/a/", "//", "http://", "s:/",
                              "a/",  "http://h/p?q=/", "http://h/p#f/", "http://h", "http://h:"};
    const char* tails[] = {"", "12345", "ab-c.d_e~f", "..", "x:y", "99999", "a?b", "a#b", "a%20b", "a%zz",
                           "a b", "\xC3\xA9", "a/b:c", "@h"};
    for (const char* prefixText : prefixes) {
        const auto prefix = URL::create(prefixText);
        ASSERT_TRUE(prefix) << prefixText;
        for (const char* tail : tails) {
            const std::string joined = std::string(prefixText) + tail;
            const auto made = URL::createAppending(*prefix, tail);
            const auto general = URL::create(joined);
            ASSERT_EQ(static_cast<bool>(made), static_cast<bool>(general)) << joined;
            if (!general) continue;
            EXPECT_EQ(made->relativeString(), joined);
            EXPECT_EQ(made->host(), general->host()) << joined;
            EXPECT_EQ(made->port(), general->port()) << joined;
            EXPECT_EQ(made->percentEncodedPath(), general->percentEncodedPath()) << joined;
            EXPECT_EQ(made->query(), general->query()) << joined;
            EXPECT_EQ(made->fragment(), general->fragment()) << joined;
            EXPECT_FALSE(made->baseURL());
        }
    }
    // A prefix made against a base gives its own text, as create reads the joined text.
    const auto base = URL::create("http://h/dir/");
    const auto relative = URL::create("sub/", *base);
    ASSERT_TRUE(relative);
    const auto made = URL::createAppending(*relative, "7");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->absoluteString(), "sub/7");
    EXPECT_FALSE(made->baseURL());
}

TEST(URLParsing, EachComponentEndsAtItsDelimiterAndIsCheckedToIt) {
    struct Case {
        const char* text;
        std::optional<std::string> path, query, fragment;  // none for a text that is refused
    };
    const std::vector<Case> cases = {
        {"http://h/p%41?q%42#f%43", "/pA", "q%42", "f%43"},
        {"http://h/a?b?c#d", "/a", "b?c", "d"},
        {"http://h/a#b?c", "/a", std::nullopt, "b?c"},
        {"http://h/a%2?b", {}, {}, {}},
        {"http://h/a%?b", {}, {}, {}},
        {"http://h/a?b%4#c", {}, {}, {}},
        {"http://h/a?b#c%", {}, {}, {}},
        {"http://h/a?b#c#d", {}, {}, {}},
        {"http://h/ab%2", {}, {}, {}},
        {"http://h/abcdefgh%41", "/abcdefghA", std::nullopt, std::nullopt},
        {"http://h/abcdefg\xC3\xA4", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto url = URL::create(c.text);
        ASSERT_EQ(static_cast<bool>(url), static_cast<bool>(c.path)) << c.text;
        EXPECT_EQ(URL::isValid(c.text), static_cast<bool>(c.path)) << c.text;
        if (!url) continue;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    }
}

TEST(PercentEncoding, ARunOfAllowedBytesAndEscapesEndsAtTheFirstOtherByte) {
    const auto path = URLCharacterSet::urlPathAllowed();
    struct Case {
        std::string text;
        std::size_t from, end;
    };
    const std::vector<Case> cases = {
        {"", 0, 0},          {"abc", 0, 3},       {"a%2Fb?c", 0, 5}, {"a%2", 0, 1},         {"ab%", 0, 2},
        {"%zz", 0, 0},       {"x/y#z", 0, 3},     {"x/y#z", 4, 5},   {"abcdefghij", 3, 10}, {"abcd\xC3\xA4", 0, 4},
        {"%41%42%43", 0, 9}, {"abcd efgh", 0, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncodedRunEnd(c.text, c.from, path), c.end) << c.text << " from " << c.from;
        if (c.from == 0) {
            EXPECT_EQ(isValidPercentEncoded(c.text, path), c.end == c.text.size()) << c.text;
        }
    }
    // A set never holds a byte beyond ASCII, whatever it is given.
    const auto all = URLCharacterSet::of("a\xC3\xA4\xFF");
    EXPECT_TRUE(all.contains('a'));
    for (unsigned c = 0x80; c <= 0xFF; ++c) EXPECT_FALSE(all.contains(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(all.spanFrom("aaaa\xFF", 0), 4u);
}

TEST(URLResolution, FollowsTheReferenceResolutionRules) {
    auto base = URL::create("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"", "http://a/b/c/d;p?q"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"https://other/x", "https://other/x"},
    };
    for (const auto& [relative, expected] : cases) {
        auto url = URL::create(relative, *base);
        ASSERT_TRUE(url) << relative;
        EXPECT_EQ(url->absoluteString(), expected) << relative;
        EXPECT_EQ(url->relativeString(), relative);
    }
    auto relative = URL::create("g", *base);
    EXPECT_NE(relative->baseURL(), nullptr);
    EXPECT_EQ(relative->absoluteURL(), *URL::create("http://a/b/c/g"));
    EXPECT_NE(*relative, *URL::create("http://a/b/c/g"));  // the platform compares text and base
}

TEST(URLValues, CopiesAndAssignmentsStayIndependentAndAMovedFromURLReadsEmpty) {
    auto base = URL::create("http://a/b/c");
    auto relative = URL::create("d?x#f", *base);
    ASSERT_TRUE(relative);
    URL copy = *relative;
    *relative = *URL::create("https://other/p");
    EXPECT_EQ(copy.relativeString(), "d?x#f");
    EXPECT_EQ(copy.absoluteString(), "http://a/b/d?x#f");
    EXPECT_EQ(copy.relativeStringView(), "d?x#f");
    EXPECT_EQ(copy.absoluteStringView(), "http://a/b/d?x#f");
    ASSERT_NE(copy.baseURL(), nullptr);
    EXPECT_EQ(copy.baseURL()->absoluteString(), "http://a/b/c");
    EXPECT_EQ(copy.query(), "x");
    EXPECT_EQ(relative->absoluteString(), "https://other/p");
    EXPECT_EQ(relative->baseURL(), nullptr);
    EXPECT_EQ(copy, *URL::create("d?x#f", *base));

    URL moved = std::move(copy);
    EXPECT_EQ(moved.absoluteString(), "http://a/b/d?x#f");
    // A moved-from URL is valid, reads as empty, and takes a new value.
    EXPECT_TRUE(copy.absoluteString().empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.absoluteStringView().empty());
    EXPECT_TRUE(copy.relativeString().empty());
    EXPECT_EQ(copy.scheme(), std::nullopt);
    EXPECT_EQ(copy.baseURL(), nullptr);
    copy = moved;
    EXPECT_EQ(copy, moved);

    // An absolute reference resolved against a base keeps its text, reads the resolved one, has no base.
    auto dotted = URL::create("http://x/a/../b", *base);
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->relativeString(), "http://x/a/../b");
    EXPECT_EQ(dotted->absoluteString(), "http://x/b");
    EXPECT_EQ(dotted->baseURL(), nullptr);
    EXPECT_EQ(dotted->absoluteURL().relativeString(), "http://x/a/../b");
    EXPECT_EQ(dotted->description(), "http://x/a/../b");
    EXPECT_EQ(relative->hash(), URL::create("https://other/p")->hash());
}

TEST(URLResolution, TheResolvedTextReadsBackAsTheResolvedPieces) {
    // A base without authority must not gain one from a path that became "//...".
    auto escaped = URL::create("..//evil.test/p", *URL::create("file:/tmp/x"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->host(), std::nullopt);
    EXPECT_EQ(escaped->absoluteString(), "file:/.//evil.test/p");
    EXPECT_EQ(URL::create(escaped->absoluteString())->host(), std::nullopt);
    // Without a scheme, a first segment with ":" would read as one.
    auto colon = URL::create("./x:y", *URL::create("b"));
    ASSERT_TRUE(colon);
    EXPECT_EQ(colon->absoluteString(), "./x:y");
    auto reread = URL::create(colon->absoluteString());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->scheme(), std::nullopt);
    // With an authority nothing changes.
    EXPECT_EQ(URL::create("..//g", *URL::create("http://a/b/c"))->absoluteString(), "http://a//g");
}

TEST(URLResolution, DotSegmentsOfALongReferenceAreRemovedInLinearTime) {
    std::string reference;
    for (int i = 0; i < 300000; ++i) reference += "s/./";
    reference += "../end";
    auto url = URL::create(reference, *URL::create("http://a/b"));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->absoluteString().ends_with("/s/s/end"));
    EXPECT_EQ(url->absoluteString().size(), std::string("http://a/").size() + 2 * 299999 + 3);
}

TEST(URLPaths, AppendsAndRemovesComponentsAndExtensions) {
    auto api = *URL::create("https://api.example.ch/v1");
    EXPECT_EQ(api.appendingPathComponent("geo/locations").absoluteString(), "https://api.example.ch/v1/geo/locations");
    EXPECT_EQ(api.appendingPathComponent("a b?").absoluteString(), "https://api.example.ch/v1/a%20b%3F");
    EXPECT_EQ(URL::create("https://h")->appendingPathComponent("x").absoluteString(), "https://h/x");
    EXPECT_EQ(URL::create("https://h/a?q=1")->appendingPathComponent("b").absoluteString(), "https://h/a/b?q=1");
    EXPECT_EQ(api.appendingPathExtension("json").absoluteString(), "https://api.example.ch/v1.json");
    EXPECT_EQ(URL::create("https://h/a/b.txt")->deletingPathExtension().absoluteString(), "https://h/a/b");
    EXPECT_EQ(URL::create("https://h/a/b/")->deletingLastPathComponent().absoluteString(), "https://h/a/");
    EXPECT_EQ(URL::create("https://h/a/b")->deletingLastPathComponent().absoluteString(), "https://h/a/");
}

TEST(URLPaths, FileURLsEncodeTheirPath) {
    auto file = URL::fileURLWithPath("/tmp/with space/file#1.plist", false);
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.absoluteString(), "file:///tmp/with%20space/file%231.plist");
    EXPECT_EQ(file.path(), "/tmp/with space/file#1.plist");
    EXPECT_EQ(file.pathExtension(), "plist");
    EXPECT_TRUE(URL::fileURLWithPath("/tmp", true).hasDirectoryPath());
    EXPECT_TRUE(URL::fileURLWithPath("/").hasDirectoryPath());  // an existing folder
}

TEST(PercentEncoding, EncodesEachComponentWithItsOwnSet) {
    const std::string text = "a b/c?d#e&f=g+h%ü";
    EXPECT_EQ(addingPercentEncoding(text, URLCharacterSet::urlQueryAllowed()), "a%20b/c?d%23e&f=g+h%25%C3%BC");
    EXPECT_EQ(addingPercentEncoding(text, URLCharacterSet::urlPathAllowed()), "a%20b/c%3Fd%23e&f=g+h%25%C3%BC");
    EXPECT_EQ(addingPercentEncoding(text, URLCharacterSet::urlQueryItemAllowed()),
              "a%20b/c?d%23e%26f%3Dg%2Bh%25%C3%BC");
    EXPECT_EQ(addingPercentEncoding("%20", URLCharacterSet::urlQueryAllowed()), "%2520");
    EXPECT_EQ(removingPercentEncoding("a%20b%C3%BC"), "a b\u00fc");
    EXPECT_EQ(removingPercentEncoding("%zz"), std::nullopt);
    EXPECT_EQ(removingPercentEncoding("abc%2"), std::nullopt);
    EXPECT_EQ(removingPercentEncoding("%C3"), std::nullopt);  // not UTF-8
}

TEST(URLComponents, SetsEncodedAndDecodedPartsWithoutReencoding) {
    auto c = URLComponents::create("https://api.example.ch/v1?existing=1");
    ASSERT_TRUE(c);
    c->setPath("/v1/geo locations/ü");
    EXPECT_EQ(c->percentEncodedPath(), "/v1/geo%20locations/%C3%BC");
    c->setPercentEncodedPath("/v1/a%2Fb");
    EXPECT_EQ(c->percentEncodedPath(), "/v1/a%2Fb");
    EXPECT_EQ(c->path(), "/v1/a/b");
    c->setQueryItems(
        std::vector<URLQueryItem>{{"name", "Z\u00fcrich & Co=1+2"}, {"flag", std::nullopt}, {"empty", ""}});
    EXPECT_EQ(c->percentEncodedQuery(), "name=Z%C3%BCrich%20%26%20Co%3D1%2B2&flag&empty=");
    EXPECT_EQ(c->string(), "https://api.example.ch/v1/a%2Fb?name=Z%C3%BCrich%20%26%20Co%3D1%2B2&flag&empty=");
    auto items = c->queryItems();
    ASSERT_TRUE(items);
    EXPECT_EQ(*items,
              (std::vector<URLQueryItem>{{"name", "Z\u00fcrich & Co=1+2"}, {"flag", std::nullopt}, {"empty", ""}}));

    c->setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"a", "%41"}});
    EXPECT_EQ(c->percentEncodedQuery(), "a=%41");
    EXPECT_EQ(c->queryItems()->front().value, "A");
}

TEST(URLComponents, AnEmptyItemListKeepsTheQuestionMark) {
    auto c = *URLComponents::create("https://h/p?x=1");
    c.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(c.string(), "https://h/p?");
    EXPECT_EQ(c.queryItems(), std::vector<URLQueryItem>{});
    c.setQueryItems(std::nullopt);
    EXPECT_EQ(c.string(), "https://h/p");
    EXPECT_EQ(c.queryItems(), std::nullopt);
}

TEST(URLComponents, BuildFailsForPartsThatFormNoURL) {
    URLComponents relativePathWithHost;
    relativePathWithHost.setScheme("https");
    relativePathWithHost.setHost("h");
    relativePathWithHost.setPath("no-leading-slash");
    EXPECT_EQ(relativePathWithHost.url(), std::nullopt);

    URLComponents badScheme;
    badScheme.setScheme("1http");
    badScheme.setHost("h");
    EXPECT_EQ(badScheme.url(), std::nullopt);

    URLComponents invalidEncoded = *URLComponents::create("https://h/");
    invalidEncoded.setPercentEncodedPath("/a b");
    EXPECT_EQ(invalidEncoded.url(), std::nullopt);

    URLComponents doubleSlash;
    doubleSlash.setPath("//x");
    EXPECT_EQ(doubleSlash.url(), std::nullopt);

    URLComponents good;
    good.setScheme("https");
    good.setHost("example.ch");
    good.setPort(8080);
    good.setPath("/x");
    good.setFragment("a b");
    EXPECT_EQ(good.url()->absoluteString(), "https://example.ch:8080/x#a%20b");
    EXPECT_EQ(URLComponents::create(*good.url(), true), good);
}
