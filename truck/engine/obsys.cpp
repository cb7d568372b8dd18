// obsys.cpp -- the object system: load lists, texture runs, the mesh pass, patching, palettes,
// marks, the load interrupt and the deferred 'F' object.
#include "truck/engine/obsys.h"

#include <cstdio>
#include <cstring>

#include "port/ps2File.h"
#include "truck/engine/figure.h"
#include "truck/engine/flow.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/r2.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/tmu.h"
#include "truck/engine/util.h"

namespace
{
constexpr uint16_t LOAD_RESOLVED = 1;
constexpr uint16_t LOAD_TEXTURE = 2;
constexpr uint16_t LOAD_READ = 4;
constexpr uint32_t TEXTURE_ENTRY_BYTES = 56; // a texture entry without references
constexpr uint32_t DESCRIPTOR_BYTES = 36;
constexpr uint32_t PALETTE_BYTES = 1024;
constexpr uint32_t MARK_WORDS = (1u << 22) - 1;
constexpr int READ_ACCESS = 1;

struct LoadListEntry
{
  uint16_t index;
  uint16_t flags;
  uint8_t* block; // the block's header (kept host-wide: the list lives only during one load)
};

struct Obsys
{
  uint8_t* objectBase = nullptr;
  uint8_t* meshBase = nullptr;
  int textureKind = -1;
  int skipTextures = 0;
  int skipLowerDetail = 0;
  ObsysInterruptFn interrupt = nullptr;
  ObsysJumpContext* jump = nullptr;
  bool deferred = false;
  R2EntryInfo deferredInfo{};
  char cardNames[OBSYS_NAME_RECORDS][R2_NAME_LENGTH]{};
  int cardCount = 0;
  char codes[OBSYS_NAME_RECORDS][6]{};
  int codeCount = 0;
  // While a mesh pass places blocks the walk of loaded objects stops at the low end it began
  // at: the blocks above it are not read yet.
  uint8_t* walkLimit = nullptr;
  // A load of one entry whose references are all in place reads the entry's file once, in
  // scratch at the low end, and takes the references from its tail: its block then starts
  // there and needs no second read.
  int32_t wholeIndex = -1;
  uint8_t* wholeAt = nullptr;
};
Obsys s_ob;

// One load's list: entries grow downward from the high end of the moment, in scratch.
struct LoadList
{
  LoadListEntry* start;
  LoadListEntry* end;
  uint32_t count;
};

uint8_t* LowEnd()
{
  return static_cast<uint8_t*>(levelheap_GetEnd(LEVELHEAP_LOW));
}

uint32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Put32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}

uint32_t Addr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// A reference's name: at most 11 characters, terminated whatever the file holds.
void RefName(char* out, const uint8_t* ref)
{
  std::memcpy(out, ref, R2_NAME_LENGTH);
  out[R2_NAME_LENGTH] = 0;
}

void Upper16(char* out, const char* name)
{
  std::snprintf(out, 16, "%s", name);
  util_StrUpper(out);
}

bool IsTextureName(const char* name)
{
  return r2_IsTextureNameChar(name[0]);
}

uint32_t BlockLength(const ObjectBlockHeader* h)
{
  if (h->kind >= OBSYS_KIND_OBJECT)
  {
    const R2IndexRecord* rec = r2_EntryAt(h->word);
    return 4 + (rec ? r2_EntryDataSize(rec) : 0);
  }
  return 4 + 4u * h->word;
}

uint8_t* WalkEnd()
{
  return s_ob.walkLimit ? s_ob.walkLimit : LowEnd();
}

// The object of that name among the placed blocks, or null. Names compare by their codes in
// the index: a block is of the name when its entry has the same codes as the name's entry.
void* FindPlaced(const char* name)
{
  const R2IndexRecord* wanted = r2_FindEntry(name);
  if (!wanted)
    return nullptr;
  for (uint8_t* p = s_ob.objectBase; p && p < WalkEnd();)
  {
    const auto* h = reinterpret_cast<const ObjectBlockHeader*>(p);
    if (h->kind >= OBSYS_KIND_OBJECT)
    {
      const R2IndexRecord* rec = r2_EntryAt(h->word);
      if (rec && (rec == wanted || r2_SameName(rec, wanted)))
        return p + 4;
    }
    const uint32_t length = BlockLength(h);
    if (length < 4)
      break;
    p += length;
  }
  return nullptr;
}

LoadListEntry* OnList(const LoadList& list, int32_t index)
{
  for (LoadListEntry* e = list.start; e < list.end; ++e)
    if (e->index == index)
      return e;
  return nullptr;
}

// The load list grows down into the free space; it must never meet the low end.
bool AddToList(LoadList& list, const char* name)
{
  const int32_t index = r2_FindEntryIndex(name);
  if (index < 0 || index > 0xFFFF)
    return false;
  auto* next = list.start - 1;
  if (reinterpret_cast<uint8_t*>(next) < LowEnd())
  {
    debug_Print(">>> Object %s: the load list does not fit the level heap.\n", name);
    return false;
  }
  list.start = next;
  ++list.count;
  next->index = static_cast<uint16_t>(index);
  next->flags = IsTextureName(name) ? LOAD_TEXTURE : 0;
  next->block = nullptr;
  return true;
}

// Free bytes between the low end and the load list.
uint32_t Scratch(const LoadList& list)
{
  const uint8_t* low = LowEnd();
  const auto* top = reinterpret_cast<const uint8_t*>(list.start);
  return top > low ? static_cast<uint32_t>(top - low) : 0;
}

bool SkipReference(const char* entryName, const char* ref, uint32_t place)
{
  if (s_ob.skipTextures && (ref[0] == 'T' || ref[0] == 'M'))
    return true;
  return s_ob.skipLowerDetail && entryName[0] == 'G' && (ref[0] == 'G' || ref[0] == 'g') &&
         place == OBSYS_LOD_PLACE;
}

bool ReadEntryFile(const char* folder, const char* name, void* dest, uint32_t bytes);

enum class Whole
{
  NotRead,
  Read,
  Failed, // reported: the load fails as its block's read would have
};

// Reads the only entry on the list whole into scratch when its file is read directly anyway:
// outside the recorded loading order (replayed or being recorded), a data entry (not a
// texture, not a deferred model).
Whole ReadWhole(const LoadList& list, const LoadListEntry& e, const R2EntryInfo& info)
{
  if (list.count != 1 || (e.flags & LOAD_TEXTURE) || sysfile_ShortCut() || sysfile_Recording() ||
      info.name[0] == 'F' || info.name[0] == 'f' || r2_EntrySize(&info) > Scratch(list))
    return Whole::NotRead;
  uint8_t* at = LowEnd();
  if (!ReadEntryFile(R2_PIECE_FOLDER, info.name, at, r2_EntrySize(&info)))
    return Whole::Failed;
  s_ob.wholeIndex = e.index;
  s_ob.wholeAt = at;
  return Whole::Read;
}

bool ResolveEntry(LoadList& list, LoadListEntry& e)
{
  const R2IndexRecord* rec = r2_EntryAt(e.index);
  R2EntryInfo info;
  r2_GetEntryInfo(rec, &info);
  const uint32_t n = 16 * info.refCount;
  if (n == 0)
    return true;
  if (n > Scratch(list))
    return false;
  uint8_t* refs = LowEnd();
  uint32_t held = n; // the scratch bytes the list must stay above while the references are read
  const Whole whole = ReadWhole(list, e, info);
  if (whole == Whole::Failed)
    return false;
  if (whole == Whole::Read)
  {
    refs += 8 + info.size;
    held += 8 + info.size;
  }
  else if (!r2_ReadReferences(refs, rec))
    return false;
  for (uint32_t i = 0; i < info.refCount; ++i)
  {
    char name[12];
    RefName(name, refs + 16 * i);
    if (!name[0] || SkipReference(info.name, name, Get32(refs + 16 * i + 12)))
      continue;
    if (obsys_FindLoaded(name))
      continue;
    const int32_t index = r2_FindEntryIndex(name);
    if (index < 0)
    {
      debug_Print(">>> Object %s references non-existant object %s.\n", info.name, name);
      continue;
    }
    // The list grows down towards the references just read: it must stay above them.
    if (!OnList(list, index))
    {
      if (Scratch(list) < held + sizeof(LoadListEntry) || !AddToList(list, name))
        return false;
    }
  }
  return true;
}

bool BuildList(LoadList& list)
{
  for (;;)
  {
    LoadListEntry* next = nullptr;
    for (LoadListEntry* e = list.start; e < list.end && !next; ++e)
      if (!(e->flags & LOAD_RESOLVED))
        next = e;
    if (!next)
      return true;
    // Entries added while resolving go below the start; this one stays where it is.
    next->flags |= LOAD_RESOLVED;
    if (!ResolveEntry(list, *next))
      return false;
  }
}

// The palette block of a texture: a kind-0 block holding the same words is shared.
uint8_t* FindPalette(const uint8_t* palette, uint32_t words)
{
  for (uint8_t* p = s_ob.objectBase; p && p < LowEnd();)
  {
    const auto* h = reinterpret_cast<const ObjectBlockHeader*>(p);
    if (h->kind == OBSYS_KIND_PALETTE && h->word >= words &&
        std::memcmp(p + 4, palette, 4u * words) == 0)
      return p + 4;
    p += BlockLength(h);
  }
  return nullptr;
}

uint8_t* PlacePalette(const uint8_t* palette, uint32_t words)
{
  if (uint8_t* shared = FindPalette(palette, words))
    return shared;
  auto* h = static_cast<uint8_t*>(levelheap_Alloc(4 + 4 * words, 0));
  h[0] = OBSYS_KIND_PALETTE;
  h[1] = 0;
  const auto w = static_cast<uint16_t>(words);
  std::memcpy(h + 2, &w, 2);
  std::memcpy(h + 4, palette, 4u * words);
  return h + 4;
}

bool ReadEntryFile(const char* folder, const char* name, void* dest, uint32_t bytes)
{
  char path[32];
  std::snprintf(path, sizeof(path), "%s%s", folder, name);
  const int slot = ps2FileOpen(path, READ_ACCESS);
  if (slot < 0)
  {
    debug_Print(">>> Object %s: cannot open \"%s\".\n", name, path);
    return false;
  }
  const bool whole =
      ps2FileRead(slot, dest, static_cast<int32_t>(bytes)) == static_cast<int32_t>(bytes);
  ps2FileClose(slot);
  if (!whole)
    debug_Print(">>> Object %s: \"%s\" is short of %u bytes.\n", name, path, bytes);
  return whole;
}

LoadListEntry* NextTexture(const LoadList& list, uint32_t offset, bool anyOffset)
{
  LoadListEntry* best = nullptr;
  uint32_t bestOffset = 0;
  for (LoadListEntry* e = list.start; e < list.end; ++e)
  {
    if ((e->flags & (LOAD_TEXTURE | LOAD_READ)) != LOAD_TEXTURE)
      continue;
    const uint32_t o = r2_EntryOffset(r2_EntryAt(e->index));
    if (anyOffset ? (!best || o < bestOffset) : o == offset)
    {
      best = e;
      bestOffset = o;
      if (!anyOffset)
        break;
    }
  }
  return best;
}

// A texture entry's layout: the 36-byte descriptor, its palette words behind it, the reference
// count, the references and the name; the index's sizes must agree with the file's.
struct TextureLayout
{
  uint32_t paletteWords;
  uint32_t bytes;
};

bool CheckTexture(const uint8_t* entry, const R2EntryInfo& info, TextureLayout* out)
{
  const uint32_t words = Get32(entry + 8);
  if (words != 0 && words * 4 != PALETTE_BYTES)
  {
    debug_Print(">>> Texture %s has a palette of %u bytes; only 1024 are taken.\n", info.name,
                words * 4);
    return false;
  }
  if (info.size != DESCRIPTOR_BYTES + 4 * words || Get32(entry + 4 + info.size) != info.refCount)
  {
    debug_Print(">>> Texture %s does not match its directory entry.\n", info.name);
    return false;
  }
  out->paletteWords = words;
  out->bytes = r2_EntrySize(&info);
  return true;
}

int UnitFor(const char* name, int unit)
{
  if (s_ob.textureKind != -1 || name[0] != 'T')
    return unit;
  if (name[9] >= 'A' && name[9] <= 'J')
    return 0;
  if (name[9] >= 'K')
    return 1;
  return unit;
}

bool TexturePass(LoadList& list)
{
  int unit = s_ob.textureKind;
  for (;;)
  {
    LoadListEntry* first = NextTexture(list, 0, true);
    if (!first)
      return true;
    // The run: entries back to back in the world file, read one after another into scratch.
    uint8_t* run = LowEnd();
    uint32_t bytes = 0, palettes = 0, entries = 0;
    uint32_t nextOffset = r2_EntryOffset(r2_EntryAt(first->index));
    for (LoadListEntry* e = first; e; e = NextTexture(list, nextOffset, false))
    {
      R2EntryInfo info;
      r2_GetEntryInfo(r2_EntryAt(e->index), &info);
      const uint32_t size = r2_EntrySize(&info);
      // Room for the run, a palette block per entry and the load list.
      const uint64_t need = uint64_t(bytes) + size + (palettes + 1) * (4ull + PALETTE_BYTES);
      if (entries > 0 && need > Scratch(list))
        break;
      if (need > Scratch(list))
      {
        debug_Print(">>> Texture %s does not fit the level heap.\n", info.name);
        return false;
      }
      e->flags |= LOAD_READ;
      if (!ReadEntryFile(R2_TEXTURE_FOLDER, info.name, run + bytes, size))
        return false;
      TextureLayout layout;
      if (!CheckTexture(run + bytes, info, &layout))
        return false;
      palettes += layout.paletteWords != 0;
      bytes += size;
      ++entries;
      nextOffset = r2_EntryOffset(r2_EntryAt(first->index)) + bytes;
    }
    // Palette blocks go where the run lies: move the run up out of their way first.
    const uint32_t shift = palettes * (4 + PALETTE_BYTES);
    if (shift)
      std::memmove(run + shift, run, bytes);
    run += shift;
    for (uint32_t at = 0; at < bytes;)
    {
      const uint8_t* entry = run + at;
      const uint32_t words = Get32(entry + 8);
      const uint32_t refs = Get32(entry + 40 + 4 * words);
      const uint32_t length = 56 + 4 * words + 16 * refs;
      char name[12];
      RefName(name, entry + 44 + 4 * words + 16 * refs);
      const uint8_t* palette = words ? PlacePalette(entry + 40, words) : nullptr;
      const uint8_t* image = entry + 40 + 4 * words;
      const uint32_t p16 = Get32(entry + 16), p20 = Get32(entry + 20), p24 = Get32(entry + 24);
      int placed = 1;
      if (name[0] == 'T' && s_ob.textureKind == 2)
        placed = tex_LoadTextureBoth(name, p20, p24, static_cast<int32_t>(p16), image, palette) !=
                 nullptr;
      else if (name[0] == 'T' || name[0] == 'M')
      {
        unit = UnitFor(name, unit);
        placed = tex_LoadTexture(name, p20, p24, static_cast<int32_t>(p16), image, unit, palette) !=
                 nullptr;
      }
      if (!placed)
        debug_Print("WARNING: Not enough texture memory to load '%s'.\n", name);
      at += length;
    }
  }
}

// The place of a patched word inside the data, or false (and a message) when it is not one.
bool PatchPlace(const R2EntryInfo& info, uint32_t place)
{
  if (place % 4 == 0 && place < info.size && info.size - place >= 4)
    return true;
  debug_Print(">>> Object %s has a reference at %u outside its data.\n", info.name, place);
  return false;
}

uint32_t CodeAddress(const char* name)
{
  for (int i = 0; i < s_ob.codeCount; ++i)
    if (std::memcmp(s_ob.codes[i], name + 3, 6) == 0)
      return Addr(s_ob.codes[i]);
  if (s_ob.codeCount == OBSYS_NAME_RECORDS)
  {
    debug_Print(">>> Obsys: code table full; %s refused.\n", name);
    return 0;
  }
  std::memcpy(s_ob.codes[s_ob.codeCount], name + 3, 6);
  return Addr(s_ob.codes[s_ob.codeCount++]);
}

void AddCardName(const char* name)
{
  for (int i = 0; i < s_ob.cardCount; ++i)
    if (std::memcmp(s_ob.cardNames[i], name, R2_NAME_LENGTH) == 0)
      return;
  if (s_ob.cardCount == OBSYS_NAME_RECORDS)
  {
    debug_Print(">>> Obsys: card-animation table full; %s refused.\n", name);
    return;
  }
  std::memcpy(s_ob.cardNames[s_ob.cardCount++], name, R2_NAME_LENGTH);
}

uint32_t TargetOf(const LoadList& list, const char* name)
{
  if (IsTextureName(name))
    return Addr(tex_Find(name));
  if ((name[0] == 'G') && name[1] == 'X' && name[2] == 'X')
    return CodeAddress(name);
  if ((name[0] == 'G' || name[0] == 'g') && (name[2] == 'A' || name[2] == 'a'))
    AddCardName(name);
  if (const LoadListEntry* e = OnList(list, r2_FindEntryIndex(name)))
    return e->block ? Addr(e->block + 4) : 0;
  return Addr(obsys_FindLoaded(name));
}

bool PatchEntry(const LoadList& list, const LoadListEntry& e, const R2EntryInfo& info)
{
  uint8_t* data = e.block + 4;
  const uint8_t* tail = data + info.size;
  if (Get32(tail) != info.refCount)
  {
    debug_Print(">>> Object %s does not match its directory entry.\n", info.name);
    return false;
  }
  for (uint32_t i = 0; i < info.refCount; ++i)
  {
    const uint8_t* ref = tail + 4 + 16 * i;
    char name[12];
    RefName(name, ref);
    const uint32_t place = Get32(ref + 12);
    if (!PatchPlace(info, place))
      return false;
    uint8_t* word = data + place;
    if (!name[0])
    {
      Put32(word, Get32(word) + Addr(data));
      continue;
    }
    if (s_ob.skipLowerDetail && info.name[0] == 'G' && (name[0] == 'G' || name[0] == 'g') &&
        place == OBSYS_LOD_PLACE)
      continue;
    if (r2_FindEntryIndex(name) < 0)
    {
      debug_Print(">>> Object %s references non-existant object %s.\n", info.name, name);
      Put32(word, 0);
      continue;
    }
    Put32(word, TargetOf(list, name));
  }
  return true;
}

void TypeHook(uint8_t kind, uint8_t* data, const R2EntryInfo& info)
{
  // An 'H' object's mesh at OBSYS_H_MESH_PLACE still holds offsets here: the track set-up
  // (sector_LoadCache) prepares it once it has turned them, else every load logs a refusal.
  if (kind == 'A' || kind == 'G')
    mesh3d_PrepareMesh(data, data, info.size);
}

bool MeshPass(LoadList& list, const char* requested, void** out)
{
  s_ob.walkLimit = LowEnd();
  for (LoadListEntry* e = list.start; e < list.end; ++e)
  {
    if ((e->flags & LOAD_TEXTURE) || e->block)
      continue;
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(e->index), &info);
    if (info.name[0] == 'F' || info.name[0] == 'f')
    {
      s_ob.deferredInfo = info;
      s_ob.deferred = true;
      e->flags |= LOAD_READ;
      continue;
    }
    if (4ull + info.size > Scratch(list))
    {
      debug_Print(">>> Object %s does not fit the level heap.\n", info.name);
      return false;
    }
    e->block = static_cast<uint8_t*>(levelheap_Alloc(4 + info.size, 0));
    if (util_StrICmp(info.name, requested) == 0)
      *out = e->block + 4;
  }
  for (LoadListEntry* e = list.start; e < list.end; ++e)
  {
    if (e->flags & (LOAD_TEXTURE | LOAD_READ))
      continue;
    e->flags |= LOAD_READ;
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(e->index), &info);
    const uint32_t size = r2_EntrySize(&info);
    // The whole entry is read at the block; its tail lies behind it until it is patched.
    if (e->block + size > reinterpret_cast<uint8_t*>(list.start))
    {
      debug_Print(">>> Object %s does not fit the level heap.\n", info.name);
      return false;
    }
    const bool inPlace = e->index == s_ob.wholeIndex && e->block == s_ob.wholeAt;
    s_ob.wholeIndex = -1;
    if (!inPlace && !ReadEntryFile(R2_PIECE_FOLDER, info.name, e->block, size))
      return false;
    const uint8_t kind = e->block[3]; // the type letter: the top byte of the first word
    if (!PatchEntry(list, *e, info))
      return false;
    e->block[0] = kind < OBSYS_KIND_OBJECT ? OBSYS_KIND_OBJECT : kind;
    e->block[1] = 0;
    const uint16_t index = e->index;
    std::memcpy(e->block + 2, &index, 2);
    TypeHook(kind, e->block + 4, info);
  }
  return true;
}

struct Marks
{
  ObjectMark low, mesh;
  uint32_t packets;
};

Marks TakeMarks()
{
  return {obsys_GetMark(), obsys_GetMeshMark(), pktref_Count()};
}

void ReleaseMarks(const Marks& m)
{
  obsys_Release(m.low);
  obsys_ReleaseMeshMem(m.mesh);
  pktref_ReleaseTo(m.packets);
}

void BuildDeferred(void* result)
{
  const Marks m = TakeMarks();
  const R2EntryInfo& info = s_ob.deferredInfo;
  const uint32_t size = r2_EntrySize(&info);
  const ObjectBlockHeader* h = obsys_HeaderOf(result);
  const R2IndexRecord* own = h ? r2_EntryAt(h->word) : nullptr;
  if (size <= levelheap_BytesFree() && own && r2_EntryDataSize(own) >= OBSYS_DEFERRED_PLACE + 4)
  {
    auto* block = static_cast<uint8_t*>(levelheap_Alloc(size, 0));
    if (size >= 4 && r2_ReadAt(block, size, static_cast<int32_t>(info.offset)))
      Put32(static_cast<uint8_t*>(result) + OBSYS_DEFERRED_PLACE,
            Addr(figure_Load(block + 4, size - 4)));
  }
  ReleaseMarks(m);
}

void* LoadFromR2(const char* name)
{
  s_ob.deferred = false;
  if (!r2_FindEntry(name))
  {
    debug_Print(">>> Object %s doesn't exist in R2.\n", name);
    return nullptr;
  }
  // The high end moves in 4-byte steps; the list's entries hold a pointer, so it starts on
  // their own alignment below it.
  const auto high = reinterpret_cast<uintptr_t>(levelheap_GetEnd(LEVELHEAP_HIGH));
  auto* top = reinterpret_cast<LoadListEntry*>(high & ~uintptr_t{alignof(LoadListEntry) - 1});
  LoadList list{top, top, 0};
  s_ob.wholeIndex = -1;
  if (!AddToList(list, name) || !BuildList(list))
    return nullptr;
  if (list.count != 1)
    s_ob.wholeIndex = -1; // the references' own reads have used the scratch since
  const Marks marks = TakeMarks();
  void* result = nullptr;
  const bool placed = TexturePass(list) && MeshPass(list, name, &result);
  s_ob.walkLimit = nullptr;
  if (!placed)
  {
    ReleaseMarks(marks);
    return nullptr;
  }
  if (!result)
    result = obsys_FindLoaded(name);
  if (s_ob.deferred && result && !IsTextureName(name))
    BuildDeferred(result);
  return result;
}

void PollInterrupt(const char* name)
{
  if (s_ob.interrupt && s_ob.interrupt(name))
  {
    ObsysJumpContext* jump = s_ob.jump;
    s_ob.walkLimit = nullptr;
    throw ObsysUnwind{jump, 1};
  }
}
} // namespace

int obsys_Init()
{
  s_ob = Obsys{};
  s_ob.objectBase = LowEnd();
  s_ob.meshBase = static_cast<uint8_t*>(meshmem_GetEnd(0));
  return 1;
}

int obsys_ModuleReset()
{
  s_ob.cardCount = 0;
  s_ob.codeCount = 0;
  s_ob.interrupt = nullptr;
  s_ob.jump = nullptr;
  return 0;
}

void* obsys_Load(const char* name)
{
  s_ob.textureKind = -1;
  char upper[16];
  Upper16(upper, name);
  PollInterrupt(upper);
  if (void* loaded = obsys_FindLoaded(upper))
    return loaded;
  return LoadFromR2(upper);
}

void* obsys_LoadFresh(const char* name)
{
  s_ob.textureKind = -1;
  char upper[16];
  Upper16(upper, name);
  return LoadFromR2(upper);
}

void* obsys_LoadTexture(const char* name, int textureKind)
{
  s_ob.textureKind = textureKind;
  char upper[16];
  Upper16(upper, name);
  if (IsTextureName(upper))
  {
    if (TmuTexture* t = tex_Find(upper))
    {
      const uint32_t kind = reinterpret_cast<const uint32_t*>(t)[TEX_KIND_WORD];
      const bool suits =
          upper[0] == 'M' ? kind == 3 : (kind == 2 || kind == static_cast<uint32_t>(textureKind));
      if (suits)
        return t;
    }
    return LoadFromR2(upper);
  }
  if (void* loaded = obsys_FindLoaded(upper))
    return loaded;
  return LoadFromR2(upper);
}

void* obsys_FindLoaded(const char* name)
{
  if (IsTextureName(name))
    return tex_Find(name);
  return FindPlaced(name);
}

bool obsys_IsPlaced(const void* object)
{
  for (uint8_t* p = s_ob.objectBase; p && p < WalkEnd();)
  {
    const auto* h = reinterpret_cast<const ObjectBlockHeader*>(p);
    if (h->kind >= OBSYS_KIND_OBJECT && p + 4 == object)
      return true;
    const uint32_t length = BlockLength(h);
    if (length < 4)
      break;
    p += length;
  }
  return false;
}

bool obsys_Exists(const char* name)
{
  char upper[16];
  Upper16(upper, name);
  return r2_FindEntry(upper) != nullptr;
}

uint32_t obsys_GetDataSize(const char* name)
{
  const R2IndexRecord* rec = r2_FindEntry(name);
  if (!rec)
  {
    debug_Print(">>> Object %s doesn't exist in R2.\n", name);
    return 0;
  }
  return r2_EntryDataSize(rec);
}

int obsys_GetName(const void* object, char* buffer)
{
  const ObjectBlockHeader* h = obsys_HeaderOf(object);
  const R2IndexRecord* rec = h && h->kind >= OBSYS_KIND_OBJECT ? r2_EntryAt(h->word) : nullptr;
  if (!rec)
  {
    if (buffer)
      buffer[0] = 0;
    return 0;
  }
  if (buffer)
    r2_EntryName(buffer, rec);
  return 1;
}

void obsys_SetSkipFlags(int skipTextures, int skipLowerDetail)
{
  s_ob.skipTextures = skipTextures;
  s_ob.skipLowerDetail = skipLowerDetail;
}

int obsys_SetLoadInterrupt(ObsysInterruptFn callback, ObsysJumpContext* context)
{
  if (!callback || !context)
    return -1;
  if (s_ob.interrupt)
    debug_Print("Obsys: LoadInterrupt reassignment\n");
  s_ob.interrupt = callback;
  s_ob.jump = context;
  return 0;
}

int obsys_ClearLoadInterrupt()
{
  s_ob.interrupt = nullptr;
  s_ob.jump = nullptr;
  return 0;
}

void* obsys_AllocLow(uint32_t n)
{
  const uint32_t rounded = (n + 3u) & ~3u;
  // A plain block counts its words in 16 bits: a larger one would end the walk of blocks.
  if (n > 0xFFFFFFF0u || rounded / 4 > 0xFFFF || levelheap_BytesFree() < rounded + 4)
    return nullptr;
  auto* h = static_cast<uint8_t*>(levelheap_Alloc(rounded + 4, 0));
  h[0] = OBSYS_KIND_PLAIN;
  h[1] = 0;
  const auto words = static_cast<uint16_t>(rounded / 4);
  std::memcpy(h + 2, &words, 2);
  return h + 4;
}

void* obsys_AllocMeshMemLow(uint32_t n)
{
  return meshmem_Alloc(n, 0);
}

ObjectMark obsys_GetMark()
{
  const auto words = static_cast<uint32_t>((LowEnd() - s_ob.objectBase) / 4);
  return (tex_Count() << 22) | (words & MARK_WORDS);
}

ObjectMark obsys_GetMeshMark()
{
  const auto* low = static_cast<uint8_t*>(meshmem_GetEnd(0));
  const auto words = static_cast<uint32_t>((low - s_ob.meshBase) / 4);
  return (tex_Count() << 22) | (words & MARK_WORDS);
}

void obsys_Release(ObjectMark mark)
{
  uint8_t* at = s_ob.objectBase + 4u * (mark & MARK_WORDS);
  tex_ReleaseTo(mark >> 22, at);
  levelheap_SetEnd(at, LEVELHEAP_LOW);
  tex_ResetState();
}

void obsys_ReleaseMeshMem(ObjectMark mark)
{
  ps2disp_SyncPath();
  ps2draw_EndScene();
  meshmem_SetEnd(0, s_ob.meshBase + 4u * (mark & MARK_WORDS));
}

int obsys_CardNameCount()
{
  return s_ob.cardCount;
}

const char* obsys_CardName(int i)
{
  return s_ob.cardNames[i];
}

int obsys_CodeCount()
{
  return s_ob.codeCount;
}

const char* obsys_Code(int i)
{
  return s_ob.codes[i];
}

const ObjectBlockHeader* obsys_HeaderOf(const void* object)
{
  if (!object)
    return nullptr;
  const auto* p = static_cast<const uint8_t*>(object) - 4;
  if (p < s_ob.objectBase || p >= LowEnd())
    return nullptr;
  return reinterpret_cast<const ObjectBlockHeader*>(p);
}
