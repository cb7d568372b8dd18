// texture.cpp -- the texture manager: loading ".tps" files, binding by reference tags,
// texture-register selection.
#include "port/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/hw/gs_regs.h"
#include "port/di_rpc_ee.h"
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
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  texResetSelection();
#endif
}

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// The boat racer refuses what breaks the table's limits and goes on.
int texLoad(const char* name)
{
  if (std::strlen(name) >= sizeof(TextureEntry::name))
  {
    std::printf("WARNING: texture name '%s' has %d characters or more; not loaded.\n", name,
                static_cast<int>(sizeof(TextureEntry::name)));
    return -1;
  }
  for (int i = 0; i < TEX_ENTRIES; i++)
  {
    if (s_table[i].loaded)
      continue;
    std::memcpy(s_table[i].name, name, std::strlen(name) + 1);
    texLoadTps(&s_table[i]);
    return i;
  }
  std::printf("WARNING: texture table full (%d entries); '%s' not loaded.\n", TEX_ENTRIES, name);
  return -1;
}

TextureEntry* texGetEntry(int index)
{
  static TextureEntry s_outside;
  static bool s_warned = false;
  if (index >= 0 && index < TEX_ENTRIES)
    return &s_table[index];
  if (!s_warned)
    std::printf("WARNING: texture index %d is outside the table (%d entries); drawn as missing.\n",
                index, TEX_ENTRIES);
  s_warned = true;
  std::memset(&s_outside, 0, sizeof(s_outside));
  s_outside.loaded = 1;
  return &s_outside;
}
#else
int texLoad(const char* name)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The truck racer loads a level's textures into the table at run time: a long name or a full
  // table is refused (the texture is drawn as missing), not a stop.
  if (std::strlen(name) >= sizeof(TextureEntry::name))
  {
    std::printf("WARNING: texture name '%s' has %d characters or more; not loaded.\n", name,
                static_cast<int>(sizeof(TextureEntry::name)));
    return -1;
  }
  for (int i = 0; i < TEX_ENTRIES; i++)
    if (!s_table[i].loaded)
    {
      std::memcpy(s_table[i].name, name, std::strlen(name) + 1);
      texLoadTps(&s_table[i]);
      return i;
    }
  std::printf("WARNING: texture table full (%d entries); '%s' not loaded.\n", TEX_ENTRIES, name);
  return -1;
#endif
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
#endif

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

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
namespace
{
// The boat racer reads a texture that the open image stores unpacked with one request for the
// whole file, into the block that then keeps its palette and image (moved down over the header):
// streamed, a large texture is a round trip to the I/O processor for every chunk. The same bytes
// are read. 1: header and file read into *whole (*size bytes, the allocation rounded up to 64);
// 0: not in the image, or nothing could be read; -1: read it through the file layer (no image,
// a replayed phase, a packed file).
int ReadWhole(const char* path, TpsHeader* header, uint8_t** whole, int* size)
{
  if (llIsPlaying() || !diIsImageOpen())
    return -1;
  int32_t unpacked = 0, stored = 0;
  uint32_t flags = 0;
  const int32_t file = diSearchFile(path, &unpacked, nullptr, &stored, &flags);
  if (file < 0)
    return 0;
  if ((flags & 1u) || stored != unpacked || unpacked < static_cast<int32_t>(sizeof(TpsHeader)))
    return -1;
  const auto rounded = static_cast<uint32_t>((unpacked + 63) & ~63);
  auto* block = static_cast<uint8_t*>(ee::HeapAllocAligned(64, rounded));
  if (!block)
  {
    std::printf("texture %s: no memory for %u bytes\n", path, rounded);
    return 0;
  }
  const int channel = diOpenAsyncRead(file);
  const bool read =
      channel >= 0 && diStartAsyncRead(channel, block, 0, static_cast<int32_t>(rounded), 0) != 0;
  const bool landed = channel >= 0 && diCloseAsyncRead(channel, 1) != 0;
  if (!read || !landed)
  {
    std::printf("texture %s: the read failed\n", path);
    ee::HeapFree(block);
    return 0;
  }
  std::memcpy(header, block, sizeof(TpsHeader));
  *whole = block;
  *size = unpacked;
  return 1;
}
} // namespace
#endif

void texLoadTps(TextureEntry* entry)
{
  // 1. In use from here on, whatever the file holds.
  entry->loaded = 1;
  entry->image = entry->palette = nullptr;
  char path[96];
  std::snprintf(path, sizeof(path), "ps2data\\textures\\%s.tps", entry->name);
  TpsHeader header;
  uint8_t* whole = nullptr;
  int file_size = -1;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  if (ReadWhole(path, &header, &whole, &file_size) == 0)
    return;
#endif
  const int fd = whole ? -1 : texOpenFile(path);
  if (!whole && fd < 0)
  {
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    std::printf("cannot load texture:%s\n", entry->name);
#endif
    return;
  }
  auto close = [&]
  {
    if (whole)
      ee::HeapFree(whole);
    else
      texCloseFile(fd);
  };
  // 2. Header.
  if (!whole)
  {
    // A replayed phase has no size of its own: the blocks then are as long as the reads give.
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    // The truck racer's replay is the file layer's short cut: no size without the file system.
    file_size = llIsPlaying() || sysfile_ShortCut() ? -1 : ps2FileGetSize(fd);
#else
    file_size = llIsPlaying() ? -1 : ps2FileGetSize(fd);
#endif
    if (texReadFile(fd, &header, sizeof(header)) != static_cast<int>(sizeof(header)))
    {
      texCloseFile(fd);
      return;
    }
  }
  else if (llIsRecording())
    llTransfer(&header, sizeof(header));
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
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  if (std::strstr(entry->name, "M_XZELVBO11"))
    entry->flags |= TEX_TRANSLUCENT;
  for (const char* opaque : {"MCTFARMHY10", "MCTROOFBR10", "MCTPALAFR12"})
    if (std::strcmp(entry->name, opaque) == 0)
      entry->flags &= ~TEX_TRANSLUCENT;
  entry->flags |= texNameFlags(entry->name);
#else
  if (std::strstr(entry->name, "M_XZELVBO11"))
    entry->flags |= TEX_TRANSLUCENT | TEX_BO11;
  if (std::strstr(entry->name, "SKY"))
    entry->flags |= TEX_SKY;
  for (const char* blended : {"optionmenuback", "pausemenu", "triangle", "defaultfont"})
    if (std::strstr(entry->name, blended))
      entry->flags |= TEX_BLEND_OVER;
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  entry->flags |= texNameFlags(entry->name);
#endif
#endif
  // 4. Both blocks in one allocation, read only when the file holds them whole.
  const uint64_t total = uint64_t{header.paletteBytes} + header.imageBytes;
  if (file_size >= 0 && total + sizeof(header) > static_cast<uint64_t>(file_size))
  {
    std::printf("texture %s: blocks of %llu bytes in a file of %d\n", entry->name,
                static_cast<unsigned long long>(total), file_size);
    close();
    return;
  }
  bool read_ok;
  uint8_t* block;
  if (whole)
  {
    // The blocks follow the header in the file.
    block = whole;
    std::memmove(block, block + sizeof(header), static_cast<size_t>(total));
    if (llIsRecording())
      llTransfer(block, static_cast<int32_t>(total));
    read_ok = true;
  }
  else
  {
    block = static_cast<uint8_t*>(ee::HeapAllocAligned(64, total ? total : 16));
    if (!block)
    {
      std::printf("texture %s: no memory for %llu bytes\n", entry->name,
                  static_cast<unsigned long long>(total));
      texCloseFile(fd);
      return;
    }
    read_ok = texReadFile(fd, block, static_cast<int>(total)) == static_cast<int>(total);
    texCloseFile(fd);
  }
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

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The game builds free a level's textures: an entry's palette and image are one block.
namespace
{
void FreeBlock(TextureEntry* entry)
{
  if (entry->palette)
    ee::HeapFree(entry->palette);
  else if (entry->image)
    ee::HeapFree(entry->image);
}
} // namespace

void texFree(int index)
{
  if (index < 0 || index >= TEX_ENTRIES)
  {
    std::printf("WARNING: texFree of index %d outside the table; ignored.\n", index);
    return;
  }
  TextureEntry* e = &s_table[index];
  FreeBlock(e);
  if (s_bound == e)
    s_bound = nullptr;
  e->loaded = 0;
  e->resident = 0;
  e->image = e->palette = nullptr;
}

// A sweep of the whole table at every release: an entry that holds no block, is not loaded and
// is not the bound one has nothing for texFree to clear, and is passed over.
FUZZ_NO_HOOKS void texFreeFrom(int index)
{
  for (int i = index < 0 ? 0 : index; i < TEX_ENTRIES; i++)
  {
    const TextureEntry& e = s_table[i];
    if (!e.resident && (e.loaded || e.image || e.palette || s_bound == &e))
      texFree(i);
  }
}

void texKeep(int index)
{
  if (index >= 0 && index < TEX_ENTRIES && s_table[index].loaded)
    s_table[index].resident = 1;
}

#endif

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
int texOpaquePass = 0;

namespace
{
int s_boundOpaque = 0;

// Our name lists (the generated content's textures that need flags): translucent by name, and
// kept out of the deferred list (cut-outs drawn in the opaque pass with their alpha).
constexpr const char* TRANSLUCENT_NAMES[] = {"opbar", "TSKY_CLOUKA", "TWATER_SHEA"};
constexpr const char* OPAQUE_PASS_NAMES[] = {"TFLAG_PALCA", "TFENCE_WIRA"};
} // namespace

uint16_t texNameFlags(const char* name)
{
  uint16_t flags = 0;
  for (const char* n : TRANSLUCENT_NAMES)
    if (std::strcmp(name, n) == 0)
      flags |= TEX_TRANSLUCENT;
  for (const char* n : OPAQUE_PASS_NAMES)
    if (std::strcmp(name, n) == 0)
      flags |= TEX_ALPHA;
  return flags;
}

#endif

#if PORT_PROGRAM != PORT_PROGRAM_ZELVO
void texBind(TextureEntry* entry)
{
  // 1.
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The same entry under another opaque-pass state is selected again.
  if (!entry || (entry == s_bound && s_boundOpaque == texOpaquePass))
    return;
  s_boundOpaque = texOpaquePass;
#else
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // The game sends its own textures to the same place between the port's pieces.
  if (gsPktOthersWrote())
    s_bound = nullptr;
#endif
  if (!entry || entry == s_bound)
    return;
#endif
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
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  texSelect((entry->flags & TEX_TRANSLUCENT) && !texOpaquePass, entry);
#else
  texSelect(entry->flags & TEX_TRANSLUCENT, entry);
#endif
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
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The truck racer's meshes keep blending on in their tags: an opaque selection passes the
  // source through (source - destination) x 128 / 128 + destination, a translucent one blends
  // source over destination by the texel's coverage.
  const uint64_t alpha = translucent ? 0x44 | uint64_t{0x7F} << 32 : 0x64 | uint64_t{0x80} << 32;
#else
  const uint64_t alpha = ((entry->flags & TEX_BLEND_OVER) ? 0x44 : 0x01) | uint64_t{0x7F} << 32;
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The truck racer's meshes repeat their textures (the packets keep coordinates small).
  const uint64_t clamp = 0;
#else
  const uint64_t clamp = 5 | uint64_t{entry->width} << 14 | uint64_t{entry->height} << 34;
#endif
  const struct
  {
    uint8_t reg;
    uint64_t value;
  } settings[] = {
      {gs::GS_TEXFLUSH, 0}, {gs::GS_TEX0_1, tex0},   {gs::GS_TEX1_1, 0x60},
      {gs::GS_CLAMP_1, 0},  {gs::GS_ALPHA_1, alpha}, {gs::GS_CLAMP_1, clamp},
  };
  for (const auto& s : settings)
  {
    gsPktWriteAD(g_gsPktPtr, s.reg, s.value);
    g_gsPktPtr += 16;
  }
  gsPktCloseGifTag();
  gsPktClose();
}
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
int texOpaqueOnly = 0;
int texWaterFlag = 0;
int texViewerOn = 0;
int texViewerStep = 0;

namespace
{
// Textures drawn with an alpha test (substrings of the name).
const char* const kAlphaTested[] = {
    "M_GPXDNGY10", "M_XJUMPSD11", "M_XSIGNFI13", "M3WBRRPSD10", "M3WCATW_A10", "M3WJUNG_F10",
    "M3WPLMF_A10", "M3WPLMF_B10", "M3WPLMF_C10", "M3WPLMF_D10", "MATOILDTW11", "MATOILTRA10",
    "MCTSIGNFR10", "MCTVINHGN10", "MCTMOUNBG10", "MCTTREEGN10", "MCTTREEGN11", "MCTBUSHGN10",
    "MCTJUNKSL10", "MCTJUNKSL11", "MCTJUNKSL13", "MCTJUNKSL14", "MCTJUNKRA10", "MGTANTE_A12",
    "MGTANTE_A13", "MGTB29_EN11", "MGTB29_TI11", "MGTBATTRA10", "MGTBATTRA12", "MGTBLDGAL12",
    "MGTBLDGAL14", "MGTBLDGAL1D", "MGTBLDGAL1E", "MGTCABLHA10", "MGTVALV_A10", "MGTSUB_PR12",
    "MGTPTBORA10", "MGTPTBOWA11", "MJTAMAZAR15", "MJTBRRPSD10", "MJTBUTRCD10", "MJTBUSHSM10",
    "MJTBUSHSM11", "MJFLAVAF120", "MJTCATW_A10", "MJTGRAS_B10", "MJTJUNG_F10", "MJTPLMF_A10",
    "MJTPLMF_B10", "MJTPLMF_C10", "MJTPLMF_D10", "MJTPLMTAL11", "MJTRUINWA12", "MJTVINH_A10",
    "MJTVINH_B10", "MJXROCK_110", "MPTTOWR_A10", "MPTTOWR_B20", "MPTTOWR_C10", "MRTTREERD11",
    "MRTBIRDWA13", "MRTCOINWA1D", "MRTSTATWA15", "MRTSTATWA16", "MRTVINEGN10", "MRTVINEGN11",
    "MVTBLDGBG10", "MVTBLDGBG11", "MVTBLDGBG12", "MVTBLDGBG13", "MVTBLDGBG14", "MVTBLDGBG15",
    "MVTBLDGCD10", "MVTBRIDWT11", "MVTBRIDYL10", "MVTCHURFR22", "MVTRAIL_A10", "MVTRAIL_B10",
    "MVTRAIL_C10", "MVTRAIL_D10", "MXTCARO__10", "MXTCARO__11", "MXTCARO__12", "MXTCARO__13",
    "MXTCARO__14", "MXTCARO__15", "MXTFWHL__10", "MXTRAIL_E10", "MYTBRIDNY14", "MYTBRIDNY16",
    "TBBBOATPR10", "TBBBOATPR11", "TJXCANORF12", "TJXCANOHU19", "TJXCATWPI10", "TJXSAI1_110",
    "T_FBATS_A10", "T_FEGRE_A20", "T_FHERO_A20", "T_FDUCK_A10", "T_FDUCK_A11", "T_FBIRD_A10",
    "T_FCRAN_A20", "T_FICE_PA00", "T_FPARR_A10", "T_FPARR_A11", "T_FSEAG_A10", "T_FVULT_A10",
    "T_FVULT_A11", "T_PELIC_A20", "TAXWHAL_A10", "TAFPENG_A10", "TCFKITE_B11", "TBBHOVRFA20",
    "TCXCOPBHU10", "TPTLANTPW10", "TPXMARILT20", "TPXMARILT21", "TVTCHURLT21",
};
static_assert(sizeof(kAlphaTested) / sizeof(kAlphaTested[0]) == 119);
const char* const kNoDepthWrite[] = {"SKY",         "T_FGLOWCA00", "T_FGLOWFI00", "T_FGLOWSL00",
                                     "T_FGLOWWT00", "T_FLGLWRE4A", "TAFGLOWWT20", "TGFLIGHTWT20"};
const char* const kClamped[] = {
    "SKY",      "bar",     "circle",    "cross",         "resume",
    "controls", "scrsize", "exitrace",  "exitgame",      "areusure",
    "yes",      "no",      "pausemenu", "control_title", "screensize_title",
    "select",   "back",    "control01", "scrsize01"};
const char* const kReverseBlend[] = {"bar",       "circle",   "cross",     "pgtex",     "autosave",
                                     "nomemcard", "CONTINUE", "lessspace", "nodisable", "scoreend",
                                     "yes_low",   "unformat", "padtitle",  "padtext",   "padid1",
                                     "padid2",    "oparrow"};

template <size_t N> bool ContainsAny(const char* name, const char* const (&list)[N])
{
  for (const char* part : list)
    if (std::strstr(name, part))
      return true;
  return false;
}

// Selection state, kept across frames.
int s_lastOpaqueOnly = -1;
bool s_alphaTest = false;
bool s_clampWritten = false;
bool s_depthWrites = true;
bool s_depthAllowed = true;
int s_viewerCursor = 1;

uint64_t DepthBuffer(bool masked)
{
  return static_cast<uint64_t>(gsPktDepthPage()) | static_cast<uint64_t>(gs::PSMZ24) << 24 |
         (masked ? 1ull << 32 : 0);
}

void StoreWords(uint8_t* q, uint64_t lo, uint64_t hi)
{
  std::memcpy(q, &lo, 8);
  std::memcpy(q + 8, &hi, 8);
}
} // namespace

uint16_t texNameFlags(const char* name)
{
  uint16_t flags = 0;
  if (ContainsAny(name, kAlphaTested))
    flags |= TEX_ALPHA;
  if (ContainsAny(name, kNoDepthWrite))
    flags |= TEX_NO_DEPTH_WRITE;
  if (ContainsAny(name, kClamped))
    flags |= TEX_CLAMPED;
  if (ContainsAny(name, kReverseBlend))
    flags |= TEX_REVERSE_BLEND;
  return flags;
}

void texResetSelection()
{
  s_lastOpaqueOnly = -1;
  s_alphaTest = false;
  s_clampWritten = false;
  s_depthWrites = true;
  s_depthAllowed = true;
  s_viewerCursor = 1;
  texOpaqueOnly = texWaterFlag = texViewerOn = texViewerStep = 0;
}

void texBind(TextureEntry* entry)
{
  if (!entry)
    return;
  if (entry == s_bound)
  {
    // The opaque-only switch changes what the same texture needs: select it again.
    if (texOpaqueOnly != s_lastOpaqueOnly && (entry->image || entry->palette))
    {
      s_lastOpaqueOnly = texOpaqueOnly;
      texSelect((entry->flags & TEX_TRANSLUCENT) && !texOpaqueOnly, entry);
    }
    return;
  }
  s_bound = entry;
  if (!entry->palette && !entry->image)
  {
    // An entry outside the table was reported when it was looked up.
    if (entry->name[0])
      std::printf("texture missing:%s\n", entry->name);
    return;
  }
  s_lastOpaqueOnly = texOpaqueOnly;
  for (uint8_t* block : {entry->palette, entry->image})
  {
    if (!block)
      continue;
    for (int part_offset : {0, 6 * 16})
    {
      const uint8_t* header = block + part_offset;
      const uint64_t qwc = Word(header, 0) & 0x0FFFFFFF;
      const uint64_t address = ee::DmaAddr(ee::AddrOf(header + 16));
      dmaPktAddTag(VIF_FLUSHA | static_cast<uint64_t>(Word(header, 3)) << 32,
                   qwc | uint64_t{3} << 28 | address << 32);
    }
  }
  texSelect((entry->flags & TEX_TRANSLUCENT) && !texOpaqueOnly, entry);
}

int texSelect(int translucent, TextureEntry* entry)
{
  gsPktOpen();
  gsPktOpenGifTag();
  auto ad = [](uint64_t reg, uint64_t value)
  {
    gsPktWriteAD(g_gsPktPtr, reg, value);
    g_gsPktPtr += 16;
  };
  const uint64_t tbw = entry->width > 64 ? entry->width / 64 : 1;
  const bool tcc = !texWaterFlag && (translucent || (entry->flags & TEX_ALPHA));
  const int th = texSizeCode(entry->height);
  const uint64_t tex0 = uint64_t{TEX_IMAGE_BASE} | tbw << 14 | uint64_t{entry->format} << 20 |
                        static_cast<uint64_t>(texSizeCode(entry->width)) << 26 |
                        static_cast<uint64_t>(th) << 30 | uint64_t{tcc} << 34 |
                        uint64_t{TEX_PALETTE_BASE} << 37 | uint64_t{gs::PSMCT32} << 51 |
                        uint64_t{1} << 61;
  ad(gs::GS_TEXFLUSH, 0);
  ad(gs::GS_TEX0_1, tex0);
  ad(gs::GS_TEX1_1, 0x60);
  ad(gs::GS_CLAMP_1, 0);
  if (texWaterFlag)
    ad(gs::GS_ALPHA_1, 0x44 | uint64_t{0x60} << 32);
  else if (entry->flags & TEX_REVERSE_BLEND)
    ad(gs::GS_ALPHA_1, 0x01 | uint64_t{0x7F} << 32);
  else
    ad(gs::GS_ALPHA_1, 0x44 | uint64_t{0x7F} << 32);
  if (entry->flags & TEX_CLAMPED)
  {
    ad(gs::GS_CLAMP_1, 5 | uint64_t{entry->width} << 14 | uint64_t{entry->height} << 34);
    s_clampWritten = true;
  }
  else if (s_clampWritten)
  {
    ad(gs::GS_CLAMP_1, 0);
    s_clampWritten = false;
  }
  if (entry->flags & TEX_ALPHA)
  {
    if (!s_alphaTest)
    {
      ad(gs::GS_TEST_1, 0x5064B);
      s_alphaTest = true;
    }
  }
  else if (s_alphaTest)
  {
    ad(gs::GS_TEST_1, 0x50000);
    s_alphaTest = false;
  }
  const bool wanted = !(entry->flags & TEX_NO_DEPTH_WRITE) && s_depthAllowed;
  if (wanted && !s_depthWrites)
  {
    ad(gs::GS_ZBUF_1, DepthBuffer(false));
    s_depthWrites = true;
  }
  else if (!wanted && s_depthWrites)
  {
    ad(gs::GS_ZBUF_1, DepthBuffer(true));
    s_depthWrites = false;
  }
  gsPktCloseGifTag();
  gsPktClose();
  return th;
}

void ps2draw_EnableDepthWrite(int flag)
{
  s_depthAllowed = flag != 0;
}

int texCreateEmpty(int width, int height)
{
  int index = -1;
  for (int i = 0; i < TEX_ENTRIES && index < 0; i++)
    if (!s_table[i].loaded)
      index = i;
  if (index < 0 || width <= 0 || height <= 0 || width > 1024 || height > 1024)
  {
    std::printf("WARNING: no texture entry for a %d x %d picture (table of %d entries full or "
                "size outside 1..1024).\n",
                width, height, TEX_ENTRIES);
    return -1;
  }
  const uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) / 4;
  auto* block = static_cast<uint8_t*>(ee::HeapAllocAligned(64, (n + 11) * 16));
  if (!block)
  {
    std::printf("WARNING: no memory for a %d x %d picture.\n", width, height);
    return -1;
  }
  std::memset(block, 0, (n + 11) * 16);
  TextureEntry* e = &s_table[index];
  std::memset(e, 0, sizeof(*e));
  std::snprintf(e->name, sizeof(e->name), "empty");
  e->width = static_cast<uint16_t>(width);
  e->height = static_cast<uint16_t>(height);
  e->format = 0;
  e->flags = TEX_TRANSLUCENT;
  e->loaded = 1;
  const uint64_t direct = uint64_t{VIF_DIRECT} << 24;
  StoreWords(block + 0, 5, (direct | 5) << 32);
  StoreWords(block + 16, 4 | 0x8000 | 1ull << 60, gs::GIF_REG_AD);
  const uint64_t dbw = (static_cast<uint64_t>(width) + 63) / 64;
  StoreWords(block + 32, (uint64_t{TEX_IMAGE_BASE} | dbw << 16 | uint64_t{gs::PSMCT32} << 24) << 32,
             gs::GS_BITBLTBUF);
  StoreWords(block + 48, 0, gs::GS_TRXPOS);
  StoreWords(block + 64, static_cast<uint64_t>(width) | static_cast<uint64_t>(height) << 32,
             gs::GS_TRXREG);
  StoreWords(block + 80, 0, gs::GS_TRXDIR);
  StoreWords(block + 96, n + 3, (direct | (n + 3)) << 32);
  StoreWords(block + 112, n | 0x8000 | uint64_t{gs::GIF_IMAGE} << 58, 0);
  uint8_t* after = block + TEX_EMPTY_PIXELS_OFFSET + n * 16;
  StoreWords(after, 1 | 0x8000 | 1ull << 60, gs::GIF_REG_AD);
  StoreWords(after + 16, 0, gs::GS_TEXFLUSH);
  StoreWords(after + 32, uint64_t{7} << 28, 0);
  e->image = block;
  return index;
}

void texFreePixels(TextureEntry* entry)
{
  if (entry)
    FreeBlock(entry);
}

TextureEntry* texNextLoaded(int step)
{
  const int c = s_viewerCursor;
  int found = -1;
  if (step > 0)
  {
    for (int i = c + 1; i < TEX_ENTRIES && found < 0; i++)
      if (s_table[i].loaded)
        found = i;
  }
  else if (step < 0)
  {
    for (int i = (c > TEX_ENTRIES ? TEX_ENTRIES : c) - 1; i >= 0 && found < 0; i--)
      if (s_table[i].loaded)
        found = i;
  }
  else
  {
    for (int i = c < 0 ? 0 : c; i < TEX_ENTRIES && found < 0; i++)
      if (s_table[i].loaded)
        found = i;
  }
  if (found < 0 && step >= 0)
    for (int i = 0; i < TEX_ENTRIES && found < 0; i++)
      if (s_table[i].loaded)
        found = i;
  if (found < 0)
    return nullptr;
  s_viewerCursor = found;
  return &s_table[found];
}

void texViewerDraw()
{
  if (!texViewerOn)
    return;
  TextureEntry* e = texNextLoaded(texViewerStep);
  texViewerStep = 0;
  if (!e)
    return;
  texBind(e);
  auto* q = static_cast<uint8_t*>(dmaPktAlloc(14));
  if (!q)
    return;
  StoreWords(q, 13 | uint64_t{1} << 28, (uint64_t{VIF_DIRECT} << 24 | 13) << 32);
  const uint64_t prim = (e->flags & TEX_TRANSLUCENT) ? 0x54 : 0x14;
  StoreWords(q + 16, 4 | 0x8000 | 1ull << 46 | prim << 47 | 3ull << 60, 0x412);
  const bool turned = e->flags & TEX_SWAPPED;
  const int pos[4][2] = {{10, 10}, {10, 400}, {400, 10}, {400, 400}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  uint8_t* v = q + 32;
  for (int i = 0; i < 4; i++, v += 48)
  {
    const float s = turned ? uv[i][1] : uv[i][0];
    const float t = turned ? uv[i][0] : uv[i][1];
    const float one = 1.0f;
    uint32_t w[4];
    std::memcpy(&w[0], &s, 4);
    std::memcpy(&w[1], &t, 4);
    std::memcpy(&w[2], &one, 4);
    w[3] = 0;
    std::memcpy(v, w, 16);
    const uint32_t rgba[4] = {127, 127, 127, 127};
    std::memcpy(v + 16, rgba, 16);
    const uint32_t xyz[4] = {static_cast<uint32_t>(pos[i][0] - 320 + 2048) << 4,
                             static_cast<uint32_t>(pos[i][1] - 224 + 2048) << 4, 16777000u << 4, 0};
    std::memcpy(v + 32, xyz, 16);
  }
}
#endif
