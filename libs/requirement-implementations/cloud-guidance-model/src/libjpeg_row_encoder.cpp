#include "libjpeg_row_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace mirtel::cloud_guidance_model {

namespace {

constexpr int jpeg_quality = 80;

// libjpeg reports a failure by calling error_exit, which must not return:
// it jumps back into encode() with the message kept here.
struct EncoderError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leave_encoder(j_common_ptr encoder) {
    auto* error = reinterpret_cast<EncoderError*>(encoder->err);
    encoder->err->format_message(encoder, error->message);
    std::longjmp(error->jump, 1);
}

// The JPEG bytes in one growing malloc'ed buffer. libjpeg's own memory
// destination leaves its buffer unaccounted for when a failure jumps out
// half-way; this one is freed by its owner whatever happens.
struct Destination {
    jpeg_destination_mgr manager;
    unsigned char* bytes = nullptr;
    std::size_t capacity = 0;

    ~Destination() { std::free(bytes); }

    std::size_t size() const { return capacity - manager.free_in_buffer; }
};

Destination& destination_of(j_compress_ptr encoder) {
    return *reinterpret_cast<Destination*>(encoder->dest);
}

// Gives the encoder the room from `used` to the end of a buffer grown to
// `capacity`, or leaves through error_exit.
void grow(j_compress_ptr encoder, std::size_t used, std::size_t capacity) {
    Destination& destination = destination_of(encoder);
    auto* const bytes = static_cast<unsigned char*>(std::realloc(destination.bytes, capacity));
    if (bytes == nullptr)
        ERREXIT(encoder, JERR_OUT_OF_MEMORY);
    destination.bytes = bytes;
    destination.capacity = capacity;
    destination.manager.next_output_byte = bytes + used;
    destination.manager.free_in_buffer = capacity - used;
}

void start_destination(j_compress_ptr encoder) {
    grow(encoder, 0, std::size_t{1} << 16);
}

boolean grow_destination(j_compress_ptr encoder) {
    std::size_t const capacity = destination_of(encoder).capacity;
    grow(encoder, capacity, capacity * 2);
    return TRUE;
}

void end_destination(j_compress_ptr) {}

// What libturbojpeg's tjCompress2 sets for RGB input, quality 80, 4:2:0 and
// no flags, so that both give the same bytes.
void set_parameters(jpeg_compress_struct& encoder, std::uint32_t width, std::uint32_t height, ChannelOrder order) {
    encoder.image_width = width;
    encoder.image_height = height;
    // libjpeg-turbo's extended colour spaces only say where each channel
    // lies: the colour conversion, and so every byte, is the same.
    encoder.in_color_space = order == ChannelOrder::Bgr ? JCS_EXT_BGR : JCS_EXT_RGB;
    encoder.input_components = 3;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, jpeg_quality, TRUE);
    encoder.dct_method = JDCT_FASTEST;
    jpeg_set_colorspace(&encoder, JCS_YCbCr);
    encoder.comp_info[0].h_samp_factor = 2;
    encoder.comp_info[0].v_samp_factor = 2;
    for (int component = 1; component < 3; ++component) {
        encoder.comp_info[component].h_samp_factor = 1;
        encoder.comp_info[component].v_samp_factor = 1;
    }
}

// Between setjmp and a jump back only plain data may live in this frame:
// a jump skips destructors.
bool encode(jpeg_compress_struct& encoder, EncoderError& error, std::uint8_t const* rgb, std::uint32_t width,
            std::uint32_t height, ChannelOrder order, RowsReady const& rows_ready) {
    if (setjmp(error.jump) != 0)
        return false;
    set_parameters(encoder, width, height, order);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < height) {
        std::uint32_t const ready_end = rows_ready(encoder.next_scanline);
        while (encoder.next_scanline < ready_end) {
            JSAMPROW row = const_cast<std::uint8_t*>(rgb) + std::size_t{encoder.next_scanline} * width * 3;
            jpeg_write_scanlines(&encoder, &row, 1);
        }
    }
    jpeg_finish_compress(&encoder);
    return true;
}

} // namespace

support::Result<std::string> encode_rgb_rows(std::uint8_t const* rgb, std::uint32_t width, std::uint32_t height,
                                             ChannelOrder order, RowsReady const& rows_ready) {
    jpeg_compress_struct encoder{};
    EncoderError error{};
    encoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leave_encoder;
    jpeg_create_compress(&encoder);
    Destination destination{};
    destination.manager.init_destination = start_destination;
    destination.manager.empty_output_buffer = grow_destination;
    destination.manager.term_destination = end_destination;
    encoder.dest = &destination.manager;
    bool const encoded = encode(encoder, error, rgb, width, height, order, rows_ready);
    jpeg_destroy_compress(&encoder);
    if (!encoded)
        return std::unexpected(std::string(error.message));
    return std::string(reinterpret_cast<char const*>(destination.bytes), destination.size());
}

} // namespace mirtel::cloud_guidance_model
