// msg.h -- the message tables of the current language: the language's message file loaded as a
// data set and held, its six tables turned into string tables apart from the file (whose offset
// words stay as they are), the in-place switch when the language changes, and the console's own
// wording forced into fixed entries.
#pragma once

#include <cstdint>
#include <vector>

constexpr int MSG_LANGUAGE_COUNT = 6;
constexpr int MSG_DEFAULT_FILE = 5;
constexpr int MSG_MIN_MESSAGES = 235;        // message 234 is always written
constexpr int MSG_MIN_SECTION_ENTRIES = 184; // table 3 entry 183 is always written

// The language value the options copy in (an index of the message files, 0-5).
extern int16_t g_language;
extern const char* const g_languageNames[MSG_LANGUAGE_COUNT];

struct MessageState
{
  int slot;     // the data-set slot holding the file, -1 before the first load
  int language; // the language whose file is loaded
  // Tables 1, 3 and 6 as strings (a bad offset gives ""), tables 2, 4 and 5 as numbers; each
  // table keeps the file's count apart from the room the forced entries need.
  std::vector<const uint8_t*> messages, sectionEntries, listStrings;
  std::vector<uint16_t> sections, lists, listEntries;
  int counts[6];
};
extern MessageState g_msg;

void msg_Init();
void msg_SyncLanguage();
void msg_Parse();
// Message m; entry k of section s; position k of list l. "" for what the tables do not hold.
const uint8_t* msg_Get(int m);
const uint8_t* msg_SectionEntry(int section, int k);
const uint8_t* msg_ListString(int list, int k);
void res_OnPictureFree(void* picture);
void res_MarkSpecialTextures(void* picture);
