// unzip.h -- raw DEFLATE decoder for packed disk-image blocks and stored records.
#pragma once

#include <cstdint>

// What unzipBuffer returns for a stream it cannot decode.
constexpr int32_t UNZIP_FAILED = -1;

// Decodes the raw DEFLATE stream (no zlib or gzip wrapper, no checksum) of sourceLength bytes at
// source into destination in one call and returns the number of bytes written. At most
// destinationCapacity bytes are written; bytes of the destination past the returned count may
// have been overwritten. Returns UNZIP_FAILED, after printing "unzip failed at byte %d\n" with the
// source bytes taken so far (the car racer's build prints nothing), when the stream is bad: an
// invalid block type or code, a stored length mismatch, an unusable code set, a distance reaching
// before the start of the output, more output than the destination holds, or a stream that needs
// bits beyond the end of the source. Never reads outside the source. One decode at a time
// (module-level state, no heap). Called by the streamed-file layer for each packed block, and by
// the car racer's ghost records.
int32_t unzipBuffer(const void* source, int32_t sourceLength, void* destination,
                    int32_t destinationCapacity);
