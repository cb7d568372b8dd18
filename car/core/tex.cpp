// tex.cpp -- texture sets, UI pictures, lookup, linking, upload and GS state.
#include "car/core/tex.h"

#include <cstdio>
#include <cstring>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/pkt.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "console/base/lifecycle.h"
#include "console/hw/gs_regs.h"
#include "port/ps2File.h"

namespace ee = console::ee;
namespace gs = console::hw::gs;

// Reads texture sets and single pictures from disk into heap blocks, finds their records by name,
// ties them to picture records and queues their uploads and draw state for the GS. tex_LoadSet and
// tex_FreeSet count references per file slot, and the last release gives back the set, its texture
// slots and its memory. tex_Use sends a texture and then its state, skipping what the remembered
// texture and register values show to be in place already. Those memories must be dropped when a
// record goes away or a packet is lost. Packets refer to the heap blocks directly, so a block is
// freed only once no pending packet buffer can need it.
TexFileSet g_texFileSets[TEX_FILE_SETS];
int32_t g_texSetUsed[TEX_SETS];
TexSet g_texSets[TEX_SETS];
int32_t g_texSlotUsed[TEX_SLOTS];
// Index into g_texSets of the set loaded or shared last, which lookups search first; -1 when there
// is none.
int32_t g_texCurrentSet = -1;
TexRecord* g_texLast = nullptr;

namespace
{
// Combined with the block's address in loadedKey, so a record passes as loaded only while it still
// points at the block tex_LoadPicture gave it.
constexpr uint32_t LOADED_KEY = 0x5445584Cu;
constexpr uint32_t BLOCK_PART2 = 96; // the second part's header
constexpr uint32_t BLOCK_MIN = 112;  // both headers and the first part

// The GS registers the state packets keep: the last value written, while nobody else wrote.
struct Remembered
{
  bool known = false;
  uint64_t value = 0;
};
Remembered s_clamp, s_test, s_zbuf;
// The format-27 texture whose image is in graphics memory now.
TexRecord* s_resident = nullptr;

// Frees that wait until the packet buffers that may refer to them are sent.
struct Deferred
{
  const void* block;
  uint8_t buffers; // bit per packet buffer still to be sent
};
constexpr int DEFERRED_MAX = 2048;
Deferred s_deferred[DEFERRED_MAX];
int s_deferredCount = 0;

// Takes the place of heap_Free for blocks a packet may point to. Null is ignored.
void Free(const void* block)
{
  if (!block)
    return;
  uint8_t buffers = 0;
  // With buffer 0 closed and buffer 1 filling the mask is 3, and the block waits for both to be
  // released.
  for (int i = 0; i < 2; ++i)
    if (g_pktBuffers[i] && (g_pktState[i] == PKT_FILLING || g_pktState[i] == PKT_CLOSED))
      buffers |= static_cast<uint8_t>(1u << i);
  if (!buffers)
  {
    heap_Free(block);
    return;
  }
  // Freeing early instead would let a queued transfer read memory that has been reused.
  if (s_deferredCount == DEFERRED_MAX)
    console::StopProgram("tex: more than %d frees wait for a frame to be sent", DEFERRED_MAX);
  s_deferred[s_deferredCount++] = {block, buffers};
}

// Another texture's memory is going away: nothing may still take it for the current one.
void Forget(const TexRecord* first, int count)
{
  // The caches compare addresses, so a later record allocated at the same address would pass for
  // the current one and its upload would be skipped.
  for (int i = 0; i < count; ++i)
  {
    if (g_texLast == first + i)
      g_texLast = nullptr;
    if (s_resident == first + i)
      s_resident = nullptr;
  }
}

uint32_t Word(const uint8_t* p)
{
  // Copying the bytes avoids any demand on the alignment of p.
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void SetDestination(uint8_t* block, uint32_t base, bool clearFormat)
{
  // This word holds the destination base in its low 14 bits and the pixel format in six bits from
  // bit 24; the rest is kept. 0x1B020123 with base 0x2000 becomes 0x1B022000, or 0x00022000 with
  // the format cleared. The base is not masked, so it must be below 0x4000.
  uint32_t hi = Word(block + 36);
  hi = (hi & ~0x3FFFu) | base;
  if (clearFormat)
    hi &= ~(0x3Fu << 24);
  std::memcpy(block + 36, &hi, 4);
}

// Whether the `qwc` quadwords at `p` are whole GIF packets: every tag's loops inside them and
// the last tag ending its packet. A part cut short would leave the GS waiting mid-packet, and
// the path would never become idle.
bool WholePackets(const uint8_t* p, uint32_t qwc)
{
  bool ended = false;
  for (uint64_t at = 0; at < qwc;)
  {
    uint64_t lo;
    std::memcpy(&lo, p + at * 16, 8);
    const uint64_t loops = lo & 0x7FFF, flg = (lo >> 58) & 3;
    // A register count of 0 in a GIF tag means 16.
    const uint64_t nreg = ((lo >> 60) & 15) ? (lo >> 60) & 15 : 16;
    // Packed data takes a quadword per register, register lists pack two into one, and image data
    // counts quadwords directly. Three loops of three listed registers take (9 + 1) / 2 = 5.
    const uint64_t body = flg == 0 ? loops * nreg : flg == 1 ? (loops * nreg + 1) / 2 : loops;
    at += 1 + body;
    if (at > qwc)
      return false;
    ended = (lo >> 15) & 1;
  }
  // An empty part has no ending tag and so fails as well.
  return ended;
}

// A transfer block must hold both its parts, each sent by a DIRECT of its own count.
const char* CheckBlock(const uint8_t* block, uint32_t size)
{
  // Comes first because the loop reads the second header, which ends at byte 112.
  if (size < BLOCK_MIN || size % 16)
    return "a transfer block is cut short";
  for (uint32_t at : {0u, BLOCK_PART2})
  {
    const uint32_t qwc = Word(block + at) & 0x0FFFFFFF;
    const uint32_t vif = Word(block + at + 12);
    const uint64_t end = uint64_t{at} + 16 + uint64_t{qwc} * 16;
    // The DIRECT count has 16 bits, so this comparison also refuses a larger quadword count.
    if ((vif >> 24) != 0x50 || (vif & 0xFFFF) != qwc)
      return "a transfer part is not sent by its own DIRECT";
    // The first part must end before the second header at 96, which leaves it at most five
    // quadwords after its own header.
    if (end > (at == 0 ? BLOCK_PART2 : size))
      return "a transfer part runs past its block";
    if (!WholePackets(block + at + 16, qwc))
      return "a transfer part is not whole GS packets";
  }
  return nullptr;
}

void CopyName(char (&out)[17], const char* name)
{
  // Copies 16 bytes whatever the name's length, so the source must be readable that far; the added
  // zero ends names that fill the field.
  std::memcpy(out, name, 16);
  out[16] = 0;
}

bool NameIs(const TexRecord& r, const char* name)
{
  // Stops at 16 characters, so a longer name matches on its first 16.
  return std::strncmp(r.name, name, 16) == 0;
}

struct Files
{
  int tdd = -1, tdi = -1;
  // Closes whatever was opened on every way out of the loaders; -1 marks a file that is not open.
  ~Files()
  {
    if (tdi >= 0)
      ps2FileClose(tdi);
    if (tdd >= 0)
      ps2FileClose(tdd);
  }
};

bool ReadAll(int slot, void* buffer, uint32_t bytes)
{
  // A short read counts as a failure.
  return ps2FileRead(slot, buffer, static_cast<int32_t>(bytes)) == static_cast<int32_t>(bytes);
}

int TakeSlot()
{
  for (int i = 0; i < TEX_SLOTS; ++i)
    if (!g_texSlotUsed[i])
    {
      g_texSlotUsed[i] = 1;
      return i;
    }
  console::StopProgram("tex: all %d texture slots are in use", TEX_SLOTS);
}

void ReleaseSlot(int slot)
{
  // Releasing a slot twice stops the program, since the slot could by then belong to another
  // texture.
  if (slot < 0 || slot >= TEX_SLOTS || !g_texSlotUsed[slot])
    console::StopProgram("tex: texture slot %d of the %d is not in use", slot, TEX_SLOTS);
  g_texSlotUsed[slot] = 0;
}

// Points a record at its blocks inside `data` and checks them; false (with the reason) when a
// block breaks its bounds.
const char* Place(TexRecord& r, uint8_t*& at, uint32_t paletteBytes, uint32_t imageBytes)
{
  // In tex_LoadSet the palette and image fields hold byte counts until now. They arrive here as
  // copied arguments, so the fields can be overwritten with addresses.
  r.palette = nullptr;
  if (paletteBytes)
  {
    if (const char* why = CheckBlock(at, paletteBytes))
      return why;
    r.palette = at;
    SetDestination(at, TEX_PALETTE_BASE, false);
    // Moves the caller's cursor on, so successive records take successive blocks: palette first,
    // then image.
    at += paletteBytes;
  }
  if (const char* why = CheckBlock(at, imageBytes))
    return why;
  r.image = at;
  SetDestination(at, TEX_IMAGE_BASE, r.format == TEX_FORMAT_CT32);
  at += imageBytes;
  return nullptr;
}

void RefTag(const uint8_t* block, uint32_t part)
{
  uint8_t* q = static_cast<uint8_t*>(pkt_Reserve(1));
  // Builds a DMA reference tag: the payload stays in the texture's block and only its address
  // enters the packet. That is why freeing a block may have to wait.
  const uint32_t w0 = (Word(block + part) & 0x0FFFFFFF) | 0x30000000;
  const uint32_t w1 = ee::DmaAddr(ee::AddrOf(block + part + 16));
  const uint32_t w2 = 0x10000000;
  const uint32_t w3 = Word(block + part + 12);
  std::memcpy(q, &w0, 4);
  std::memcpy(q + 4, &w1, 4);
  std::memcpy(q + 8, &w2, 4);
  std::memcpy(q + 12, &w3, 4);
}

void SendBlock(const uint8_t* block)
{
  RefTag(block, 0);
  RefTag(block, BLOCK_PART2);
}

void Write(GsPacket& p, Remembered& r, uint32_t reg, uint64_t value)
{
  // Skips a register that already has the value. The memory is updated when the write is queued,
  // not when it arrives, so a dropped packet has to be followed by tex_ForgetStates.
  if (r.known && r.value == value)
    return;
  p.Ad(reg, value);
  r = {true, value};
}
} // namespace

void tex_ForgetStates()
{
  s_clamp.known = s_test.known = s_zbuf.known = false;
}

void tex_ForgetUploads()
{
  g_texLast = nullptr;
  // The flag must go together with the pointer; a record left marked resident would have its image
  // skipped by the next tex_Use.
  if (s_resident)
    s_resident->flags &= ~TEXF_RESIDENT;
  s_resident = nullptr;
  tex_ForgetStates();
}

void tex_ReleaseDeferred(int buffer)
{
  int kept = 0;
  for (int i = 0; i < s_deferredCount; ++i)
  {
    Deferred d = s_deferred[i];
    // A block waiting on mask 3 becomes 2 when buffer 0 is released and stays queued; releasing
    // buffer 1 then frees it. Survivors are packed to the front in order.
    d.buffers = static_cast<uint8_t>(d.buffers & ~(1u << buffer));
    if (d.buffers)
      s_deferred[kept++] = d;
    else
      heap_Free(d.block);
  }
  s_deferredCount = kept;
}

void tex_ResetTables()
{
  // Empties the bookkeeping without freeing any heap block, unlike tex_FreeSet.
  for (auto& f : g_texFileSets)
    f = {};
  for (auto& used : g_texSetUsed)
    used = 0;
}

int tex_SizeCode(int size)
{
  // The power of two for sizes 16 to 1024: 256 gives 8. Any other size, such as 100, gives 1.
  for (int code = 4; code <= 10; ++code)
    if (size == 1 << code)
      return code;
  return 1;
}

void tex_LoadSet(int slot, const char* name)
{
  if (slot < 0 || slot >= TEX_FILE_SETS)
    return;
  char path[64];
  Files f;
  std::snprintf(path, sizeof path, "ps2all\\%s.tdd", name);
  f.tdd = ps2FileOpen(path, 1);
  std::snprintf(path, sizeof path, "ps2all\\%s.tdi", name);
  f.tdi = f.tdd >= 0 ? ps2FileOpen(path, 1) : -1;
  // A set lacking either file is skipped without a message.
  if (f.tdd < 0 || f.tdi < 0)
    return;
  TexFileSet& fs = g_texFileSets[slot];
  // The slot number alone decides sharing: the name is not compared with the loaded one. The
  // shared set becomes the current one.
  if (fs.refCount != 0)
  {
    fs.refCount++;
    g_texCurrentSet = static_cast<int32_t>(fs.set.get() - g_texSets);
    return;
  }
  const auto refuse = [&](const char* why) { std::printf(">>> tex: %s refused: %s\n", name, why); };
  const uint32_t tddSize = static_cast<uint32_t>(ps2FileGetSize(f.tdd));
  const uint32_t tdiSize = static_cast<uint32_t>(ps2FileGetSize(f.tdi));
  uint32_t tddCount = 0, tdiCount = 0;
  if (tddSize < 4 || tdiSize < 4 || !ReadAll(f.tdd, &tddCount, 4) || !ReadAll(f.tdi, &tdiCount, 4))
    return refuse("no texture count");
  if (tddCount != tdiCount)
    return refuse("the index and the data count different textures");
  // The index is a count followed by 56-byte records, so three records need 4 + 168 = 172 bytes.
  // Bounding the count first keeps the later size arithmetic small.
  if (tddCount == 0 || tddCount > TEX_SLOTS || uint64_t{tdiCount} * 56 != tdiSize - 4)
    return refuse("the index does not hold its records");
  int set = -1;
  // The set is just chosen here and marked used at the end, so a refusal leaves it free.
  for (int i = 0; i < TEX_SETS && set < 0; ++i)
    if (!g_texSetUsed[i])
      set = i;
  if (set < 0)
    console::StopProgram("tex: all %d texture sets are in use", TEX_SETS);
  auto* records = static_cast<TexRecord*>(heap_Alloc(nullptr, static_cast<int>(tdiCount * 56)));
  if (!records)
    return refuse("no heap block for the records");
  uint64_t total = 0;
  const char* why = nullptr;
  if (!ReadAll(f.tdi, records, tdiCount * 56))
    why = "the index is cut short";
  for (uint32_t i = 0; i < tdiCount && !why; ++i)
  {
    TexRecord& r = records[i];
    r.flags = 0;
    r.owner = nullptr;
    r.ownerFlags = 0;
    // Gives the record its upright size; tex_SetDrawState exchanges the sides again to describe
    // the image as stored.
    if (r.drawFlags & TEXD_SWAPPED)
      std::swap(r.width, r.height);
    if (r.width == 0 || r.height == 0)
      why = "a texture of width or height 0";
    else if (r.image.addr() == 0)
      why = "a texture without image data";
    // Adds byte counts, not addresses, in 64 bits so that large values cannot wrap round to a
    // matching total.
    total += uint64_t{r.image.addr()} + r.palette.addr();
  }
  if (!why && total != tddSize - 4)
    why = "the data does not hold the records' blocks";
  uint8_t* data = nullptr;
  if (!why)
  {
    data = static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(total)));
    if (!data)
      why = "no heap block for the data";
    else if (!ReadAll(f.tdd, data, static_cast<uint32_t>(total)))
      why = "the data is cut short";
  }
  uint8_t* at = data;
  for (uint32_t i = 0; i < tdiCount && !why; ++i)
    why = Place(records[i], at, records[i].palette.addr(), records[i].image.addr());
  if (why)
  {
    // No packet has seen these blocks yet, so they need not go through the deferred Free.
    heap_Free(data);
    heap_Free(records);
    return refuse(why);
  }
  // Texture slots are taken after the last check, so a refused set has none to give back.
  for (uint32_t i = 0; i < tdiCount; ++i)
    records[i].slot = static_cast<int16_t>(TakeSlot());
  g_texSetUsed[set] = 1;
  g_texSets[set] = {static_cast<int32_t>(tdiCount), records};
  g_texCurrentSet = set;
  fs = {1, &g_texSets[set]};
}

void tex_FreeSet(int slot)
{
  if (slot < 0 || slot >= TEX_FILE_SETS)
    return;
  TexFileSet& fs = g_texFileSets[slot];
  if (fs.refCount == 0)
    return;
  // Other users remain, so the records and their data stay where they are.
  if (fs.refCount > 1)
  {
    fs.refCount--;
    return;
  }
  TexSet& set = *fs.set;
  const int index = static_cast<int>(&set - g_texSets);
  g_texSetUsed[index] = 0;
  TexRecord* records = set.entries.get();
  for (int i = 0; i < set.count; ++i)
    ReleaseSlot(records[i].slot);
  // Must precede the frees, while the record addresses still identify this set.
  Forget(records, set.count);
  // The data of a whole set is one heap block, and the first record's palette, or its image when
  // it has none, lies at the start of it. This pointer therefore frees everything and must be read
  // before the records go.
  if (set.count > 0)
    Free(records[0].palette ? records[0].palette.get() : records[0].image.get());
  Free(records);
  if (g_texCurrentSet == index)
    g_texCurrentSet = -1;
  set.count = 0;
  set.entries = nullptr;
  fs.refCount = 0;
  fs.set = nullptr;
}

void tex_LoadPicture(TexRecord* record)
{
  char name[17];
  CopyName(name, record->name);
  char path[64];
  std::snprintf(path, sizeof path, "PS2TEX\\pm\\%s.tps", name);
  const int file = ps2FileOpen(path, 1);
  if (file < 0)
  {
    std::printf("cannot load texture:%s\n", name);
    return;
  }
  Files f;
  f.tdd = file;
  const uint32_t size = static_cast<uint32_t>(ps2FileGetSize(file));
  // Seven words: width, height, format, turned flag, palette bytes, image bytes and translucent
  // flag.
  uint32_t h[7];
  if (size < sizeof h || !ReadAll(file, h, sizeof h))
  {
    std::printf(">>> tex: %s refused: no picture header\n", name);
    return;
  }
  const uint32_t width = h[0], height = h[1], paletteBytes = h[4], imageBytes = h[5];
  // The first three words are narrowed to 16 bits below, so larger values are refused instead of
  // being cut. The two block sizes must account for the rest of the file exactly.
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || h[2] > 0xFFFF ||
      imageBytes == 0 || uint64_t{paletteBytes} + imageBytes != size - sizeof h)
  {
    std::printf(">>> tex: %s refused: the header does not match the picture\n", name);
    return;
  }
  auto* data =
      static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(paletteBytes + imageBytes)));
  if (!data || !ReadAll(file, data, paletteBytes + imageBytes))
  {
    heap_Free(data);
    std::printf(">>> tex: %s refused: the picture cannot be read\n", name);
    return;
  }
  // Works on a copy, so a refused file leaves the record and its old picture as they were.
  TexRecord r = *record;
  r.drawFlags = 0;
  r.format = static_cast<uint16_t>(h[2]);
  // A turned picture stored as 128 by 64 is recorded as 64 wide and 128 high.
  r.width = static_cast<uint16_t>(h[3] ? height : width);
  r.height = static_cast<uint16_t>(h[3] ? width : height);
  if (h[3])
    r.drawFlags |= TEXD_SWAPPED;
  if (h[6])
    r.drawFlags |= TEXD_TRANSLUCENT;
  r.flags &= ~(TEXF_REVERSED | TEXF_RESIDENT);
  if (!std::strstr(name, "defaultfont") && !tex_KeepsNormalBlend(name))
    r.flags |= TEXF_REVERSED;
  uint8_t* at = data;
  if (const char* why = Place(r, at, paletteBytes, imageBytes))
  {
    heap_Free(data);
    std::printf(">>> tex: %s refused: %s\n", name, why);
    return;
  }
  // The key matches only for a block this loader allocated, so a record that points into a set's
  // shared data is not freed here.
  if (record->loadedKey ==
      ((record->palette ? record->palette : record->image).addr() ^ LOADED_KEY))
    tex_FreePicture(record); // a reload replaces the old block
  // The data starts with the palette, or with the image when there is none, which is the address
  // tex_FreePicture rebuilds the key from.
  r.loadedKey = ee::AddrOf(data) ^ LOADED_KEY;
  *record = r;
}

void tex_FreePicture(TexRecord* record)
{
  const ee::Ptr32<uint8_t> block = record->palette ? record->palette : record->image;
  if (!block || record->loadedKey != (block.addr() ^ LOADED_KEY))
    return; // never loaded, or freed already
  Forget(record, 1);
  Free(block.get());
  record->loadedKey = 0;
  record->image = nullptr;
  record->palette = nullptr;
}

namespace
{
template <bool Last> TexRecord* FindIn(int set, const char* name)
{
  if (set < 0 || set >= TEX_SETS || !g_texSetUsed[set])
    return nullptr;
  TexRecord* r = g_texSets[set].entries.get();
  const int n = g_texSets[set].count;
  for (int k = 0; k < n; ++k)
  {
    // The scan direction matters only when a set holds several records of one name.
    const int i = Last ? n - 1 - k : k;
    if (NameIs(r[i], name))
      return &r[i];
  }
  return nullptr;
}

template <bool Last> TexRecord* Find(const char* name)
{
  // The current set goes first, so its texture wins over one of the same name in a lower-numbered
  // set.
  if (TexRecord* r = FindIn<Last>(g_texCurrentSet, name))
    return r;
  for (int s = 0; s < TEX_SETS; ++s)
    if (TexRecord* r = FindIn<Last>(s, name))
      return r;
  return nullptr;
}
} // namespace

TexRecord* tex_FindByName(int, const char* name)
{
  return Find<false>(name);
}

TexRecord* tex_FindLastByName(int, const char* name)
{
  return Find<true>(name);
}

int tex_DrawFlags(const TexRecord* record)
{
  return record ? record->drawFlags & 9 : 0;
}

void tex_Use(TexRecord* record)
{
  if (!record)
  {
    // Null asks for the last texture again and sends its palette and state anew, whereas passing
    // that same record explicitly returns at once.
    record = g_texLast;
    if (!record)
      return;
  }
  else if (record == g_texLast)
    return;
  g_texLast = record;
  // Only a format-27 image can be skipped, and only while no other image has been sent over it.
  const bool sendImage = record->format != TEX_FORMAT_T8H || !(record->flags & TEXF_RESIDENT);
  // Palettes share one destination too, so a resident image still needs its own palette sent
  // again.
  if (record->palette)
    SendBlock(record->palette.get());
  if (sendImage)
  {
    // Every image lands at the same address: whatever lay there is gone.
    if (s_resident && s_resident != record)
      s_resident->flags &= ~TEXF_RESIDENT;
    s_resident = nullptr;
    SendBlock(record->image.get());
    if (record->format == TEX_FORMAT_T8H)
    {
      record->flags |= TEXF_RESIDENT;
      s_resident = record;
    }
  }
  tex_SetDrawState(0, record);
}

void tex_SetDrawState(int, TexRecord* record)
{
  const TexRecord& t = *record;
  uint64_t tbp = TEX_IMAGE_BASE, cbp = TEX_PALETTE_BASE;
  if (t.format == TEX_FORMAT_T8H)
  {
    // Reads the bases back from the transfer blocks, so the state names the place the upload
    // really goes to.
    tbp = Word(t.image.get() + 36) & 0x3FFF;
    if (t.palette)
      cbp = Word(t.palette.get() + 36) & 0x3FFF;
  }
  // The image lies in graphics memory as stored: a turned texture's sides exchanged.
  const bool stored = t.drawFlags & TEXD_SWAPPED;
  const int width = stored ? t.height : t.width, height = stored ? t.width : t.height;
  // Buffer width counts in units of 64 pixels and is at least 1. An image stored as 256 by 128
  // gives 4, with size codes 8 and 7.
  const uint64_t tbw = width <= 64 ? 1 : (width / 64) & 0x3F;
  const uint64_t tex0 = tbp | tbw << 14 | uint64_t{t.format & 0x3Fu} << 20 |
                        uint64_t(tex_SizeCode(width)) << 26 | uint64_t(tex_SizeCode(height)) << 30 |
                        uint64_t{1} << 34 | cbp << 37 | uint64_t{1} << 61;
  GsPacket p(0);
  // Texels cached from the previous image at the same address must be discarded before drawing
  // with the new one.
  p.Ad(gs::GS_TEXFLUSH, 0);
  p.Ad(gs::GS_TEX0_1, tex0);
  p.Ad(gs::GS_TEX1_1, 0x60);
  // One clamp value: both axes for skies, else one axis, else repeat.
  const bool swapped = t.drawFlags & TEXD_SWAPPED;
  uint64_t clamp = 0;
  if (t.drawFlags & TEXD_CLAMP_BOTH)
    clamp = uint64_t{t.width} << 14 | 5 | uint64_t{t.height} << 34;
  else if (t.drawFlags & TEXD_CLAMP_ONE)
    clamp = swapped ? (uint64_t{t.width} << 24 | 1) : (uint64_t{t.height} << 34 | 4);
  Write(p, s_clamp, gs::GS_CLAMP_1, clamp);
  p.Ad(gs::GS_ALPHA_1, 0x7F00000044);
  p.Ad(gs::GS_ALPHA_1, (t.flags & TEXF_REVERSED) ? 0x7F00000001 : 0x7F00000044);
  // TEST_1 holds the alpha test and the depth test together.
  uint64_t alphaTest = 0;
  // The draw flag takes precedence when both alpha-test flags are set.
  if (t.drawFlags & TEXD_ALPHA_TEST)
    alphaTest = 0x3FB;
  else if (t.flags & TEXF_ALPHA_TEST)
    alphaTest = 0xAB;
  const uint64_t depthTest = (t.flags & TEXF_NO_ZTEST) ? 0x20000 : 0x50000;
  // The two parts use separate bits: TEXD_ALPHA_TEST with the normal depth test gives 0x503FB.
  Write(p, s_test, gs::GS_TEST_1, depthTest | alphaTest);
  // Bit 32 masks depth writes, so the texture draws without changing the depth buffer.
  const uint64_t zbuf = static_cast<uint64_t>(g_gsDrawEnv.depthPage) | uint64_t{0x31} << 24 |
                        ((t.drawFlags & TEXD_NO_ZWRITE) ? uint64_t{1} << 32 : 0);
  Write(p, s_zbuf, gs::GS_ZBUF_1, zbuf);
  if (!p.Close())
    tex_ForgetStates(); // what the dropped packet would have written is not on the GS
}

namespace
{
void Link(TexRecord* t, PictureRecord* p)
{
  // A copy taken at link time: later changes to the picture's flags do not reach the texture.
  t->ownerFlags = p->pictureFlags;
  p->texture = t;
  t->owner = p;
}

bool Contains(const char* name, const char* part)
{
  return std::strstr(name, part) != nullptr;
}
} // namespace

void tex_LinkPart(PictureRecord* part, const char* textureName)
{
  char name[17];
  CopyName(name, textureName);
  TexRecord* t = tex_FindByName(0, name);
  // Nothing is linked on a miss, and the part keeps whatever texture pointer it had.
  if (!t)
  {
    char own[17];
    CopyName(own, part->name);
    std::printf("%s cannot link with %s!\n", own, name);
    return;
  }
  if (part->pictureFlags & 1)
    t->drawFlags |= TEXD_TRANSLUCENT;
  Link(t, part);
}

void tex_BindTrackSpecials(const char* setName, PictureRecord* picture)
{
  char name[17];
  CopyName(name, picture->name);
  const int track = g_trackIndex;
  TexRecord* t = nullptr;
  if (TexRecord* r = FindIn<false>(g_texCurrentSet, name))
  {
    // The first record of that name nobody owns yet.
    const int n = g_texSets[g_texCurrentSet].count;
    // Linking sets the owner, so pictures sharing a name take successive records of that name.
    for (TexRecord* e = r; e < g_texSets[g_texCurrentSet].entries.get() + n; ++e)
      if (NameIs(*e, name) && !e->owner)
      {
        t = e;
        break;
      }
  }
  // True when an unowned record was found in the current set. Some rules below apply only then,
  // and others set fewer flags without it.
  const bool firstPass = t != nullptr;
  if (!t)
  {
    // Falls back to the first record of that name in any set, even an owned one; the link at the
    // end then moves its ownership to this picture.
    for (int s = 0; s < TEX_SETS && !t; ++s)
      t = FindIn<false>(s, name);
  }
  if (!t)
  {
    std::printf("&&&&&&&&&&&&&&&&&&&&&&&&%s\\%s not found!\n", setName, name);
    picture->texture = nullptr;
    return;
  }
  // A reference, so the rules below change the record itself and build on flags already there.
  uint16_t& d = t->drawFlags;
  if (firstPass && std::strcmp(name, "B2") == 0)
  {
    picture->width = t->width;
    picture->height = t->height;
  }
  if (firstPass && std::strcmp(name, "CONTROLS_SM") == 0)
  {
    // Width and height are exchanged on purpose here, unlike the B2 case above.
    picture->width = t->height;
    picture->height = t->width;
  }
  if (picture->pictureFlags & 1)
    d |= TEXD_TRANSLUCENT;
  char own[17];
  CopyName(own, t->name);
  if (Contains(own, "CNTDWN"))
  {
    d |= TEXD_TRANSLUCENT;
    picture->pictureFlags |= 1;
  }
  if (tex_InList(TEXLIST_A, name, track))
    d |= firstPass ? (TEXD_ALPHA_TEST | TEXD_TRANSLUCENT) : TEXD_ALPHA_TEST;
  if (tex_InList(TEXLIST_B, name, track))
    d |= TEXD_NO_ZWRITE;
  if (tex_InList(TEXLIST_TRACK, name, track))
    d |= TEXD_EYE;
  if (tex_InList(TEXLIST_C, name, track))
    d |= TEXD_CLAMP_ONE;
  // Has to follow the rules that add translucency, since it takes the flag away again; the light
  // and lamp rules below may still set it.
  if (tex_InList(TEXLIST_D, name, track))
    d &= static_cast<uint16_t>(~TEXD_TRANSLUCENT);
  if (std::strcmp(name, "FRONTLIGHT") == 0 || std::strcmp(name, "SIDELIGHT") == 0)
    d |= TEXD_LIGHT | TEXD_NO_ZWRITE | TEXD_TRANSLUCENT;
  if (firstPass)
  {
    if (std::strcmp(name, "HEADLIGHT_GLOW") == 0)
      d |= TEXD_NO_ZWRITE | TEXD_TRANSLUCENT;
    if (std::strcmp(name, "ARROW") == 0)
    {
      if (g_gameType == 6)
        t->flags |= TEXF_NO_ZTEST;
      picture->pictureFlags |= 1;
    }
    // Matches any part of the name, so a name with a prefix or suffix also counts, while the
    // strcmp rules need the exact name.
    for (const char* sky : {"SUNSET", "BLUSKY", "DESRTSKY", "AL_GRNSKY", "POFAGREE2_"})
      if (Contains(name, sky))
        d |= TEXD_CLAMP_BOTH;
    for (const char* lamp : {"AL_STRTLIGHT", "AL_STRTBLUE", "AL_STRTORNG", "AL_FUTLIGH2"})
      if (Contains(name, lamp))
      {
        t->flags |= TEXF_ALPHA_TEST;
        d |= TEXD_TRANSLUCENT;
      }
    if (Contains(name, "SHEEN"))
      d |= TEXD_NO_ZWRITE;
    if (track == 4 && std::strcmp(name, "MHOLELITE") == 0)
      t->flags |= TEXF_SORT1;
    if (track == 0 &&
        (std::strcmp(name, "PLEXIROAD2B") == 0 || std::strcmp(name, "COMERCIAL02") == 0))
      t->flags |= TEXF_SORT20;
  }
  // Comes last so that the owner flags include the bits the rules added to pictureFlags.
  Link(t, picture);
}
