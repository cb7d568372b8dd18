// program_check_fuzz.cpp -- the launcher's check of a program file over any bytes, read as it
// reads them (a "host0:" file through the console's file I/O, seek by seek): its verdict is the
// kernel's on the same bytes in memory, so that no file it launches is refused after the
// shutdown and none the kernel would run is kept from the player.
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/base/elf_check.h"
#include "launcher/loader.h"
#include "tests/support/fuzz_host_root.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
std::filesystem::path g_folder;

// A header, two segment entries (a loadable one and the dynamic table) and their bytes.
std::vector<uint8_t> SmallProgram()
{
  Elf64_Ehdr h = {};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
  h.e_machine = EM_X86_64;
  h.e_version = EV_CURRENT;
  h.e_phoff = sizeof h;
  h.e_ehsize = sizeof h;
  h.e_phentsize = sizeof(Elf64_Phdr);
  h.e_phnum = 2;
  const uint64_t data = sizeof h + 2 * sizeof(Elf64_Phdr);
  Elf64_Phdr ph[2] = {};
  ph[0].p_type = PT_LOAD;
  ph[0].p_filesz = data + 64;
  ph[0].p_memsz = data + 128;
  ph[1].p_type = PT_DYNAMIC;
  ph[1].p_offset = data;
  ph[1].p_filesz = 32;
  ph[1].p_memsz = 32;
  std::vector<uint8_t> bytes(data + 64, 0x5A);
  std::memcpy(bytes.data(), &h, sizeof h);
  std::memcpy(bytes.data() + sizeof h, ph, sizeof ph);
  return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const std::vector<uint8_t> program = SmallProgram();
        fuzz_seeds::Write("program", program);
        fuzz_seeds::Write("cut", program.data(), program.size() - 8);
      });
  g_folder = fuzz_host_root::Make("launcher_program_check_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  {
    std::ofstream out(g_folder / "game.elf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  char why[96] = "";
  const bool launched = loaderProgramLoadable("host0:game.elf", why, sizeof why) == 1;
  const char* kernel = console::ElfImageFault(data, size);
  if (launched != !kernel || (kernel && std::strncmp(why, kernel, sizeof why - 1) != 0))
    std::abort();
  return 0;
}
