/*
 * Encodes a grey image in memory with libpng or libjpeg, and turns the C libraries' errors into
 * exceptions. Both report an error by a long jump to a setjmp in a function that is still running,
 * which releases the codec; the exception is thrown only after that. The objects with destructors
 * are made before the setjmp, so a jump skips none of them.
 */
#include "image_encoding.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <stdexcept>
#include <vector>

namespace lumpda::server {

namespace {

constexpr int kJpegQuality = 90;

// PNG: libpng reports errors by a long jump back into WritePngRows; nothing
// between holds anything that needs destroying.
struct PngJob {
    // All three are borrowed from EncodePng, whose locals outlive the job.
    const GreyImage* image;
    std::string* bytes;
    std::vector<uint8_t>* packed;
    char message[200];
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    job->bytes->append(reinterpret_cast<const char*>(data), size);
}

// The bytes are already in the string, so there is nothing to flush. A null pointer in its place
// would make libpng use its own flush, which takes the job for a FILE.
void FlushNothing(png_structp) {}

void KeepPngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    // Copied because the text need not outlive the jump; a longer one is cut to fit.
    std::snprintf(job->message, sizeof job->message, "%s", message);
    // libpng does not allow an error handler to return, so this has to leave by the jump.
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Row y of a bitonal image at 1 bit per pixel, 1 for white as PNG's grey has it.
const uint8_t* PackedRow(const GreyImage& image, int32_t y, std::vector<uint8_t>& packed)
{
    // Bits are only ever set below, so what the previous row left must go first; it also keeps the
    // unused bits at the end of the last byte at 0.
    std::fill(packed.begin(), packed.end(), 0);
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Any value but
    // 0 counts as white.
    for (int32_t x = 0; x < image.width; ++x)
        if (row[x]) packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return packed.data();
}

bool WritePngRows(PngJob& job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, KeepPngError, IgnorePngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Must come before the calls that write, as their errors land here a second time with a result
    // other than 0. Neither pointer changes afterwards, so both still hold good after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const GreyImage& image = *job.image;
    png_set_write_fn(png, &job, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitonal ? 1 : 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.bitonal ? PackedRow(image, y, *job.packed)
                                           : image.pixels.data() + static_cast<size_t>(y) * image.width;
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// JPEG: libjpeg reports errors through error_exit, which jumps back here.
struct JpegErrors {
    // Has to stay the first member: LeaveJpeg gets a pointer to the manager and casts it to the
    // whole struct.
    jpeg_error_mgr manager;
    jmp_buf back;
};

void LeaveJpeg(j_common_ptr codec) { longjmp(reinterpret_cast<JpegErrors*>(codec->err)->back, 1); }

} // namespace

std::string EncodePng(const GreyImage& image)
{
    std::string bytes;
    // Rounded up to whole bytes, so a width of 10 takes 2.
    std::vector<uint8_t> packed((static_cast<size_t>(image.width) + 7) / 8);
    // The message starts empty, so it can be read even when a failure came without an error call.
    PngJob job{&image, &bytes, &packed, {}};
    if (!WritePngRows(job)) throw std::runtime_error(std::string("cannot make the PNG: ") + job.message);
    return bytes;
}

std::string EncodeJpeg(const GreyImage& image)
{
    jpeg_compress_struct codec {};
    JpegErrors errors {};
    codec.err = jpeg_std_error(&errors.manager);
    // The handler jpeg_std_error installs would end the whole process.
    errors.manager.error_exit = LeaveJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&codec);
        std::free(buffer);
        throw std::runtime_error("cannot make the JPEG");
    }
    jpeg_create_compress(&codec);
    jpeg_mem_dest(&codec, &buffer, &size);
    codec.image_width = static_cast<JDIMENSION>(image.width);
    codec.image_height = static_cast<JDIMENSION>(image.height);
    // The colour space must be set before jpeg_set_defaults, which chooses its settings by it, and
    // the quality after, as the defaults bring their own.
    codec.input_components = 1;
    codec.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, kJpegQuality, TRUE);
    jpeg_start_compress(&codec, TRUE);
    // The library advances next_scanline itself with each row written.
    while (codec.next_scanline < codec.image_height) {
        auto* row = const_cast<JSAMPLE*>(image.pixels.data() + size_t(codec.next_scanline) * image.width);
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    // Buffer and size are final only once compression has finished; the bytes are copied out
    // before the malloc'd buffer is freed.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace lumpda::server
