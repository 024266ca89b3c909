// SPDX-License-Identifier: MIT
// Makes the sample firmware release in firmware/release/: 35 blocks of high-entropy bytes from
// a fixed seed, and the table of the checksums that the simulated device reports for them once
// programmed. Run once; its output is committed, so the build never depends on it.
//
//   make-release <output folder>
#include "device/Protocol.h"
#include "sim/Checksum.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockCount = tarvex::BLOCK_COUNT;
constexpr std::size_t kBlockSize = tarvex::BLOCK_SIZE;
constexpr std::uint64_t kSeed = 0x7A12'C0DE'0123'0001ull;
constexpr unsigned kVersion = 0x0123;

// SplitMix64: a fixed, portable stream of well-mixed 64-bit values.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<std::uint8_t> image(kBlockCount * kBlockSize);
    std::uint64_t state = kSeed;
    for (std::size_t i = 0; i < image.size(); i += 8) {
        const std::uint64_t value = NextRandom(state);
        for (std::size_t b = 0; b < 8; ++b)
            image[i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }

    std::ofstream imageFile(folder + "/image.bin", std::ios::binary);
    imageFile.write(reinterpret_cast<const char*>(image.data()),
                    static_cast<std::streamsize>(image.size()));

    std::ofstream table(folder + "/checksums.txt");
    for (std::size_t block = 0; block < kBlockCount; ++block) {
        char line[16];
        std::snprintf(line, sizeof line, "0x%08X\n",
                      sim::Crc32(std::span(image).subspan(block * kBlockSize, kBlockSize)));
        table << line;
    }

    std::ofstream version(folder + "/version.txt");
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X\n", kVersion);
    version << text;

    if (!imageFile || !table || !version) {
        std::fprintf(stderr, "could not write the release into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
