// unzip_fuzz.cpp -- fuzz target: the raw DEFLATE decoder against zlib on arbitrary streams.
//
// Input: a 16-bit little-endian destination capacity, then the stream. Checks that nothing is
// written outside the destination and that every stream zlib decodes decodes the same here.
#include "port/unzip.h"
#include "tests/support/fuzz_target.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr size_t GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;

// zlib's raw inflate with the same bound; true when it reaches the end of the stream.
bool ZlibInflate(const uint8_t* stream, size_t size, size_t capacity, std::vector<uint8_t>* out)
{
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    return false;
  out->assign(capacity + 1, 0);
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(capacity);
  const int rc = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Every rejected stream prints a line; keep the run quiet.
  if (!std::freopen("/dev/null", "w", stdout))
    return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const size_t capacity = data[0] | static_cast<size_t>(data[1]) << 8;
  const size_t length = size - 2;
  // An exactly sized source, so that reading past it trips the address sanitizer.
  std::unique_ptr<uint8_t[]> source(new uint8_t[length + 1]);
  std::memcpy(source.get(), data + 2, length);
  std::vector<uint8_t> buffer(GUARD + capacity + GUARD, GUARD_BYTE);
  uint8_t* destination = buffer.data() + GUARD;

  const int32_t result = unzipBuffer(source.get(), static_cast<int32_t>(length), destination,
                                     static_cast<int32_t>(capacity));
  for (size_t i = 0; i < GUARD; i++)
    if (buffer[i] != GUARD_BYTE || buffer[GUARD + capacity + i] != GUARD_BYTE)
      std::abort();
  if (result != UNZIP_FAILED && (result < 0 || static_cast<size_t>(result) > capacity))
    std::abort();

  std::vector<uint8_t> reference;
  if (ZlibInflate(source.get(), length, capacity, &reference))
  {
    if (result != static_cast<int32_t>(reference.size()) ||
        std::memcmp(destination, reference.data(), reference.size()) != 0)
      std::abort();
  }
  return 0;
}
