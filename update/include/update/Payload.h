// The firmware release built into the program: the image, the checksum that the device must
// report for each of its blocks once programmed, and the release's version. They are generated
// at build time from the matched pair of files in firmware/ and never change at run time.
#pragma once

#include "device/Protocol.h"
#include "firmware/Release.h"

// BLOCK_COUNT blocks of BLOCK_SIZE bytes, sent to the device exactly as stored.
extern const BYTE g_firmwareImage[BLOCK_COUNT * BLOCK_SIZE];
// Entry n: what the device reports for block n alone after it has been programmed.
extern const DWORD g_expectedChecksums[BLOCK_COUNT];
