// mcwrite.cpp -- the shared save files of the title directory on card 0: the directory's
// creation (marker, icon, placeholders, icon description), a file's replacement and its read.
#include "car/profiles/mcsave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/ee/mc.h"
#include "port/handoff.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "port/bgm_rpc_ee.h"
#endif
#include "port/ps2File.h"
#include "port/ps2memcard.h"

namespace
{
namespace ee = console::ee;
namespace hw = console::hw;

constexpr int CHUNK = 1024;
constexpr int ICON_SIZE = 5566;
constexpr int ICON_SYS_SIZE = 964;
constexpr int OPEN_WRITE = 0x202;
constexpr const char* ICON_NAME = "zor3.ico";
constexpr const char* TITLE_TEXT = "Corvale Arcade Trovelle 3";
// This program's own game save: its existence decides whether a placeholder is still there.
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
constexpr int OWN_SAVE = SAVE_KLVRN;
#else
constexpr int OWN_SAVE = SAVE_ZELVO;
#endif

int32_t s_transferError = 0;

// Waits for the operation just started; its result, or the refusal of the call.
int Finish(int call)
{
  if (call != 0)
    return call < 0 ? call : -1;
  int cmd = 0, result = 0;
  if (sceMcSync(0, &cmd, &result) != 1)
    return -1;
  return result;
}

void CardPath(char* out, size_t size, const char* name)
{
  std::snprintf(out, size, "/%s/%s", mcGetTitle(), name);
}

int Open(int card, const char* path, int mode)
{
  mcSync(1);
  return Finish(ee::McOpen(card, 0, path, mode));
}

int Close(int fd)
{
  mcSync(1);
  return Finish(ee::McClose(fd));
}

void Delete(int card, const char* path)
{
  mcSync(1);
  (void)Finish(ee::McDelete(card, 0, path));
}

bool Exists(int card, const char* path)
{
  const int fd = Open(card, path, hw::MC_OPEN_READ);
  if (fd < 0)
    return false;
  Close(fd);
  return true;
}

// Free clusters of card as it answers now, or -1 without a formatted card.
int FreeClusters(int card)
{
  mcSync(1);
  int type = 0, free = 0, format = 0;
  const int info = Finish(sceMcGetInfo(card, 0, &type, &free, &format));
  if ((info != 0 && info != hw::MC_RES_CHANGED_CARD) || !format)
    return -1;
  return free;
}

// Clusters of the file at path, 0 when there is none.
int FileClusters(int card, const char* path)
{
  mcSync(1);
  static hw::McDirEntry entry;
  if (Finish(sceMcGetDir(card, 0, path, 0, 1, &entry)) != 1 || !(entry.attr & hw::MC_ATTR_FILE))
    return 0;
  return static_cast<int>((entry.size + CHUNK - 1) / CHUNK);
}

// Writes size bytes to path as a new file beside the old one, then puts it in the old one's
// place in one step: a card pulled at any moment leaves the old file or the new one, whole. A
// card without room for both is found before anything is written. A reserve file, when given,
// holds room kept for this one: its clusters count as free, and it goes once the room is known.
// 1 when written and in place.
int WriteFile(int card, const char* path, const void* data, int size, const char* reserve = nullptr)
{
  char fresh[72];
  std::snprintf(fresh, sizeof fresh, "%s.new", path);
  // One a pulled card left behind would be written into, not replaced.
  Delete(card, fresh);
  // The new file's clusters, and one more for its directory entry.
  const int needed = (size + CHUNK - 1) / CHUNK + 1;
  int free = FreeClusters(card);
  if (free >= 0 && reserve)
    free += FileClusters(card, reserve);
  if (free < needed)
  {
    std::printf("Not enough room on the memory card for %s (%d KB free, %d KB needed)\n", path,
                free < 0 ? 0 : free, needed);
    return 0;
  }
  if (reserve)
    Delete(card, reserve);
  const int fd = Open(card, fresh, OPEN_WRITE);
  if (fd < 0)
    return 0;
  const int written = mcWriteChunks(fd, data, size);
  const int closed = Close(fd);
  if (!written || closed < 0)
  {
    Delete(card, fresh);
    return 0;
  }
  const char* name = std::strrchr(path, '/');
  mcSync(1);
  if (Finish(ee::McRename(card, 0, fresh, name ? name + 1 : path)) != 0)
  {
    Delete(card, fresh);
    return 0;
  }
  return 1;
}

void PutU32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}

void PutF32(uint8_t* p, float v)
{
  std::memcpy(p, &v, 4);
}

void BuildIconSys(uint8_t* out)
{
  std::memset(out, 0, ICON_SYS_SIZE);
  std::memcpy(out, "PS2D", 4);
  // The second title line starts after "... Arcade".
  const char* arcade = std::strstr(TITLE_TEXT, "Arcade");
  const auto firstLine = static_cast<uint16_t>(2 * (arcade - TITLE_TEXT + 6));
  std::memcpy(out + 6, &firstLine, 2);
  PutU32(out + 12, 96);
  const uint32_t colours[4][4] = {
      {128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 128, 0}};
  const float lightDir[3][4] = {
      {0.5f, 0.5f, 0.5f, 0}, {0, -0.4f, -0.1f, 0}, {-0.5f, -0.5f, 0.5f, 0}};
  const float lightColour[3][4] = {
      {0.48f, 0.48f, 0.03f, 0}, {0.5f, 0.33f, 0.2f, 0}, {0.14f, 0.14f, 0.38f, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      PutU32(out + 16 + 16 * i + 4 * k, colours[i][k]);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k)
    {
      PutF32(out + 80 + 16 * i + 4 * k, lightDir[i][k]);
      PutF32(out + 128 + 16 * i + 4 * k, lightColour[i][k]);
    }
  for (int k = 0; k < 3; ++k)
    PutF32(out + 176 + 4 * k, 0.5f);
  mcAsciiToSjis(TITLE_TEXT, out + 192);
  for (int off : {260, 324, 388})
    std::memcpy(out + off, ICON_NAME, std::strlen(ICON_NAME));
}

// The placeholder of a table entry: "sav" becomes "mc", but the classic games' file keeps its
// own name.
void PlaceholderName(int index, char* out, size_t size)
{
  const char* name = SaveFileTable[index].name;
  if (index == SAVE_QTGAMES)
  {
    std::snprintf(out, size, "%s", name);
    return;
  }
  const int stem = static_cast<int>(std::strlen(name)) - 3;
  std::snprintf(out, size, "%.*smc", stem, name);
}
} // namespace

int mcAsciiCharToSjis(int c)
{
  static const uint16_t OTHERS[][2] = {
      {0x20, 0x8140}, {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190},
      {0x25, 0x8193}, {0x26, 0x8195}, {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A},
      {0x2A, 0x8196}, {0x2B, 0x817B}, {0x2C, 0x8143}, {0x2D, 0x817C}, {0x2E, 0x8144},
      {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147}, {0x3C, 0x8171}, {0x3D, 0x8181},
      {0x3E, 0x8172}, {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D}, {0x5C, 0x818F},
      {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x8165}, {0x7B, 0x816F},
      {0x7C, 0x8162}, {0x7D, 0x8170}, {0x7E, 0x8150}};
  if (c >= '0' && c <= '9')
    return 0x824F + (c - '0');
  if (c >= 'A' && c <= 'Z')
    return 0x8260 + (c - 'A');
  if (c >= 'a' && c <= 'z')
    return 0x8281 + (c - 'a');
  for (const auto& pair : OTHERS)
    if (pair[0] == c)
      return pair[1];
  std::printf("bad ASCII code 0x%x\n", static_cast<unsigned>(c));
  return 0;
}

void mcAsciiToSjis(const char* text, uint8_t* out)
{
  for (; *text; ++text)
  {
    const int code = mcAsciiCharToSjis(static_cast<unsigned char>(*text));
    *out++ = static_cast<uint8_t>(code >> 8);
    *out++ = static_cast<uint8_t>(code);
  }
  out[0] = 0;
  out[1] = 0;
}

int mcWriteChunks(int fd, const void* data, int size)
{
  mcSync(1);
  s_transferError = 0;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0)
  {
    const int piece = std::min(size, CHUNK);
    const int result = Finish(ee::McWrite(fd, p, piece));
    if (result < 0)
    {
      s_transferError = 1;
      return 0;
    }
    p += piece;
    size -= piece;
  }
  return 1;
}

int mcCopyIcon(int card, const char* icon, const char* dest)
{
  char name[64];
  std::snprintf(name, sizeof name, "ps2data\\%s", icon);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // Outside the loading batches: a replayed batch holds no icon, and a recording keeps none.
  sysfile_BeginDirect();
#endif
  const int file = ps2FileOpen(name, 1);
  static uint8_t bytes[ICON_SIZE];
  std::memset(bytes, 0, sizeof bytes);
  if (file >= 0)
  {
    ps2FileRead(file, bytes, ICON_SIZE);
    ps2FileClose(file);
  }
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  sysfile_EndDirect();
#endif
  if (file < 0)
    return 0;
  return WriteFile(card, dest, bytes, ICON_SIZE);
}

void mcCreatePlaceholders(int card)
{
  static const uint8_t zeros[CHUNK] = {};
  for (int i = 0; i < SAVE_FILE_COUNT; ++i)
  {
    char name[16], path[64];
    PlaceholderName(i, name, sizeof name);
    CardPath(path, sizeof path, name);
    // A file already there may be another program's save (the classic games' file has no
    // placeholder name of its own): it is never replaced by zeros.
    if (Exists(card, path))
      continue;
    const int fd = Open(card, path, OPEN_WRITE);
    if (fd < 0)
      continue;
    for (int left = static_cast<int>(SaveFileTable[i].size); left > 0; left -= CHUNK)
      if (!mcWriteChunks(fd, zeros, std::min(left, CHUNK)))
        break;
    Close(fd);
  }
}

int mcCreateTitleDir(int card)
{
  const char* title = mcGetTitle();
  mcSync(1);
  const int made = Finish(ee::McMkdir(card, 0, title));
  if (made != 0 && made != hw::MC_RES_NO_ENTRY)
    return 0;
  char path[64];
  CardPath(path, sizeof path, title);
  static const char MARKER[9] = "VEXLORIN";
  if (!WriteFile(card, path, MARKER, sizeof MARKER))
    return 0;
  std::snprintf(path, sizeof path, "%s/%s", title, ICON_NAME);
  if (!mcCopyIcon(card, ICON_NAME, path))
    return 0;
  mcCreatePlaceholders(card);
  uint8_t iconSys[ICON_SYS_SIZE];
  BuildIconSys(iconSys);
  std::snprintf(path, sizeof path, "%s/icon.sys", title);
  if (!WriteFile(card, path, iconSys, ICON_SYS_SIZE))
    return 0;
  if (card >= 0 && card < MC_SLOT_RECORDS)
    g_mcSlots[card].hasIcon = 1;
  return 1;
}

int mcWriteSaveFile(const SaveFileEntry& entry, const void* data, int size)
{
  if (!g_mcSlots[0].hasIcon && !mcCreateTitleDir(0))
    return 0;
  char path[64], placeholder[64];
  CardPath(path, sizeof path, SaveFileTable[OWN_SAVE].name);
  // Until this program's own save exists, the entry's placeholder holds its room.
  const bool reserved = !Exists(0, path);
  if (reserved)
  {
    char name[16];
    const int stem = static_cast<int>(std::strlen(entry.name)) - 3;
    std::snprintf(name, sizeof name, "%.*smc", stem, entry.name);
    CardPath(placeholder, sizeof placeholder, name);
  }
  CardPath(path, sizeof path, entry.name);
  if (!WriteFile(0, path, data, size, reserved ? placeholder : nullptr))
    return 0;
  mcRememberTitleEntry();
  return 1;
}

int mcLoadSaveFile(const char* name, void* buffer, int size)
{
  if (!mcRememberTitleEntry())
    return 0;
  char path[64];
  CardPath(path, sizeof path, name);
  const int fd = mcOpen(0, path);
  if (fd < 0)
    return 0;
  const int read = mcRead(fd, buffer, size);
  const int closed = Close(fd);
  return read == 1 && closed >= 0 ? 1 : 0;
}

int handoffSaveToCard(int file)
{
  auto* block = reinterpret_cast<uint8_t*>(&g_handoffBlock);
  if (file == SAVE_OPTION)
    return mcWriteSaveFile(SaveFileTable[SAVE_OPTION], block, HANDOFF_OPTION_AREA) ? 1 : -1;
  if (file == OWN_SAVE)
    return mcWriteSaveFile(SaveFileTable[OWN_SAVE], block + HANDOFF_OPTION_AREA,
                           static_cast<int>(SaveFileTable[OWN_SAVE].size) - HANDOFF_OPTION_AREA)
               ? 1
               : -1;
  // Another program's file is never written from here.
  return -1;
}

int mcFormatCard(int card)
{
  mcSync(1);
  int formatted = 0;
  if (ee::McFormat(card, 0) == 0)
  {
    int cmd = 0, result = -1;
    if (sceMcSync(0, &cmd, &result) == 1 && cmd == hw::MC_FUNC_FORMAT)
    {
      formatted = result == 0 ? 1 : 0;
      if (card >= 0 && card < MC_SLOT_RECORDS)
      {
        g_mcSlots[card].formatted = formatted;
        g_mcSlots[card].freeSpace = 8000;
      }
    }
  }
  return formatted;
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
int mcCheckFormatted(int card)
{
  return mcFormatCard(card);
}
#endif
