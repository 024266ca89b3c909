// The built-in release is a matched pair: the checksum table holds what the device model
// reports for each block of the image once programmed.
#include "update/Payload.h"

#include "sim/Checksum.h"

#include <gtest/gtest.h>

TEST(PayloadTest, ChecksumTableMatchesTheImage) {
    for (DWORD block = 0; block < BLOCK_COUNT; ++block)
        EXPECT_EQ(sim::Crc32(g_firmwareImage + block * BLOCK_SIZE, BLOCK_SIZE),
                  g_expectedChecksums[block])
            << "block " << block;
    EXPECT_EQ(FILE_VERSION, 0x0123);
    EXPECT_STREQ(RELEASE_TEXT, "V1.23");
}
