/*
 * Turns PNG and JPEG bytes into immutable RGBA images and finds images by name in bundles. Encoded
 * bytes enter through decode, which picks a decoder by signature; both decoders hand their pixels
 * to UIImage::create, which checks them against the dimensions. File and bundle lookups read a
 * whole file and go through imageWithData, which turns a decoding error into null. Named lookups
 * share a process-wide cache under a mutex, and names that gave no image go to a separate list
 * that takeMissedNames empties.
 */
#include "Platform/UIKit/UIImage.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MissedNames.hpp"
#include "Platform/UIKit/UIImagePixelsInternal.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {

using foundation::Result;
using Code = UIImageDecodingError::Code;

foundation::ErrorPtr decodingError(Code code, std::string message) {
    return std::make_shared<const UIImageDecodingError>(code, std::move(message));
}

// Divides rather than multiplies, so huge dimensions cannot overflow; the zero tests come first to
// keep the division valid. The limit is 67108864, so 8192 x 8192 passes and 8193 x 8192 is
// refused. A zero dimension also counts as refused.
bool tooManyPixels(std::size_t w, std::size_t h) { return w == 0 || h == 0 || w > UIImage::maximumPixelCount / h; }

bool isPNG(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), signature, 8) == 0;
}

bool isJPEG(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// libpng's simplified reader keeps its own setjmp buffer and reports every
// error (truncation, bad CRC, bad header) as a zero return.
Result<UIImagePtr> decodePNG(std::span<const std::uint8_t> bytes, double scale) {
    png_image image;
    // The simplified reader requires a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = std::string("PNG header: ") + image.message;
        png_image_free(&image);
        return decodingError(Code::corrupt, message);
    }
    // Only the header has been read here, so an oversized image is refused before its pixel buffer
    // is allocated.
    if (tooManyPixels(image.width, image.height)) {
        png_image_free(&image);
        return decodingError(Code::tooLarge, "PNG image of " + std::to_string(image.width) + " x " +
                                                 std::to_string(image.height) + " pixels is too large");
    }
    // Makes libpng convert whatever the file holds to four bytes per pixel. It must precede
    // PNG_IMAGE_SIZE, which depends on the format: 10 x 20 pixels give 800 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, the layout create checks for. No background
    // colour is needed because alpha is kept.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string message = std::string("PNG data: ") + image.message;
        png_image_free(&image);
        return decodingError(Code::corrupt, message);
    }
    auto result = UIImage::create(image.width, image.height, std::move(pixels), scale);
    png_image_free(&image);
    if (!result) return decodingError(Code::corrupt, "PNG image has no pixels");
    return result;
}

// libjpeg's default error exit calls exit(); ours jumps back to the decoder.
struct JPEGErrorManager {
    // Must stay the first member: libjpeg holds a pointer to it, and jpegErrorExit casts that
    // pointer back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the text before jumping, while the error's parameters are still in info. Control resumes
// at the setjmp in runJPEG, which must still be active.
[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Negative levels are warnings, the others trace messages. Apart from the early end, both are
// dropped without being printed.
void jpegEmitMessage(j_common_ptr info, int level) {
    // A file that ends early decodes as grey padding; treat it as the corrupt
    // file it is. Other warnings (extraneous bytes) still give a picture.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(info);
}

// Everything that lives across setjmp is kept outside the function that calls
// it, so a longjmp never skips a destructor.
struct JPEGState {
    jpeg_decompress_struct info;
    JPEGErrorManager error;
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0;
    std::size_t height = 0;
    // This flag and the next tell decodeJPEG why runJPEG refused a readable file; both stay false
    // when libjpeg itself raised the error.
    bool tooLarge = false;
    bool unsupported = false;
};

bool runJPEG(JPEGState& s, std::span<const std::uint8_t> bytes) {
    // jpeg_std_error fills in every handler, so the overrides must follow it, and all of this must
    // precede jpeg_create_decompress, which can already report errors.
    s.info.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = jpegErrorExit;
    s.error.base.emit_message = jpegEmitMessage;
    s.error.message[0] = '\0';
    // The first pass returns 0 and goes on; a longjmp from jpegErrorExit returns here with 1, and
    // the decompressor is released before failing.
    if (setjmp(s.error.jump)) {
        jpeg_destroy_decompress(&s.info);
        return false;
    }
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.info, TRUE);
    // Caught before decompression starts so that the caller gets the unsupported code instead of a
    // general corrupt one.
    if (s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK) {
        s.unsupported = true;
        jpeg_destroy_decompress(&s.info);
        return false;
    }
    // A libjpeg-turbo colour space that writes RGBA with opaque alpha. It has to be set after
    // jpeg_read_header, which resets the defaults, and before jpeg_start_decompress, which uses
    // it.
    s.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&s.info);
    s.width = s.info.output_width;
    s.height = s.info.output_height;
    if (tooManyPixels(s.width, s.height)) {
        s.tooLarge = true;
        jpeg_destroy_decompress(&s.info);
        return false;
    }
    s.pixels.resize(s.width * s.height * 4);
    while (s.info.output_scanline < s.info.output_height) {
        // Points straight into the final buffer: at width 100, scanline 3 starts at byte 1200.
        // jpeg_read_scanlines advances output_scanline, which ends the loop.
        JSAMPROW row = s.pixels.data() + std::size_t{s.info.output_scanline} * s.width * 4;
        jpeg_read_scanlines(&s.info, &row, 1);
    }
    jpeg_finish_decompress(&s.info);
    jpeg_destroy_decompress(&s.info);
    return true;
}

Result<UIImagePtr> decodeJPEG(std::span<const std::uint8_t> bytes, double scale) {
    auto state = std::make_unique<JPEGState>();
    if (!runJPEG(*state, bytes)) {
        if (state->tooLarge) {
            return decodingError(Code::tooLarge, "JPEG image of " + std::to_string(state->width) + " x " +
                                                     std::to_string(state->height) + " pixels is too large");
        }
        if (state->unsupported) return decodingError(Code::unsupported, "CMYK JPEG images are not supported");
        return decodingError(Code::corrupt, std::string("JPEG data: ") + state->error.message);
    }
    auto result = UIImage::create(state->width, state->height, std::move(state->pixels), scale);
    if (!result) return decodingError(Code::corrupt, "JPEG image has no pixels");
    return result;
}

double scaleFromFileName(const std::string& path) {
    auto slash = path.rfind('/');
    auto name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0) return 2.0;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@3x") == 0) return 3.0;
    return 1.0;
}

}  // namespace

UIImage::UIImage(std::size_t w, std::size_t h, std::vector<std::uint8_t> rgba, double scale)
    : UIImage(w, h, std::make_shared<const detail::UIImagePixels>(std::move(rgba)), scale) {}

// May run the drawing function held by UIImagePixels on the first read; later reads return the
// same vector.
const std::vector<std::uint8_t>& UIImage::rgba() const { return rgba_->bytes(); }

UIImagePtr UIImage::create(std::size_t pixelWidth, std::size_t pixelHeight, std::vector<std::uint8_t> rgba,
                           double scale) {
    // Written as a negation so that a NaN scale is refused too. Passing the pixel limit also keeps
    // the product on the next line from overflowing.
    if (!(scale > 0) || tooManyPixels(pixelWidth, pixelHeight)) return nullptr;
    if (rgba.size() != pixelWidth * pixelHeight * 4) return nullptr;
    return UIImagePtr(new UIImage(pixelWidth, pixelHeight, std::move(rgba), scale));
}

Result<UIImagePtr> UIImage::decode(std::span<const std::uint8_t> bytes, double scale) {
    // Unlike create, decoding replaces a zero, negative or NaN scale with 1 instead of failing.
    if (!(scale > 0)) scale = 1.0;
    if (isPNG(bytes)) return decodePNG(bytes, scale);
    if (isJPEG(bytes)) return decodeJPEG(bytes, scale);
    return decodingError(Code::unknownFormat, "the data is neither PNG nor JPEG");
}

UIImagePtr UIImage::imageWithData(std::span<const std::uint8_t> bytes, double scale) {
    auto result = decode(bytes, scale);
    return result.ok() ? result.value() : nullptr;
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return imageWithData(bytes, scaleFromFileName(path));
}

namespace {
UIImagePtr namedUncached(const std::string& name, const std::shared_ptr<foundation::Bundle>& source) {
    std::string base = name;
    std::vector<std::string> types = {"png", "jpg", "jpeg"};
    // Only a known image extension is split off: "photo.png" searches for photo as png alone,
    // while "photo.v2" keeps its dot and tries all three types.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        auto extension = name.substr(dot + 1);
        if (extension == "png" || extension == "jpg" || extension == "jpeg") {
            base = name.substr(0, dot);
            types = {extension};
        }
    }
    // Rounds to the nearest whole scale, then limits it to the variants searched for, 1 to 3.
    int screen = static_cast<int>(UIScreen::mainScreen().scale() + 0.5);
    screen = std::clamp(screen, 1, 3);
    std::vector<int> scales = {screen};
    for (int s = screen + 1; s <= 3; ++s) scales.push_back(s);
    for (int s = screen - 1; s >= 1; --s) scales.push_back(s);
    for (int s : scales) {
        auto file = s == 1 ? base : base + "@" + std::to_string(s) + "x";
        for (const auto& type : types) {
            auto path = source->pathForResource(file, type);
            if (!path) continue;
            std::ifstream in(*path, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that does not decode is passed over and the search goes on.
            if (auto image = UIImage::imageWithData(bytes, s)) return image;
        }
    }
    return nullptr;
}
}  // namespace

namespace {
foundation::MissedNames<UIImage::MissedName>& missedImageNames() {
    // Allocated once and not freed, so it stays usable while other statics are destroyed at exit.
    static auto* names = new foundation::MissedNames<UIImage::MissedName>(256);
    return *names;
}
}  // namespace

void UIImage::recordMissedName(const std::string& name, bool symbol) { missedImageNames().record({name, symbol}); }

std::vector<UIImage::MissedName> UIImage::takeMissedNames() { return missedImageNames().take(); }

UIImagePtr UIImage::named(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    auto image = namedLookedUp(name, bundle);
    if (!image && !name.empty()) recordMissedName(name, false);
    return image;
}

UIImagePtr UIImage::namedLookedUp(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    auto source = bundle ? bundle : foundation::Bundle::mainBundle();
    if (!source || name.empty()) return nullptr;
    std::string file = name;
    // "X.bundle/name": a bundle inside this one.
    if (auto slash = name.rfind('/'); slash != std::string::npos) {
        // Splits at the last slash, so "A.bundle/B.bundle/x" looks for x in the folder
        // "A.bundle/B.bundle".
        auto folder = name.substr(0, slash);
        file = name.substr(slash + 1);
        if (folder.empty() || file.empty()) return nullptr;
        source = foundation::Bundle::create(source->bundlePath() + "/" + folder);
        if (!source) return nullptr;
    }
    static auto* mutex = new std::mutex();
    static auto* cache = new std::map<std::string, UIImagePtr>();
    // The screen scale is part of the key because it decides which variant is chosen.
    auto key = source->bundlePath() + "\n" + file + "\n" + std::to_string(UIScreen::mainScreen().scale());
    {
        std::lock_guard lock(*mutex);
        if (auto it = cache->find(key); it != cache->end()) return it->second;
    }
    // Reading and decoding happen outside the lock so other lookups are not held up. Failures are
    // not cached, so a later call searches again.
    auto image = namedUncached(file, source);
    if (!image) return nullptr;
    std::lock_guard lock(*mutex);
    // If two threads decoded the same name, emplace keeps the first entry and both callers get
    // that object.
    return cache->emplace(key, image).first->second;
}

std::span<const std::uint8_t, 4> UIImage::pixel(std::size_t x, std::size_t y) const {
    if (x >= pixelWidth_ || y >= pixelHeight_) foundation::fatalError("UIImage::pixel outside the image");
    // At width 10, pixel (3, 2) starts at byte 92. The span points into the image's own buffer, so
    // it must not outlive those pixels.
    return std::span<const std::uint8_t, 4>(rgba().data() + (y * pixelWidth_ + x) * 4, 4);
}

}  // namespace uikit
