/*
 * Turns one file into a single Brotli stream at a fixed quality and window, with the encoder mode
 * chosen from the file's MIME type. declaredWindowBits reads back the window a stream declares, so
 * a caller can check what was produced.
 */
#include <brotli/encode.h>

#include <memory>
#include <stdexcept>

#include "embed.hpp"

namespace velmora::embed {
namespace {

struct EncoderDeleter {
    void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};

constexpr int kQuality = 11;
constexpr int kWindowBits = 22;

// Font types get the font mode; text types, any type containing json (application/json) and +xml
// types (image/svg+xml) get the text mode; everything else is generic.
BrotliEncoderMode modeFor(std::string_view key) {
    const std::string_view type = assets::mimeTypeFor(key);
    if (type.starts_with("font/")) return BROTLI_MODE_FONT;
    if (type.starts_with("text/") || type.find("json") != std::string_view::npos ||
        type.ends_with("+xml")) {
        return BROTLI_MODE_TEXT;
    }
    return BROTLI_MODE_GENERIC;
}

}  // namespace

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, std::string_view key) {
    std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder{
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!encoder) throw std::bad_alloc();
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kQuality);
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits);
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, modeFor(key));

    // Sized to the encoder's worst case plus slack, so the loop normally ends without growing; if
    // the output still fills, it doubles and resumes at the old end.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 1024);
    std::size_t availableIn = bytes.size();
    const std::uint8_t* nextIn = bytes.data();
    std::size_t availableOut = out.size();
    std::uint8_t* nextOut = out.data();
    while (!BrotliEncoderIsFinished(encoder.get())) {
        if (availableOut == 0) {
            const std::size_t used = out.size();
            out.resize(used * 2);
            nextOut = out.data() + used;
            availableOut = out.size() - used;
        }
        // FINISH with the whole input at once: each call consumes input and emits output until the
        // encoder reports it is finished.
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &availableIn,
                                         &nextIn, &availableOut, &nextOut, nullptr)) {
            throw std::runtime_error("Brotli compression failed for " + std::string(key));
        }
    }
    out.resize(static_cast<std::size_t>(nextOut - out.data()));
    return out;
}

int declaredWindowBits(std::span<const std::uint8_t> stream) {
    // The window size is coded in the stream's first bits, least significant first:
    // 0 -> 16; 1 + three bits n (n > 0) -> 17 + n; 1 000 + three bits m -> 8 + m, with m == 1
    // reserved for the large-window extension and m == 0 meaning 17.
    if (stream.empty()) return 0;
    std::uint32_t bits = stream[0];
    if (stream.size() > 1) bits |= std::uint32_t{stream[1]} << 8;
    // Example: first byte 0x0B has bit 0 set and n = 5 in the next three bits, so 17 + 5 = 22, the
    // window compress asks for.
    if ((bits & 1) == 0) return 16;
    const std::uint32_t n = (bits >> 1) & 7;
    if (n != 0) return 17 + static_cast<int>(n);
    const std::uint32_t m = (bits >> 4) & 7;
    if (m == 1) return 0;
    return m == 0 ? 17 : 8 + static_cast<int>(m);
}

}  // namespace velmora::embed
