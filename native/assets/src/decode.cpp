#include <brotli/decode.h>

#include <cstdlib>
#include <memory>

#include "velmora/assets.hpp"

namespace velmora::assets {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

constexpr std::size_t kGrowthStep = 256 * 1024;

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeStream(std::span<const std::uint8_t> stream,
                                                      std::optional<std::size_t> expectedSize) {
    Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    // Out of memory ends the process at once, as every other allocation failure does.
    if (!decoder) std::abort();

    std::vector<std::uint8_t> out;
    // With a known size the buffer is allocated once and exactly; one spare byte lets an overlong
    // stream show itself as output instead of as a request for more room.
    out.resize(expectedSize ? *expectedSize + 1 : kGrowthStep);

    std::size_t availableIn = stream.size();
    const std::uint8_t* nextIn = stream.data();
    std::size_t produced = 0;
    for (;;) {
        std::size_t availableOut = out.size() - produced;
        std::uint8_t* nextOut = out.data() + produced;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        produced = static_cast<std::size_t>(nextOut - out.data());
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (availableIn != 0) return std::nullopt;  // bytes after the end of the stream
                if (expectedSize && produced != *expectedSize) return std::nullopt;
                out.resize(produced);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                if (expectedSize) return std::nullopt;  // already past the expected size
                out.resize(out.size() + out.size() / 2 + kGrowthStep);
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace velmora::assets
