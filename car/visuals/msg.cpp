// msg.cpp -- the message tables (see msg.h).
#include "car/visuals/msg.h"

#include <cstring>

#include "car/core/file.h"
#include "car/core/res.h"
#include "car/core/tex.h"

// Keeps one language's message file loaded and turns its six tables into lookups that answer an
// empty string for what they do not hold. msg_Init loads the default file, and msg_SyncLanguage
// swaps in another when g_language differs; both then run msg_Parse, which rebuilds the vectors in
// g_msg. The string vectors point into the loaded file or at fixed program text, so they have to
// be rebuilt whenever the file's contents change. msg_Get, msg_SectionEntry and msg_ListString
// read from those vectors.
int16_t g_language = 0;
// The last name is split in two literals because a hex escape takes in all the hex digits that
// follow, and the A of "AIS" would become part of it.
const char* const g_languageNames[MSG_LANGUAGE_COUNT] = {"ENGLISH",
                                                         "ESPA\x84OL",
                                                         "ITALIANO",
                                                         "DEUTSCH",
                                                         "NEDERLANDS",
                                                         "FRAN\x82"
                                                         "AIS"};
MessageState g_msg = {-1, -1, {}, {}, {}, {}, {}, {}, {}};

namespace
{
// Two zero bytes, so that the empty string also ends for a reader of two-byte text.
const uint8_t EMPTY[2] = {0, 0};
bool s_initialised = false;

const uint8_t* Text(const char* s)
{
  return reinterpret_cast<const uint8_t*>(s);
}

// The program's own wording for the memory-card messages, whatever the language.
struct Forced
{
  int entry;
  const char* text;
};
// Entry numbers have to stay below MSG_MIN_MESSAGES, the size that msg_Parse makes sure of; 234 is
// the highest that fits.
const Forced FORCED_MESSAGES[] = {
    {38, "PRESS THE    BUTTON TO CHANGE CONTROLS"},
    {93, " KB"},
    {94, " KB"},
    {95, "KB"},
    {105, "THIS VMU DOES NOT CONTAIN ANY KESH 7316 FILES."},
    {114, "NO VMU CAN BE FOUND IN THIS CONTROLLER. IF THERE IS A VMU IN THIS CONTROLLER MAKE SURE "
          "IT IS FIRMLY SEATED AND "},
    {115,
     "AN ACTIVE MEMORY CARD (PS2) HAS BEEN REMOVED. PLEASE REINSERT THE MEMORY CARD (PS2) AND "},
    {117, "THIS IS A DIFFERENT MEMORY CARD (PS2)."},
    {118, "PLEASE INSERT THE MEMORY CARD (PS2) CONTAINING THE FILE."},
    {119, "THIS MEMORY CARD (PS2) IS CORRUPTED."},
    {121, "UNKNOWN ERROR. MAKE SURE THE CONTROLLER AND THE MEMORY CARD (PS2) ARE CONNECTED "
          "PROPERLY."},
    {123, "THERE IS NOT ENOUGH SPACE ON THIS MEMORY CARD (PS2) FOR A KESH 7316 FILE."},
    {124, "INSERT OR SELECT A VMU WITH ENOUGH SPACE."},
    {135, "MEMORY CARD (PS2) IN SLOT "},
    {136, " WAS REMOVED.  YOU MUST REPLACE THE MEMORY CARD (PS2) TO RECORD YOUR PROGRESS WHEN THE "
          "GAME IS OVER."},
    {138, " ON MEMORY CARD (PS2)"},
    {162, "NO MEMORY CARD (PS2) DETECTED."},
    {163, "NO KESH 7316 PLAYER FILE DETECTED AND THERE IS NOT ENOUGH SPACE ON THE AVAILABLE MEMORY "
          "CARDS TO CREATE A PLAYER FILE."},
    {166, "MANAGE MEMORY CARDS"},
    {167, "MEMORY CARD (PS2)"},
    {171, "MEMORY CARD (PS2) FULL"},
    {177, "THIS MEMORY CARD (PS2) IS DAMAGED."},
    {178, "NO MEMORY CARD (PS2)"},
    {195, "ON MEMORY CARD (PS2)"},
    {196, "ON MEMORY CARD (PS2)"},
    {234, "GHOST SAVED ON MEMORY CARD %s"},
};
constexpr int FORCED_SECTION_ENTRY = 183;
constexpr const char* FORCED_SECTION_TEXT = "MEMORY CARD";

uint16_t Read16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p)
{
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The string at a file offset, or "" when it does not start and end inside the file.
const uint8_t* StringAt(const uint8_t* file, uint32_t bytes, uint32_t offset)
{
  if (offset >= bytes)
    return EMPTY;
  const uint8_t* s = file + offset;
  const uint32_t room = bytes - offset;
  if (s[0] == 0xFF)
  {
    // After the 0xFF mark the text is read in pairs from byte 1 and ends at a zero pair. Stepping
    // by two avoids a false end across two pairs: in FF 41 00 00 00 the end is found at k = 3, not
    // at 2.
    for (uint32_t k = 1; k + 1 < room; k += 2)
      if (s[k] == 0 && s[k + 1] == 0)
        return s;
    return EMPTY;
  }
  return std::memchr(s, 0, room) ? s : EMPTY;
}

// Reads one table's head at p: the count it says, and as many entries as the file holds.
struct Table
{
  uint32_t start; // offset of the first entry
  uint32_t count; // entries that lie inside the file
  uint32_t said;  // the count in the head
};

// Moves p past the table it reads, so the calls have to follow the order of the tables in the
// file.
Table ReadTable(const uint8_t* file, uint32_t bytes, uint32_t& p, uint32_t entrySize)
{
  Table t{0, 0, 0};
  if (p + 4 > bytes)
  {
    p = bytes;
    return t;
  }
  t.said = Read16(file + p);
  t.start = p + 4;
  // Two-byte tables are padded to an even count, which keeps the next head on a four-byte step: a
  // count of 3 moves p by 4 + 4 * 2 = 12, while count stays 3.
  const uint32_t entries = entrySize == 2 ? (t.said + 1) & ~1u : t.said;
  const uint32_t fit = (bytes - t.start) / entrySize;
  t.count = t.said < fit ? t.said : fit;
  const uint64_t next = uint64_t{t.start} + uint64_t{entries} * entrySize;
  // p is held at the end of the file, so after a table that runs over it the later ones find no
  // head and come out empty.
  p = next > bytes ? bytes : static_cast<uint32_t>(next);
  return t;
}

void Strings(std::vector<const uint8_t*>& out, const uint8_t* file, uint32_t bytes, const Table& t,
             size_t least)
{
  // Filled with EMPTY up to least even when the file has fewer entries, so that the forced entries
  // have a place to be written to.
  out.assign(t.count > least ? t.count : least, EMPTY);
  for (uint32_t k = 0; k < t.count; k++)
    out[k] = StringAt(file, bytes, Read32(file + t.start + 4 * k));
}

void Numbers(std::vector<uint16_t>& out, const uint8_t* file, const Table& t)
{
  out.resize(t.count);
  for (uint32_t k = 0; k < t.count; k++)
    out[k] = Read16(file + t.start + 2 * k);
}

const uint8_t* Entry(const std::vector<const uint8_t*>& table, long k)
{
  return k >= 0 && static_cast<size_t>(k) < table.size() ? table[static_cast<size_t>(k)] : EMPTY;
}
} // namespace

void msg_Init()
{
  if (s_initialised)
    return;
  s_initialised = true;
  g_msg.slot = res_Load(MSG_DEFAULT_FILE, 0, 0, 0, nullptr);
  // Records which file is loaded, so that the msg_SyncLanguage call below sees a difference from
  // g_language and switches at once.
  g_msg.language = MSG_DEFAULT_FILE;
  res_Retain(g_msg.slot);
  msg_Parse();
  msg_SyncLanguage();
}

void msg_SyncLanguage()
{
  if (g_msg.slot < 0 || g_language == g_msg.language || g_language < 0 ||
      g_language >= MSG_LANGUAGE_COUNT)
    return;
  res_EnsureLoaded(g_msg.language, g_language);
  g_msg.language = g_language;
  msg_Parse();
}

void msg_Parse()
{
  const auto* file =
      static_cast<const uint8_t*>(g_msg.slot >= 0 ? res_Buffer(g_msg.slot) : nullptr);
  // Without a file the size is 0 and all six tables come out empty; the forced wording is still
  // filled in.
  const uint32_t bytes = file ? res_GetBytes(g_msg.slot) : 0;
  uint32_t p = 0;
  const Table t1 = ReadTable(file, bytes, p, 4), t2 = ReadTable(file, bytes, p, 2),
              t3 = ReadTable(file, bytes, p, 4), t4 = ReadTable(file, bytes, p, 2),
              t5 = ReadTable(file, bytes, p, 2), t6 = ReadTable(file, bytes, p, 4);
  Strings(g_msg.messages, file, bytes, t1, MSG_MIN_MESSAGES);
  Numbers(g_msg.sections, file, t2);
  Strings(g_msg.sectionEntries, file, bytes, t3, MSG_MIN_SECTION_ENTRIES);
  Numbers(g_msg.lists, file, t4);
  Numbers(g_msg.listEntries, file, t5);
  Strings(g_msg.listStrings, file, bytes, t6, 0);
  const Table* tables[6] = {&t1, &t2, &t3, &t4, &t5, &t6};
  for (int i = 0; i < 6; i++)
    g_msg.counts[i] = static_cast<int>(tables[i]->count);
  // Runs after the file's strings are in place, so the program's wording replaces them again after
  // each language change.
  for (const Forced& f : FORCED_MESSAGES)
    g_msg.messages[static_cast<size_t>(f.entry)] = Text(f.text);
  g_msg.sectionEntries[FORCED_SECTION_ENTRY] = Text(FORCED_SECTION_TEXT);
}

const uint8_t* msg_Get(int m)
{
  return Entry(g_msg.messages, m);
}

const uint8_t* msg_SectionEntry(int section, int k)
{
  if (section < 0 || static_cast<size_t>(section) >= g_msg.sections.size())
    return EMPTY;
  // sections holds where each section starts: with starts 0 and 5, section 1 and k 2 read entry 7.
  // k is not held to the section's length, so a larger one reads on into the next section.
  return Entry(g_msg.sectionEntries, long{g_msg.sections[static_cast<size_t>(section)]} + k);
}

const uint8_t* msg_ListString(int list, int k)
{
  if (list < 0 || static_cast<size_t>(list) >= g_msg.lists.size())
    return EMPTY;
  // Two steps: the list's start plus k picks a number, and that number picks the string. With
  // start 4 and k 1, a 9 in listEntries[5] reads string 9.
  const long at = long{g_msg.lists[static_cast<size_t>(list)]} + k;
  if (at < 0 || static_cast<size_t>(at) >= g_msg.listEntries.size())
    return EMPTY;
  return Entry(g_msg.listStrings, g_msg.listEntries[static_cast<size_t>(at)]);
}

void res_OnPictureFree(void*) {}

// The set being linked is the file read last: its base name picks the track's special textures.
void res_MarkSpecialTextures(void* picture)
{
  tex_BindTrackSpecials(g_lastBaseName, static_cast<PictureRecord*>(picture));
}
