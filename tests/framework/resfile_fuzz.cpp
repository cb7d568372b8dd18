// resfile_fuzz.cpp -- archive headers and directories from arbitrary bytes: parsed in place
// without reading outside the buffer, and every accepted entry's name lies in its record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ee/kernel.h"
#include "framework/source/fwmem.h"
#include "framework/source/resfile.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  console::ee::InitKernel();
  std::vector<char> header(data, data + (size < RES_HEADER_BYTES ? size : RES_HEADER_BYTES));
  ResDirectoryHeader h{};
  if (!ResParseHeader(header.data(), static_cast<int>(header.size()), &h))
    return 0;
  const size_t bytes = static_cast<size_t>(h.count) * static_cast<size_t>(h.record_size);
  if (h.directory_offset > size || size - h.directory_offset < bytes)
    return 0;
  // Entries keep 32-bit name addresses, so the directory lies in main memory, as when loaded.
  struct Block
  {
    char* p;
    ~Block() { FwFree(p); }
    char* data() { return p; }
  } directory{static_cast<char*>(FwAlloc(bytes + 1))};
  std::memcpy(directory.data(), data + h.directory_offset, bytes);
  directory.data()[bytes] = 0x55; // a guard: parsing must not write past the directory
  if (!ResParseDirectory(directory.data(), h))
    return 0;
  if (directory.data()[bytes] != 0x55)
    __builtin_trap();
  for (int i = 0; i < h.count; i++)
  {
    char* record = directory.data() + static_cast<size_t>(i) * static_cast<size_t>(h.record_size);
    const char* name = ResReadEntry(record).Name();
    if (name < record + RES_ENTRY_BINARY_SIZE || name >= record + h.record_size ||
        !std::memchr(name, 0, static_cast<size_t>(record + h.record_size - name)))
      __builtin_trap();
  }
  if (h.count > 0)
  {
    const char* first = ResReadEntry(directory.data()).Name();
    if (!ResFindEntry(directory.data(), h, first))
      __builtin_trap();
  }
  return 0;
}
