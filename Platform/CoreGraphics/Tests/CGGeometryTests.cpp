/*
 * Checks rectangle arithmetic, affine transforms and path building with small hand-computed cases.
 * Path tests use contains and the bounding boxes to judge the outlines the builders produce, with
 * points placed just inside or outside a corner. Exact comparisons are used where the arithmetic
 * allows, tolerances where trigonometry or curve sampling comes in.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"

namespace {

using namespace coregraphics;

TEST(CGRectFunctions, NormaliseInsetIntersectAndUnite) {
    CGRect flipped{10, 10, -4, -6};
    EXPECT_EQ(flipped.standardized(), (CGRect{6, 4, 4, 6}));
    EXPECT_EQ((CGRect{0, 0, 10, 10}.insetBy(2, 3)), (CGRect{2, 3, 6, 4}));
    // Insetting a width of 4 by 3 on both sides leaves -2, which gives the null rectangle rather
    // than a flipped one.
    EXPECT_TRUE((CGRect{0, 0, 4, 4}.insetBy(3, 0)).isNull());
    EXPECT_EQ((CGRect{0, 0, 10, 10}.intersection({5, 5, 10, 10})), (CGRect{5, 5, 5, 5}));
    EXPECT_TRUE((CGRect{0, 0, 1, 1}.intersection({2, 2, 1, 1})).isNull());
    EXPECT_FALSE((CGRect{0, 0, 1, 1}).intersects({2, 2, 1, 1}));
    // The bounding boxes in CGPath rely on this: they start from null and unite points into it.
    EXPECT_EQ(CGRect::null().unionWith({1, 2, 3, 4}), (CGRect{1, 2, 3, 4}));
    EXPECT_EQ((CGRect{0.5, 0.2, 1, 1}.integral()), (CGRect{0, 0, 2, 2}));
    // The insets read top, left, bottom, right: the width is 100 - 2 - 4 = 94 and the height 50 -
    // 1 - 3 = 46.
    EXPECT_EQ(UIEdgeInsetsInsetRect({0, 0, 100, 50}, {1, 2, 3, 4}), (CGRect{2, 1, 94, 46}));
}

TEST(CGAffineTransform, ConcatenationOrderAndInverse) {
    // Scale first, then translate: (1, 1) -> (2, 2) -> (12, 2).
    auto t = CGAffineTransform::scale(2, 2).concatenating(CGAffineTransform::translation(10, 0));
    EXPECT_EQ(t.apply(CGPoint{1, 1}), (CGPoint{12, 2}));
    // translatedBy applies the translation before the existing transform.
    EXPECT_EQ(CGAffineTransform::scale(2, 2).translatedBy(10, 0).apply(CGPoint{1, 1}), (CGPoint{22, 2}));
    auto back = t.inverted().apply(CGPoint{12, 2});
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 1);
    auto singular = CGAffineTransform::scale(0, 1);
    // A matrix that has no inverse comes back unchanged.
    EXPECT_EQ(singular.inverted(), singular);
    auto r = CGAffineTransform::rotation(std::numbers::pi / 2).apply(CGPoint{1, 0});
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    EXPECT_EQ(CGAffineTransform::scale(0.1, 0.1).apply(CGRect{0, 0, 100, 50}), (CGRect{0, 0, 10, 5}));
}

TEST(CGPath, ArcsRoundedRectsAndContainment) {
    CGMutablePath arc;
    arc.addArc({50, 50}, 10, 0, std::numbers::pi, true);  // the lower half on screen
    auto box = arc.boundingBoxOfPath();
    EXPECT_NEAR(box.minX(), 40, 1e-9);
    EXPECT_NEAR(box.maxX(), 60, 1e-9);
    EXPECT_NEAR(box.minY(), 50, 1e-9);
    EXPECT_NEAR(box.maxY(), 60, 0.01);

    auto rounded = CGPath::roundedRect({0, 0, 100, 40}, 20, 20);
    EXPECT_TRUE(rounded.contains({50, 20}));
    // The corner's circle has its centre at (20, 20); (1, 1) is about 26.9 away, beyond the radius
    // of 20.
    EXPECT_FALSE(rounded.contains({1, 1}));  // cut off by the corner
    EXPECT_TRUE(rounded.contains({20, 1}));
    EXPECT_EQ(rounded.boundingBox(), (CGRect{0, 0, 100, 40}));

    CGMutablePath continuous;
    continuous.addRoundedRectCorners({0, 0, 100, 100}, 10, 0xF, true);
    // The curve begins 15.29 from the corner and passes through about (2.66, 2.66), so (1, 1) is
    // outside.
    EXPECT_FALSE(continuous.contains({1, 1}));
    EXPECT_TRUE(continuous.contains({50, 1}));
    CGMutablePath topOnly;
    topOnly.addRoundedRectCorners({0, 0, 100, 100}, 10, 1 | 2, false);
    EXPECT_FALSE(topOnly.contains({0.5, 0.5}));
    // The bits for the max-y corners are not set, so those corners stay square.
    EXPECT_TRUE(topOnly.contains({0.5, 99.5}));
}

TEST(CGPath, DrawingElementWithoutCurrentPointStartsASubpath) {
    CGMutablePath path;
    path.addLine({10, 0});
    ASSERT_EQ(path.elements().size(), 2u);
    EXPECT_EQ(path.elements()[0].type, CGPathElementType::moveToPoint);
    path.closeSubpath();
    // The implied move was placed at (10, 0), so closing returns there and not to the origin.
    EXPECT_EQ(path.currentPoint(), (CGPoint{10, 0}));
}

}  // namespace
