// physdata.cpp -- physics data: start-up of the tables, loading a difficulty's data files from
// the world file, the data-file parser and its reports, and the look-ups by craft and object.
#include "boat/sim/physdata.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boat/engine/collpart.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/obsys.h"
#include "boat/engine/util.h"
#include "boat/sim/game.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"

// The defaults that the live table is reset from at each difficulty load. The extra record at the
// end stays zero.
PhysData physdata_BuiltIn[PHYSDATA_RECORDS + 1];
PhysData* physdata_Table = nullptr;
int physdata_Count = 0;

uint32_t physdata_FlagsOf(const WorldOb* ob)
{
  // Boats (racers and the ambient craft) carry physics data: their contacts start collision
  // particles, of every material. The rest of the world has none.
  const WorldColl* coll = ob ? ob->coll.get() : nullptr;
  const GameColl* game = coll ? coll->game.get() : nullptr;
  // A missing object, collider or game record gives no flags.
  return game && game->ident.type == COLL_RACER ? PHYSDATA_COLLISION_PARTICLES : 0u;
}
// -1 means that no difficulty has been loaded, so the first valid request cannot match it and be
// passed over.
int physdata_Difficulty = -1;

namespace
{
constexpr int NAME_FIELDS = 5;
constexpr int DATA_FILE_NAME_LENGTH = 11;
constexpr int32_t PHYSDATA_FORMAT = 1;
constexpr int FPU_MODE_PHYSICS = 2;

// The live table and the names' buffers are static: they must outlive every track, and the
// level heap goes back whole when a track is released.
PhysData s_live[PHYSDATA_RECORDS];
// One buffer per record and name field. The built-in and live records point at the same buffers,
// so a name changed through one table is changed in the other too.
char s_names[PHYSDATA_RECORDS][NAME_FIELDS][PHYSDATA_NAME_BYTES];

// The floating-point mode the physics data are computed in, the caller's put back after.
class FpuModeScope
{
public:
  // Because the destructor restores the mode, early returns put it back as well.
  FpuModeScope() : m_saved(gameinit_GetFPUMode()) { gameinit_SetFPUMode(FPU_MODE_PHYSICS); }
  ~FpuModeScope() { gameinit_SetFPUMode(m_saved); }
  // A copy would restore the mode a second time, possibly after someone else had changed it.
  FpuModeScope(const FpuModeScope&) = delete;
  FpuModeScope& operator=(const FpuModeScope&) = delete;

private:
  int m_saved;
};

// Returns the address of the pointer, so that physdata_Init can redirect it. k also picks the
// column in s_names and must be 0 to 4.
console::ee::Ptr32<char>* NameField(PhysData* record, int k)
{
  console::ee::Ptr32<char>* fields[NAME_FIELDS] = {&record->name, &record->waterCollisionMesh,
                                                   &record->shadowTexture, &record->sprayMesh,
                                                   &record->dataFileName};
  return fields[k];
}

// A zero-filled 12-byte copy of at most 11 characters (a shorter name is not read past).
void CopyName(char* buffer, const char* name)
{
  // The clearing supplies the closing zero and turns a null name into an empty string.
  std::memset(buffer, 0, PHYSDATA_NAME_BYTES);
  if (!name)
    return;
  for (int i = 0; i < PHYSDATA_NAME_BYTES - 1 && name[i]; ++i)
    buffer[i] = name[i];
}

// A null name counts as length 0. Callers take any length other than 11 to mean that the record
// has no data file.
int DataFileNameLength(const PhysData& record)
{
  return record.dataFileName ? util_StrLen(record.dataFileName.get()) : 0;
}

// ---- reports ---------------------------------------------------------------------------------

void ReportBegin(const char* fileName)
{
  std::printf("ERROR in physics data file '%s'.\n", fileName);
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
__attribute__((format(printf, 1, 2))) void ReportLine(const char* format, ...)
{
  std::printf("      --> ");
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
}

void ReportSkipped(const char* fileName, const char* text)
{
  ReportBegin(fileName);
  ReportLine("%s", text);
  ReportLine("Value skipped.");
}

void ReportRemainder(const char* fileName)
{
  ReportBegin(fileName);
  ReportLine("Remainder of file skipped.");
}

// The zero byte ending the text at p, or null when none lies before end.
const uint8_t* TextEnd(const uint8_t* p, const uint8_t* end)
{
  // The test comes first because a negative difference would turn into a huge length.
  const void* zero = p < end ? std::memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
  return static_cast<const uint8_t*>(zero);
}

const PhysKeyword* FindKeyword(const char* keyword)
{
  // The keyword table ends with an entry whose keyword is null.
  for (const PhysKeyword* k = physdata_Keywords; k->keyword; ++k)
    if (util_StrICmp(k->keyword, keyword) == 0)
      return k;
  return nullptr;
}

// Assembled byte by byte, since values follow strings of any length and need not be aligned.
uint32_t ReadLe32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One entry's value as read.
struct Value
{
  int type; // 0 string, 1 float
  char text[PHYSDATA_MAX_TEXT + 1];
  float number;
};

// Applies one entry with a value to the current record (steps of the selection and keywords).
void ApplyEntry(const char* keyword, const Value& value, const char* fileName, PhysData** current)
{
  // The selection is handled before the keyword table: it stores no value but decides which record
  // the following entries change.
  if (util_StrICmp(keyword, "SELECT_BOAT") == 0)
  {
    if (value.type != 0)
    {
      ReportBegin(fileName);
      ReportLine("%s parameter must be quoted string.", "SELECT_BOAT");
      ReportLine("Value skipped.");
      return;
    }
    *current = physdata_FindBoat(value.text);
    // An unknown boat leaves no current record, so the entries after it are reported and skipped
    // until a known boat is selected.
    if (!*current)
    {
      ReportBegin(fileName);
      ReportLine("Specified boat [%s] is unknown.", value.text);
      ReportLine("Value skipped.");
    }
    else if (util_StrICmp((*current)->dataFileName.get(), fileName) != 0)
    {
      // Kept as the current record: the shipped files name only their own craft.
      ReportBegin(fileName);
      ReportLine("Specified boat [%s] is incorrect for this R2P.", value.text);
      ReportLine("Value skipped.");
    }
    return;
  }
  if (!*current)
  {
    ReportSkipped(fileName, "No boat name has been specified.");
    return;
  }
  const PhysKeyword* k = FindKeyword(keyword);
  if (!k)
  {
    ReportBegin(fileName);
    ReportLine("Keyword [%s] unrecognized.", keyword);
    ReportLine("Value skipped.");
    return;
  }
  if (value.type != 1)
  {
    ReportBegin(fileName);
    ReportLine("Keyword [%s] requires a float parameter.", keyword);
    ReportLine("Value skipped.");
    return;
  }
  // The offset counts bytes from the start of PhysData, and the field there is written as a float,
  // so a table entry must point at a float member.
  float* field = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(*current) + k->offset);
  // Only a real change is counted: a field at 2.0 that is given 2.5 twice raises changeCount once.
  if (*field != value.number)
  {
    *field = value.number;
    ++(*current)->changeCount;
  }
}
} // namespace

int physdata_Init()
{
  FpuModeScope fpu;
  physdata_Difficulty = -1;
  for (int i = 0; i < PHYSDATA_RECORDS; ++i)
    physdata_MakeDefaultRecord(&physdata_BuiltIn[i], i);
  // Its null name marks the end for code that walks the table by name.
  physdata_BuiltIn[PHYSDATA_RECORDS] = PhysData{};
  int count = 0;
  // Counting stops at the first record without a name; records after it are not used.
  for (; count < PHYSDATA_RECORDS && physdata_BuiltIn[count].name; ++count)
    for (int k = 0; k < NAME_FIELDS; ++k)
    {
      console::ee::Ptr32<char>* field = NameField(&physdata_BuiltIn[count], k);
      // The names move into writable buffers because phys_LoadData later changes a character in
      // the file names. Afterwards none of a counted record's five name pointers is null.
      CopyName(s_names[count][k], field->get());
      *field = s_names[count][k];
    }
  physdata_Count = count;
  physdata_Table = s_live;
  std::printf("Allocated %i bytes for physics data tables.\n",
              static_cast<int>(count * sizeof(PhysData)));
  // Must follow the redirection above, so that the live records take over the pointers into
  // s_names.
  std::memcpy(static_cast<void*>(s_live), physdata_BuiltIn, count * sizeof(PhysData));
  return 1;
}

// Returns the difficulty in force before the call, also when the request is out of range or
// already loaded. force reloads the same difficulty.
int phys_LoadData(int difficulty, int force)
{
  FpuModeScope fpu;
  const int previous = physdata_Difficulty;
  // The range is limited to one digit because the difficulty becomes a single character of the
  // file names.
  if (difficulty < 0 || difficulty > 9 || (!force && difficulty == physdata_Difficulty))
    return previous;
  physdata_Difficulty = difficulty;
  // Difficulty 3 puts '3' into the eleventh character. The buffers are shared, so the copy below
  // keeps the new names, and the parser can compare them with the name of the file being read.
  for (int i = 0; i < physdata_Count; ++i)
    if (DataFileNameLength(physdata_Table[i]) == DATA_FILE_NAME_LENGTH)
      physdata_Table[i].dataFileName[DATA_FILE_NAME_LENGTH - 1] =
          static_cast<char>('0' + difficulty);
  // Starts again from the defaults, so that values and change counts from the previous
  // difficulty's files do not linger.
  std::memcpy(static_cast<void*>(physdata_Table), physdata_BuiltIn,
              physdata_Count * sizeof(PhysData));
  // A file that is missing or refused changes nothing, and the loop goes on with the next record.
  for (int i = 0; i < physdata_Count; ++i)
    if (DataFileNameLength(physdata_Table[i]) == DATA_FILE_NAME_LENGTH &&
        physdata_Load(physdata_Table[i].dataFileName.get()) != 0)
      std::printf("Physics override data NOT read for '%s'.\n", physdata_Table[i].name.get());
  return previous;
}

// Returns 0 when the file was parsed, even if entries in it were skipped, 1 when it is missing or
// does not load, 2 for another format and 3 for a name that is not 11 characters long.
int physdata_Load(const char* name)
{
  if (!name || util_StrLen(name) != DATA_FILE_NAME_LENGTH)
    return 3;
  // Asked first so that a difficulty without its file loads quietly.
  if (!obsys_Exists(name))
    return 1;
  // Released on every path after this point. The parser copies the values out, so nothing refers
  // to the object afterwards.
  const ObjectMark mark = obsys_GetMark();
  const auto* object = static_cast<const uint8_t*>(obsys_Load(name));
  if (!object)
  {
    obsys_Release(mark);
    return 1;
  }
  // The loader's header lies directly before the data; the low 24 bits of its word give the size.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(object) - 1;
  const uint32_t size = header->kindSize & 0x00FFFFFF;
  // A header cut short reads as zeros.
  uint8_t head[8] = {};
  std::memcpy(head, object, size < 8 ? size : 8);
  const auto format = static_cast<int32_t>(ReadLe32(head));
  // An empty object reads as format 0 and is refused here.
  if (format != PHYSDATA_FORMAT)
  {
    std::printf("ERROR: Physics data file '%s' has unsupported format code %i.\n", name,
                static_cast<int>(format));
    obsys_Release(mark);
    return 2;
  }
  // Entries begin after the two 4-byte words for format and count. The size test keeps the
  // unsigned subtraction from wrapping on a short file.
  physdata_ParseFile(object + 8, ReadLe32(head + 4), name, size > 8 ? size - 8 : 0);
  obsys_Release(mark);
  return 0;
}

// An entry is a keyword with its zero, a type byte and a value, either text with its zero or four
// bytes. A three-letter keyword with a float takes 3 + 1 + 1 + 4 = 9 bytes. The count comes from
// the file, so every read is also checked against end.
void physdata_ParseFile(const uint8_t* entries, uint32_t count, const char* fileName, uint32_t size)
{
  const uint8_t* p = entries;
  const uint8_t* const end = entries + size;
  // The selection carries over from entry to entry and starts empty, so a boat must be selected
  // before any value.
  PhysData* current = nullptr;
  for (uint32_t i = 0; i < count; ++i)
  {
    // 1. The keyword.
    if (p < end && *p == 0)
    {
      ReportBegin(fileName);
      ReportLine("Void keyword.");
      ReportLine("Remainder of file skipped.");
      return;
    }
    const uint8_t* keywordEnd = TextEnd(p, end);
    // The type byte after the keyword's zero must also lie inside the data.
    if (!keywordEnd || keywordEnd + 1 >= end)
    {
      ReportRemainder(fileName);
      return;
    }
    const auto* keyword = reinterpret_cast<const char*>(p);
    const size_t keywordLength = static_cast<size_t>(keywordEnd - p);
    const int type = keywordEnd[1];
    p = keywordEnd + 2;
    // 2. A keyword too long: its value is stepped over.
    if (keywordLength > PHYSDATA_MAX_TEXT)
    {
      ReportBegin(fileName);
      ReportLine("Keyword length too long [%s].", keyword);
      ReportLine("Maximum length is %i.", PHYSDATA_MAX_TEXT);
      // Only text and floats have a length that can be worked out here. With any other type the
      // next entry cannot be found, so reading stops.
      const uint8_t* valueEnd = type == 0 ? TextEnd(p, end) : nullptr;
      if (type == 0 && valueEnd)
        p = valueEnd + 1;
      else if (type == 1 && end - p >= 4)
        p += 4;
      else
      {
        ReportLine("Remainder of file skipped.");
        return;
      }
      ReportLine("Value skipped.");
      continue;
    }
    char held[PHYSDATA_MAX_TEXT + 1];
    // The length was checked above, so the text and its zero fit the buffer.
    std::memcpy(held, keyword, keywordLength + 1);
    // 3. The value by its type byte.
    Value value{};
    value.type = type;
    if (type == 0)
    {
      const uint8_t* valueEnd = TextEnd(p, end);
      if (!valueEnd)
      {
        ReportRemainder(fileName);
        return;
      }
      const size_t length = static_cast<size_t>(valueEnd - p);
      const auto* text = reinterpret_cast<const char*>(p);
      // Moved past the text before the length check, so that skipping an overlong value continues
      // at the next entry.
      p = valueEnd + 1;
      if (length > PHYSDATA_MAX_TEXT)
      {
        ReportBegin(fileName);
        ReportLine("Parameter string length too long [%s].", text);
        ReportLine("Maximum length is %i.", PHYSDATA_MAX_TEXT);
        ReportLine("Value skipped.");
        continue;
      }
      std::memcpy(value.text, text, length + 1);
    }
    else if (type == 1)
    {
      if (end - p < 4)
      {
        ReportRemainder(fileName);
        return;
      }
      // The bytes 00 00 80 3F give 0x3F800000, which is 1.0 as a float.
      const uint32_t bits = ReadLe32(p);
      std::memcpy(&value.number, &bits, 4);
      p += 4;
    }
    else
    {
      ReportBegin(fileName);
      ReportLine("Invalid data type [%i].", type);
      ReportLine("Remainder of file skipped.");
      return;
    }
    // 4-6. Selection and keywords.
    ApplyEntry(held, value, fileName, &current);
  }
}

PhysData* physdata_FindBoat(const char* boatName)
{
  if (!boatName || !physdata_Table)
    return nullptr;
  // Case is ignored. The result points into the live table: the pointer lasts, but the next
  // difficulty load rewrites the record's values.
  for (int i = 0; i < physdata_Count; ++i)
    if (util_StrICmp(physdata_Table[i].name.get(), boatName) == 0)
      return &physdata_Table[i];
  return nullptr;
}

const char* physdata_FindObject(const char* objectName)
{
  if (!objectName || !physdata_Table || util_StrLen(objectName) != DATA_FILE_NAME_LENGTH)
    return nullptr;
  // The last character is left out because it holds the difficulty digit: "pABCDEFGHI0" finds the
  // record whose file is now "pABCDEFGHI3". physcraft_Create relies on this to find a craft's boat
  // at any difficulty.
  for (int i = 0; i < physdata_Count; ++i)
    if (physdata_Table[i].dataFileName && util_StrNICmp(physdata_Table[i].dataFileName.get(),
                                                        objectName, DATA_FILE_NAME_LENGTH - 1) == 0)
      return physdata_Table[i].name.get();
  return nullptr;
}
