// Serves every embedded asset once per round, as the web view's first load would, and compares
// the stored table with the front-end folder it came from.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "embed.hpp"
#include "velmora/assets.hpp"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    // An argument such as "abc" or "-5" parses to at most 0 and is raised to one round; with no
    // argument, 30 rounds run.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const auto& assets = velmora::assets::embeddedAssets();
    const velmora::assets::AssetProvider provider(assets);

    std::vector<double> millis;
    std::size_t served = 0;
    for (int round = 0; round < rounds; ++round) {
        // Reset each round, so the printed figure is the byte count of one round, not a total.
        served = 0;
        const auto start = Clock::now();
        for (const auto& entry : assets.table.entries) {
            // The table key, such as "/index.html", goes through the same path normalisation as a
            // web view request and answers as the first candidate.
            const auto response = velmora::assets::serveRequest(provider, entry.key);
            // Any status other than 200 ends the run with exit status 1, so a damaged entry never
            // yields a timing.
            if (response.status != 200) {
                std::fprintf(stderr, "bench: %.*s answered %d\n",
                             static_cast<int>(entry.key.size()), entry.key.data(), response.status);
                return 1;
            }
            served += response.body.size();
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Taken before sorting, while the vector is still in round order.
    const double first = millis.front();

    // The share of the checksum that guards against damaged streams.
    std::vector<std::vector<std::uint8_t>> bodies;
    // Every key has just answered 200, so each fetch holds a value; decoding here stays outside
    // the timed loop, so only the checksum is measured.
    for (const auto& entry : assets.table.entries) bodies.push_back(*provider.fetch(entry.key));
    std::vector<double> checksumMillis;
    // Volatile gives the checksum calls an observable effect, so the compiler cannot drop them.
    volatile std::uint64_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (const auto& body : bodies) sink = sink ^ velmora::assets::contentChecksum(body);
        checksumMillis.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(checksumMillis.begin(), checksumMillis.end());
    // After sorting, index size / 2 is the median (the upper middle for an even count, index 15 of
    // 30), and front() is the best round.
    std::sort(millis.begin(), millis.end());

    std::size_t stored = 0;
    for (const auto& entry : assets.table.entries) stored += entry.stream.size();
    std::size_t distBytes = 0;
    const auto files = velmora::embed::readFrontEnd(VELMORA_FRONTEND_DIST);
    for (const auto& file : files) distBytes += file.bytes.size();

    std::printf("embedded assets: %zu entries (front-end folder: %zu files)\n",
                assets.table.entries.size(), files.size());
    std::printf(
        "decode and serve every asset once: first round %.2f ms, median %.2f ms, "
        "best %.2f ms over %d rounds (target < 30 ms)\n",
        first, millis[millis.size() / 2], millis.front(), rounds);
    std::printf("  of which the content checksum: median %.2f ms\n",
                checksumMillis[checksumMillis.size() / 2]);
    std::printf("served bytes per round: %zu\n", served);
    // The stored size as a share of the folder; 400000 stored bytes against 1600000 prints 25.0%.
    std::printf("embedded blob: %zu bytes; front-end folder: %zu bytes (%.1f%%)\n", stored,
                distBytes, 100.0 * static_cast<double>(stored) / static_cast<double>(distBytes));
    return 0;
}
