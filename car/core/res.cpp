// res.cpp -- the game file table, the 64 data-set slots and linking a set in place.
#include "car/core/res.h"

#include <cstdio>
#include <cstring>

#include "car/core/file.h"
#include "car/core/heap.h"
#include "car/core/services.h"

using console::ee::AddrOf;
using console::ee::HostPtr;

namespace
{
// Keeps game files in a fixed array of slots and turns each loaded set into usable tables without
// copying it. res_Load goes through res_AllocSlot for a block, res_LoadFile for the bytes and
// res_LinkSet, which replaces file offsets with addresses and points the model, picture and PLHD
// tables into the buffer. A slot is taken while its data is non-null, and linked stops a second
// pass over converted offsets. Since the tables point into the buffer, res_Unload clears them when
// it frees the block.
ChunkIndex g_slotChunks[RES_SLOT_COUNT];   // each slot's bound index
uint32_t g_slotBytes[RES_SLOT_COUNT];      // bytes of the file last read into the slot
// Rises on each successful read and is not reset by unloading, so a caller that remembers the
// number can tell that a slot's contents were replaced.
uint32_t g_slotGeneration[RES_SLOT_COUNT]; // reads into the slot so far

bool ValidSlot(int slot)
{
  return slot >= 0 && slot < RES_SLOT_COUNT;
}

bool InTable(int fileIndex)
{
  return fileIndex >= 0 && fileIndex < RES_FILE_COUNT;
}

bool IsTrackSet(int fileIndex)
{
  return fileIndex >= RES_FIRST_TRACK && fileIndex < RES_FIRST_TRACK + RES_TRACK_COUNT;
}

// The limit is one past the highest slot that has held display data. It is only raised here;
// res_UnloadAll is what brings it down.
void RaiseDisplayLimit(int slot)
{
  if (g_dataSetSlots[slot].hasDisplayData && slot >= g_displaySetLimit)
    g_displaySetLimit = static_cast<uint8_t>(slot + 1);
}

uint32_t ReadWord(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A name of 16 bytes that need not end in NUL.
void CopyName(char (&out)[RES_NAME_SIZE + 1], const char* name)
{
  std::memcpy(out, name, RES_NAME_SIZE);
  out[RES_NAME_SIZE] = '\0';
}

void ClearTables(int slot)
{
  g_modelSets[slot] = {};
  g_pictureSets[slot] = {};
  g_plhdSets[slot] = {};
}
} // namespace

DataSetSlot g_dataSetSlots[RES_SLOT_COUNT];
SetList<ModelRecord> g_modelSets[RES_SLOT_COUNT];
SetList<PictureRecord> g_pictureSets[RES_SLOT_COUNT];
SetList<uint8_t> g_plhdSets[RES_SLOT_COUNT];
SetList<uint8_t> g_trackPlacements;
uint8_t g_displaySetLimit;
int32_t g_profileFileKB;

// For a handle slot, data is the handle and the block's address is looked up on every call. Fetch
// it again after heap work instead of keeping the pointer.
void* res_Buffer(int slot)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return nullptr;
  const DataSetSlot& s = g_dataSetSlots[slot];
  return s.viaHandle ? heap_Deref(static_cast<uint32_t*>(s.data.get())) : s.data.get();
}

int res_Find(int fileIndex)
{
  for (int i = 0; i < RES_SLOT_COUNT; ++i)
    if (g_dataSetSlots[i].data && g_dataSetSlots[i].fileIndex == fileIndex)
      return i;
  return -1;
}

// Unless forceNew is set, a slot already holding the file is shared; a negative viaHandle accepts
// either kind of block. The slot number comes back even when the read or link fails, so test
// res_IsLoaded before using the set.
int res_Load(int fileIndex, int forceNew, int /*unused*/, int viaHandle, void* heap)
{
  if (!InTable(fileIndex))
    return -1;
  if (!forceNew)
  {
    for (int i = 0; i < RES_SLOT_COUNT; ++i)
    {
      const DataSetSlot& s = g_dataSetSlots[i];
      if (s.data && s.fileIndex == fileIndex && (viaHandle < 0 || s.viaHandle == viaHandle))
        return i;
    }
  }
  const int slot = res_AllocSlot(fileIndex, viaHandle, heap);
  if (slot >= 0)
    res_LoadFile(slot);
  return slot;
}

int res_AllocSlot(int fileIndex, int viaHandle, void* heap)
{
  if (!InTable(fileIndex))
    return -1;
  int slot = 0;
  while (slot < RES_SLOT_COUNT && g_dataSetSlots[slot].data)
    ++slot;
  if (slot == RES_SLOT_COUNT)
  {
    std::printf(">>> res: no free slot for %s\n", g_gameFileTable.name[fileIndex]);
    return -1;
  }
  DataSetSlot& s = g_dataSetSlots[slot];
  // Rounds up to a multiple of the alignment, which must be a power of two for the mask to work:
  // with 64, a size of 1000 would become 1024.
  const uint32_t size =
      (g_gameFileTable.reservedSize[fileIndex] + RES_BUFFER_ALIGN - 1) & ~(RES_BUFFER_ALIGN - 1);
  const bool handle = viaHandle > 0;
  void* data = handle ? static_cast<void*>(heap_AllocHandle(static_cast<GameHeap*>(heap), size))
                      : heap_Alloc(heap, static_cast<int>(size));
  if (!data)
  {
    std::printf("heap: no block of %u bytes\n", size);
    return -1;
  }
  // The slot is touched only after the allocation succeeded, so a failure leaves it free.
  s = {};
  s.fileIndex = static_cast<uint16_t>(fileIndex);
  s.viaHandle = handle ? 1 : 0;
  s.data = data;
  s.size = heap_GetSize(data);
  s.hasDisplayData = g_gameFileTable.hasDisplayData[fileIndex];
  g_slotChunks[slot] = {};
  g_slotBytes[slot] = 0;
  RaiseDisplayLimit(slot);
  return slot;
}

void res_LoadFile(int slot)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return;
  DataSetSlot& s = g_dataSetSlots[slot];
  const int fileIndex = s.fileIndex;
  const char* name = g_gameFileTable.name[fileIndex];
  // Cleared before the read: a failed read then leaves the slot unlinked, and a good one is not
  // skipped by res_LinkSet.
  s.linked = 0;
  s.converted = 0;
  // Goes in as the room in the buffer and comes back as the bytes read.
  uint32_t bytes = s.size;
  if (!file_Load(name, res_Buffer(slot), &bytes, 1, 0))
    return; // the file layer said why; the slot stays unlinked
  g_slotBytes[slot] = bytes;
  g_slotGeneration[slot]++;
  // Gives back the unused tail unless the table says to keep it. A trimmed block limits what
  // res_EnsureLoaded can later read into the same slot.
  if (!g_gameFileTable.keepSize[fileIndex] && heap_Resize(s.data.get(), bytes))
    s.size = heap_GetSize(s.data.get());
  char base[FILE_NAME_MAX];
  std::snprintf(base, sizeof base, "%s", name);
  if (char* dot = std::strchr(base, '.'))
    *dot = '\0';
  tex_LoadSet(slot, base);
  const int objects = obj_LoadSet(slot, base, fileIndex);
  // Paint jobs occupy the file numbers between the cars and the tracks; their pictures are not
  // passed to res_MarkSpecialTextures.
  const bool paintJob = fileIndex >= RES_FIRST_PAINT_JOB && fileIndex < RES_FIRST_TRACK;
  res_LinkSet(slot, 1, paintJob ? 0 : 1);
  if (objects == 1)
    obj_ResolveMaterials();
  padRead();
  input_ScanPorts();
}

void res_LinkSet(int slot, int /*firstLink*/, int markSpecials)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return;
  DataSetSlot& s = g_dataSetSlots[slot];
  if (s.linked)
    return; // offsets are addresses already: a second pass would add the base again
  // A set without display data counts as loaded but has no tables, so res_IsLoaded gives 1 and
  // res_IsReady 0.
  if (!s.hasDisplayData)
  {
    s.linked = 1;
    return;
  }
  auto* buffer = static_cast<uint8_t*>(res_Buffer(slot));
  const bool track = IsTrackSet(s.fileIndex);
  ChunkIndex& index = g_slotChunks[slot];
  // A newly bound buffer is checked before any offset in it is changed. A refused set returns with
  // linked still 0.
  if (index.block.get() != buffer)
  {
    if (const char* why = res_CheckSet(buffer, g_slotBytes[slot], track))
    {
      std::printf(">>> res: %s refused: %s\n", g_gameFileTable.name[s.fileIndex], why);
      return;
    }
    index = {};
    chunk_Attach(&index, buffer);
  }
  const uint32_t bytes = g_slotBytes[slot];
  uint32_t count = 0;
  void* models = chunk_FindEntry(&index, CHUNK_OBHD, &count);
  g_modelSets[slot] = {static_cast<ModelRecord*>(models), static_cast<int32_t>(count)};
  void* pictures = chunk_FindEntry(&index, CHUNK_TXHD, &count);
  g_pictureSets[slot] = {static_cast<PictureRecord*>(pictures), static_cast<int32_t>(count)};
  void* plhd = chunk_FindEntry(&index, CHUNK_PLHD, &count);
  g_plhdSets[slot] = {static_cast<uint8_t*>(plhd), static_cast<int32_t>(count)};
  uint32_t placements = 0;
  uint8_t* pthd = nullptr;
  // There is one placement table for all slots, so the track set linked last owns it.
  if (track)
  {
    pthd = static_cast<uint8_t*>(chunk_FindEntry(&index, CHUNK_PTHD, &placements));
    g_trackPlacements = {pthd, static_cast<int32_t>(placements)};
  }
  if (markSpecials)
    for (int i = 0; i < g_pictureSets[slot].count; ++i)
      res_MarkSpecialTextures(&g_pictureSets[slot].records[i]);
  const bool carSet = s.fileIndex >= RES_FIRST_CAR && s.fileIndex < RES_FIRST_PAINT_JOB;
  for (int i = 0; i < g_modelSets[slot].count; ++i)
  {
    ModelRecord& m = g_modelSets[slot].records[i];
    char name[RES_NAME_SIZE + 1];
    CopyName(name, m.name);
    // Copied because the loop may lower lodCount: if level 1 of a two-level model has no object,
    // the model falls back to one level.
    const int levels = m.lodCount;
    for (int k = 0; k < levels; ++k)
    {
      ModelLod& lod = m.lods[k];
      void* at = chunk_OffsetToAddr(buffer, bytes, lod.object.addr()).get();
      ObjectRecord* object = at ? obj_Link(name, at) : nullptr;
      lod.object = object;
      if (!object && k == 1 && levels == 2)
        m.lodCount = 1;
      if (object && carSet)
      {
        // Looks for the word anywhere in the name, which is why CopyName had to add a NUL. A name
        // holding both words gets the round form alone.
        if (std::strstr(name, "SHEEN"))
          obj_InflateRound(object);
        else if (std::strstr(name, "BRAKE"))
          obj_Inflate(object);
      }
    }
  }
  obj_CheckLinked();
  for (uint32_t i = 0; pthd && i < placements; ++i)
  {
    uint8_t* rec = pthd + i * PTHD_RECORD_SIZE;
    // Words 6 and 7 of a placement record, bytes 24 to 31, are offsets that become addresses in
    // place.
    for (int w = 6; w < 8; ++w)
    {
      const uint32_t v = chunk_OffsetToAddr(buffer, bytes, ReadWord(rec + 4 * w)).addr();
      std::memcpy(rec + 4 * w, &v, 4);
    }
  }
  s.linked = 1;
}

// Swaps one file for another in the same block. Nothing happens if the new file is already in a
// slot or the old one is in none.
void res_EnsureLoaded(int oldIndex, int newIndex)
{
  if (!InTable(newIndex) || res_Find(newIndex) >= 0)
    return;
  const int slot = res_Find(oldIndex);
  if (slot < 0)
    return;
  res_ResetSlot(slot, newIndex);
  res_LoadFile(slot);
}

// Changes the slot's file number but keeps its block and size. The contents are not usable until
// res_LoadFile has run.
void res_ResetSlot(int slot, int newIndex)
{
  if (!ValidSlot(slot) || !InTable(newIndex))
    return;
  DataSetSlot& s = g_dataSetSlots[slot];
  s.linked = 0;
  s.fileIndex = static_cast<uint16_t>(newIndex);
  s.hasDisplayData = g_gameFileTable.hasDisplayData[newIndex];
  g_slotChunks[slot] = {}; // the next read brings a new index to bind
  RaiseDisplayLimit(slot);
}

void res_Unload(int slot, int /*unused*/)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return;
  DataSetSlot& s = g_dataSetSlots[slot];
  gs_SyncPath();
  tex_FreeSet(slot);
  obj_FreeSet(slot);
  const uint32_t start = AddrOf(res_Buffer(slot));
  const uint32_t at = g_trackPlacements.records.addr();
  // The first test also guards the unsigned subtraction, and rejects the null address of an empty
  // table. With start 0x1000 and size 0x200, a table at 0x1100 is cleared and one at 0x1200 is
  // kept.
  if (at >= start && at - start < s.size)
    g_trackPlacements = {}; // the placements lived in this buffer
  heap_Free(s.data.get());
  s.data = nullptr;
  s.linked = 0;
  s.held = 0;
  g_slotChunks[slot] = {};
  ClearTables(slot);
}

// Goes through every slot, because forceNew can have put the same file in several.
void res_UnloadFile(int fileIndex)
{
  for (int i = 0; i < RES_SLOT_COUNT; ++i)
    if (g_dataSetSlots[i].data && g_dataSetSlots[i].fileIndex == fileIndex)
      res_Unload(i, 0);
}

void res_UnloadAll()
{
  // Instances and sprites are reset before the sets go, since sprites hold addresses of picture
  // records inside those buffers.
  inst_ResetTablesForRace();
  ui_ResetSprites();
  int highest = -1;
  for (int i = 0; i < RES_SLOT_COUNT; ++i)
  {
    if (!g_dataSetSlots[i].data)
      continue;
    if (g_dataSetSlots[i].held)
      highest = i;
    else
      res_Unload(i, 0);
  }
  // Slots marked held survive. If the highest is 5 the limit becomes 6, and with none it becomes
  // 0.
  g_displaySetLimit = static_cast<uint8_t>(highest + 1);
  msg_Init();
}

// held is a flag, not a count: one res_Release undoes any number of calls. It spares the slot in
// res_UnloadAll, but a direct res_Unload still frees it.
void res_Retain(int slot)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return;
  heap_Lock(g_dataSetSlots[slot].data.get(), 0);
  g_dataSetSlots[slot].held = 1;
}

void res_Release(int slot)
{
  if (!ValidSlot(slot) || !g_dataSetSlots[slot].data)
    return;
  heap_Lock(g_dataSetSlots[slot].data.get(), 1);
  g_dataSetSlots[slot].held = 0;
}

int res_IsReady(int slot)
{
  if (!ValidSlot(slot))
    return 0;
  const DataSetSlot& s = g_dataSetSlots[slot];
  return s.data && s.linked && s.hasDisplayData ? 1 : 0;
}

int res_IsLoaded(int slot)
{
  return ValidSlot(slot) ? g_dataSetSlots[slot].linked : 0;
}

// The stored count outlives an unload, hence the test of data.
uint32_t res_GetBytes(int slot)
{
  return ValidSlot(slot) && g_dataSetSlots[slot].data ? g_slotBytes[slot] : 0;
}

uint32_t res_GetGeneration(int slot)
{
  return ValidSlot(slot) ? g_slotGeneration[slot] : 0;
}

// Returns the raw field, which for a handle slot is the handle and not the file's bytes;
// res_Buffer gives those.
void* res_GetData(int slot)
{
  return ValidSlot(slot) ? g_dataSetSlots[slot].data.get() : nullptr;
}

// An invalid slot gives 0, which is also a valid file number, and an unloaded slot still reports
// its last file.
int res_GetFileIndex(int slot)
{
  return ValidSlot(slot) ? g_dataSetSlots[slot].fileIndex : 0;
}

void res_SyncMirrorFlag(int /*slot*/) {}

void res_ModeBoot()
{
  game_FreePadPrompt();
  g_profileFileKB = pak_SizeToKB(2068);
  mode_Request(4);
  input_SetPortInMenus(-1, 1);
  input_SetPortFlag(-1, 1);
}
