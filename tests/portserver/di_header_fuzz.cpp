// di_header_fuzz.cpp -- fuzzes the disk-image header loader and the search over whatever it
// accepts. The input is either a whole image (first byte odd) or word patches over a valid
// image (first byte even), so damage reaches deep into an otherwise well-formed directory.
// Aborts when the loader writes outside its buffer or the search answers an id it refuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iop/portserver/di_format.h"
#include "iop/portserver/di_main.h"
#include "tests/portserver/di_support.h"
#include "tests/support/fuzz_target.h"

namespace
{
constexpr const char* PATH = "host:fuzz.img";
di_test::MemoryImages* g_images = nullptr;
di_test::Bytes* g_seed = nullptr;

di_test::Bytes Patched(const uint8_t* data, size_t size)
{
  di_test::Bytes image = *g_seed;
  // Each patch: a 16-bit word index into the sector and header, then the 32-bit value.
  for (size_t at = 1; at + 6 <= size; at += 6)
  {
    const uint32_t index = data[at] | (data[at + 1] << 8);
    uint32_t value;
    std::memcpy(&value, data + at + 2, 4);
    const size_t offset = static_cast<size_t>(index) * 4 % (image.size() - 3);
    std::memcpy(image.data() + offset, &value, 4);
  }
  return image;
}

void Exercise()
{
  static const char* const names[] = {"a.txt", "SUB\\RAND.BIN",       "/sub/deeper", "x",
                                      "",      "sub/deeper/text.dat", "\\\\",        "TXT\\A.TXT"};
  for (const char* name : names)
  {
    const int32_t id = diSearchFile(name);
    if (id >= 0 && !diIsValidFile(id))
      std::abort();
  }
  const uint32_t count = diGetEntryCount();
  for (uint32_t i = 0; i < count && i < 64; ++i)
  {
    char name[DI_NAME_LIMIT + 2];
    const int32_t id = diFileId(i);
    if (diGetFileName(id, name, sizeof(name)) > 0 && i > 0)
      diSearchFile(name);
    diGetFileSize(id);
    diGetFileOffset(id);
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  g_images = new di_test::MemoryImages;
  g_seed = new di_test::Bytes(di_test::BuildImage({
      di_test::File("a.txt", di_test::Text(100, 1)),
      di_test::File("sub/rand.bin", di_test::Noise(3000, 2)),
      di_test::File("sub/deeper/text.dat", di_test::Text(5000, 3)),
      di_test::File("zero", {}),
  }));
  diInitImageLayer(g_images->Io());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  if (data[0] & 1)
    g_images->Put(PATH, di_test::Bytes(data + 1, data + size));
  else
    g_images->Put(PATH, Patched(data, size));
  const uint32_t header = diLoadImage(PATH, 0, 0);
  if (header != 0 && header <= 1u << 20)
  {
    di_test::GuardedBuffer buffer(header);
    if (diLoadImage(PATH, buffer.Address(), header) == header)
      Exercise();
    if (!buffer.GuardsIntact())
      std::abort();
  }
  diUnloadImage();
  return 0;
}
