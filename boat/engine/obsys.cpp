// obsys.cpp -- the object loader.
#include "boat/engine/obsys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mem.h"
#include "boat/engine/r2.h"
#include "boat/engine/render_calls.h"
#include "boat/engine/util.h"
#include "console/ee/memory.h"

using console::ee::AddrOf;
using console::ee::HostPtr;

namespace
{
// Loads named entries of the open R2 file, with what they reference, into blocks at the low end of
// the level heap, and turns texture entries into textures. A single request runs in three passes
// over one load list: objects are read and their references collected, then the textures are read
// in runs and created, then the reference words are filled with addresses and the meshes set up. A
// scene load takes every entry of a file instead and uses a scene table in place of the list. When
// either kind of load fails, the heap end and the texture count go back to where they stood at the
// start. obsys_Init has to run first, because it sets the base that marks are measured from and
// allocates the work buffer.
constexpr uint16_t LL_RESOLVED = 1;
constexpr uint16_t LL_TEXTURE = 2;
constexpr uint16_t LL_DONE = 4;
constexpr uint16_t LL_PREPARE = 8; // read in this request, mesh set-up still to come
constexpr uint32_t LOD_LINK_PLACE = 200;
constexpr uint32_t TRACK_MESH_OFFSET = 460;
// A mark keeps a distance in 4-byte words in its low 22 bits and the texture count in the 10 bits
// above, so the largest distance is 4194303 words, just under 16 MiB.
constexpr uint32_t MARK_OFFSET_MASK = 0x3FFFFF;

struct LoadListEntry
{
  uint16_t index;
  uint16_t flags;
  uint32_t block; // address of the block's header, 0 until taken
};
static_assert(sizeof(LoadListEntry) == 8);

struct SceneEntry
{
  char name[12];
  uint32_t block;
};
static_assert(sizeof(SceneEntry) == 16);

// The load list and the scene table share one static area, never in use together.
union Area
{
  LoadListEntry list[OBSYS_LOAD_LIST_MAX];
  SceneEntry scene[OBSYS_SCENE_MAX];
  uint8_t bytes[OBSYS_AREA_BYTES];
};

// State shared by all requests. The filter and abort settings last from one request to the next
// until they are set again, while the list count, scene count and root texture are reset when a
// request starts.
struct Loader
{
  uint8_t* base;
  uint8_t* meshBase;
  uint8_t* work;
  uint32_t listCount;
  uint32_t sceneCount;
  int skipTextures;
  int skipLod;
  int abortable;
  int abortRequest;
  // Set by AbortNow and cleared only by obsys_Init or by switching abortable off, so a caller can
  // still ask about it after the load has returned.
  int aborted;
  // Chooses the download routine for textures whose name does not start with 'M'; -1 means that no
  // unit was asked for.
  int unit;
  TmuTexture* rootTexture; // the texture made for a texture root in the current request
};
Area s_area;
Loader s_ld;

// The loader's blocks in address order, and per name (the index of its first entry) the
// position of its first block, so that a look-up need not walk every block. Positions at or
// above the low end are dropped whenever the chain is used or the loader releases.
struct Chain
{
  uint32_t* blocks;
  uint32_t count;
  uint32_t capacity;
  uint32_t* first; // per entry of the current index: chain position or NO_BLOCK
  uint32_t firstCount;
  uint32_t generation;
};
Chain s_chain;
constexpr uint32_t NO_BLOCK = 0xFFFFFFFF;

uint8_t* Low();

// Addresses ascend along the chain, so dropping from the tail is enough: with blocks at 100, 200
// and 300 and the low end at 200, the last two go. The positions in first are not touched here;
// ChainMatches rejects the ones that have become stale.
void ChainTrim()
{
  const uint32_t low = AddrOf(Low());
  while (s_chain.count && s_chain.blocks[s_chain.count - 1] >= low)
    --s_chain.count;
}

const LoadedObjectHeader* ChainHeader(uint32_t pos)
{
  return HostPtr<LoadedObjectHeader>(s_chain.blocks[pos]);
}

// The index of the first entry holding the name of entry i.
int32_t FirstOfName(uint32_t i)
{
  char name[12];
  r2_EntryName(name, r2_EntryAt(i));
  return r2_FindEntryIndex(name);
}

// Tells whether a remembered position still holds a block of this name, since the chain may have
// been trimmed and the position reused. NO_BLOCK is larger than any count and fails the first
// test. Blocks of a kind below 10 are palettes, whose index field is a word count and must not be
// looked up as an entry.
bool ChainMatches(uint32_t pos, uint32_t entry)
{
  if (pos >= s_chain.count)
    return false;
  const LoadedObjectHeader* h = ChainHeader(pos);
  return h->kind >= 10 && h->index < r2_EntryCount() &&
         r2_SameName(r2_EntryAt(h->index), r2_EntryAt(entry));
}

// Rebuilds the name table when another index has been opened or its entry count has changed,
// because first is addressed by entry number and old numbers mean nothing in a new index.
// Positions are visited in ascending order and only an empty slot is written, so the lowest block
// of a name wins.
void ChainSyncNames()
{
  const uint32_t used = r2_EntryCount();
  if (s_chain.first && s_chain.generation == r2_IndexGeneration() && s_chain.firstCount == used)
    return;
  if (s_chain.first)
    mem_Free(s_chain.first);
  s_chain.first = static_cast<uint32_t*>(mem_Alloc(4 * (used ? used : 1)));
  s_chain.firstCount = used;
  s_chain.generation = r2_IndexGeneration();
  // Bytes of 0xFF make each slot read as NO_BLOCK. An empty index still gets one slot.
  std::memset(s_chain.first, 0xFF, 4 * static_cast<size_t>(used ? used : 1));
  for (uint32_t pos = 0; pos < s_chain.count; ++pos)
  {
    const LoadedObjectHeader* h = ChainHeader(pos);
    if (h->kind < 10 || h->index >= used)
      continue;
    const int32_t c = FirstOfName(h->index);
    if (c >= 0 && s_chain.first[c] == NO_BLOCK)
      s_chain.first[c] = pos;
  }
}

// The header's kind and index must be set before this call, since they decide how the block is
// registered. Blocks have to arrive in the order they were allocated, or the ascending addresses
// that ChainTrim depends on are lost.
void ChainPush(const LoadedObjectHeader* h)
{
  ChainTrim();
  if (s_chain.count == s_chain.capacity)
  {
    const uint32_t capacity = s_chain.capacity ? 2 * s_chain.capacity : 4096;
    auto* blocks = static_cast<uint32_t*>(mem_Alloc(4 * capacity));
    if (s_chain.blocks)
    {
      std::memcpy(blocks, s_chain.blocks, 4 * static_cast<size_t>(s_chain.count));
      mem_Free(s_chain.blocks);
    }
    s_chain.blocks = blocks;
    s_chain.capacity = capacity;
  }
  const uint32_t pos = s_chain.count++;
  s_chain.blocks[pos] = AddrOf(h);
  if (h->kind < 10)
    return;
  ChainSyncNames();
  if (h->index >= s_chain.firstCount)
    return;
  const int32_t c = FirstOfName(h->index);
  // A second block of the same name does not displace a valid earlier one, so after a fresh load
  // look-ups by name still find the older block.
  if (c >= 0 && !ChainMatches(s_chain.first[c], static_cast<uint32_t>(c)))
    s_chain.first[c] = pos;
}

// The first loaded block of the name of entry `entry`, or null.
void* ChainFind(uint32_t entry)
{
  ChainTrim();
  ChainSyncNames();
  // Taken by reference so that a stale position is cleared for the next look-up. Nothing is lost
  // by that: further blocks of the name lie above the first one, so whatever trimmed the first has
  // trimmed them as well.
  uint32_t& pos = s_chain.first[entry];
  if (!ChainMatches(pos, entry))
  {
    pos = NO_BLOCK;
    return nullptr;
  }
  return const_cast<LoadedObjectHeader*>(ChainHeader(pos)) + 1;
}

// Rounds up to a multiple of 32: 32 stays 32 and 33 becomes 64.
uint32_t Round32(uint32_t n)
{
  return (n + 31) & ~31u;
}

uint8_t* Low()
{
  return static_cast<uint8_t*>(levelheap_GetEnd(0));
}

// Polled between steps of a load. The request is not cleared here, so later loads fail at their
// first poll too, until obsys_SetAbortable(0) or obsys_Init clears it.
bool AbortNow()
{
  if (!s_ld.abortRequest)
    return false;
  s_ld.aborted = 1;
  return true;
}

// The output needs 13 bytes: up to 11 upper-cased characters, the possible 12th, which is copied
// as it is, and the terminator.
void UpperCopy(char* out, const char* name)
{
  int i = 0;
  for (; i < 11 && name[i]; ++i)
    out[i] = util_ToUpper(name[i]);
  // Names longer than 11 characters keep a 12th so that they match nothing.
  if (name[i] && i == 11)
    out[i++] = name[11];
  out[i] = 0;
}

// The word of an object's data that a reference fills, or null (with the message) when its place
// is not a word inside the data.
uint32_t* ReferenceWord(const R2EntryInfo& info, uint8_t* data, uint32_t place)
{
  // The sum is made in 64 bits because a place of 0xFFFFFFFC plus 4 would wrap to 0 in 32 bits and
  // pass. With 100 bytes of data, place 96 is the last one accepted.
  if ((place & 3) || static_cast<uint64_t>(place) + 4 > info.size)
  {
    std::printf(">>> Object %s has a reference at %u outside its data.\n", info.name, place);
    return nullptr;
  }
  return reinterpret_cast<uint32_t*>(data + place);
}

// A reference's name as a string, or false when its 12 bytes hold no terminator.
bool RefName(const R2Reference& r, char* out)
{
  const void* end = std::memchr(r.name, 0, sizeof(r.name));
  if (!end)
    return false;
  std::memcpy(out, r.name, sizeof(r.name));
  return true;
}

// Resolve and FillObjects both ask this, so a link that was not followed is not filled either: its
// word keeps the value read from the file.
bool IsLodLink(const char* entryName, const char* refName, uint32_t place)
{
  return s_ld.skipLod && entryName[0] == 'G' && refName[0] == 'G' && place == LOD_LINK_PLACE;
}

// Which load-list record holds an entry index in the current request (stamped per request).
uint32_t s_listStamp[65536];
uint16_t s_listSlot[65536];
// Starts at 1 so that the zero-initialised stamps count as not listed.
uint32_t s_listGeneration = 1;

// Changing the generation makes all 65536 stamps out of date at once, without a pass over the
// array.
void ClearList()
{
  s_ld.listCount = 0;
  ++s_listGeneration;
}

LoadListEntry* FindOnList(uint16_t index)
{
  if (s_listStamp[index] != s_listGeneration || s_listSlot[index] >= s_ld.listCount)
    return nullptr;
  return &s_area.list[s_listSlot[index]];
}

// Does not look for duplicates; Resolve asks FindOnList first. A full list returns false, which
// fails the whole request.
bool AddToList(uint16_t index, bool texture)
{
  if (s_ld.listCount >= OBSYS_LOAD_LIST_MAX)
  {
    std::printf(">>> Load list full: more than %u objects in one load.\n", OBSYS_LOAD_LIST_MAX);
    return false;
  }
  s_listStamp[index] = s_listGeneration;
  s_listSlot[index] = static_cast<uint16_t>(s_ld.listCount);
  s_area.list[s_ld.listCount++] = {index, static_cast<uint16_t>(texture ? LL_TEXTURE : 0), 0};
  return true;
}

LoadedObjectHeader* HeaderAt(uint32_t addr)
{
  return HostPtr<LoadedObjectHeader>(addr);
}

// Scratch space above the low end: size bytes must be free.
uint8_t* Scratch(uint32_t size, const char* what, const char* name)
{
  if (size > levelheap_BytesFree())
  {
    std::printf(">>> Not enough level heap to read %s of %s (%u bytes).\n", what, name, size);
    return nullptr;
  }
  // The low end is not moved, so the space is only borrowed: the next block allocated there or the
  // next use of scratch overwrites it.
  return Low();
}

// Where each record's references were kept in the work buffer (or REFS_NOT_KEPT).
constexpr uint32_t REFS_NOT_KEPT = 0xFFFFFFFF;
// The work buffer's first half keeps references, the second half a palette being moved.
constexpr uint32_t REFS_KEPT_BYTES = OBSYS_WORK_BYTES / 2;
// Byte offsets into the work buffer, addressed by load-list slot.
uint32_t s_refsAt[OBSYS_LOAD_LIST_MAX];
uint32_t s_refsUsed;

// 1. One entry of the request: an object gets its block and is read whole at once (so that
// the request reads the file once, in the order it discovers it); then its references are
// resolved, adding what is neither loaded nor listed yet.
bool Resolve(uint32_t slot, const char* rootName, uint8_t** root)
{
  LoadListEntry& rec = s_area.list[slot];
  // Marked before the work is done, so that the search in obsys_LoadFromR2 does not pick the same
  // record again.
  rec.flags |= LL_RESOLVED;
  s_refsAt[slot] = REFS_NOT_KEPT;
  const R2IndexRecord* ir = r2_EntryAt(rec.index);
  R2EntryInfo info;
  r2_GetEntryInfo(ir, &info);
  const char* entryName = info.name;
  if (!(rec.flags & LL_TEXTURE))
  {
    if (info.size + 32 > levelheap_BytesFree())
    {
      std::printf(">>> Not enough level heap to load %s (%u bytes).\n", info.name, info.size + 32);
      return false;
    }
    auto* h = static_cast<LoadedObjectHeader*>(levelheap_Alloc(info.size + 32, 0));
    std::memset(h, 0, sizeof(*h));
    h->kind = static_cast<uint8_t>(info.name[0]);
    h->index = rec.index;
    // The first letter goes in the top byte and the size below it: a 'G' object of 0x1234 bytes
    // gives 0x47001234.
    h->kindSize = (static_cast<uint32_t>(static_cast<uint8_t>(info.name[0])) << 24) | info.size;
    rec.block = AddrOf(h);
    // The block is registered before its references are walked. An object that refers to itself,
    // or two that refer to each other, are therefore found as loaded and not listed a second time.
    ChainPush(h);
    if (util_StrICmp(info.name, rootName) == 0)
      *root = reinterpret_cast<uint8_t*>(h + 1);
    rec.flags |= LL_DONE | LL_PREPARE;
    if (AbortNow())
      return false;
    // The entry's first word lands in kindSize and the info.size bytes after it become the data,
    // so kindSize must stay the last word of the header.
    if (!r2_ReadAt(&h->kindSize, info.size + 4, static_cast<int32_t>(info.offset)))
      return false;
    h->kind = static_cast<uint8_t>(info.name[0]);
    h->zero = 0;
    h->index = rec.index;
  }
  const uint32_t n = info.refCount;
  if (n == 0)
    return true;
  auto* refs = reinterpret_cast<R2Reference*>(Scratch(16 * n, "the references", entryName));
  if (!refs || !r2_ReadReferences(refs, ir))
    return false;
  // Keeping the references saves FillObjects a second read of the file. An object whose references
  // no longer fit in the first half of the buffer stays at REFS_NOT_KEPT and has them read again.
  // Those of textures are not kept, because FillObjects passes over textures.
  if (!(rec.flags & LL_TEXTURE) && s_refsUsed + 16 * n <= REFS_KEPT_BYTES)
  {
    std::memcpy(s_ld.work + s_refsUsed, refs, 16 * n);
    s_refsAt[slot] = s_refsUsed;
    s_refsUsed += 16 * n;
  }
  for (uint32_t i = 0; i < n; ++i)
  {
    if (AbortNow())
      return false;
    char name[12];
    if (!RefName(refs[i], name) || name[0] == 0)
      continue;
    // A texture left out here is still looked up by FillObjects, so the word gets its address if
    // it was loaded earlier and 0 if not.
    if (s_ld.skipTextures && (name[0] == 'T' || name[0] == 'M'))
      continue;
    if (IsLodLink(entryName, name, refs[i].place))
      continue;
    if (obsys_FindLoaded(name))
      continue;
    const int32_t at = r2_FindEntryIndex(name);
    if (at < 0)
    {
      std::printf(">>> Object %s references non-existant object %s.\n", entryName, name);
      // A missing target does not fail the load; FillObjects writes 0 for it.
      continue;
    }
    if (!FindOnList(static_cast<uint16_t>(at)) &&
        !AddToList(static_cast<uint16_t>(at), r2_IsTextureName(name)))
      return false;
  }
  return true;
}

// A palette block of p words (not yet filled) at the low end.
uint32_t* NewPaletteBlock(uint32_t p)
{
  auto* h = static_cast<LoadedObjectHeader*>(levelheap_Alloc(32 + 4 * p, 0));
  return reinterpret_cast<uint32_t*>(h + 1);
}

// Names starting with 'M' take the kind 0 routine whatever the unit is. The others take kind 1 for
// unit 2, and kind 2 with the unit passed on otherwise. The palette may be null.
TmuTexture* CreateTexture(const char* name, uint32_t w, uint32_t h, uint32_t format, void* pixels,
                          void* palette)
{
  if (name[0] == 'M')
    return tex_DownloadKind0(name, w, h, format, pixels, palette);
  if (s_ld.unit == 2)
    return tex_DownloadKind1(name, w, h, format, pixels, palette);
  return tex_DownloadKind2(name, w, h, format, pixels, palette, s_ld.unit);
}

// Copied straight from the first 28 bytes of a texture entry, so the order and width of the fields
// must match the file. The palette words start at byte 40 and the pixels follow them.
struct TextureHeader
{
  uint32_t kindSize, word1, paletteWords, bytesPerPixel, format, width, height;
};

// The texture at p of an entry with data size s; false when its header does not fit its data.
bool ReadTextureHeader(const uint8_t* p, uint32_t s, TextureHeader* th)
{
  if (s < 36)
    return false;
  std::memcpy(th, p, sizeof(*th));
  // The cast makes the product 64-bit: 65536 by 65536 pixels at one byte gives 2^32, where 32 bits
  // would give 0.
  const uint64_t pixels = static_cast<uint64_t>(th->bytesPerPixel) * th->width * th->height;
  // The size does not count the entry's first word, hence 36 here although the palette starts at
  // byte 40. With 16 palette words and 8 by 8 pixels of one byte, the entry needs a size of at
  // least 36 + 64 + 64 = 164.
  return 36 + 4ull * th->paletteWords + pixels <= s;
}

// One texture of a run at entry address p; false to fail the download.
bool MakeTexture(uint8_t* p, const R2EntryInfo& info, uint8_t* next, const char* rootName)
{
  if (AbortNow())
    return false;
  TextureHeader th;
  if (!ReadTextureHeader(p, info.size, &th))
  {
    std::printf(">>> Texture %s has a header that does not fit its data.\n", info.name);
    return false;
  }
  const uint32_t pw = th.paletteWords;
  uint32_t* palette = nullptr;
  bool fresh = false;
  if (pw)
  {
    // Textures with equal palettes share one block: a new one is made only when no block from the
    // base up to the low end starts with these words.
    palette = static_cast<uint32_t*>(obsys_FindPalette(reinterpret_cast<uint32_t*>(p + 40), pw));
    if (!palette)
    {
      // The block grows behind the run: it must end before the next entry of the run starts
      // and inside the free heap.
      const uint32_t blockSize = Round32(32 + 4 * pw);
      // The run was read at the low end, which is also where the new block goes, so the block
      // covers textures already handled and perhaps the start of this one. For 16 words it takes
      // Round32(32 + 64) = 96 bytes, which must not reach the next texture, as that has still to
      // be read from the same memory.
      if (Low() + blockSize > next || blockSize > levelheap_BytesFree())
      {
        std::printf(">>> No room for the palette block of texture %s.\n", info.name);
        return false;
      }
      if (4 * pw > OBSYS_WORK_BYTES - REFS_KEPT_BYTES)
      {
        std::printf(">>> Palette of texture %s is too long.\n", info.name);
        return false;
      }
      // The palette is saved first because its own block may lie over it. The first half of the
      // buffer is left alone, since it still holds references for FillObjects.
      std::memcpy(s_ld.work + REFS_KEPT_BYTES, p + 40, 4 * pw);
      palette = NewPaletteBlock(pw);
      fresh = true;
    }
  }
  TmuTexture* t =
      CreateTexture(info.name, th.width, th.height, th.format, p + 40 + 4 * pw, palette);
  // A texture that cannot be created is only warned about; the load goes on, and references to it
  // are filled from whatever tex_Find returns.
  if (!t)
    std::printf("WARNING: Not enough texture memory to load '%s'.\n", info.name);
  else if (util_StrICmp(info.name, rootName) == 0)
    s_ld.rootTexture = t;
  // The block is written only after the pixels have been downloaded, because it may overlap them.
  // This must still happen before the next texture is handled, since the next palette search walks
  // over this header and reads the word count from index to find the block's length.
  if (fresh)
  {
    auto* h = reinterpret_cast<LoadedObjectHeader*>(palette) - 1;
    std::memset(h, 0, sizeof(*h));
    h->index = static_cast<uint16_t>(pw);
    ChainPush(h);
    std::memcpy(palette, s_ld.work + REFS_KEPT_BYTES, 4 * pw);
  }
  return true;
}

// 2. Textures of the load list, in runs of entries that lie back to back in the file.
bool DownloadTextures(const char* rootName)
{
  // Each turn starts a run at the unfinished texture with the lowest file offset, reads the whole
  // run at once and creates its textures. It ends when no texture without LL_DONE is left.
  for (;;)
  {
    LoadListEntry* first = nullptr;
    R2EntryInfo firstInfo{};
    for (uint32_t i = 0; i < s_ld.listCount; ++i)
    {
      LoadListEntry& r = s_area.list[i];
      if (!(r.flags & LL_TEXTURE) || (r.flags & LL_DONE))
        continue;
      R2EntryInfo info;
      r2_GetEntryInfo(r2_EntryAt(r.index), &info);
      if (!first || info.offset < firstInfo.offset)
      {
        first = &r;
        firstInfo = info;
      }
    }
    if (!first)
      return true;
    first->flags |= LL_DONE;
    uint32_t runBytes = r2_EntrySize(&firstInfo);
    LoadListEntry* run[OBSYS_LOAD_LIST_MAX];
    uint32_t runCount = 0;
    run[runCount++] = first;
    const uint32_t listBytes = 8 * s_ld.listCount;
    // The list is not sorted by offset, so it is scanned again until a scan adds nothing. With
    // offset and size pairs 100/50, 200/10 and 150/50 in list order, the run starts at 100, the
    // first scan adds 150 and the second adds 200.
    for (bool grew = true; grew;)
    {
      grew = false;
      for (uint32_t i = 0; i < s_ld.listCount; ++i)
      {
        LoadListEntry& r = s_area.list[i];
        if (!(r.flags & LL_TEXTURE) || (r.flags & LL_DONE))
          continue;
        R2EntryInfo info;
        r2_GetEntryInfo(r2_EntryAt(r.index), &info);
        const uint64_t free = levelheap_BytesFree();
        if (info.offset == firstInfo.offset + runBytes &&
            free >= listBytes + static_cast<uint64_t>(runBytes) + r2_EntrySize(&info))
        {
          r.flags |= LL_DONE;
          runBytes += r2_EntrySize(&info);
          run[runCount++] = &r;
          grew = true;
        }
      }
    }
    uint8_t* scratch = Scratch(runBytes, "the textures", firstInfo.name);
    if (!scratch || !r2_ReadAt(scratch, runBytes, static_cast<int32_t>(firstInfo.offset)))
      return false;
    // p holds absolute addresses in the scratch space, so it stays right while palette blocks
    // raise the low end behind it.
    uint8_t* p = scratch;
    for (uint32_t k = 0; k < runCount; ++k)
    {
      R2EntryInfo info;
      r2_GetEntryInfo(r2_EntryAt(run[k]->index), &info);
      uint8_t* next = p + r2_EntrySize(&info);
      if (!MakeTexture(p, info, next, rootName))
        return false;
      p = next;
    }
  }
}

// 3. References of the objects read in this request filled, then their preparation.
bool FillObjects()
{
  // Runs after the textures are in, because tex_Find has to know them. All references of the
  // request are filled before the first mesh is set up in the second loop.
  for (uint32_t i = 0; i < s_ld.listCount; ++i)
  {
    LoadListEntry& r = s_area.list[i];
    if (!(r.flags & LL_PREPARE) || r.block == 0)
      continue;
    const R2IndexRecord* ir = r2_EntryAt(r.index);
    R2EntryInfo info;
    r2_GetEntryInfo(ir, &info);
    LoadedObjectHeader* h = HeaderAt(r.block);
    auto* data = reinterpret_cast<uint8_t*>(h + 1);
    // The references kept while resolving, or read again into scratch of their own (never
    // past the block).
    R2Reference* refs;
    if (s_refsAt[i] != REFS_NOT_KEPT)
      refs = reinterpret_cast<R2Reference*>(s_ld.work + s_refsAt[i]);
    else
    {
      // With no references Low() merely serves as a pointer that is not null, so that the test
      // below does not take it for a failure.
      refs = reinterpret_cast<R2Reference*>(
          info.refCount ? Scratch(16 * info.refCount, "the references", info.name) : Low());
      if (!refs || !r2_ReadReferences(refs, ir))
        return false;
    }
    for (uint32_t k = 0; k < info.refCount; ++k)
    {
      uint32_t* word = ReferenceWord(info, data, refs[k].place);
      if (!word)
        return false;
      char name[12];
      if (!RefName(refs[k], name))
      {
        *word = 0;
        continue;
      }
      // A reference without a name points into the object itself: the word holds an offset and
      // becomes an address. With the data at 0x100020, a stored 0x40 turns into 0x100060.
      if (name[0] == 0)
      {
        *word += AddrOf(data);
        continue;
      }
      if (IsLodLink(info.name, name, refs[k].place))
        continue;
      const int32_t at = r2_FindEntryIndex(name);
      if (at < 0)
      {
        std::printf(">>> Object %s references non-existant object %s.\n", info.name, name);
        *word = 0;
        continue;
      }
      if (r2_IsTextureName(name))
      {
        TmuTexture* t = tex_Find(name);
        *word = t ? AddrOf(t) : 0;
        continue;
      }
      // The list is asked before the chain. On a fresh load the chain may still answer with an
      // older block of the root's name, while the list gives the one just read.
      const LoadListEntry* target = FindOnList(static_cast<uint16_t>(at));
      if (target && target->block)
        *word = target->block + 32;
      else
      {
        void* loaded = obsys_FindLoaded(name);
        *word = loaded ? AddrOf(loaded) : 0;
      }
    }
  }
  // Backwards, so that an object is set up after the ones its own references added to the list,
  // which always have higher slots.
  for (uint32_t i = s_ld.listCount; i-- > 0;)
  {
    LoadListEntry& r = s_area.list[i];
    if (!(r.flags & LL_PREPARE))
      continue;
    r.flags &= static_cast<uint16_t>(~LL_PREPARE);
    if (AbortNow())
      return false;
    char name[12];
    r2_EntryName(name, r2_EntryAt(r.index));
    uint8_t* data = HostPtr<uint8_t>(r.block + 32);
    const uint32_t size = r2_EntryDataSize(r2_EntryAt(r.index));
    if (name[0] == 'G')
      mesh3d_SetupLODs(data, name, size);
    else if (name[0] == 'H')
    {
      // The mesh of an 'H' entry starts 460 bytes into its data: with a size of 1000, the
      // remaining 540 bytes are set up.
      if (size > TRACK_MESH_OFFSET)
        mesh3d_SetupLODs(data + TRACK_MESH_OFFSET, name, size - TRACK_MESH_OFFSET);
      else
        std::printf(">>> Track %s is too short to hold its mesh.\n", name);
    }
  }
  return true;
}

// The blocks from the loader's base to the low end; stops at a block the index cannot size.
template <typename Visit> void WalkBlocks(Visit visit)
{
  uint8_t* p = s_ld.base;
  uint8_t* end = Low();
  const uint32_t used = r2_EntryCount();
  while (p && p + 32 <= end)
  {
    auto* h = reinterpret_cast<LoadedObjectHeader*>(p);
    uint32_t length;
    // Two kinds of block lie side by side. An object's length comes from the index, a palette's
    // from its own word count. An object of 100 bytes takes Round32(132) = 160, and a palette of
    // 16 words takes 96.
    if (h->kind >= 10)
    {
      if (h->index >= used)
        return;
      length = r2_EntryDataSize(r2_EntryAt(h->index)) + 32;
    }
    else
      length = 4u * h->index + 32;
    if (visit(h))
      return;
    p += Round32(length);
  }
}

// fresh skips the look-up for the named object only; its references may still resolve to blocks
// loaded earlier.
void* Load(const char* name, bool fresh)
{
  s_ld.unit = -1;
  char upper[13];
  UpperCopy(upper, name);
  if (!fresh)
    if (void* loaded = obsys_FindLoaded(upper))
      return loaded;
  return obsys_LoadFromR2(upper);
}

bool SceneNameEquals(const char* a, const char* b)
{
  char ua[13], ub[13];
  UpperCopy(ua, a);
  UpperCopy(ub, b);
  return std::strcmp(ua, ub) == 0;
}

SceneEntry* FindScene(const char* name)
{
  for (uint32_t i = 0; i < s_ld.sceneCount; ++i)
    if (SceneNameEquals(s_area.scene[i].name, name))
      return &s_area.scene[i];
  return nullptr;
}

// Works in three passes: blocks for all objects, then the data of objects and textures, then the
// references. As the blocks come first, the scratch space for textures lies above all of them and
// can be reused for each texture.
bool LoadSceneEntries()
{
  const uint32_t n = r2_EntryCount();
  for (uint32_t i = 0; i < n; ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    if (r2_IsTextureName(info.name))
      continue;
    if (s_ld.sceneCount >= OBSYS_SCENE_MAX)
    {
      std::printf(">>> Scene table full: more than %u objects.\n", OBSYS_SCENE_MAX);
      return false;
    }
    if (info.size + 32 > levelheap_BytesFree())
    {
      std::printf(">>> Not enough level heap to load %s (%u bytes).\n", info.name, info.size + 32);
      return false;
    }
    auto* h = static_cast<LoadedObjectHeader*>(levelheap_Alloc(info.size + 32, 0));
    std::memset(h, 0, sizeof(*h));
    h->kind = static_cast<uint8_t>(info.name[0]);
    h->index = static_cast<uint16_t>(i);
    ChainPush(h);
    SceneEntry& e = s_area.scene[s_ld.sceneCount++];
    std::memcpy(e.name, info.name, sizeof(e.name));
    e.block = AddrOf(h);
  }
  for (uint32_t i = 0; i < n; ++i)
  {
    if (AbortNow())
      return false;
    const R2IndexRecord* ir = r2_EntryAt(i);
    R2EntryInfo info;
    r2_GetEntryInfo(ir, &info);
    const uint32_t refBytes = 16 * info.refCount;
    // The references are taken to stand at info.offset, 16 bytes each, with the data behind them:
    // three references put the data 48 bytes further on.
    const auto dataAt = static_cast<int32_t>(info.offset + refBytes);
    if (r2_IsTextureName(info.name))
    {
      uint8_t* p = Scratch(info.size + 4, "the texture", info.name);
      if (!p || !r2_ReadAt(p, info.size + 4, dataAt))
        return false;
      TextureHeader th;
      if (!ReadTextureHeader(p, info.size, &th))
      {
        std::printf(">>> Texture %s has a header that does not fit its data.\n", info.name);
        return false;
      }
      // Scene textures carry no palette block; the pixels follow a palette when there is one.
      if (!CreateTexture(info.name, th.width, th.height, th.format, p + 40 + 4 * th.paletteWords,
                         nullptr))
        std::printf("WARNING: Not enough texture memory to load '%s'.\n", info.name);
      continue;
    }
    SceneEntry* own = FindScene(info.name);
    if (!own)
      return false;
    LoadedObjectHeader* h = HeaderAt(own->block);
    std::memcpy(h->name, info.name, sizeof(h->name));
    if (!r2_ReadAt(&h->kindSize, info.size + 4, dataAt))
      return false;
    h->kind = static_cast<uint8_t>(info.name[0]);
    h->zero = 0;
    h->index = static_cast<uint16_t>(i);
  }
  // References once every object and texture is in, so that the order of the entries in the
  // file does not decide what a reference finds.
  for (uint32_t i = 0; i < n; ++i)
  {
    const R2IndexRecord* ir = r2_EntryAt(i);
    R2EntryInfo info;
    r2_GetEntryInfo(ir, &info);
    if (r2_IsTextureName(info.name))
      continue;
    const uint32_t refBytes = 16 * info.refCount;
    if (refBytes > OBSYS_WORK_BYTES)
    {
      std::printf(">>> Object %s has too many references for a scene.\n", info.name);
      return false;
    }
    // The whole work buffer is available here, as a scene load keeps no references between passes
    // and moves no palettes.
    auto* refs = reinterpret_cast<R2Reference*>(s_ld.work);
    if (!r2_ReadAt(refs, refBytes, static_cast<int32_t>(info.offset)))
      return false;
    LoadedObjectHeader* h = HeaderAt(FindScene(info.name)->block);
    auto* data = reinterpret_cast<uint8_t*>(h + 1);
    for (uint32_t k = 0; k < info.refCount; ++k)
    {
      uint32_t* word = ReferenceWord(info, data, refs[k].place);
      if (!word)
        return false;
      char name[12];
      // Unlike in FillObjects, the word keeps its file value when the name has no terminator, and
      // likewise when the scene has no object of that name.
      if (!RefName(refs[k], name))
        continue;
      if (name[0] == 0)
        *word += AddrOf(data);
      else if (r2_IsTextureName(name))
      {
        TmuTexture* t = tex_Find(name);
        *word = t ? AddrOf(t) : 0;
      }
      else if (const SceneEntry* target = FindScene(name))
        *word = target->block + 32;
    }
    if (info.name[0] == 'G')
      mesh3d_CheckSceneMaterials(data, info.name, info.size);
    else if (info.name[0] == 'H' && info.size > TRACK_MESH_OFFSET)
      mesh3d_SetupLODs(data + TRACK_MESH_OFFSET, info.name, info.size - TRACK_MESH_OFFSET);
  }
  return true;
}
} // namespace

int obsys_Init()
{
  s_ld.skipTextures = 0;
  s_ld.skipLod = 0;
  s_ld.abortable = 0;
  s_ld.abortRequest = 0;
  s_ld.aborted = 0;
  s_ld.unit = -1;
  ClearList();
  s_ld.sceneCount = 0;
  // Marks are distances from this point, and WalkBlocks starts here, so the loader's first block
  // must be the next thing allocated at the low end.
  s_ld.base = Low();
  // Only the count is reset; the arrays are kept for reuse, and old positions in first fail the
  // check in ChainMatches.
  s_chain.count = 0;
  s_ld.meshBase = static_cast<uint8_t*>(meshmem_GetEnd(0));
  if (s_ld.work)
    mem_Free(s_ld.work);
  s_ld.work = static_cast<uint8_t*>(mem_Alloc(OBSYS_WORK_BYTES));
  return 1;
}

void* obsys_Load(const char* name)
{
  return Load(name, false);
}

void* obsys_LoadFresh(const char* name)
{
  return Load(name, true);
}

void* obsys_LoadTexture(const char* name, int unit)
{
  char upper[13];
  UpperCopy(upper, name);
  if (!r2_IsTextureName(upper))
  {
    void* loaded = obsys_FindLoaded(upper);
    s_ld.unit = unit;
    return loaded ? loaded : obsys_LoadFromR2(upper);
  }
  s_ld.unit = unit;
  TmuTexture* t = tex_Find(upper);
  if (t)
  {
    // An existing texture is reused only if its mode suits the request: 3 for an 'M' name, and 2
    // or the requested unit for a 'T' name. A 'T' texture in mode 0 that is asked for with unit 1
    // is loaded again.
    const int32_t mode = tex_UnitMode(t);
    if ((upper[0] == 'M' && mode == 3) || (upper[0] == 'T' && (mode == 2 || mode == unit)))
      return t;
  }
  return obsys_LoadFromR2(upper);
}

// The array ends at the first pair whose result pointer is null. Returns -1 when all pairs were
// handled, otherwise the index of the pair that stopped it, with the earlier results already
// written. optional excuses only names missing from the file; a failed or aborted load still
// stops.
int obsys_LoadList(const ObsysLoadPair* pairs, int optional)
{
  for (int i = 0; pairs[i].result; ++i)
  {
    if (!obsys_Exists(pairs[i].name))
    {
      if (!optional)
      {
        std::printf(">>> Object %s doesn't exist in R2.\n", pairs[i].name);
        return i;
      }
      *pairs[i].result = nullptr;
      continue;
    }
    void* object = obsys_Load(pairs[i].name);
    *pairs[i].result = object;
    if (!object || s_ld.aborted)
      return i;
  }
  return -1;
}

void* obsys_LoadFromR2(const char* name)
{
  const int32_t rootIndex = r2_FindEntryIndex(name);
  if (rootIndex < 0)
  {
    std::printf(">>> Object %s doesn't exist in R2.\n", name);
    return nullptr;
  }
  ClearList();
  // The list about to be built overwrites the scene table's memory, so its records must no longer
  // be counted.
  s_ld.sceneCount = 0;
  s_ld.rootTexture = nullptr;
  s_refsUsed = 0;
  const ObjectMark mark = obsys_GetMark();
  // The low end and texture count are also kept by themselves, for the case where the distance is
  // too large for a mark.
  uint8_t* low = Low();
  const uint32_t textures = tex_Count();
  uint8_t* root = nullptr;
  AddToList(static_cast<uint16_t>(rootIndex), r2_IsTextureName(name));
  bool ok = true;
  while (ok)
  {
    uint32_t next = s_ld.listCount;
    // Searching from the end takes the newest record first, which goes depth first. If slot 0
    // lists B and C in slots 1 and 2, C is next; if C then adds D in slot 3, D comes before B.
    for (uint32_t i = s_ld.listCount; i-- > 0;)
    {
      if (!(s_area.list[i].flags & LL_RESOLVED))
      {
        next = i;
        break;
      }
    }
    if (next == s_ld.listCount)
      break;
    ok = Resolve(next, name, &root);
  }
  if (ok && DownloadTextures(name) && FillObjects())
  {
    // root is set when the named entry is an object, rootTexture when it is a texture.
    if (root)
      return root;
    if (s_ld.rootTexture)
      return s_ld.rootTexture;
    return obsys_FindLoaded(name);
  }
  // Back to where the request started (also when the low end is past what a mark holds).
  if (mark != OBSYS_BAD_MARK)
    obsys_Release(mark);
  else
  {
    tex_ReleaseTo(textures, nullptr);
    levelheap_SetEnd(low, 0);
    ChainTrim();
  }
  return nullptr;
}

void* obsys_FindLoaded(const char* name)
{
  if (r2_IsTextureName(name))
    return tex_Find(name);
  // Blocks hold entries of the current file: a name the file lacks matches none, and a block
  // matches when its entry's packed name equals that of the name's entry.
  const int32_t query = r2_FindEntryIndex(name);
  if (query < 0)
    return nullptr;
  return ChainFind(static_cast<uint32_t>(query));
}

void* obsys_FindPalette(const uint32_t* words, uint32_t n)
{
  void* found = nullptr;
  WalkBlocks(
      [&](LoadedObjectHeader* h)
      {
        // A longer palette also matches if it starts with the wanted words: a block of 256 words
        // can serve a request for 16. The texture then shares that block.
        if (h->kind != 0 || h->index < n)
          return false;
        if (std::memcmp(h + 1, words, 4 * static_cast<size_t>(n)) != 0)
          return false;
        found = h + 1;
        return true;
      });
  return found;
}

bool obsys_Exists(const char* name)
{
  return r2_FindEntryIndex(name) >= 0;
}

int obsys_GetName(const void* object, char* out)
{
  // The pointer must be one to the data of a loaded object, as the header is read from directly in
  // front of it.
  const auto* h = static_cast<const LoadedObjectHeader*>(object) - 1;
  if (h->index >= r2_EntryCount())
  {
    out[0] = 0;
    return 0;
  }
  r2_EntryName(out, r2_EntryAt(h->index));
  return 1;
}

// Reads a picture's pixels without creating a texture. header may be null, otherwise it must hold
// 40 bytes; palette may be null, otherwise it must hold all of the picture's palette words. The
// pixels come from end 1 of the level heap and stay until level_Release moves that end back.
void* obsys_LoadRaw(const char* name, void* header, void* palette)
{
  char upper[13];
  UpperCopy(upper, name);
  const R2IndexRecord* ir = r2_FindEntry(upper);
  if (!ir)
  {
    std::printf(">>> Object %s doesn't exist in R2.\n", upper);
    return nullptr;
  }
  R2EntryInfo info;
  r2_GetEntryInfo(ir, &info);
  uint8_t local[40];
  auto* h = static_cast<uint8_t*>(header ? header : local);
  if (!r2_ReadAt(h, 40, static_cast<int32_t>(info.offset)))
    return nullptr;
  TextureHeader th;
  if (!ReadTextureHeader(h, info.size, &th))
  {
    std::printf(">>> Picture %s has a header that does not fit its data.\n", upper);
    return nullptr;
  }
  const uint32_t paletteBytes = 4 * th.paletteWords;
  if (palette && !r2_ReadAt(palette, paletteBytes, static_cast<int32_t>(info.offset + 40)))
    return nullptr;
  const uint32_t bytes = th.bytesPerPixel * th.width * th.height;
  if (bytes > levelheap_BytesFree())
  {
    std::printf(">>> Not enough level heap for picture %s (%u bytes).\n", upper, bytes);
    return nullptr;
  }
  void* mark = levelheap_GetEnd(1);
  void* pixels = levelheap_Alloc(bytes, 1);
  // The pixels follow the 40 header bytes and the palette: 16 palette words put them 104 bytes
  // into the entry.
  if (!r2_ReadAt(pixels, bytes, static_cast<int32_t>(info.offset + 40 + paletteBytes)))
  {
    levelheap_SetEnd(mark, 1);
    return nullptr;
  }
  return pixels;
}

// Opens the file, which then is the index that later look-ups by name use. Returns 1 on success,
// and 0 after taking back the blocks and textures made so far.
int obsys_LoadScene(const char* file)
{
  r2_Open(file);
  s_ld.sceneCount = 0;
  ClearList();
  s_ld.unit = -1;
  const ObjectMark mark = obsys_GetMark();
  uint8_t* low = Low();
  const uint32_t textures = tex_Count();
  if (LoadSceneEntries())
    return 1;
  if (mark != OBSYS_BAD_MARK)
    obsys_Release(mark);
  else
  {
    tex_ReleaseTo(textures, nullptr);
    levelheap_SetEnd(low, 0);
    ChainTrim();
  }
  return 0;
}

void obsys_SetLoadFilter(int skipTextures, int skipLodLinks)
{
  s_ld.skipTextures = skipTextures;
  s_ld.skipLod = skipLodLinks;
}

// Returns the old setting so that a caller can restore it. Switching off also clears the aborted
// flag, so obsys_LoadAborted has to be asked before that.
int obsys_SetAbortable(int on)
{
  const int previous = s_ld.abortable;
  s_ld.abortable = on;
  if (!on)
  {
    s_ld.abortRequest = 0;
    s_ld.aborted = 0;
  }
  return previous;
}

// Only leaves a flag that a running load sees at its next AbortNow. While aborting is switched off
// the request is dropped, not remembered.
void obsys_RequestAbort()
{
  if (s_ld.abortable)
    s_ld.abortRequest = 1;
}

int obsys_LoadAborted()
{
  return s_ld.aborted;
}

ObjectMark obsys_GetMark()
{
  const uint32_t distance = static_cast<uint32_t>(Low() - s_ld.base) / 4;
  if (distance > MARK_OFFSET_MASK)
  {
    std::printf("ERROR: level heap low end beyond what a mark holds (%u words)\n", distance);
    return OBSYS_BAD_MARK;
  }
  // With three textures and the low end 4096 bytes above the base, the mark is (3 << 22) | 1024 =
  // 0xC00400.
  return (tex_Count() << 22) | distance;
}

// Everything loaded since the mark goes at once, and pointers to those objects and textures are no
// longer valid. The chain is trimmed last because ChainTrim compares against the new low end.
void obsys_Release(ObjectMark mark)
{
  if (mark == OBSYS_BAD_MARK)
  {
    std::printf("ERROR: release to a refused mark ignored\n");
    return;
  }
  tex_ReleaseTo(mark >> 22, nullptr);
  levelheap_SetEnd(s_ld.base + 4 * (mark & MARK_OFFSET_MASK), 0);
  ChainTrim();
}

ObjectMark obsys_GetMeshMark()
{
  const auto distance =
      static_cast<uint32_t>(static_cast<uint8_t*>(meshmem_GetEnd(0)) - s_ld.meshBase) / 4;
  if (distance > MARK_OFFSET_MASK)
  {
    std::printf("ERROR: mesh memory low end beyond what a mark holds (%u words)\n", distance);
    return OBSYS_BAD_MARK;
  }
  // Laid out like an object mark but measured from meshBase, so the two kinds cannot be exchanged.
  // obsys_ReleaseMeshMem uses only the distance and leaves the textures alone.
  return (tex_Count() << 22) | distance;
}

int obsys_ReleaseMeshMem(ObjectMark mark)
{
  // Drawing has to finish before the memory is given back, since it may still be using the meshes
  // there. The wait also happens for a refused mark, and its result is what the function returns.
  const int result = ps2disp_WaitDrawing();
  if (mark == OBSYS_BAD_MARK)
  {
    std::printf("ERROR: release to a refused mark ignored\n");
    return result;
  }
  meshmem_SetEnd(s_ld.meshBase + 4 * (mark & MARK_OFFSET_MASK), 0);
  return result;
}

void* obsys_AllocLow(uint32_t size)
{
  // Must come before the allocation: once the low end has risen again, old positions beneath it
  // would no longer be recognised as released.
  ChainTrim();
  return levelheap_Alloc(size, 0);
}

void* obsys_AllocMeshMemLow(uint32_t size)
{
  return meshmem_Alloc(size, 0);
}

// Null when the heap cannot hold the block: callers treat that as an exhausted heap.
void* level_Alloc(uint32_t size)
{
  // The plain size is tested first because rounding can wrap: 0xFFFFFFF0 rounds to 0, which would
  // pass the second test alone.
  if (size > levelheap_BytesFree() || Round32(size) > levelheap_BytesFree())
    return nullptr;
  return levelheap_Alloc(size, 1);
}

void* level_AllocClear(uint32_t size)
{
  void* p = level_Alloc(size);
  // Clears up to the next multiple of 32, a length level_Alloc has already checked against the
  // free space: a request for 70 bytes clears 96.
  if (p)
    std::memset(p, 0, Round32(size));
  return p;
}

void* level_AllocMeshMem(uint32_t size)
{
  return meshmem_Alloc(size, 1);
}

void* level_GetMark()
{
  return levelheap_GetEnd(1);
}

// Frees by position, not by block: what was allocated at end 1 since the mark was taken goes
// together, so marks must be released in reverse order.
void level_Release(void* mark)
{
  levelheap_SetEnd(mark, 1);
}

uint32_t level_BytesFree()
{
  return levelheap_BytesFree();
}
