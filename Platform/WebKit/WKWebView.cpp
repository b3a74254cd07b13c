/*
 * Loads pages over HTTP or from a string, and shows them as plain text with links that can be
 * tapped. A navigation becomes the current load, then passes the action decision, the start, the
 * request and the response decision on its way to a commit or a failure. Each queued or handed-out
 * step of a load first checks that it is still the current one, so stopping or navigating anew
 * silences the older load. A commit parses the source into a title, links and blocks of words; the
 * next layout turns the blocks into line fragments and labels. Accessibility and touches read
 * those fragments, so they see the page as last laid out.
 */
#include "Platform/WebKit/WKWebView.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace webkit {

namespace {

// A page is asked for in the user's preferred languages, each later one weighted lower, as the
// platform's web view asks for it.
std::string webViewAcceptLanguage() {
    std::string accepted;
    const auto languages = foundation::Locale::preferredLanguages();
    // At most five languages are sent, which keeps 10 - i a single digit: the weights run from 0.9
    // down to 0.6. For de-CH, fr-CH and en the result is "de-CH, fr-CH;q=0.9, en;q=0.8".
    for (std::size_t i = 0; i < languages.size() && i < 5; ++i) {
        if (i > 0) accepted += ", " + languages[i] + ";q=0." + std::to_string(10 - i);
        else accepted = languages[i];
    }
    return accepted.empty() ? std::string("en") : accepted;
}

// Works byte by byte, so the copy has the same length as the source. The parsers depend on that:
// they search the lowered copy and cut from the source at the same offsets. The cast to unsigned
// char is needed because tolower is undefined for negative values.
std::string asciiLowercasedPage(std::string_view text) {
    std::string lowered(text);
    for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The value of attribute `name` in the text of one tag (quoted with " or '), else none.
std::optional<std::string> htmlTagAttribute(std::string_view tag, std::string_view loweredTag, std::string_view name) {
    std::size_t from = 0;
    while (true) {
        // The name is looked for in the lowered tag but the value is cut from the original one,
        // which keeps its capitals.
        auto at = loweredTag.find(name, from);
        if (at == std::string_view::npos) return std::nullopt;
        from = at + name.size();
        // Requires white space before the name. In a tag with data-id="5" id="tour" the first "id"
        // follows a hyphen and is passed over, and the second one counts.
        bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(loweredTag[at - 1]));
        auto equals = from;
        while (equals < loweredTag.size() && loweredTag[equals] == ' ') ++equals;
        if (!startsWord || equals >= loweredTag.size() || loweredTag[equals] != '=') continue;
        auto quote = equals + 1;
        while (quote < loweredTag.size() && loweredTag[quote] == ' ') ++quote;
        // An attribute without quotes counts as absent.
        if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) return std::nullopt;
        // The value runs to the next quote of the same kind, so a double-quoted value may hold an
        // apostrophe.
        auto end = tag.find(tag[quote], quote + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(tag.substr(quote + 1, end - quote - 1));
    }
}

std::optional<std::string> htmlPageTitle(const std::string& source, const std::string& lowered) {
    auto open = lowered.find("<title");
    if (open == std::string::npos) return std::nullopt;
    auto start = lowered.find('>', open);
    auto end = lowered.find("</title>", open);
    // The last test covers a tag that is never closed before its end tag, as in "<title</title>".
    // The first '>' then lies behind the end tag, and the length below would wrap round.
    if (start == std::string::npos || end == std::string::npos || end < start) return std::nullopt;
    return source.substr(start + 1, end - start - 1);
}

/// The page's links in order, and where each one's tag starts in the source.
std::vector<WKPageLink> htmlPageLinks(const std::string& source, const std::string& lowered,
                                      const foundation::URL& base, std::vector<std::size_t>& offsets) {
    std::vector<WKPageLink> links;
    std::size_t from = 0;
    while (true) {
        auto open = lowered.find("<a", from);
        if (open == std::string::npos) break;
        from = open + 2;
        // The space after "<a" keeps out longer names such as <abbr> and <article>. A bare <a> is
        // passed over too, and has no address to offer.
        if (from >= lowered.size() || !std::isspace(static_cast<unsigned char>(lowered[from]))) continue;
        auto close = lowered.find('>', from);
        if (close == std::string::npos) break;
        std::string_view tag(source.data() + open, close - open);
        std::string_view loweredTag(lowered.data() + open, close - open);
        auto href = htmlTagAttribute(tag, loweredTag, "href");
        auto url = href ? foundation::URL::create(*href, base) : std::nullopt;
        // A tag without a usable address adds nothing to either list, so a link and its offset
        // always share one index.
        if (!url) continue;
        // The link's content is kept as markup, cut up to the next </a>, and is empty when the
        // page never closes the link.
        auto end = lowered.find("</a>", close);
        WKPageLink link{htmlTagAttribute(tag, loweredTag, "id"), *url,
                        htmlTagAttribute(tag, loweredTag, "target").value_or(""),
                        end == std::string::npos ? std::string() : source.substr(close + 1, end - close - 1)};
        links.push_back(std::move(link));
        // The offset of the '<' itself, which htmlPageBlocks compares with its own position to
        // recognise the link.
        offsets.push_back(open);
    }
    return links;
}

/// A word of the page's text, in a link or not; `attached` when no space comes before it.
struct PageWord {
    std::string text;
    // Index into the list of links; none for plain text.
    std::optional<std::size_t> link;
    // For example, in "<b>Hello</b>, world" the comma is a word of its own, attached to "Hello",
    // so layout puts no space between them.
    bool attached = false;
};

/// A paragraph (level 0), a heading (1 to 6) or a list item (-1).
struct PageBlock {
    int level = 0;
    std::vector<PageWord> words;
};

// Appends one code point as one to four bytes. 0x20AC takes the third branch and gives E2 82 AC.
// Values from 0x110000 on append nothing.
void appendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// Text with the common character references replaced; unknown ones stay as written.
std::string htmlDecodedText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A reference must close within ten characters of its '&', so an ampersand in running text
        // does not swallow words up to some distant semicolon.
        auto semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        auto name = text.substr(i + 1, semicolon - i - 1);
        std::optional<std::uint32_t> code;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name == "nbsp")
            code = 0xA0;
        else if (name.size() > 1 && name[0] == '#') {
            // Both number forms are read: &#8364; in decimal and &#x20AC; in hexadecimal give the
            // same character.
            bool hex = name[1] == 'x' || name[1] == 'X';
            auto digits = std::string(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            // The number is taken only if the digits are read to their end and the value lies
            // above zero and below 0x110000. Anything else stays as text.
            auto value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == '\0' && value > 0 && value < 0x110000)
                code = static_cast<std::uint32_t>(value);
        }
        // Only the '&' is copied here; the loop then copies the characters after it one by one, so
        // the reference appears as written.
        if (!code) {
            out += text[i];
            continue;
        }
        appendUTF8(out, *code);
        // Moves to the semicolon, and the loop steps past it. The new character is not read again,
        // so "&amp;lt;" becomes "&lt;" and not "<".
        i = semicolon;
    }
    return out;
}

// These names end the running block, on the opening and on the closing tag alike. Other tags, such
// as <b> or <span>, leave the text flowing. The name must already be in lower case.
bool htmlStartsBlock(std::string_view name) {
    static constexpr std::string_view blocks[] = {
        "p",    "div",        "br", "li",    "ul",      "ol",      "h1",     "h2",        "h3",  "h4",
        "h5",   "h6",         "tr", "table", "section", "article", "header", "footer",    "nav", "main",
        "form", "blockquote", "hr", "dt",    "dd",      "body",    "figure", "figcaption"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

/// The page's visible text as blocks of words, the links marked by their place in `linkOffsets`.
std::vector<PageBlock> htmlPageBlocks(const std::string& source, const std::string& lowered,
                                      const std::vector<std::size_t>& linkOffsets) {
    std::vector<PageBlock> blocks;
    PageBlock current;
    std::optional<std::size_t> link;
    bool spaceBefore = true;
    // Drops a block without words, so nested tags such as <ul><li> leave no gap on the page. The
    // next block starts as a plain paragraph.
    auto endBlock = [&] {
        if (!current.words.empty()) blocks.push_back(std::move(current));
        current = PageBlock{};
        spaceBefore = true;
    };
    // Splits decoded text into words at white space. spaceBefore outlives the call, because a tag
    // may fall inside a word: "<b>a</b>b" gives a "b" that is attached, while "<b>a</b> b" does
    // not.
    auto addText = [&](std::string_view raw) {
        auto text = htmlDecodedText(raw);
        std::size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                spaceBefore = true;
                ++i;
                continue;
            }
            auto end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
            current.words.push_back({text.substr(i, end - i), link, !spaceBefore && !current.words.empty()});
            spaceBefore = false;
            i = end;
        }
    };
    const auto size = source.size();
    // The loop has no step of its own: each branch has to move i forward, or reading would never
    // end.
    for (std::size_t i = 0; i < size;) {
        // Text up to the next '<' is decoded only after the split, so an escaped "&lt;" can never
        // start a tag.
        if (source[i] != '<') {
            auto next = std::min(source.find('<', i), size);
            addText(std::string_view(source).substr(i, next - i));
            i = next;
            continue;
        }
        // Comments are handled before tags, since they may hold a '>' of their own. One that is
        // never closed hides the rest of the page.
        if (lowered.compare(i, 4, "<!--") == 0) {
            auto end = lowered.find("-->", i + 4);
            i = end == std::string::npos ? size : end + 3;
            continue;
        }
        auto close = lowered.find('>', i);
        // A tag cut off at the end of the source stops the reading. What was gathered up to there
        // is still kept by the last endBlock.
        if (close == std::string::npos) break;
        std::string_view tag(lowered.data() + i + 1, close - i - 1);
        const bool closing = !tag.empty() && tag.front() == '/';
        if (closing) tag.remove_prefix(1);
        // The name ends at white space or a slash, so "br/" is read as "br".
        auto nameEnd = std::find_if(tag.begin(), tag.end(),
                                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '/'; });
        std::string name(tag.begin(), nameEnd);
        // What a page does not show: its head, scripts and styles.
        if (!closing && (name == "head" || name == "script" || name == "style" || name == "title" ||
                         name == "noscript" || name == "template" || name == "svg")) {
            // Jumps behind the closing tag without looking at what lies between, so markup written
            // inside a script is not taken for text. Without a closing tag the rest of the page is
            // skipped.
            auto end = lowered.find("</" + name, close);
            auto endClose = end == std::string::npos ? std::string::npos : lowered.find('>', end);
            i = endClose == std::string::npos ? size : endClose + 1;
            continue;
        }
        if (name == "a") {
            // Any <a> tag, opening or closing, ends the link before it. An anchor that
            // htmlPageLinks passed over is not found by its offset, and its words stay plain.
            link.reset();
            if (!closing) {
                auto found = std::find(linkOffsets.begin(), linkOffsets.end(), i);
                if (found != linkOffsets.end()) link = static_cast<std::size_t>(found - linkOffsets.begin());
            }
        } else if (htmlStartsBlock(name)) {
            // The old block is closed before the level is set, so the level goes to the new one.
            // The current link is kept, so a link drawn around several blocks marks the words in
            // each.
            endBlock();
            if (!closing && name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
                current.level = name[1] - '0';
            if (!closing && name == "li") current.level = -1;
        } else if (name == "img" && !closing) {
            // A picture shows its description where the page gives one.
            auto alt = htmlTagAttribute(std::string_view(source).substr(i, close - i),
                                        std::string_view(lowered).substr(i, close - i), "alt");
            // The description joins the running block as ordinary words, and becomes part of the
            // link when the picture stands inside one.
            if (alt && !alt->empty()) addText(*alt);
        }
        i = close + 1;
    }
    // Text after the last block tag has nothing else to close it.
    endBlock();
    return blocks;
}

bool webViewCanShowMIMEType(const std::optional<std::string>& mimeType) {
    // An answer that names no type is treated as one the view can show.
    if (!mimeType) return true;
    auto type = asciiLowercasedPage(*mimeType);
    return type.rfind("text/", 0) == 0 || type.rfind("image/", 0) == 0 || type == "application/pdf" ||
           type == "application/xhtml+xml" || type == "application/json";
}

}  // namespace

/// A run of words on one line of the laid-out page.
struct PageFragment {
    // In the page's own coordinates, where scrolling plays no part; pageRectInView converts them
    // for the view.
    uikit::CGRect frame;
    std::string text;
    std::optional<std::size_t> link;
    // Index into the page's blocks, from which the font and the heading trait are taken.
    std::size_t block = 0;
};

// What the view holds of the shown page. A commit writes the blocks, and layoutSubviews derives
// the fragments and labels from them.
struct WKWebView::PageText {
    std::vector<PageBlock> blocks;
    std::vector<PageFragment> fragments;
    std::vector<std::shared_ptr<uikit::UILabel>> labels;
    // No view has this width, so it can never be taken for a finished layout.
    uikit::CGFloat laidOutWidth = -1;
    // Set by a commit, as a new page at an unchanged width would otherwise not be laid out.
    bool stale = true;
    // Where the finger came down, held only between the start of a touch and its end or
    // cancellation.
    std::optional<uikit::CGPoint> touchStart;
};

namespace {

// Kept free on all four sides of the page.
constexpr uikit::CGFloat kPageMargin = 16;
constexpr uikit::CGFloat kPageBlockSpacing = 12;
// The width of the bullet's own box; the item's words start to the right of it.
constexpr uikit::CGFloat kPageListIndent = 20;
// The greatest distance between touch-down and release that still counts as a tap.
constexpr uikit::CGFloat kPageTapSlop = 10;

// Layout measures with this font and the labels draw with it. The two must agree, or the text
// would not fit the frames worked out for it. Paragraphs and list items both fall to the default.
uikit::UIFontPtr pageFontForBlock(const PageBlock& block) {
    switch (block.level) {
        case 1:
            return uikit::UIFont::boldSystemFontOfSize(28);
        case 2:
            return uikit::UIFont::boldSystemFontOfSize(22);
        case 3:
        case 4:
        case 5:
        case 6:
            return uikit::UIFont::boldSystemFontOfSize(18);
        default:
            return uikit::UIFont::systemFontOfSize(17);
    }
}

uikit::CGFloat pageTextWidth(const std::string& text, const uikit::UIFontPtr& font) {
    return uikit::sizeWithAttributes(text, {{std::string(uikit::NSFontAttributeName), font}}).width;
}

/// Breaks the blocks into lines across `width`, word by word.
std::vector<PageFragment> layoutPageBlocks(const std::vector<PageBlock>& blocks, uikit::CGFloat width) {
    std::vector<PageFragment> fragments;
    uikit::CGFloat y = kPageMargin;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto& block = blocks[b];
        auto font = pageFontForBlock(block);
        const auto lineHeight = std::ceil(font->lineHeight());
        // A space's advance: measured between letters, as a lone or trailing space measures nothing.
        const auto space = pageTextWidth("n n", font) - pageTextWidth("nn", font);
        const uikit::CGFloat left = kPageMargin + (block.level < 0 ? kPageListIndent : 0);
        // In a view narrower than its margins the line still gets one point of width: at width 0
        // it runs from 16 to 17, and each word that has a space before it takes a line of its own.
        const uikit::CGFloat right = std::max(left + 1, width - kPageMargin);
        // The bullet is a fragment without a link on the item's first line. It belongs to the same
        // block, which lets accessibility read it together with the words.
        if (block.level < 0)
            fragments.push_back({{kPageMargin, y, kPageListIndent, lineHeight}, "\u2022", std::nullopt, b});
        uikit::CGFloat x = left;
        std::optional<std::size_t> open;  // the fragment words are joining
        for (const auto& word : block.words) {
            const auto wordWidth = pageTextWidth(word.text, font);
            // Breaks the line before a word that would cross the right edge. At width 200 the edge
            // is 184, so a word of 60 at x = 130 moves down. The test for x > left leaves a word
            // wider than the whole line where it is, instead of putting an empty line before it.
            if (x > left && x + (word.attached ? 0 : space) + wordWidth > right) {
                y += lineHeight;
                x = left;
                open.reset();
            }
            // No space at the start of a line, and none before an attached word.
            const bool spaced = x > left && !word.attached;
            const auto lead = spaced ? space : 0;
            // Words of the same link, or of plain text, grow one fragment until the line ends or
            // the link changes. A link is thus one area to touch on each line.
            if (open && fragments[*open].link == word.link) {
                auto& fragment = fragments[*open];
                fragment.text += (spaced ? " " : "") + word.text;
                // The joined text is measured afresh, since its width need not equal the sum of
                // its words.
                fragment.frame.size.width = pageTextWidth(fragment.text, font);
                x = fragment.frame.maxX();
                continue;
            }
            // The space before a new fragment lies outside its frame, so the gap next to a link is
            // not part of the link.
            fragments.push_back({{x + lead, y, wordWidth, lineHeight}, word.text, word.link, b});
            open = fragments.size() - 1;
            x += lead + wordWidth;
        }
        // Closes the last line of the block as well, which the loop leaves open.
        y += lineHeight + kPageBlockSpacing;
    }
    return fragments;
}

}  // namespace

// One navigation on its way. Its address serves as its identity: a step goes on only while
// loading_ points to this very object.
struct WKWebView::Load {
    std::shared_ptr<WKNavigation> navigation;
    foundation::URLRequest request{std::nullopt};
    WKNavigationType type = WKNavigationType::other;
    // Set for back and forward only: the entry to move to once the page commits.
    std::optional<std::size_t> historyIndex;
    // When present, it is committed directly and no request is made.
    std::optional<std::string> html;
    // Empty until the request is sent, so stopping an earlier stage has nothing to cancel.
    std::shared_ptr<foundation::URLSessionDataTask> task;
};

// The handler has to be called, as the load waits for the answer. A delegate that does not
// override this allows each navigation.
void WKNavigationDelegate::webViewDecidePolicyForNavigationAction(
    WKWebView&, const WKNavigationAction&, foundation::UniqueFunction<void(WKNavigationActionPolicy)> decisionHandler) {
    decisionHandler(WKNavigationActionPolicy::allow);
}

void WKNavigationDelegate::webViewDecidePolicyForNavigationResponse(
    WKWebView&, const WKNavigationResponse&,
    foundation::UniqueFunction<void(WKNavigationResponsePolicy)> decisionHandler) {
    decisionHandler(WKNavigationResponsePolicy::allow);
}

// Null means no new view, so a link that asks for a new window then leads nowhere.
std::shared_ptr<WKWebView> WKUIDelegate::webViewCreateWebViewWithConfiguration(
    WKWebView&, const std::shared_ptr<WKWebViewConfiguration>&, const WKNavigationAction&, const WKWindowFeatures&) {
    return nullptr;
}

// The view must be owned by a shared pointer, because navigate and postScriptMessage call
// shared_from_this.
std::shared_ptr<WKWebView> WKWebView::create(uikit::CGRect frame,
                                             std::shared_ptr<WKWebViewConfiguration> configuration) {
    return std::make_shared<WKWebView>(frame, std::move(configuration));
}

WKWebView::WKWebView(uikit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : uikit::UIView(frame),
      configuration_(configuration ? std::move(configuration) : WKWebViewConfiguration::create()),
      page_(std::make_unique<PageText>()) {
    foundation::dispatchPreconditionOnMain("WKWebView");
    // A page without styles is black on white, whatever the appearance.
    setBackgroundColor(uikit::UIColor::whiteColor());
    setClipsToBounds(true);
    // An ephemeral session whose cookie storage is replaced by that of the configuration's data
    // store. Views with the same data store share cookies, and what a page sets can be read there.
    auto sessionConfiguration = foundation::URLSessionConfiguration::ephemeralConfiguration();
    sessionConfiguration.httpCookieStorage = configuration_->websiteDataStore()->httpCookieStore()->storage();
    session_ = foundation::URLSession::create(std::move(sessionConfiguration));
}

// Ends requests still running. Their completions hold the view weakly and find it gone.
WKWebView::~WKWebView() { session_->invalidateAndCancel(); }

std::shared_ptr<WKNavigation> WKWebView::load(const foundation::URLRequest& request) {
    foundation::dispatchPreconditionOnMain("WKWebView::load");
    return navigate(request, WKNavigationType::other, std::nullopt);
}

std::shared_ptr<WKNavigation> WKWebView::loadHTMLString(std::string html, std::optional<foundation::URL> baseURL) {
    foundation::dispatchPreconditionOnMain("WKWebView::loadHTMLString");
    // Without a base address the page counts as about:blank, and relative links have no server to
    // resolve against.
    auto address = baseURL ? baseURL : foundation::URL::create("about:blank");
    auto navigation = navigate(foundation::URLRequest(address), WKNavigationType::other, std::nullopt);
    // Can be set after navigate returns, because navigate only queues the first step on the main
    // queue. If it ever ran that step directly, this load would go out as a request.
    loading_->html = std::move(html);
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::reload() {
    foundation::dispatchPreconditionOnMain("WKWebView::reload");
    // Nothing has been committed yet, so there is no address to load again.
    if (!url_) return nullptr;
    // Builds a plain request from the page's address; headers given to the first load are not
    // repeated.
    return navigate(foundation::URLRequest(url_), WKNavigationType::reload, std::nullopt);
}

// The position in the history is only handed on here and changes when the page commits. A step
// back that fails leaves it where it was.
std::shared_ptr<WKNavigation> WKWebView::goBack() {
    foundation::dispatchPreconditionOnMain("WKWebView::goBack");
    if (!canGoBack()) return nullptr;
    return navigate(foundation::URLRequest(history_[historyIndex_ - 1]), WKNavigationType::backForward,
                    historyIndex_ - 1);
}

std::shared_ptr<WKNavigation> WKWebView::goForward() {
    foundation::dispatchPreconditionOnMain("WKWebView::goForward");
    if (!canGoForward()) return nullptr;
    return navigate(foundation::URLRequest(history_[historyIndex_ + 1]), WKNavigationType::backForward,
                    historyIndex_ + 1);
}

bool WKWebView::canGoBack() const { return !history_.empty() && historyIndex_ > 0; }
// Written as a sum on the left, since size() - 1 would wrap round for an empty history.
bool WKWebView::canGoForward() const { return !history_.empty() && historyIndex_ + 1 < history_.size(); }

// The delegate hears nothing of a stopped load: with loading_ empty, its later steps all return
// early.
void WKWebView::stopLoading() {
    foundation::dispatchPreconditionOnMain("WKWebView::stopLoading");
    if (!loading_) return;
    if (loading_->task) loading_->task->cancel();
    loading_ = nullptr;
}

std::shared_ptr<WKNavigation> WKWebView::navigate(foundation::URLRequest request, WKNavigationType type,
                                                  std::optional<std::size_t> historyIndex) {
    // There is one load at a time, and a new one replaces the old without a failure call.
    stopLoading();
    auto load = std::make_shared<Load>();
    load->navigation = std::make_shared<WKNavigation>(nextNavigation_++);
    load->request = std::move(request);
    load->type = type;
    load->historyIndex = historyIndex;
    loading_ = load;
    // Weak, so that a queued step or an undecided policy does not keep a view alive that its owner
    // has let go.
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    // Deferred, so that the caller holds the navigation before the delegate first hears of it, and
    // loadHTMLString can still add its text.
    foundation::DispatchQueue::main()->async([weakSelf, load] {
        auto self = weakSelf.lock();
        if (!self || self->loading_ != load) return;
        // Both frames are the main frame and carry the address of the page now shown, not of the
        // one asked for; that one is in the request.
        WKNavigationAction action{load->request, load->type, WKFrameInfo{true, self->url_},
                                  WKFrameInfo{true, self->url_}};
        auto decide = [weakSelf, load](WKNavigationActionPolicy policy) {
            auto self = weakSelf.lock();
            // Asked again, because the delegate may answer much later, when another load has taken
            // over.
            if (!self || self->loading_ != load) return;
            if (policy == WKNavigationActionPolicy::cancel) {
                // A cancelled navigation ends without a start and without a failure call.
                self->loading_ = nullptr;
                return;
            }
            self->startLoading(load);
        };
        if (auto delegate = self->navigationDelegate()) {
            delegate->webViewDecidePolicyForNavigationAction(*self, action, std::move(decide));
        } else {
            decide(WKNavigationActionPolicy::allow);
        }
    });
    return load->navigation;
}

void WKWebView::startLoading(const std::shared_ptr<Load>& load) {
    if (auto delegate = navigationDelegate()) delegate->webViewDidStartProvisionalNavigation(*this, load->navigation);
    // The delegate may have stopped this load or started another from inside the callback.
    if (loading_ != load) return;
    const auto& url = load->request.url();
    if (load->html) {
        auto blank = foundation::URL::create("about:blank");
        if (url || blank) return commit(load, *load->html, url ? *url : *blank);
    }
    // Lowered, so that "HTTP" passes as well. A missing address gives an empty scheme and fails
    // like an unsupported one.
    auto scheme = url ? asciiLowercasedPage(url->scheme().value_or("")) : std::string();
    if (scheme != "http" && scheme != "https") {
        return failProvisional(load, foundation::URLError::make(foundation::URLError::Code::unsupportedURL, url));
    }
    // Only fills a gap: a language chosen by the request itself is kept.
    if (!load->request.valueForHTTPHeaderField("Accept-Language"))
        load->request.setValue(webViewAcceptLanguage(), "Accept-Language");
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    // The completion may run on another thread, so it touches nothing of the view. It moves its
    // results to the main queue, where the check for the current load is made.
    load->task = session_->dataTask(load->request, [weakSelf, load](
                                                       std::optional<foundation::Data> data,
                                                       std::shared_ptr<const foundation::URLResponse> response,
                                                       foundation::ErrorPtr error) mutable {
        foundation::DispatchQueue::main()->async([weakSelf, load, data = std::move(data),
                                                  response = std::move(response), error = std::move(error)]() mutable {
            auto self = weakSelf.lock();
            if (self && self->loading_ == load)
                self->receive(load, std::move(data), std::move(response), std::move(error));
        });
    });
    // The task is stored before it starts, so that stopLoading can reach it from the first moment.
    load->task->resume();
}

void WKWebView::receive(const std::shared_ptr<Load>& load, std::optional<foundation::Data> data,
                        std::shared_ptr<const foundation::URLResponse> response, foundation::ErrorPtr error) {
    // An answer with neither an error nor a response is reported as a bad server response, so the
    // delegate is always given an error object.
    if (error || !response) {
        return failProvisional(load, error ? error
                                           : foundation::URLError::make(foundation::URLError::Code::badServerResponse,
                                                                        load->request.url()));
    }
    WKNavigationResponse navigationResponse{response, true, webViewCanShowMIMEType(response->mimeType())};
    std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
    // The closure owns the data, since the delegate may keep the handler and answer after this
    // method has returned.
    auto decide = [weakSelf, load, response, data = std::move(data)](WKNavigationResponsePolicy policy) mutable {
        auto self = weakSelf.lock();
        if (!self || self->loading_ != load) return;
        // Null for a response that is not HTTP; the status is then not looked at.
        const auto* http = dynamic_cast<const foundation::HTTPURLResponse*>(response.get());
        // An allow does not help a type the view cannot show: it ends with the same error as a
        // cancel. This comes before the status, so a 404 with such a type reports the interruption
        // and not the 404.
        if (policy == WKNavigationResponsePolicy::cancel || !webViewCanShowMIMEType(response->mimeType())) {
            return self->failProvisional(
                load, foundation::NSError::withDescription(std::string(WebKitErrorDomain),
                                                           WebKitErrorFrameLoadInterruptedByPolicyChange,
                                                           "Frame load interrupted"));
        }
        // Error pages are not shown. A 404 or 503 becomes the URL domain's bad server response,
        // with the status as text in the user info for callers that need to tell them apart.
        if (http && http->statusCode() >= 400) {
            foundation::UserInfo info{
                {foundation::NSLocalizedDescriptionKey,
                 "The server answered with status " + std::to_string(http->statusCode()) + "."},
                {WKErrorStatusCodeKey, std::to_string(http->statusCode())},
                {foundation::NSURLErrorFailingURLStringErrorKey, response->url().absoluteString()}};
            return self->failProvisional(
                load,
                foundation::NSError::make(std::string(foundation::NSURLErrorDomain),
                                          foundation::rawValue(foundation::URLError::Code::badServerResponse), info));
        }
        // The bytes are taken as they came, without a change of encoding; no data makes an empty
        // page.
        std::string source = data ? std::string(data->chars(), data->count()) : std::string();
        // The address of the response, not of the request, becomes the page's address and the base
        // for its links.
        self->commit(load, std::move(source), response->url());
    };
    if (auto delegate = navigationDelegate()) {
        delegate->webViewDecidePolicyForNavigationResponse(*this, navigationResponse, std::move(decide));
    } else {
        decide(WKNavigationResponsePolicy::allow);
    }
}

void WKWebView::commit(const std::shared_ptr<Load>& load, std::string source, const foundation::URL& url) {
    url_ = url;
    // One lowered copy serves all three parsers. The links are read before the blocks, because the
    // blocks need the links' offsets to mark their words.
    auto lowered = asciiLowercasedPage(source);
    title_ = htmlPageTitle(source, lowered);
    std::vector<std::size_t> linkOffsets;
    links_ = htmlPageLinks(source, lowered, url, linkOffsets);
    page_->blocks = htmlPageBlocks(source, lowered, linkOffsets);
    page_->stale = true;
    setNeedsLayout();
    // Moved only now, after the parsers have read it.
    source_ = std::move(source);
    // Back and forward move to their entry and keep the rest. A reload changes nothing once there
    // is a history. Other loads cut off what lies ahead and append: with A, B, C and the position
    // at B, loading D leaves A, B, D and the position at 2.
    if (load->historyIndex) {
        historyIndex_ = *load->historyIndex;
    } else if (load->type != WKNavigationType::reload || history_.empty()) {
        if (!history_.empty())
            history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(historyIndex_) + 1, history_.end());
        history_.push_back(url);
        historyIndex_ = history_.size() - 1;
    }
    auto delegate = navigationDelegate();
    if (delegate) delegate->webViewDidCommitNavigation(*this, load->navigation);
    // The commit callback may have begun another navigation, which must not be marked as finished
    // below.
    if (loading_ != load) return;
    injectUserScripts(WKUserScriptInjectionTime::atDocumentStart);
    injectUserScripts(WKUserScriptInjectionTime::atDocumentEnd);
    // Emptied before the finish call, so that the delegate finds the view idle and can start the
    // next load from there without losing it.
    loading_ = nullptr;
    // Fetched again, as the commit callback may have replaced the delegate.
    delegate = navigationDelegate();
    if (delegate) delegate->webViewDidFinishNavigation(*this, load->navigation);
}

void WKWebView::failProvisional(const std::shared_ptr<Load>& load, const foundation::ErrorPtr& error) {
    // Emptied first, so a delegate that tries again from the callback keeps its new load. The
    // address, page and history are untouched, so the page before stays on show.
    loading_ = nullptr;
    if (auto delegate = navigationDelegate())
        delegate->webViewDidFailProvisionalNavigation(*this, load->navigation, error);
}

// Scripts are recorded with the page's address and not run. They are taken in the order the
// controller lists them.
void WKWebView::injectUserScripts(WKUserScriptInjectionTime time) {
    for (const auto& script : configuration_->userContentController()->userScripts()) {
        if (script.injectionTime == time && url_) injected_.push_back({script.source, time, *url_});
    }
}

bool WKWebView::activateLink(std::string_view identifierOrAddress) {
    foundation::dispatchPreconditionOnMain("WKWebView::activateLink");
    // Ids are tried over the whole page before addresses, so an id wins even if an earlier link
    // has a matching address.
    auto found = std::find_if(links_.begin(), links_.end(),
                              [&](const auto& link) { return link.identifier == identifierOrAddress; });
    if (found == links_.end()) {
        found = std::find_if(links_.begin(), links_.end(),
                             [&](const auto& link) { return link.url.absoluteString() == identifierOrAddress; });
    }
    if (found == links_.end()) return false;
    followLink(*found);
    // Tells only that the link exists. A new-window link without a delegate returns true as well
    // and loads nothing.
    return true;
}

void WKWebView::followLink(const WKPageLink& link) {
    foundation::URLRequest request(link.url);
    if (link.target == "_blank") {
        // The missing target frame is how a delegate recognises a request for a new window.
        WKNavigationAction action{request, WKNavigationType::linkActivated, WKFrameInfo{true, url_}, std::nullopt};
        if (auto delegate = uiDelegate()) {
            auto created =
                delegate->webViewCreateWebViewWithConfiguration(*this, configuration_, action, WKWindowFeatures{});
            // A view from the delegate is given the request here, so the delegate should not load
            // it itself. This view keeps its page in either case.
            if (created) created->load(request);
        }
        return;
    }
    navigate(std::move(request), WKNavigationType::linkActivated, std::nullopt);
}

bool WKWebView::postScriptMessage(std::string_view name, foundation::Value body) {
    foundation::dispatchPreconditionOnMain("WKWebView::postScriptMessage");
    auto controller = configuration_->userContentController();
    auto handler = controller->scriptMessageHandlerForName(name);
    // False when no handler is registered under the name; the message is then dropped.
    if (!handler) return false;
    WKScriptMessage message{std::move(body), std::string(name), std::static_pointer_cast<WKWebView>(shared_from_this()),
                            WKFrameInfo{true, url_}};
    // Delivered later on the main queue, as a page's message would not interrupt the caller. The
    // closure holds the handler it found, so a removal in between does not stop a message already
    // posted.
    foundation::DispatchQueue::main()->async([controller, handler, message = std::move(message)] {
        handler->userContentControllerDidReceiveScriptMessage(*controller, message);
    });
    return true;
}

const std::shared_ptr<uikit::UIScrollView>& WKWebView::scrollView() {
    // Made on first use, by a caller or by the first layout, whichever comes first.
    if (!scrollView_) {
        scrollView_ = uikit::UIScrollView::create(bounds());
        scrollView_->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                         uikit::UIViewAutoresizingFlexibleHeight);
        scrollView_->setAlwaysBounceVertical(true);
        // Placed at the bottom, so that subviews added to the web view itself stay above the page.
        insertSubviewAtIndex(scrollView_, 0);
    }
    return scrollView_;
}

// Converts from the page's coordinates to the view's. With an offset of -100 under a bar, a
// heading at 16 appears at 116; scrolled by 30 the offset is -70 and the heading is at 86. Before
// the scroll view exists the two systems are the same.
uikit::CGRect WKWebView::pageRectInView(uikit::CGRect rect) const {
    if (!scrollView_) return rect;
    const auto offset = scrollView_->contentOffset();
    const auto origin = scrollView_->frame().origin;
    rect.origin.x += origin.x - offset.x;
    rect.origin.y += origin.y - offset.y;
    return rect;
}

void WKWebView::layoutSubviews() {
    uikit::UIView::layoutSubviews();
    auto& scroll = *scrollView();
    if (!(scroll.frame() == bounds())) scroll.setFrame(bounds());
    auto& page = *page_;
    const auto width = scroll.bounds().width();
    // Breaking lines is needed only for a new page or a new width. Other layout passes keep the
    // labels as they are.
    if (!page.stale && page.laidOutWidth == width) return;
    page.stale = false;
    page.laidOutWidth = width;
    // The labels belong to the old lines and would otherwise stay on screen beneath the new ones.
    for (const auto& label : page.labels) label->removeFromSuperview();
    page.labels.clear();
    page.fragments = layoutPageBlocks(page.blocks, width);
    uikit::CGFloat bottom = 0;
    for (const auto& fragment : page.fragments) {
        // Labels sit inside the scroll view at page coordinates, so scrolling moves them without a
        // new layout.
        auto label = uikit::UILabel::create(fragment.frame);
        label->setText(fragment.text);
        label->setFont(pageFontForBlock(page.blocks[fragment.block]));
        // A browser's own colours: black text, links in the web's default link blue.
        label->setTextColor(fragment.link ? uikit::UIColor::colorWithRed(0, 0, 238 / 255.0, 1)
                                          : uikit::UIColor::blackColor());
        // The page takes the touches; its words are drawn, not views of their own.
        label->setUserInteractionEnabled(false);
        label->setIsAccessibilityElement(false);
        scroll.addSubview(label);
        page.labels.push_back(std::move(label));
        bottom = std::max(bottom, fragment.frame.maxY());
    }
    // The bottom margin is added only below real content; an empty page has no height to scroll.
    scroll.setContentSize({width, page.fragments.empty() ? 0 : bottom + kPageMargin});
}

// Builds the elements from the last layout and the current scroll offset. It lays nothing out
// itself, so a page just committed shows here only after the next layout.
std::vector<uikit::UIAccessibilityElement> WKWebView::accessibilityElements() const {
    std::vector<uikit::UIAccessibilityElement> elements;
    const auto& page = *page_;
    const auto shown = bounds();
    // The run being read: its block and link (kNoLink for none); no run while `open` is false.
    constexpr std::size_t kNoLink = static_cast<std::size_t>(-1);
    bool open = false;
    std::size_t openBlock = 0, openLink = kNoLink;
    auto flush = [&] { open = false; };
    for (const auto& pageFragment : page.fragments) {
        // Works on a copy, as the stored frame has to stay in page coordinates.
        auto fragment = pageFragment;
        fragment.frame = pageRectInView(fragment.frame);
        // Lines outside the view are left out and end the run, so a half-scrolled paragraph is
        // read only as far as it shows.
        if (!fragment.frame.intersects(shown)) {
            flush();
            continue;
        }
        // A run goes on while block and link stay the same. A sentence with a link in its middle
        // therefore gives three elements: the text before, the link, and the text after.
        const bool sameRun =
            open && openBlock == fragment.block && openLink == fragment.link.value_or(kNoLink) && !elements.empty();
        if (sameRun) {
            // A run that wraps stays one element; a link keeps its first line's frame, where a tap reaches it.
            auto& element = elements.back();
            // Pieces of one run are either successive lines or a bullet and its first words, so a
            // space belongs between them.
            element.label = *element.label + " " + fragment.text;
            if (!fragment.link) element.frame = element.frame.unionWith(fragment.frame);
            continue;
        }
        uikit::UIAccessibilityElement element;
        element.label = fragment.text;
        element.frame = fragment.frame;
        if (fragment.link) {
            element.traits = uikit::UIAccessibilityTraitLink;
            element.identifier = links_[*fragment.link].identifier;
        } else {
            element.traits = uikit::UIAccessibilityTraitStaticText;
            // Only plain text in a heading gets the header trait; a link inside one is reported as
            // a link alone.
            if (page.blocks[fragment.block].level > 0) element.traits |= uikit::UIAccessibilityTraitHeader;
        }
        elements.push_back(std::move(element));
        open = true;
        openBlock = fragment.block;
        openLink = fragment.link.value_or(kNoLink);
    }
    return elements;
}

// Looks at each line's fragment, so a wrapped link can be touched on its second line too, although
// its element shows only the first.
std::optional<std::size_t> WKWebView::linkAtPoint(uikit::CGPoint point) const {
    for (const auto& fragment : page_->fragments) {
        if (fragment.link && pageRectInView(fragment.frame).contains(point)) return fragment.link;
    }
    return std::nullopt;
}

void WKWebView::touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    if (touches.empty()) return;
    // The first touch decides; further fingers are ignored.
    page_->touchStart = touches.front()->locationInView(sharedView());
}

void WKWebView::touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    // Taken and cleared in one step, so the start is gone whichever way this method returns.
    auto start = std::exchange(page_->touchStart, std::nullopt);
    if (!start || touches.empty()) return;
    auto end = touches.front()->locationInView(sharedView());
    // A tap, not a drag: the finger stayed where it came down.
    if (std::hypot(end.x - start->x, end.y - start->y) > kPageTapSlop) return;
    // The release point decides which link is meant. A finger that moved by (6, 8) has gone
    // exactly 10 points and still taps.
    auto link = linkAtPoint(end);
    // A commit replaces the links at once, while the fragments stay until the next layout, so an
    // old index may lie beyond the new list.
    if (link && *link < links_.size()) followLink(links_[*link]);
}

// Forgets the start, so that a touch taken over by something else, such as a scroll, cannot end as
// a tap.
void WKWebView::touchesCancelled(const uikit::UITouchSet&, uikit::UIEvent*) { page_->touchStart.reset(); }

}  // namespace webkit
