// elf_check_fuzz.cpp -- the program and module loaders' image checks over any bytes: an image
// they take has its header, its segment table and every loadable segment inside it.
#include "console/base/elf_check.h"
#include "tests/support/fuzz_target.h"

#include <elf.h>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (console::ElfImageFault(data, size))
    return 0;
  Elf64_Ehdr h;
  if (size < sizeof h)
    std::abort();
  std::memcpy(&h, data, sizeof h);
  if (h.e_phoff > size || h.e_phnum * sizeof(Elf64_Phdr) > size - h.e_phoff)
    std::abort();
  for (int i = 0; i < h.e_phnum; i++)
  {
    Elf64_Phdr ph;
    std::memcpy(&ph, data + h.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && (ph.p_offset > size || ph.p_filesz > size - ph.p_offset))
      std::abort();
  }
  return 0;
}
