// The image CDN's size steps applied to the pixels: cover, fit, crop and
// scale-and-crop cut and scale the same drawn picture, after a named size too.

#include <jpeglib.h>
#include <cstdio>

#include <cstdlib>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // The mean of a 5 x 5 block around (x, y), per channel.
    std::array<double, 3> around(int x, int y) const {
        std::array<double, 3> sum{};
        int count = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                int px = std::clamp(x + dx, 0, width - 1), py = std::clamp(y + dy, 0, height - 1);
                for (int c = 0; c < 3; ++c) sum[c] += rgb[(static_cast<std::size_t>(py) * width + px) * 3 + c];
                ++count;
            }
        }
        for (auto& channel : sum) channel /= count;
        return sum;
    }
};

DecodedPicture decodedJPEG(const std::string& bytes) {
    DecodedPicture picture;
    if (bytes.size() < 4) return picture;
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors{};
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&decompressor, TRUE);
    decompressor.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompressor);
    picture.width = static_cast<int>(decompressor.output_width);
    picture.height = static_cast<int>(decompressor.output_height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = picture.rgb.data() + static_cast<std::size_t>(decompressor.output_scanline) * picture.width * 3;
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return picture;
}

double largestDifference(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double largest = 0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[c] - b[c]));
    return largest;
}

class ImageRoutes : public ServiceTest {
protected:
    DecodedPicture fetched(const std::string& path) {
        auto answer = get(path);
        EXPECT_EQ(answer.status, 200) << path;
        return decodedJPEG(answer.body);
    }
    const std::string base = "/image/upload/listing/3000000001/1.jpg";
};

}  // namespace

TEST_F(ImageRoutes, StepsCutAndScaleTheSameDrawnPicture) {
    const auto original = fetched(base);
    ASSERT_EQ(original.width, 1600);
    ASSERT_EQ(original.height, 960);
    // Sample points spread over the picture, in its own coordinates from 0 to 1.
    const std::pair<double, double> samples[] = {{0.5, 0.5}, {0.3, 0.4}, {0.7, 0.6}, {0.45, 0.2}, {0.55, 0.8}};

    struct Case {
        std::string steps;
        int width, height;
        // Where a point of the result lies in the original: offset and scale per axis.
        double left, top, scaleX, scaleY;
    } cases[] = {
        // The centre 800 x 480, not scaled.
        {"//c/800/480", 800, 480, 400, 240, 1, 1},
        // Larger than the picture: all of it.
        {"//c/2000/2000", 1600, 960, 0, 0, 1, 1},
        // Covering a square: scaled by 0.5, the centre 480 x 480 of 800 x 480.
        {"//tn/480/480", 480, 480, 320, 0, 2, 2},
        // Fitting 400 x 400: all of it at a quarter.
        {"//s/400/400", 400, 240, 0, 0, 4, 4},
        // Stretched to 800 x 800, then the centre 400 x 400.
        {"//sc/800/800/400/400", 400, 400, 400, 240, 2, 1.2},
    };
    for (const auto& c : cases) {
        const auto result = fetched(base + c.steps);
        ASSERT_EQ(result.width, c.width) << c.steps;
        ASSERT_EQ(result.height, c.height) << c.steps;
        for (const auto& [u, v] : samples) {
            const int x = static_cast<int>(u * c.width), y = static_cast<int>(v * c.height);
            const int ox = static_cast<int>(c.left + x * c.scaleX), oy = static_cast<int>(c.top + y * c.scaleY);
            EXPECT_LT(largestDifference(result.around(x, y), original.around(ox, oy)), 32)
                << c.steps << " at " << x << "," << y << " against " << ox << "," << oy;
        }
    }
    // Cutting out all of it changes nothing.
    EXPECT_EQ(get(base + "//c/1600/960").body, get(base).body);
}

TEST_F(ImageRoutes, NamedSizesAreDrawnFirstAndStepsFollow) {
    const auto small = fetched("/image/upload/t_ios_small_1/listing/3000000001/1.jpg");
    EXPECT_EQ(small.width, 375);
    EXPECT_EQ(small.height, 225);
    const auto cut = fetched("/image/upload/t_ios_small_1/listing/3000000001/1.jpg//c/100/100");
    EXPECT_EQ(cut.width, 100);
    EXPECT_EQ(cut.height, 100);
    EXPECT_LT(largestDifference(cut.around(50, 50), small.around(187, 112)), 24);
    // Every step after another: cover, then fit.
    const auto chained = fetched(base + "//tn/600/600/s/300/150");
    EXPECT_EQ(chained.width, 150);
    EXPECT_EQ(chained.height, 150);
}

}  // namespace listingservice::test
