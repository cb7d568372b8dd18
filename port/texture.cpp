// texture.cpp -- the texture manager: loading ".tps" files, binding by reference tags,
// texture-register selection.
#include "port/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

TextureEntry s_table[TEX_ENTRIES];
TextureEntry* s_bound = nullptr;

constexpr uint32_t VIF_FLUSHA = 0x13000000;
constexpr uint32_t VIF_DIRECT = 0x50;
constexpr uint32_t PART1_QWC = 5;

[[noreturn]] void Trap(const char* what)
{
  std::printf("texture: %s\n", what);
  char why[160];
  std::snprintf(why, sizeof why, "texture: %s", what);
  ps2Stop(why);
}

uint32_t Word(const uint8_t* block, int index)
{
  uint32_t w;
  std::memcpy(&w, block + index * 4, 4);
  return w;
}

void SetWord(uint8_t* block, int index, uint32_t w)
{
  std::memcpy(block + index * 4, &w, 4);
}

// A part header: its count in the low 28 bits of word 0, a DIRECT of the same count in word 3.
bool PartHeaderOk(const uint8_t* header, uint32_t qwc)
{
  const uint32_t code = Word(header, 3);
  return (Word(header, 0) & 0x0FFFFFFF) == qwc && code >> 24 == VIF_DIRECT &&
         (code & 0xFFFF) == qwc;
}

// One upload block: part 1 of five quadwords, part 2 an IMAGE packet filling the rest, whose
// pixels fit the room at their destination.
bool BlockOk(const uint8_t* block, uint32_t bytes, uint32_t room)
{
  if (bytes % 16 != 0 || bytes < 8 * 16)
    return false;
  const uint32_t part2 = bytes / 16 - 7;
  if (!PartHeaderOk(block, PART1_QWC) || !PartHeaderOk(block + 6 * 16, part2))
    return false;
  uint64_t image_tag;
  std::memcpy(&image_tag, block + 7 * 16, 8);
  const uint32_t nloop = image_tag & 0x7FFF;
  const uint32_t flg = (image_tag >> 58) & 3;
  return flg == gs::GIF_IMAGE && nloop == part2 - 1 && nloop * 16ull <= room;
}

bool IsTextureSize(uint32_t size)
{
  return size >= 8 && size <= 1024 && (size & (size - 1)) == 0;
}
} // namespace

bool texCheckBlocks(const TpsHeader& header, const uint8_t* blocks, uint32_t bytes)
{
  if (!IsTextureSize(header.width) || !IsTextureSize(header.height))
    return false;
  if (header.paletteBytes > bytes || header.imageBytes > bytes - header.paletteBytes)
    return false;
  if (header.paletteBytes != 0 && !BlockOk(blocks, header.paletteBytes, TEX_PALETTE_ROOM))
    return false;
  return BlockOk(blocks + header.paletteBytes, header.imageBytes, TEX_IMAGE_ROOM);
}

void texInit()
{
  std::memset(s_table, 0, sizeof(s_table));
  s_bound = nullptr;
}

int texLoad(const char* name)
{
  if (std::strlen(name) >= sizeof(TextureEntry::name))
    Trap("name too long");
  for (int i = 0; i < TEX_ENTRIES; i++)
  {
    if (s_table[i].loaded)
      continue;
    std::memcpy(s_table[i].name, name, std::strlen(name) + 1);
    texLoadTps(&s_table[i]);
    return i;
  }
  Trap("table full");
}

TextureEntry* texGetEntry(int index)
{
  if (index < 0 || index >= TEX_ENTRIES)
    Trap("index out of range");
  return &s_table[index];
}

// Through the file layer, so a texture comes from the disk image when one is open; under
// linear-load replay the bytes come from the phase's file instead.
int texOpenFile(const char* path)
{
  if (llIsPlaying())
    return 0;
  return ps2FileOpen(path, 1);
}

// The bytes read, so a short file is seen (replay: what the phase's file gave).
int texReadFile(int fd, void* buffer, int size)
{
  if (llIsPlaying())
    return llTransfer(buffer, size);
  const int got = ps2FileRead(fd, buffer, size);
  if (llIsRecording())
    llTransfer(buffer, size);
  return got;
}

void texCloseFile(int fd)
{
  if (!llIsPlaying())
    ps2FileClose(fd);
}

void texLoadTps(TextureEntry* entry)
{
  // 1. In use from here on, whatever the file holds.
  entry->loaded = 1;
  entry->image = entry->palette = nullptr;
  char path[96];
  std::snprintf(path, sizeof(path), "ps2data\\textures\\%s.tps", entry->name);
  const int fd = texOpenFile(path);
  if (fd < 0)
    return;
  // 2. Header.
  TpsHeader header;
  // A replayed phase has no size of its own: the blocks then are as long as the reads give.
  const int file_size = llIsPlaying() ? -1 : ps2FileGetSize(fd);
  if (texReadFile(fd, &header, sizeof(header)) != static_cast<int>(sizeof(header)))
  {
    texCloseFile(fd);
    return;
  }
  entry->flags = 0;
  entry->width = static_cast<uint16_t>(header.width);
  entry->height = static_cast<uint16_t>(header.height);
  entry->format = static_cast<uint16_t>(header.format);
  if (header.swap)
  {
    entry->flags |= TEX_SWAPPED;
    entry->width = static_cast<uint16_t>(header.height);
    entry->height = static_cast<uint16_t>(header.width);
  }
  if (header.translucent)
    entry->flags |= TEX_TRANSLUCENT;
  // 3. Flags by name.
  if (std::strstr(entry->name, "M_XZELVBO11"))
    entry->flags |= TEX_TRANSLUCENT | TEX_BO11;
  if (std::strstr(entry->name, "SKY"))
    entry->flags |= TEX_SKY;
  for (const char* blended : {"optionmenuback", "pausemenu", "triangle", "defaultfont"})
    if (std::strstr(entry->name, blended))
      entry->flags |= TEX_BLEND_OVER;
  // 4. Both blocks in one allocation, read only when the file holds them whole.
  const uint64_t total = uint64_t{header.paletteBytes} + header.imageBytes;
  if (file_size >= 0 && total + sizeof(header) > static_cast<uint64_t>(file_size))
  {
    std::printf("texture %s: blocks of %llu bytes in a file of %d\n", entry->name,
                static_cast<unsigned long long>(total), file_size);
    texCloseFile(fd);
    return;
  }
  auto* block = static_cast<uint8_t*>(ee::HeapAllocAligned(64, total ? total : 16));
  if (!block)
  {
    std::printf("texture %s: no memory for %llu bytes\n", entry->name,
                static_cast<unsigned long long>(total));
    texCloseFile(fd);
    return;
  }
  const bool read_ok = texReadFile(fd, block, static_cast<int>(total)) == static_cast<int>(total);
  texCloseFile(fd);
  if (!read_ok || !texCheckBlocks(header, block, static_cast<uint32_t>(total)))
  {
    std::printf("texture %s: damaged blocks\n", entry->name);
    ee::HeapFree(block);
    return;
  }
  // 5, 6. Destinations: every palette and every image goes to the same place.
  if (header.paletteBytes)
  {
    entry->palette = block;
    SetWord(block, 9, (Word(block, 9) & ~0x3FFFu) | TEX_PALETTE_BASE);
  }
  uint8_t* image = block + header.paletteBytes;
  entry->image = image;
  uint32_t w9 = (Word(image, 9) & ~0x3FFFu) | TEX_IMAGE_BASE;
  if (entry->format == 0)
    w9 &= 0x00FFFFFF;
  SetWord(image, 9, w9);
}

int texSizeCode(int size)
{
  for (int code = 3; code <= 10; code++)
    if (size == 1 << code)
      return code;
  Trap("texture size is not a power of two from 8 to 1024");
}

void texForgetBound()
{
  s_bound = nullptr;
}

void texBind(TextureEntry* entry)
{
  // 1.
  if (!entry || entry == s_bound)
    return;
  // 2.
  s_bound = entry;
  if (!entry->palette && !entry->image)
  {
    std::printf("texture missing:%s\n", entry->name);
    return;
  }
  // 3. Two reference tags per block, each waiting for the paths before its DIRECT.
  for (uint8_t* block : {entry->palette, entry->image})
  {
    if (!block)
      continue;
    for (int part_offset : {0, 6 * 16})
    {
      const uint8_t* header = block + part_offset;
      const uint64_t qwc = Word(header, 0) & 0x0FFFFFFF;
      const uint64_t address = ee::AddrOf(header + 16);
      dmaPktAddTag(VIF_FLUSHA | static_cast<uint64_t>(Word(header, 3)) << 32,
                   qwc | uint64_t{3} << 28 | address << 32);
    }
  }
  // 4.
  texSelect(entry->flags & TEX_TRANSLUCENT, entry);
}

void texSelect(int translucent, TextureEntry* entry)
{
  gsPktOpen();
  gsPktOpenGifTag();
  const uint64_t tbw = entry->width > 64 ? entry->width / 64 : 1;
  const uint64_t tcc = (translucent || (entry->flags & TEX_ALPHA)) ? 1 : 0;
  const uint64_t tex0 = uint64_t{TEX_IMAGE_BASE} | tbw << 14 | uint64_t{entry->format} << 20 |
                        static_cast<uint64_t>(texSizeCode(entry->width)) << 26 |
                        static_cast<uint64_t>(texSizeCode(entry->height)) << 30 | tcc << 34 |
                        uint64_t{0} << 35 | uint64_t{TEX_PALETTE_BASE} << 37 |
                        uint64_t{gs::PSMCT32} << 51 | uint64_t{1} << 61;
  const uint64_t alpha = (entry->flags & TEX_BLEND_OVER) ? 0x44 : 0x01;
  const uint64_t clamp = 5 | uint64_t{entry->width} << 14 | uint64_t{entry->height} << 34;
  const struct
  {
    uint8_t reg;
    uint64_t value;
  } settings[] = {
      {gs::GS_TEXFLUSH, 0},
      {gs::GS_TEX0_1, tex0},
      {gs::GS_TEX1_1, 0x60},
      {gs::GS_CLAMP_1, 0},
      {gs::GS_ALPHA_1, alpha | uint64_t{0x7F} << 32},
      {gs::GS_CLAMP_1, clamp},
  };
  for (const auto& s : settings)
  {
    gsPktWriteAD(g_gsPktPtr, s.reg, s.value);
    g_gsPktPtr += 16;
  }
  gsPktCloseGifTag();
  gsPktClose();
}
