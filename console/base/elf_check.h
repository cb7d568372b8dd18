// elf_check.h -- the checks a loader makes of a host program or module image before it hands
// the image to the host's loader, which maps segments without looking and faults on a cut file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace console
{
// Reads size bytes at offset into out: true when all of them were read.
using ElfRead = std::function<bool(void* out, size_t size, uint64_t offset)>;

// Why an image of file_size bytes, read through read, cannot be loaded (a sentence for the
// log), or null when its header and every loadable segment lie inside it.
const char* ElfImageFault(uint64_t file_size, const ElfRead& read);
// The same over an image in memory.
const char* ElfImageFault(const uint8_t* bytes, size_t size);
} // namespace console
