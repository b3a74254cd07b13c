/*
 * Exercises the asynchronous image decoder with a valid PNG and with data that cannot be decoded.
 * A helper starts the decoding, runs the main run loop until the completion has fired, and returns
 * what the completion recorded for the tests to check. Success and failure share one contract: one
 * completion call, on the main thread, after the starting call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QMCore/Categories/UIImage+Additions.hpp"

namespace {

// A 2 × 3 RGBA PNG.
foundation::Data pngData() {
    return foundation::Data{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                            0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00,
                            0x00, 0xb9, 0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41, 0x54, 0x78,
                            0x9c, 0x63, 0x60, 0x10, 0x91, 0xfb, 0x0f, 0xc6, 0x5c, 0x40, 0x82, 0x0b, 0xcc, 0x01,
                            0x12, 0x20, 0x0c, 0x00, 0x59, 0xa3, 0x07, 0x63, 0xc3, 0xd1, 0x32, 0x1f, 0x00, 0x00,
                            0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

// Filled in by the completion. calls is a counter rather than a flag so that a repeated delivery
// shows up, and a null image stands for failed decoding.
struct Delivery {
    int calls = 0;
    bool onMainThread = false;
    uikit::UIImagePtr image;
};

Delivery decode(foundation::Data data) {
    Delivery delivery;
    bool returned = false;
    // Both locals are captured by reference, so this frame has to outlive the completion; the run
    // loop wait below holds it open.
    qmcore::image(std::move(data), [&delivery, &returned](uikit::UIImagePtr image) {
        EXPECT_TRUE(returned) << "the completion never runs before the call returns";
        ++delivery.calls;
        delivery.onMainThread = foundation::Thread::isMainThread();
        delivery.image = std::move(image);
    });
    // Set after the call returns, so a completion run synchronously would still see false and fail
    // the expectation inside it.
    returned = true;
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&delivery] { return delivery.calls > 0; }));
    return delivery;
}

}  // namespace

TEST(ImageDecoding, DecodedImageArrivesOnceOnTheMainQueue) {
    Delivery delivery = decode(pngData());
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.onMainThread);
    ASSERT_TRUE(delivery.image);
    EXPECT_EQ(delivery.image->size().width, 2);
    EXPECT_EQ(delivery.image->size().height, 3);
    // Four bytes per pixel without row padding: 2 × 3 × 4 = 24.
    EXPECT_EQ(delivery.image->rgba().size(), 2u * 3u * 4u);
}

TEST(ImageDecoding, DataThatIsNoImageGivesNoImage) {
    // Empty data, plain text and a PNG cut off after 40 bytes must each still reach the
    // completion, with a null image, or the wait in decode would fail.
    for (foundation::Data data :
         {foundation::Data(), foundation::Data::fromString("not an image"), pngData().subdata(0, 40)}) {
        Delivery delivery = decode(data);
        EXPECT_EQ(delivery.calls, 1);
        EXPECT_TRUE(delivery.onMainThread);
        EXPECT_FALSE(delivery.image);
    }
}
