// elf_check.cpp -- header and segment-table checks of host program images.
#include "console/base/elf_check.h"

#include <elf.h>

#include <cstring>

namespace console
{
// Reads the ELF header and then the program headers through the caller's reader, and returns the
// text for the first check that fails, or null if none does. Sizes are checked before they are
// relied on, and the overload for memory wraps the buffer in a reader.
const char* ElfImageFault(uint64_t file_size, const ElfRead& read)
{
  Elf64_Ehdr h = {};
  if (file_size < sizeof h || !read(&h, sizeof h, 0))
    return "shorter than a program header";
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64)
    return "not a program of this machine (no ELF signature)";
  if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > 64 ||
      h.e_phoff > file_size || uint64_t(h.e_phnum) * sizeof(Elf64_Phdr) > file_size - h.e_phoff)
    return "its segment table is damaged or outside the file";
  for (int i = 0; i < h.e_phnum; i++)
  {
    Elf64_Phdr ph = {};
    if (!read(&ph, sizeof ph, h.e_phoff + i * sizeof ph))
      return "its segment table is damaged or outside the file";
    // The offset is tested first, so the subtraction can't wrap: in a file of 1000 bytes, offset
    // 900 with 200 bytes fails because 200 exceeds 100.
    if ((ph.p_type == PT_LOAD || ph.p_type == PT_DYNAMIC) &&
        (ph.p_offset > file_size || ph.p_filesz > file_size - ph.p_offset))
      return "a segment lies outside the file (the file is cut or damaged)";
    if (ph.p_type == PT_LOAD && ph.p_filesz > ph.p_memsz)
      return "a segment holds more of the file than of memory";
  }
  return nullptr;
}

const char* ElfImageFault(const uint8_t* bytes, size_t size)
{
  return ElfImageFault(size,
                       [bytes, size](void* out, size_t n, uint64_t offset)
                       {
                         // Same order as above, which avoids an overflowing offset + n.
                         if (offset > size || n > size - offset)
                           return false;
                         std::memcpy(out, bytes + offset, n);
                         return true;
                       });
}
} // namespace console
