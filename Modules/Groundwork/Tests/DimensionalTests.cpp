// Dimensional values: the worked examples in one and two dimensions, equality,
// the plain projector, and the coded container with its invariant.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/Dimensional.hpp"
#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

using namespace groundwork;

namespace {

// The tests use kind and area as projection keys and x as payload, so x tells which stored variant
// was read back.
struct Filter {
    std::string kind;
    int x = 0;
    // Filter{"A", 0} leaves this at "all", which is why the one-dimension tests can omit it.
    std::string area = "all";

    friend bool operator==(const Filter&, const Filter&) = default;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("kind", &Filter::kind), foundation::field("x", &Filter::x),
                               foundation::field("area", &Filter::area));
    }
};

std::ostream& operator<<(std::ostream& out, const Filter& f) {
    return out << "(" << f.kind << ", " << f.x << ", " << f.area << ")";
}

using OneDimension = Dimensional<Projectors::KeyPathProjector<std::string, Projectors::PlainProjector<Filter>>>;

}  // namespace

TEST(Dimensional, OneDimensionKeepsAVariantPerKey) {
    // The template arguments are deduced from the initial value and the member pointer; the
    // assertion below pins the deduced type.
    Dimensional value(Filter{"A", 0}, &Filter::kind);
    static_assert(std::is_same_v<decltype(value), OneDimension>);
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 0}));
    EXPECT_EQ(value.space().selected, "A");
    EXPECT_EQ(value.space().values.size(), 1u);

    value.setWrappedValue({"A", 5});
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 5}));

    // Key B has no variant yet, so this write only selects B and stores the initial value with
    // kind set to B; the written 5 is dropped.
    value.setWrappedValue({"B", 5});
    EXPECT_EQ(value.wrappedValue(), (Filter{"B", 0})) << "a new key starts from the initial value";

    // B is now the selected key, so the same kind of write stores its payload: B gets 7 and A
    // keeps its 5.
    value.setWrappedValue({"B", 7});
    EXPECT_EQ(value.space().values.at("A"), (Filter{"A", 5}));
    EXPECT_EQ(value.space().values.at("B"), (Filter{"B", 7}));

    value.setWrappedValue({"A", 7});
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 5})) << "a known key brings back its variant";

    // A reset drops the variants of both A and B and takes x = 1 as given, unlike a write under a
    // new key, which would have stored 0.
    value.reset({"B", 1});
    EXPECT_EQ(value.space().selected, "B");
    EXPECT_EQ(value.space().values.size(), 1u);
    EXPECT_EQ(value.wrappedValue(), (Filter{"B", 1}));
}

TEST(Dimensional, WritingWhatWasReadAndInPlaceChanges) {
    Dimensional value(Filter{"A", 0}, &Filter::kind);
    // This first write under B stores x = 0, not 3. Writing back the value just read keeps the
    // key, so it must change neither the selection nor a variant.
    value.setWrappedValue({"B", 3});
    auto before = value;
    value.setWrappedValue(value.wrappedValue());
    EXPECT_EQ(value, before);

    // The change leaves kind at B, so x = 4 lands in the selected variant instead of being dropped
    // by a key switch.
    value.modifyWrappedValue([](Filter& f) { f.x = 4; });
    EXPECT_EQ(value.wrappedValue(), (Filter{"B", 4}));
}

TEST(Dimensional, TwoDimensionsNestTheInnerVariantsInTheOuterOnes) {
    // The first key path, kind, is the outer dimension and area the inner one, so each kind has
    // its own set of area variants and its own selected area.
    Dimensional value(Filter{"A", 0, "all"}, &Filter::kind, &Filter::area);
    value.setWrappedValue({"A", 1, "all"});
    // The outer key stays A, so the write reaches A's inner variants. There north is new, and x
    // becomes the initial 0 instead of 9.
    value.setWrappedValue({"A", 9, "north"});
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 0, "north"})) << "new inner variant: initial value, both keys";
    value.setWrappedValue({"A", 2, "north"});

    // B is new at the outer level, so its inner variants are built from the initial value: both
    // the 9 and the "south" of this write are lost.
    value.setWrappedValue({"B", 9, "south"});
    EXPECT_EQ(value.wrappedValue(), (Filter{"B", 0, "all"})) << "new outer variant keeps the initial inner key";

    // Switching back to A restores its inner variants with their own selection. The written
    // "south" does not get as far as the inner level, so the result is north with x = 2.
    value.setWrappedValue({"A", 9, "south"});
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 2, "north"})) << "outer A still selects its inner north";
    // With A already selected, the write now switches the inner key from north to all and finds
    // the x = 1 stored by the first write.
    value.setWrappedValue({"A", 9, "all"});
    EXPECT_EQ(value.wrappedValue(), (Filter{"A", 1, "all"}));
}

TEST(Dimensional, EqualWhenMadeAlikeAndGivenTheSameWrites) {
    Dimensional a(Filter{"A", 0}, &Filter::kind);
    Dimensional b(Filter{"A", 0}, &Filter::kind);
    for (auto* v : {&a, &b}) {
        v->setWrappedValue({"A", 2});
        v->setWrappedValue({"B", 0});
    }
    EXPECT_EQ(a, b);

    // c selects B with x = 0 as a does, but its variant for A still has x = 0 where a stored 2.
    // Equality therefore covers the variants that are not selected.
    Dimensional c(Filter{"A", 0}, &Filter::kind);
    c.setWrappedValue({"B", 0});
    EXPECT_EQ(c.wrappedValue(), a.wrappedValue());
    EXPECT_NE(c, a) << "the stored variants for A differ";

    Dimensional byArea(Filter{"A", 0}, &Filter::area);
    // Both members are strings, so the two projectors have the same type and can differ only by
    // the member they point to.
    EXPECT_NE(Projectors::variated(&Filter::area), Projectors::variated(&Filter::kind));
    EXPECT_EQ(byArea.wrapper(), Projectors::variated(&Filter::area));
}

TEST(Dimensional, ThePlainProjectorHoldsTheValueAndIgnoresTheDefault) {
    Projectors::PlainProjector<int> plain;
    int space = plain.space(1);
    bool asked = false;
    // The default is passed as a function so that a projector can build it on demand; the flag
    // shows that the plain projector does not call it.
    plain.set(5, space, [&] {
        asked = true;
        return 0;
    });
    EXPECT_EQ(plain.value(space), 5);
    EXPECT_FALSE(asked);
    plain.reset(8, space);
    EXPECT_EQ(space, 8);
}

TEST(DimensionalContainer, RoundTripsAsAnObjectWithSelectedAndValues) {
    Dimensional value(Filter{"A", 0}, &Filter::kind);
    value.setWrappedValue({"A", 5});
    value.setWrappedValue({"B", 0});
    auto json = sharedJSONEncoder().encode(value.space());
    ASSERT_TRUE(json);

    auto tree = foundation::JSONSerialization::jsonObject(json.value());
    ASSERT_TRUE(tree);
    const auto* object = tree.value().asDictionary();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->keys(), (std::vector<std::string>{"selected", "values"}));
    EXPECT_EQ(tree.value()["selected"], foundation::Value("B"));
    EXPECT_EQ(tree.value()["values"]["A"]["x"], foundation::Value(5));
    EXPECT_EQ(tree.value()["values"]["B"]["x"], foundation::Value(0));

    auto decoded = sharedJSONDecoder().decode<OneDimension::Space>(json.value());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), value.space());
}

TEST(DimensionalContainer, AContainerWithoutTheSelectedVariantIsRefused) {
    // Variant A is complete and valid; the refusal comes only from selecting C, which has no entry
    // in values.
    auto decoded = sharedJSONDecoder().decode<OneDimension::Space>(
        R"({"selected":"C","values":{"A":{"kind":"A","x":1,"area":"all"}}})");
    ASSERT_FALSE(decoded);
    auto* error = decoded.errorAs<foundation::DecodingError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), foundation::DecodingError::Kind::dataCorrupted);

    using TwoDimensions = decltype(Dimensional(Filter{}, &Filter::kind, &Filter::area));
    // The outer selection A does exist here, so the failure has to come from the inner container,
    // which selects "x" while its values are empty.
    auto inner = sharedJSONDecoder().decode<TwoDimensions::Space>(
        R"({"selected":"A","values":{"A":{"selected":"x","values":{}}}})");
    EXPECT_FALSE(inner) << "the inner containers are checked too";
}
