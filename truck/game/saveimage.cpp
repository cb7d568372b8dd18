// saveimage.cpp -- the in-memory save image, its block and its start-up; the card checks.
#include "truck/game/saveimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/portglue/optmenu.h"
#include "car/profiles/mcsave.h"
#include "console/ee/heap.h"
#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2memcard.h"
#include "truck/game/audits.h"
#include "truck/game/highscore.h"
#include "truck/game/operator.h"

namespace ee = console::ee;

// Keeps the game's files in a heap table of named entries and moves that table in and out of the
// hand-off block. An open builds the table from the block through saveimage_Verify when it is not
// built yet; reads and writes then work on the entries' own buffers. Packing writes the table
// back, frees it and clears SaveImage_bBuilt, so the next open starts from the block again.
// saveimage_Start prepares the block first. The card queries and direct file reads at the end do
// not touch the table.
GameOptionInfo g_stGameOptionInfo[HANDOFF_OPTION_RECORDS];
// 1 once the block has been taken over, also when it was refused and the table left empty; 0 sends
// the next open through saveimage_Verify.
int SaveImage_bBuilt = 0;
int SaveImage_bValid = 0;

namespace
{
constexpr int ENTRY_BYTES = static_cast<int>(sizeof(SaveImageEntry));
constexpr int SAVE_PART_CLEAR = 0x13F00;
constexpr int OPTION_COPY = 252;
constexpr int CARD_KB = 196;
constexpr int MIN_GROWTH = 64;

SaveImageEntry* s_table = nullptr;
int s_used = 0;
int s_entries = 0;

uint8_t* Payload()
{
  return g_handoffBlock.payload;
}

uint32_t Word(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Frees the buffers before the table that points to them. The null table it leaves is what
// handoffPackSave takes for nothing to pack; the two flags are left to the caller.
void FreeTable()
{
  for (int i = 0; i < s_entries; ++i)
    ee::HeapFree(s_table[i].data.get());
  ee::HeapFree(s_table);
  s_table = nullptr;
  s_used = s_entries = 0;
}

bool Valid(int entry)
{
  return entry >= 0 && entry < s_entries;
}

// The block's table as trusted data: the count, the entries' names and sizes must lie within
// what the card file carries, or the block is taken as empty.
bool BlockHolds(uint32_t packed)
{
  if (packed < 4 || packed > static_cast<uint32_t>(SAVEIMAGE_PACKED_MAX))
    return false;
  const uint32_t count = Word(Payload());
  // Divided, not multiplied, so a huge count cannot overflow. With 200 packed bytes at most (200 -
  // 4) / 48 = 4 entries pass.
  if (count > (packed - 4) / ENTRY_BYTES)
    return false;
  uint64_t bytes = 4 + uint64_t{count} * ENTRY_BYTES;
  for (uint32_t i = 0; i < count; ++i)
  {
    const uint8_t* entry = Payload() + 4 + i * ENTRY_BYTES;
    if (std::memchr(entry, 0, 32) == nullptr)
      return false;
    bytes += Word(entry + offsetof(SaveImageEntry, size));
    if (bytes > packed)
      return false;
  }
  // The sum must match exactly: files of 64 and 20 bytes need 4 + 2 * 48 + 84 = 184.
  return bytes == packed;
}

// The name an open looks for: "/" + title id + "/name" drops the title id.
const char* EntryName(const char* name)
{
  if (std::strchr(name, '/') == nullptr)
    return name;
  // With title ABCD, /ABCD/audits becomes /audits, slash kept, so a bare audits is a different
  // entry. The title is skipped by length and not compared; a path shorter than that gives the
  // empty name.
  const size_t skip = std::strlen(mcGetTitle()) + 1;
  return std::strlen(name) >= skip ? name + skip : name + std::strlen(name);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------
int saveimage_Open(const char* name, int mode)
{
  if (!SaveImage_bBuilt)
    saveimage_Verify();
  const char* wanted = EntryName(name);
  const bool create = (mode & SAVEIMAGE_CREATE) != 0;
  if (s_entries == 0 && !create)
    return -1;
  int found = -1;
  for (int i = 0; i < s_entries && found < 0; ++i)
    if (std::strncmp(s_table[i].name, wanted, sizeof s_table[i].name) == 0 &&
        (s_table[i].inUse || create))
      found = i;
  // The position is left as it was: saveimage_Close or a fresh build is what rewinds a file.
  if (!create)
    return found;
  if (found >= 0)
  {
    SaveImageEntry& entry = s_table[found];
    if (!entry.inUse)
      ++s_used;
    // Creating over an existing file only rewinds it; the old data and size stay until the first
    // write.
    entry.position = 0;
    entry.inUse = 1;
    return found;
  }
  // The table moves with each new file, so pointers from saveimage_Entry go stale here. The old
  // table is freed only after the new one exists, so a failed allocation loses nothing.
  auto* grown =
      static_cast<SaveImageEntry*>(ee::HeapAlloc((s_entries + 1) * sizeof(SaveImageEntry)));
  if (grown == nullptr)
    return -1;
  if (s_entries > 0)
    std::memcpy(grown, s_table, s_entries * sizeof(SaveImageEntry));
  ee::HeapFree(s_table);
  s_table = grown;
  SaveImageEntry& entry = s_table[s_entries];
  entry = SaveImageEntry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", wanted);
  entry.inUse = 1;
  ++s_used;
  return s_entries++;
}

// Writes at the position and moves it on. A first write of 10 bytes allocates 64 and sets size to
// 64; a second one ends at 20, inside the buffer, and size drops to 20; a third ends at 30 and
// reallocates to 20 + 64 = 84. A write of length 0 cuts the file at its position.
int saveimage_Write(const void* data, int length, int entry)
{
  if (!Valid(entry) || length < 0)
    return -1;
  SaveImageEntry& file = s_table[entry];
  const uint32_t end = file.position + static_cast<uint32_t>(length);
  if (end > file.size)
  {
    const uint32_t capacity = file.position + static_cast<uint32_t>(std::max(MIN_GROWTH, length));
    auto* buffer = static_cast<uint8_t*>(ee::HeapAlloc(capacity));
    if (buffer == nullptr)
      return -1;
    // The slack past the data packs into the save too: never heap leftovers.
    std::memset(buffer, 0, capacity);
    // Only the bytes before the position are carried over; the write ends past the old size and so
    // covers the rest.
    if (file.position > 0)
      std::memcpy(buffer, file.data.get(), file.position);
    ee::HeapFree(file.data.get());
    file.data = buffer;
    file.size = capacity;
  }
  else
  {
    // A rewound file written again ends where the writing ends.
    file.size = end;
  }
  if (length > 0)
    std::memcpy(file.data.get() + file.position, data, static_cast<size_t>(length));
  file.position = end;
  return length;
}

int saveimage_Read(void* buffer, int length, int entry)
{
  if (!Valid(entry) || length < 0)
    return -1;
  SaveImageEntry& file = s_table[entry];
  // Never past the data held: the caller learns how much there was.
  const uint32_t left = file.position < file.size ? file.size - file.position : 0;
  const uint32_t n = std::min(static_cast<uint32_t>(length), left);
  if (n > 0)
    std::memcpy(buffer, file.data.get() + file.position, n);
  file.position += n;
  return static_cast<int>(n);
}

// Only rewinds: the data stays in the table and reaches the block with the next pack.
int saveimage_Close(int entry)
{
  if (!Valid(entry))
    return 0;
  s_table[entry].position = 0;
  return 1;
}

int savefile_Open(const char* name, int mode)
{
  if (!SaveImage_bValid && !(mode & SAVEIMAGE_CREATE))
    return -1;
  const int entry = saveimage_Open(name, mode);
  if (entry >= 0 && (mode & SAVEIMAGE_CREATE))
    SaveImage_bValid = 1;
  return entry;
}

int savefile_Write(int file, const void* data, int length)
{
  return saveimage_Write(data, length, file);
}

int savefile_Read(int file, void* buffer, int length)
{
  return saveimage_Read(buffer, length, file);
}

int savefile_Close(int file)
{
  return saveimage_Close(file);
}

const SaveImageEntry* saveimage_Entry(int entry)
{
  return Valid(entry) ? &s_table[entry] : nullptr;
}

int saveimage_Count()
{
  return s_entries;
}

// ---------------------------------------------------------------------------------------------
// Block
// ---------------------------------------------------------------------------------------------
void saveimage_FetchBlock()
{
  handoffLoadFromVram();
}

// Accepts the block in three steps, checksum, layout and build, and a refusal at any of them
// leaves an empty table. The built flag goes up first, so a refused block is not checked again at
// each open.
int saveimage_Verify()
{
  SaveImage_bBuilt = 1;
  const uint32_t packed = g_handoffBlock.size;
  // An emptied save part (all zero) holds no files and is no damage; a packed size past the
  // block would sum past it, so such a block is no save either.
  const bool sums =
      packed == 0 || (packed <= static_cast<uint32_t>(HANDOFF_PAYLOAD_MAX) &&
                      g_handoffBlock.checksum == handoffChecksum(static_cast<int>(packed)));
  if (!sums)
  {
    std::printf("CheckSum checking ERROR!\n");
    FreeTable();
    return 0;
  }
  // An emptied save part (size 0) is a good, empty image.
  if (packed != 0 && !BlockHolds(packed))
  {
    std::printf("klvrn: the save in the block does not hold together; starting an empty one\n");
    FreeTable();
    return 0;
  }
  if (packed != 0 && !saveimage_Build())
  {
    FreeTable();
    return 0;
  }
  std::printf("Set the MCSaveData!\n");
  return 1;
}

// Relies on BlockHolds having checked the count and sizes. For two files the entries lie at 4 and
// 52 and the data starts at 100, without gaps and in table order.
int saveimage_Build()
{
  FreeTable();
  const int count = static_cast<int>(Word(Payload()));
  if (count <= 0)
    return 1;
  s_table = static_cast<SaveImageEntry*>(ee::HeapAlloc(count * sizeof(SaveImageEntry)));
  if (s_table == nullptr)
    return 0;
  std::memcpy(s_table, Payload() + 4, count * sizeof(SaveImageEntry));
  s_used = s_entries = count;
  const uint8_t* data = Payload() + 4 + count * ENTRY_BYTES;
  for (int i = 0; i < count; ++i)
  {
    SaveImageEntry& entry = s_table[i];
    // The pointer read from the block means nothing here and must not reach HeapFree.
    entry.data = nullptr;
    entry.position = 0;
    entry.inUse = 1;
    if (entry.size == 0)
      continue;
    auto* buffer = static_cast<uint8_t*>(ee::HeapAlloc(entry.size));
    if (buffer == nullptr)
    {
      // Entries from this one on hold no buffer of this build, so the shortened count keeps
      // FreeTable away from them.
      s_entries = i;
      return 0;
    }
    std::memcpy(buffer, data, entry.size);
    entry.data = buffer;
    data += entry.size;
  }
  return 1;
}

void saveimage_SetSizeAndChecksum(int size)
{
  handoffSetChecksum(size);
}

int saveimage_Pack()
{
  const int packed = handoffPackSave();
  if (packed < 0)
  {
    // The block keeps what it held before; the card keeps its save.
    std::printf("klvrn: the save image does not fit the save file; nothing packed\n");
    return 0;
  }
  // The pack has freed the table; size and checksum now describe the new content, and clearing the
  // flag below makes the next open rebuild from it. Without a table 0 is passed on, an empty save.
  saveimage_SetSizeAndChecksum(packed);
  std::printf("Set the MCSaveData!\n");
  SaveImage_bBuilt = 0;
  return 1;
}

// The options menu's card pages: the image into the block before a save, and a save loaded
// into the block read back into the game's files.
int optmenu_StoreSettings()
{
  // An image not built since the last pack is the block's already.
  return SaveImage_bBuilt ? saveimage_Pack() : 1;
}

void optmenu_TakeLoadedSave()
{
  // The old table goes and the valid flag goes up before the reads below, so opens are let through
  // and the first one rebuilds from the loaded block.
  FreeTable();
  SaveImage_bBuilt = 0;
  SaveImage_bValid = 1;
  operator_Read();
  audits_Read();
  highscore_Read();
}

int saveimage_CardKB()
{
  return CARD_KB;
}

void saveimage_Reset()
{
  FreeTable();
  SaveImage_bBuilt = 0;
  SaveImage_bValid = 0;
}

int handoffPackSave()
{
  if (s_table == nullptr)
    return 0;
  // Sized in a first pass, so a save that is too big returns before the block is touched.
  int live = 0;
  uint64_t bytes = 4;
  for (int i = 0; i < s_entries; ++i)
    if (s_table[i].inUse)
    {
      ++live;
      bytes += ENTRY_BYTES + uint64_t{s_table[i].size};
    }
  if (bytes > static_cast<uint64_t>(SAVEIMAGE_PACKED_MAX))
    return -1;
  uint8_t* out = Payload();
  const uint32_t count = static_cast<uint32_t>(live);
  std::memcpy(out, &count, 4);
  uint8_t* table = out + 4;
  uint8_t* data = table + live * ENTRY_BYTES;
  for (int i = 0; i < s_entries; ++i)
  {
    SaveImageEntry& entry = s_table[i];
    if (entry.inUse)
    {
      SaveImageEntry stored = entry;
      stored.position = 0;
      std::memcpy(table, &stored, sizeof stored);
      table += ENTRY_BYTES;
      if (entry.size > 0)
        std::memcpy(data, entry.data.get(), entry.size);
      data += entry.size;
    }
  }
  // The table is gone after this; a caller has to clear SaveImage_bBuilt, as saveimage_Pack does,
  // or opens find no files.
  FreeTable();
  return static_cast<int>(bytes);
}

void handoffClearSave()
{
  std::memset(reinterpret_cast<uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA, 0,
              SAVE_PART_CLEAR);
}

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------
void saveimage_Start()
{
  handoffBindPack(
      []
      {
        if (SaveImage_bBuilt)
          saveimage_Pack();
      });
  mcRefreshStatus();
  saveimage_FetchBlock();
  // With bVrv the save in the fetched block is kept as it is; the other paths clear it first.
  SaveImage_bValid = GSettings.bVrv ? 1 : 0;
  if (!SaveImage_bValid)
  {
    if (GSettings.bLoader)
    {
      std::printf("**QT**:load from Loader\n");
      handoffClearSave();
    }
    else
    {
      handoffClearSave();
      const int options = handoffLoadSave(SAVE_OPTION);
      const int save = handoffLoadSave(SAVE_KLVRN);
      // Defaults are set only when neither file loads. Loaded options without a save clear just
      // the save part; a loaded save without options is kept.
      if (options == -1 && save == -1)
      {
        handoffSetDefaults(1, 1);
        handoffClearSave();
        std::printf("**MC**:No memcard, or No speical directory!\n");
      }
      else if (save == -1)
      {
        handoffClearSave();
      }
    }
  }
  GetGameOptionInfo(g_stGameOptionInfo, OPTION_COPY);
}

// ---------------------------------------------------------------------------------------------
// Card checks
// ---------------------------------------------------------------------------------------------
int card_IsFormatted(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? g_mcSlots[slot].formatted : 0;
}

int card_HasTitleDir(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? g_mcSlots[slot].hasIcon : 0;
}

int card_CheckGameSave(int slot)
{
  char path[64];
  std::snprintf(path, sizeof path, "/%s/%s", mcGetTitle(), SaveFileTable[SAVE_KLVRN].name);
  const int fd = mcOpen(slot, path);
  std::printf("HasGameData: %d\n", fd);
  if (fd < 0)
    return 0;
  mcClose(fd);
  return 1;
}

int card_HasChanged()
{
  mcSync(1);
  return mcCardChanged(0);
}

int card_OpenFile(int slot, const char* path, int)
{
  mcSync(1);
  // The card layer's opens are read-only and take the whole path.
  return mcOpen(slot, path);
}

// Answers 1 when the slot's free space is 196 or less, and also for a slot out of range; 0 means
// more is free.
int mcHasRoom(int slot)
{
  if (slot < 0 || slot >= MC_SLOT_RECORDS)
    return 1;
  return g_mcSlots[slot].freeSpace <= saveimage_CardKB() ? 1 : 0;
}

int mcIsFormatted(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? g_mcSlots[slot].hasSave : 0;
}

// 1 for a slot in range whose wrongType is clear, 0 otherwise.
int mcIsFull(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS && !g_mcSlots[slot].wrongType ? 1 : 0;
}

int mcIsPresent(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? g_mcSlots[slot].present : 0;
}

// Direct mode stays on while the file is open: a failed open ends it here, a successful one relies
// on dfile_Close.
int dfile_Open(const char* name)
{
  sysfile_BeginDirect();
  const int file = ps2FileOpen(name, 1);
  if (file < 0)
    sysfile_EndDirect();
  return file;
}

int dfile_Read(int file, void* buffer, int length)
{
  return ps2FileRead(file, buffer, length);
}

int dfile_Close(int file)
{
  ps2FileClose(file);
  sysfile_EndDirect();
  return 1;
}
