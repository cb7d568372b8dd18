// di_hash.h -- the disk image's two-part name hash: which of the 64 x 64 buckets a name is in.
#pragma once

#include <cstdint>

// Bucket index (row * 64 + column) of a normalised name of length bytes. The characters count
// as signed bytes: row = |sum rem 64|, column = |h2 rem 64| with h2 = h2 * 2 + c, both sums
// 32-bit and wrapping, rem truncating toward zero. Called by the search (di_main) and by the
// image builder, which must put each entry where the search looks.
uint32_t diHashName(const char* name, uint32_t length);
