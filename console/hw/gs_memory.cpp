// gs_memory.cpp -- GS local memory mapping and the swizzle layouts of the storage modes.
#include "console/hw/gs_memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/base/log.h"
#include "console/base/settings.h"

namespace console::hw::gs
{
namespace
{
// Block numbers inside a page. 32-bit and 8-bit pages are 8 x 4 blocks, 16-bit and 4-bit pages
// 4 x 8 blocks; the number interleaves the block's x and y bits.
uint32_t Block32(uint32_t bx, uint32_t by)
{
  // Block (5, 2) gives 1 from x bit 0, 8 from y bit 1 and 16 from x bit 2, so it is number 25.
  return (bx & 1) | ((by & 1) << 1) | (((bx >> 1) & 1) << 2) | (((by >> 1) & 1) << 3) |
         (((bx >> 2) & 1) << 4);
}
uint32_t Block16(uint32_t bx, uint32_t by)
{
  // Block32 with x and y swapped, as these pages are taller than wide: block (2, 5) is 25 here.
  return (by & 1) | ((bx & 1) << 1) | (((by >> 1) & 1) << 2) | (((bx >> 1) & 1) << 3) |
         (((by >> 2) & 1) << 4);
}
uint32_t Block16S(uint32_t bx, uint32_t by)
{
  // The S layouts order the upper bits differently: y bit 2 before y bit 1, then x bit 1 on top.
  // Block (2, 5) becomes 1 + 4 + 16 = 21.
  return (by & 1) | ((bx & 1) << 1) | (((by >> 2) & 1) << 2) | (((by >> 1) & 1) << 3) |
         (((bx >> 1) & 1) << 4);
}
// Depth buffers use the colour layouts with the block number's top two bits inverted.
constexpr uint32_t Z_BLOCK_FLIP = 24;

// Word of pixel (x 0-7, y 0-1) inside a 16-word column of 32-bit pixels.
uint32_t ColumnWord(uint32_t x, uint32_t y)
{
  // Words run in 2 x 2 squares, four squares across the column: pixel (5, 1) is 8 + 2 + 1 = word
  // 11.
  return ((x >> 1) << 2) | (y << 1) | (x & 1);
}

// A 32-bit block is 8 x 8 pixels, four columns of 8 x 2.
uint32_t InBlock32(uint32_t x, uint32_t y)
{
  return (y >> 1) * 16 + ColumnWord(x, y & 1);
}
// A 16-bit block is 16 x 8 pixels; a column is 16 x 2, the right half in the high halfwords.
uint32_t InBlock16(uint32_t x, uint32_t y)
{
  // The result counts halfwords, so the word index is doubled. Pixel (13, 5) is 2 * 32 + 11 * 2 +
  // 1 = 87.
  return (y >> 1) * 32 + ColumnWord(x & 7, y & 1) * 2 + ((x >> 3) & 1);
}
// 8-bit and 4-bit columns are 4 lines high; lines 2-3 of even columns and lines 0-1 of odd
// columns rotate the word order by half a column; the sub-word element comes from the x and
// line bits.
uint32_t RotatedWord(uint32_t x, uint32_t y, uint32_t column)
{
  const uint32_t rotate = ((y >> 1) ^ column) & 1;
  return ColumnWord(((x & 7) + rotate * 4) & 7, y & 1);
}
uint32_t InBlock8(uint32_t x, uint32_t y) // 16 x 16 pixels, byte index
{
  const uint32_t column = y >> 2, yy = y & 3;
  const uint32_t word = column * 16 + RotatedWord(x, yy, column);
  // Four pixels share a word: x bit 3 selects the upper byte pair and line bit 1 the byte within
  // it. Pixel (13, 3) lands in word 3, byte 3 * 4 + 2 + 1 = 15.
  return word * 4 + (((x >> 3) & 1) << 1) + ((yy >> 1) & 1);
}
uint32_t InBlock4(uint32_t x, uint32_t y) // 32 x 16 pixels, nibble index
{
  const uint32_t column = y >> 2, yy = y & 3;
  const uint32_t word = column * 16 + RotatedWord(x, yy, column);
  // Eight pixels share a word here, so two x bits select the byte and line bit 1 its nibble. Pixel
  // (29, 6) is word 25, nibble 200 + 6 + 1 = 207.
  return word * 8 + (((x >> 3) & 3) << 1) + ((yy >> 1) & 1);
}

SwizzleTables BuildTables()
{
  SwizzleTables t{};
  for (uint32_t y = 0; y < 32; y++)
    for (uint32_t x = 0; x < 64; x++)
    {
      const uint32_t b = Block32(x >> 3, y >> 3);
      t.ct32[y][x] = static_cast<uint16_t>(b * 64 + InBlock32(x & 7, y & 7));
      // The flip maps block 0 to 24 and 31 to 7. It only permutes the 32 blocks, so offsets stay
      // inside the page.
      t.z32[y][x] = static_cast<uint16_t>((b ^ Z_BLOCK_FLIP) * 64 + InBlock32(x & 7, y & 7));
    }
  for (uint32_t y = 0; y < 64; y++)
    for (uint32_t x = 0; x < 64; x++)
    {
      // The four 16-bit layouts share the order inside a block and differ only in which block they
      // pick.
      const uint32_t in = InBlock16(x & 15, y & 7);
      const uint32_t b = Block16(x >> 4, y >> 3), bs = Block16S(x >> 4, y >> 3);
      t.ct16[y][x] = static_cast<uint16_t>(b * 128 + in);
      t.ct16s[y][x] = static_cast<uint16_t>(bs * 128 + in);
      t.z16[y][x] = static_cast<uint16_t>((b ^ Z_BLOCK_FLIP) * 128 + in);
      t.z16s[y][x] = static_cast<uint16_t>((bs ^ Z_BLOCK_FLIP) * 128 + in);
    }
  for (uint32_t y = 0; y < 64; y++)
    for (uint32_t x = 0; x < 128; x++)
      t.t8[y][x] = static_cast<uint16_t>(Block32(x >> 4, y >> 4) * 256 + InBlock8(x & 15, y & 15));
  // The largest offset of all the tables is here, 31 * 512 + 511 = 16383, so uint16_t holds every
  // entry.
  for (uint32_t y = 0; y < 128; y++)
    for (uint32_t x = 0; x < 128; x++)
      t.t4[y][x] = static_cast<uint16_t>(Block16(x >> 5, y >> 4) * 512 + InBlock4(x & 31, y & 15));
  return t;
}
} // namespace

const SwizzleTables& Swizzle()
{
  // Built on the first call; the language makes concurrent first callers wait until the tables are
  // complete.
  static const SwizzleTables tables = BuildTables();
  return tables;
}

GsMemory::GsMemory(const std::string& path)
{
  void* p = MAP_FAILED;
  if (path.empty())
  {
    p = mmap(nullptr, LOCAL_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  }
  else
  {
    // No O_TRUNC: what an earlier program left in the file must still be there. This descriptor
    // closes on exec, so the next program has to open the path again.
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
      Fatal("GS: cannot open graphics memory file \"%s\": %s", path.c_str(), std::strerror(errno));
    struct stat st
    {
    };
    // Only a file that is too short is resized, and the added part reads as zero. A page touched
    // beyond the file's end would raise SIGBUS.
    if (fstat(m_fd, &st) != 0 || (st.st_size < static_cast<off_t>(LOCAL_MEMORY_SIZE) &&
                                  ftruncate(m_fd, LOCAL_MEMORY_SIZE) != 0))
      Fatal("GS: cannot size graphics memory file \"%s\": %s", path.c_str(), std::strerror(errno));
    p = mmap(nullptr, LOCAL_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  }
  if (p == MAP_FAILED)
    Fatal("GS: cannot map graphics memory: %s", std::strerror(errno));
  m_bytes = static_cast<uint8_t*>(p);
}

// The base is shifted back by `lo` so the address functions work unchanged: with lo = 4096, byte
// address 4100 reads copy[4]. The sum goes through uintptr_t because the shifted base may lie
// outside the copy's array.
GsMemory::GsMemory(const uint8_t* copy, uint64_t lo)
    : m_bytes(reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(copy) - lo)), m_view(true)
{
}

GsMemory::~GsMemory()
{
  // A view owns neither a mapping nor a descriptor; unmapping its shifted base would hit unrelated
  // memory.
  if (m_view)
    return;
  munmap(m_bytes, LOCAL_MEMORY_SIZE);
  if (m_fd >= 0)
    close(m_fd);
}

uint32_t GsMemory::ReadPixel(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw) const
{
  const SwizzleTables& t = Swizzle();
  switch (psm)
  {
  case PSMCT32:
    return Words()[Addr32(x, y, bp, bw)];
  case PSMCT24:
    return Words()[Addr32(x, y, bp, bw)] & 0xFFFFFF;
  case PSMZ32:
    return Words()[AddrZ32(x, y, bp, bw)];
  case PSMZ24:
    return Words()[AddrZ32(x, y, bp, bw)] & 0xFFFFFF;
  case PSMCT16:
    return Halves()[Addr16(t.ct16, x, y, bp, bw)];
  case PSMCT16S:
    return Halves()[Addr16(t.ct16s, x, y, bp, bw)];
  case PSMZ16:
    return Halves()[Addr16(t.z16, x, y, bp, bw)];
  case PSMZ16S:
    return Halves()[Addr16(t.z16s, x, y, bp, bw)];
  case PSMT8:
    return m_bytes[Addr8(x, y, bp, bw)];
  case PSMT4:
  {
    const uint32_t a = Addr4(x, y, bp, bw);
    // An even nibble address is the low half of its byte: a = 7 reads the high nibble of byte 3.
    return (m_bytes[a >> 1] >> ((a & 1) * 4)) & 0xF;
  }
  // The H modes keep their index in the top byte of a 32-bit pixel, hence the colour address.
  case PSMT8H:
    return Words()[Addr32(x, y, bp, bw)] >> 24;
  case PSMT4HL:
    return (Words()[Addr32(x, y, bp, bw)] >> 24) & 0xF;
  case PSMT4HH:
    return Words()[Addr32(x, y, bp, bw)] >> 28;
  default:
    return 0;
  }
}

void GsMemory::WritePixel(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw,
                          uint32_t v)
{
  const SwizzleTables& t = Swizzle();
  auto merge = [](uint32_t& word, uint32_t mask, uint32_t value)
  { word = (word & ~mask) | (value & mask); };
  switch (psm)
  {
  case PSMCT32:
    Words()[Addr32(x, y, bp, bw)] = v;
    break;
  case PSMCT24:
    // The top byte has to survive, since an 8H, 4HL or 4HH index may be stored there beside the
    // 24-bit colour.
    merge(Words()[Addr32(x, y, bp, bw)], 0xFFFFFF, v);
    break;
  case PSMZ32:
    Words()[AddrZ32(x, y, bp, bw)] = v;
    break;
  case PSMZ24:
    merge(Words()[AddrZ32(x, y, bp, bw)], 0xFFFFFF, v);
    break;
  case PSMCT16:
    Halves()[Addr16(t.ct16, x, y, bp, bw)] = static_cast<uint16_t>(v);
    break;
  case PSMCT16S:
    Halves()[Addr16(t.ct16s, x, y, bp, bw)] = static_cast<uint16_t>(v);
    break;
  case PSMZ16:
    Halves()[Addr16(t.z16, x, y, bp, bw)] = static_cast<uint16_t>(v);
    break;
  case PSMZ16S:
    Halves()[Addr16(t.z16s, x, y, bp, bw)] = static_cast<uint16_t>(v);
    break;
  case PSMT8:
    m_bytes[Addr8(x, y, bp, bw)] = static_cast<uint8_t>(v);
    break;
  case PSMT4:
  {
    const uint32_t a = Addr4(x, y, bp, bw);
    const unsigned shift = (a & 1) * 4;
    // Two pixels share the byte, so the neighbour's nibble is read and written back. Threads
    // writing both pixels at once could lose one of them.
    m_bytes[a >> 1] =
        static_cast<uint8_t>((m_bytes[a >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
    break;
  }
  case PSMT8H:
    merge(Words()[Addr32(x, y, bp, bw)], 0xFF000000, v << 24);
    break;
  case PSMT4HL:
    // Excess bits of v are dropped by the mask: 0x1A shifts to 0x1A000000 and stores only
    // 0x0A000000, leaving the 4HH index alone.
    merge(Words()[Addr32(x, y, bp, bw)], 0x0F000000, v << 24);
    break;
  case PSMT4HH:
    merge(Words()[Addr32(x, y, bp, bw)], 0xF0000000, v << 28);
    break;
  default:
    break;
  }
}
std::string SharedMemoryFile()
{
  std::string path = GetSetting("CONSOLE_GS_FILE");
  if (!path.empty())
    return path;
  const std::string tmp = GetEnvironment("TMPDIR");
  std::string templ = (tmp.empty() ? std::string("/tmp") : tmp) + "/console-gs-XXXXXX";
  // mkstemp writes the chosen name into the string itself, which is why the unlink below can use
  // it.
  const int fd = mkstemp(templ.data());
  // F_DUPFD takes the lowest free descriptor from 900 up, clear of the low numbers ordinary opens
  // get, and the duplicate has close-on-exec off.
  const int held = fd < 0 ? -1 : fcntl(fd, F_DUPFD, 900);
  if (fd >= 0)
  {
    // Runs even when the duplication failed, so no named file stays behind. On success the held
    // duplicate keeps the file alive.
    close(fd);
    unlink(templ.c_str());
  }
  if (held < 0)
  {
    Log("gs: cannot create the file behind graphics memory: %s", std::strerror(errno));
    return "";
  }
  // The path resolves in whichever process opens it, so it works after an exec as long as the
  // descriptor stays open under the same number.
  path = "/proc/self/fd/" + std::to_string(held);
  // Later calls return this path at the top instead of making a second, empty file.
  SetSetting("CONSOLE_GS_FILE", path);
  return path;
}

} // namespace console::hw::gs
