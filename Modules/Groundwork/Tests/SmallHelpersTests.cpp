// The small helpers: simple errors, unwrapping and casts as error values,
// clamping, the sign mapping, configuring, path joining, URL literals, the
// shared coders, package resource bundles, the environment checks, the array
// builder, type-erased encoding and the subscript with a fallback.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "Modules/Groundwork/Sources/AnyEncodable.hpp"
#include "Modules/Groundwork/Sources/ArrayBuilder.hpp"
#include "Modules/Groundwork/Sources/Bundle+Extensions.hpp"
#include "Modules/Groundwork/Sources/Collection+Extensions.hpp"
#include "Modules/Groundwork/Sources/Functions.hpp"
#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/Optional+Extensions.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/Groundwork/Sources/SingleValueDecodingContainer+Extensions.hpp"
#include "Modules/Groundwork/Sources/String+Extensions.hpp"
#include "Modules/Groundwork/Sources/URL+Extensions.hpp"
#include "Modules/Groundwork/Sources/WorkaroundChecks.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "TestSupport/Harness.hpp"

using namespace groundwork;
using foundation::ErrorPtr;
using foundation::Result;

namespace {

// The placeholder lets a check on a missing error fail with readable text and not by following a
// null pointer.
std::string messageOf(const ErrorPtr& error) { return error ? error->localizedDescription() : "<none>"; }

}  // namespace

// MARK: Simple errors

TEST(SimpleError, EqualByMessageAndDescribedByIt) {
    SimpleError a("Broken pipe");
    EXPECT_EQ(a, SimpleError("Broken pipe"));
    EXPECT_NE(a, SimpleError("Broken"));
    EXPECT_EQ(a.errorDescription(), "Broken pipe");
    EXPECT_EQ(a.localizedDescription(), "Broken pipe");
    // The domain is the same fixed text whatever the message is.
    EXPECT_EQ(a.domain(), "Groundwork.SimpleError");
}

TEST(SimpleError, FromAnotherErrorTakesItsLocalizedDescription) {
    // The message is all that is checked here; the domain "Test" and the code 7 belong to the
    // underlying error.
    auto underlying = foundation::NSError::withDescription("Test", 7, "The disk is full.");
    EXPECT_EQ(SimpleError(*underlying).localizedDescription(), "The disk is full.");
}

// MARK: Unwrapping

TEST(Unwrap, PresentValuesComeThroughAndMissingOnesFailWithTheGivenError) {
    EXPECT_EQ(unwrap(std::optional<int>(3), "none").value(), 3);
    // Given a plain text, unwrap makes a SimpleError with that message.
    auto missing = unwrap(std::optional<int>(), "No listing id");
    ASSERT_FALSE(missing);
    ASSERT_NE(missing.errorAs<SimpleError>(), nullptr);
    EXPECT_EQ(messageOf(missing.error()), "No listing id");

    ErrorPtr given = SimpleError::make("given");
    // A ready-made error is passed on as the same object and not wrapped in another one.
    EXPECT_EQ(unwrap(std::optional<std::string>(), given).error(), given);

    // Counts the calls of the factory, to show that a present value does not cost the making of an
    // error.
    int made = 0;
    auto lazily = [&] {
        ++made;
        return given;
    };
    EXPECT_EQ(unwrap(std::optional<int>(1), lazily).value(), 1);
    EXPECT_EQ(made, 0) << "the error is made only when needed";
    EXPECT_EQ(unwrap(std::optional<int>(), lazily).error(), given);
    EXPECT_EQ(made, 1);
}

TEST(Unwrap, NullSharedObjectsAreMissingValues) {
    auto object = std::make_shared<int>(4);
    // A shared pointer counts as its own optional: the result is the pointer itself, not the int
    // it points to.
    EXPECT_EQ(unwrap(object, "none").value(), object);
    // Without an error argument, wrapped supplies this fixed message.
    EXPECT_EQ(messageOf(wrapped(std::shared_ptr<int>()).error()),
              "Unexpectedly found nil while implicitly unwrapping an Optional value.");
    EXPECT_EQ(wrapped(std::optional<int>(9)).value(), 9);
}

// MARK: Casting

TEST(Cast, ConvertsToTheSameTypeAndFailsWithADescriptiveSimpleError) {
    EXPECT_EQ(cast<int>(5).value(), 5);
    auto failed = cast<std::string>(5);
    ASSERT_FALSE(failed);
    ASSERT_NE(failed.errorAs<SimpleError>(), nullptr);
    // The message holds the value as text and the name of the target type, where std::string
    // appears as String and int as Int32.
    EXPECT_EQ(messageOf(failed.error()), "Failed to cast 5 to String");
    EXPECT_EQ(messageOf(cast<int>(std::string("five")).error()), "Failed to cast five to Int32");
    // The cast does not convert between number types: 2.5 is refused, not cut down to 2.
    EXPECT_EQ(messageOf(cast<std::int64_t>(2.5).error()), "Failed to cast 2.5 to Int64");
}

TEST(Cast, SharedObjectsConvertByTheirDynamicType) {
    // Held through the base type, so the cast can succeed only by looking at the object's dynamic
    // type.
    std::shared_ptr<const foundation::URLResponse> http = std::make_shared<foundation::HTTPURLResponse>(
        *foundation::URL::create("https://example.org/"), 200, "HTTP/1.1", foundation::HTTPHeaderFields{});
    std::shared_ptr<const foundation::URLResponse> plain = std::make_shared<foundation::URLResponse>(
        *foundation::URL::create("file:///tmp/a"), std::nullopt, -1, std::nullopt);

    auto converted = cast<std::shared_ptr<const foundation::HTTPURLResponse>>(http);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted.value()->statusCode(), 200);

    ErrorPtr invalidResponse = SimpleError::make("invalidResponse");
    // An error given as the second argument replaces the descriptive one and arrives as the same
    // object.
    EXPECT_EQ(cast<std::shared_ptr<const foundation::HTTPURLResponse>>(plain, invalidResponse).error(),
              invalidResponse);
    auto message = messageOf(cast<std::shared_ptr<const foundation::HTTPURLResponse>>(plain).error());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The text between prefix and suffix is left open.
    EXPECT_EQ(message.rfind("Failed to cast ", 0), 0u) << message;
    // The expected ending has 19 characters: 4 for " to " with its spaces and 15 for the type
    // name.
    EXPECT_EQ(message.substr(message.size() - 19), " to HTTPURLResponse") << message;
    // A null pointer has no object to look at, so the cast fails and does not return a null
    // success.
    EXPECT_FALSE(
        cast<std::shared_ptr<const foundation::HTTPURLResponse>>(std::shared_ptr<const foundation::URLResponse>()));
}

TEST(Cast, AnyAndOptionalGiveUpTheirContent) {
    // The cast looks inside the container, so the target names the content's type and not std::any
    // or std::optional.
    EXPECT_EQ(cast<std::string>(std::any(std::string("x"))).value(), "x");
    EXPECT_FALSE(cast<int>(std::any(std::string("x"))));
    EXPECT_EQ(cast<int>(std::optional<int>(2)).value(), 2);
    // An empty optional is described as nil in the message.
    EXPECT_EQ(messageOf(cast<int>(std::optional<int>()).error()), "Failed to cast nil to Int32");
}

// MARK: Numbers

TEST(Limited, ClampsIntoClosedAndHalfOpenRanges) {
    EXPECT_EQ(limited(5, ClosedRange{0, 3}), 3);
    EXPECT_EQ(limited(-1, ClosedRange{0, 3}), 0);
    EXPECT_EQ(limited(2, ClosedRange{0, 3}), 2);
    EXPECT_DOUBLE_EQ(limited(0.25, ClosedRange{0.5, 1.0}), 0.5);
    // The upper bound of a half-open range is excluded, so the largest result is 5 - 1 = 4.
    EXPECT_EQ(limited(7, Range{0, 5}), 4);
    EXPECT_EQ(limited(-3, Range{0, 5}), 0);
    EXPECT_EQ(limited(4, Range{0, 5}), 4);
    // Here the largest allowed value would be 2 - 1 = 1, below the lower bound, and the lower
    // bound wins.
    EXPECT_EQ(limited(9, Range{2, 2}), 2) << "an empty range gives its lower bound";
}

TEST(MovingSignOut, TheExpressionSeesOnlyNonNegativeValues) {
    // Records what the expression is given, to prove that it is not handed the negative value.
    std::vector<double> seen;
    auto floorOf = [&](double x) {
        seen.push_back(x);
        return std::floor(x);
    };
    // The floor of -2.5 itself would be -3. With the sign moved out, the floor of 2.5 is 2, and
    // putting the sign back gives -2.
    EXPECT_DOUBLE_EQ(movingSignOut(-2.5, floorOf), -2.0);
    EXPECT_DOUBLE_EQ(movingSignOut(2.5, floorOf), 2.0);
    EXPECT_DOUBLE_EQ(movingSignOut(0.0, floorOf), 0.0);
    EXPECT_EQ(seen, (std::vector<double>{2.5, 2.5, 0.0}));
    // A step of -1, 0 or +1 from a predicted drag, as a picker computes it.
    auto step = [](double x) { return std::min<int>(static_cast<int>((x + 25.0) / 50.0), 1); };
    // (130 + 25) / 50 is 3.1, cut to 3 and capped at 1, and the sign makes it -1. For 10 the
    // quotient is 0.7, which is cut to 0.
    EXPECT_EQ(movingSignOut(-130.0, step), -1);
    EXPECT_EQ(movingSignOut(10.0, step), 0);
}

// MARK: Configuring

TEST(Configuring, ConfiguredKeepsTheObjectAndMutatedLeavesTheArgument) {
    struct Box {
        int size = 1;
    };
    auto box = std::make_shared<Box>();
    // The block changes the shared object in place, and the same pointer comes back for chaining.
    auto same = configured(box, [](Box& b) { b.size = 5; });
    EXPECT_EQ(same, box);
    EXPECT_EQ(box->size, 5);

    Box original;
    // The block works on a copy, so the original keeps its size of 1.
    Box changed = mutated(original, [](Box& b) { b.size = 9; });
    EXPECT_EQ(original.size, 1);
    EXPECT_EQ(changed.size, 9);
}

TEST(CatchError, GivesTheErrorOfTheBlockOrNone) {
    ErrorPtr thrown = SimpleError::make("thrown");
    // Starts with an error of its own, so a handler that is not called cannot be mistaken for one
    // that received the thrown error or none.
    ErrorPtr caught = SimpleError::make("not called");
    catchError([thrown](std::stop_token, foundation::Completion<void> done) { done(thrown); }, {},
               [&](ErrorPtr error) { caught = error; });
    EXPECT_EQ(caught, thrown);
    // An empty result means success. The handler is still called, with a null error, which
    // replaces the one left from the first call.
    catchError([](std::stop_token, foundation::Completion<void> done) { done({}); }, {},
               [&](ErrorPtr error) { caught = error; });
    EXPECT_EQ(caught, nullptr);
}

// MARK: Texts and URLs

TEST(AppendPath, JoinsWithOneSlashAtTheSeam) {
    struct Case {
        std::string text;
        std::string part;
        std::string joined;
    };
    // At most one slash is dropped at the seam, so "a/" and "//b" keep two of their three. An
    // empty side still gets the slash: "" and "a" give "/a", and "a" and "" give "a/".
    for (const auto& c : std::vector<Case>{{"a/", "/b", "a/b"},
                                           {"a", "b", "a/b"},
                                           {"a", "/b", "a/b"},
                                           {"a/", "b", "a/b"},
                                           {"a/", "//b", "a//b"},
                                           {"", "a", "/a"},
                                           {"a", "", "a/"},
                                           {"/api/v1", "geo/locations", "/api/v1/geo/locations"}}) {
        // appendPath changes its first argument, so each case works on a copy of its text.
        std::string text = c.text;
        appendPath(text, c.part);
        EXPECT_EQ(text, c.joined) << "\"" << c.text << "\" + \"" << c.part << "\"";
    }
}

TEST(URLLiteral, ParsesAsTheURLConstructorDoes) {
    foundation::URL url = "https://api.example.org:8443/v1?q=1"_url;
    EXPECT_EQ(url.host(), "api.example.org");
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url, *foundation::URL::create("https://api.example.org:8443/v1?q=1"));
    // A single character is accepted too, and a relative reference without a scheme counts as a
    // URL.
    EXPECT_EQ(('a'_url).relativeString(), "a");
}

TEST(URLLiteralDeathTest, ALiteralThatIsNoURLStopsTheProgram) {
    // The space in the host makes the text invalid, and as with a version literal the only answer
    // is to end the process.
    EXPECT_DEATH(urlFromLiteral("http://exa mple.org"), "Invalid URL literal");
}

// MARK: Shared coders

TEST(SharedCoders, AreOneInstanceWithDefaultSettings) {
    // Comparing addresses shows that each call returns the same object and not an equal one.
    EXPECT_EQ(&sharedJSONDecoder(), &sharedJSONDecoder());
    EXPECT_EQ(&sharedJSONEncoder(), &sharedJSONEncoder());
    // Since the encoder is shared, a setting changed on it would affect everyone who uses it, so
    // the default is checked here.
    EXPECT_FALSE(sharedJSONEncoder().outputFormatting.sortedKeys);
    auto data = sharedJSONEncoder().encode(std::vector<int>{1, 2});
    ASSERT_TRUE(data);
    EXPECT_EQ(sharedJSONDecoder().decode<std::vector<int>>(data.value()).value(), (std::vector<int>{1, 2}));
}

// MARK: Environment

namespace {

// Builds a code bundle folder under the test home, with or without the nested resource bundle that
// packageResources looks for.
std::shared_ptr<foundation::Bundle> makeCodeBundle(bool withResources) {
    namespace fs = std::filesystem;
    // The two variants have separate folders, so the resources made for one test cannot appear in
    // the other.
    fs::path code = fs::path(quelmo::test::testHome()) / (withResources ? "WithResources" : "WithoutResources");
    fs::create_directories(code);
    if (withResources) {
        fs::create_directories(code / "QMServices_QMServices.bundle");
        // The stream is a temporary and closes at the end of this statement, so the marker is on
        // disk before the bundle is opened.
        std::ofstream(code / "QMServices_QMServices.bundle" / "marker.txt") << "x";
    }
    return foundation::Bundle::create(code.string());
}

}  // namespace

TEST(PackageResources, OpensTheBundleNamedAfterThePackageTwice) {
    auto code = makeCodeBundle(true);
    ASSERT_TRUE(code);
    auto resources = packageResources(*code, "QMServices");
    ASSERT_TRUE(resources);
    // The folder name is the package name twice, joined by an underscore: "QMServices" gives
    // QMServices_QMServices.bundle.
    EXPECT_EQ(std::filesystem::path(resources->bundlePath()).filename(), "QMServices_QMServices.bundle");
    EXPECT_TRUE(resources->pathForResource("marker", "txt"));
}

TEST(PackageResourcesDeathTest, AMissingResourceBundleStopsTheProgram) {
    auto code = makeCodeBundle(false);
    // The code bundle itself must open, so that the stop below can come only from the missing
    // resources inside it.
    ASSERT_TRUE(code);
    EXPECT_DEATH(packageResources(*code, "QMServices"), "QMServices_QMServices.bundle");
}

TEST(EnvironmentChecks, PreviewIsNeverRunningAndOnly14IsTheIOS14Workaround) {
    EXPECT_FALSE(runningInSwiftUIPreview());
    auto& info = foundation::ProcessInfo::processInfo();
    struct Case {
        foundation::OperatingSystemVersion version;
        bool running14;
    };
    // The versions sit on both sides of each edge: 13.7 and 15.0 are outside, while 14.0.0 and
    // 14.8.1 are inside.
    for (const auto& c :
         std::vector<Case>{{{13, 7, 0}, false}, {{14, 0, 0}, true}, {{14, 8, 1}, true}, {{15, 0, 0}, false}}) {
        info.setOperatingSystemVersion(c.version);
        // Expects and does not assert, so a failing version does not leave the test before the
        // override is taken back.
        EXPECT_EQ(WorkaroundChecks::running_iOS_14_x(), c.running14) << c.version.majorVersion;
    }
    // The process info is shared by the whole program, so the override must be removed or later
    // tests would see version 15.
    info.setOperatingSystemVersion(std::nullopt);
}

// MARK: Builders and coding

TEST(ArrayBuilder, AssemblesListsInOrder) {
    using B = ArrayBuilder<std::string>;
    EXPECT_EQ(B::buildExpression("a"), (std::vector<std::string>{"a"}));
    // A block takes single elements and finished lists side by side and joins them in the order of
    // its arguments.
    EXPECT_EQ(B::buildBlock("a", std::string("b")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(B::buildBlock(B::buildExpression("a"), std::vector<std::string>{"b", "c"}),
              (std::vector<std::string>{"a", "b", "c"}));
    // A condition that does not hold contributes an empty list, so nothing marks its place in the
    // result.
    EXPECT_TRUE(B::buildOptional(std::nullopt).empty());
    EXPECT_EQ(B::buildOptional(std::vector<std::string>{"x"}), (std::vector<std::string>{"x"}));
    EXPECT_EQ(B::buildEitherFirst({"f"}), (std::vector<std::string>{"f"}));
    EXPECT_EQ(B::buildEitherSecond({"s"}), (std::vector<std::string>{"s"}));
    // The lists of a loop are flattened by one level, and the empty one in the middle leaves no
    // gap.
    EXPECT_EQ(B::buildArray({{"1"}, {}, {"2", "3"}}), (std::vector<std::string>{"1", "2", "3"}));
}

namespace {

struct EncodedPin {
    std::string name;
    int count = 0;
    static constexpr auto codingFields() {
        // Name comes before count here, and the expected JSON below has the same order; sorted
        // keys would put count first.
        return std::make_tuple(foundation::field("name", &EncodedPin::name),
                               foundation::field("count", &EncodedPin::count));
    }
};

// Fails its own encoding, to see the error pass through.
struct Refusing {
    // Reports the failure through the encoder, as encode itself returns nothing.
    void encode(foundation::Encoder& encoder) const { encoder.fail(SimpleError::make("refused")); }
};

}  // namespace

TEST(AnyEncodable, EncodesTheWrappedValueWithoutAnExtraLevel) {
    // An int, a text and a struct can share one vector only because each is wrapped in the same
    // erased type.
    std::vector<AnyEncodable> mixed{eraseToAnyEncodable(1), eraseToAnyEncodable(std::string("two")),
                                    eraseToAnyEncodable(EncodedPin{"p", 3})};
    auto json = sharedJSONEncoder().encode(mixed);
    ASSERT_TRUE(json);
    EXPECT_EQ(json.value().toString(), R"([1,"two",{"name":"p","count":3}])");
    // The wrapper keeps the original type, so a caller can still ask what is inside.
    EXPECT_TRUE(mixed[2].encodable().is<EncodedPin>());

    // The refusal happens one level down, inside an array, and must still fail the whole encoding
    // with its own message.
    auto failed = sharedJSONEncoder().encode(std::vector<AnyEncodable>{eraseToAnyEncodable(Refusing{})});
    ASSERT_FALSE(failed);
    EXPECT_EQ(messageOf(failed.error()), "refused");
}

TEST(SubscriptWithDefault, GivesTheFallbackOutsideTheIndices) {
    std::vector<int> values{10, 20, 30};
    EXPECT_EQ(element(values, 0, -1), 10);
    EXPECT_EQ(element(values, 2, -1), 30);
    // An index equal to the size is the first one past the end and already gives the fallback.
    EXPECT_EQ(element(values, 3, -1), -1);
    // A negative index gives the fallback too; it does not count from the end.
    EXPECT_EQ(element(values, -1, -1), -1);
    EXPECT_EQ(element(std::vector<int>{}, 0, 7), 7);
}

namespace {
struct Wrapped {
    int number;
    // Goes through the single value container to reach decodeValue. An error from either step is
    // returned as it came, so the test sees what the container reported.
    static Result<Wrapped> decode(foundation::Decoder& decoder) {
        auto container = decoder.singleValueContainer();
        if (!container) return container.error();
        auto number = decodeValue<int>(container.value());
        if (!number) return number.error();
        return Wrapped{number.value()};
    }
};
}  // namespace

TEST(DecodeValue, DecodesAsTheContainerDoes) {
    EXPECT_EQ(sharedJSONDecoder().decode<Wrapped>("42").value().number, 42);
    // A JSON text where an int is expected; the helper must keep the decoder's type mismatch and
    // not replace it with an error of its own.
    auto mismatch = sharedJSONDecoder().decode<Wrapped>("\"x\"");
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.errorAs<foundation::DecodingError>()->kind(), foundation::DecodingError::Kind::typeMismatch);
}
