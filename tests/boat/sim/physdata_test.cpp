// physdata_test.cpp -- the physics data tables, their start-up, loading a difficulty from the
// world file, the data-file parser's reports and effects, and the look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/sim/physdata.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkphysdata/physdata_builder.h"

namespace
{
using r2build::Bytes;

// Finds the field through physdata_Keywords, so a test can name any float in a record by its
// keyword. The walk stops at the entry whose keyword is null, and the match is case-sensitive,
// unlike the parser's.
float Field(const PhysData& record, const char* keyword)
{
  for (const PhysKeyword* k = physdata_Keywords; k->keyword; ++k)
    if (std::strcmp(k->keyword, keyword) == 0)
    {
      float v;
      // The offset is in bytes from the start of the record: MASS at 40 reads bytes 40 to 43.
      // Copying the bytes avoids reading the record through a pointer of another type.
      std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + k->offset, 4);
      return v;
    }
  // ADD_FAILURE does not leave the function, so the test is marked failed and carries on with 0.
  ADD_FAILURE() << "no keyword " << keyword;
  return 0;
}

// Returns a reference into the live table, so it shows whatever later parses and loads do to the
// record. An unknown craft fails the test but yields record 0, which keeps callers from
// dereferencing null.
PhysData& Record(const char* craft)
{
  PhysData* r = physdata_FindBoat(craft);
  EXPECT_NE(r, nullptr) << craft;
  return r ? *r : physdata_Table[0];
}

// The modes the game's floating-point mode mirror was left in, one per change asked for.
std::vector<int> s_modes;

// Call it just before the step under test: the list is emptied first, so it then holds that step's
// mode changes alone. The callback captures nothing because s_modes lives at namespace scope.
void WatchModes()
{
  s_modes.clear();
  gameinit_SetFPUModeWatch([](int mode) { s_modes.push_back(mode); });
}

// A fresh engine and game flow with the tables set up; a world file of these objects open.
void Start(const std::vector<r2build::Entry>& objects = {})
{
  r2test::Reset();
  boat_game::Reset();
  if (!objects.empty())
  {
    r2test::WriteR2("physics.r2", objects);
    // ASSERT_EQ needs a function that returns void, and on failure it leaves Start rather than the
    // calling test.
    ASSERT_EQ(r2_Open("physics.r2"), 1);
  }
  obsys_Init();
  // physdata_Init prints a line about its allocation, which is swallowed here. Google Test allows
  // one stdout capture at a time, so Start must not be called while a test is capturing.
  testing::internal::CaptureStdout();
  physdata_Init();
  testing::internal::GetCapturedStdout();
}

// The entries of a text's first object, without the format code and count.
Bytes EntriesOf(const std::string& text, uint32_t* count)
{
  // Runs the text through the same builder that makes the data files, so the entries have the
  // builder's encoding rather than a hand-written one.
  std::vector<physbuild::File> files;
  std::string error;
  EXPECT_TRUE(physbuild::ParseText(text, &files, &error)) << error;
  // EXPECT_TRUE above does not stop on a parse error; at(0) then throws if there is no file, where
  // files[0] would be undefined behaviour.
  Bytes bytes = physbuild::Encode(files.at(0));
  *count = static_cast<uint32_t>(files[0].items.size());
  // The first eight bytes are the four-byte format code and the four-byte count, which
  // physdata_ParseFile does not take as part of its entries.
  return Bytes(bytes.begin() + 8, bytes.end());
}

// The closing zero is what ends a keyword or string for the parser. Cases that need an
// unterminated one spell out raw bytes instead.
Bytes Text(const std::string& s)
{
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// The left side is taken by value and appended to, so shared pieces such as select and mass stay
// unchanged when cases are built from them.
Bytes operator+(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Layout is keyword, zero, type byte 1, then the float's four bytes in the host's order. MASS with
// a value takes 4 + 1 + 1 + 4 = 10 bytes.
Bytes FloatEntry(const std::string& keyword, float v)
{
  Bytes b = Text(keyword);
  b.push_back(1);
  uint8_t bits[4];
  std::memcpy(bits, &v, 4);
  b.insert(b.end(), bits, bits + 4);
  return b;
}

// Type byte 0 marks a zero-terminated string value. SELECT_BOAT with "Der Izuriv" takes 11 + 1 + 1
// + 10 + 1 = 24 bytes.
Bytes StringEntry(const std::string& keyword, const std::string& value)
{
  Bytes b = Text(keyword);
  b.push_back(0);
  return b + Text(value);
}

// Builds one report: a header line, then an arrow line for each element. Two problems in one parse
// print two headers, so such cases join two Report calls. The file name must match the one handed
// to physdata_ParseFile.
std::string Report(const std::vector<std::string>& lines)
{
  std::string s = "ERROR in physics data file 'PBBCUTTHUP0'.\n";
  for (const std::string& l : lines)
    s += "      --> " + l + "\n";
  return s;
}
} // namespace

TEST(BoatPhysData, RecordLayoutKeywordsAndBuiltInColumns)
{
  Start();
  EXPECT_EQ(physdata_Count, 21);
  int n = 0;
  for (const PhysKeyword* k = physdata_Keywords; k->keyword; ++k, ++n)
  {
    EXPECT_EQ(k->type, 1);
    // The floats follow 40 bytes of names, sound ids and change counter, in keyword order without
    // gaps. Keyword 128 is thus at 40 + 4 * 128 = 552, which is 138 * 4. Inserting a field or
    // keyword in one place only breaks this.
    EXPECT_EQ(k->offset, 40u + 4u * n) << k->keyword;
  }
  EXPECT_EQ(n, PHYSDATA_KEYWORD_COUNT);
  EXPECT_STREQ(physdata_Keywords[0].keyword, "MASS");
  EXPECT_EQ(physdata_Keywords[0].offset, 10u * 4);
  EXPECT_STREQ(physdata_Keywords[128].keyword, "FORWARD_DRIVE_RECOVERY_SECS");
  EXPECT_EQ(physdata_Keywords[128].offset, 138u * 4);
  EXPECT_STREQ(physdata_Keywords[64].keyword, "SOUND_MOTOR_WATER_DAMP");

  struct Row
  {
    const char* name;
    const char* mesh;
    const char* shadow;
    const char* spray;
    const char* file;
    // First of four consecutive ids: 290 expects 290, 291, 292 and 293. A negative value expects
    // -1 in all four slots.
    int sound;
    float cols[8];
  };
  const Row rows[] = {
      {"Der Izuriv",
       "GBBCUTTWCH0",
       "TBBCUTTSH00",
       "GBBCUTTSEP0",
       "PBBCUTTHUP0",
       290,
       {7.5f, 7, 124, 120, 7.5f, -12.8093f, 10.7732f, -24.9948f}},
      {"Zizav Adado",
       "GBBTIDAWCH0",
       "TBBTIDASH00",
       "GBBTIDASEP0",
       "PBBTIDAHUP0",
       320,
       {6, 5, 34, 135.5f, 7.8866f, -15.7732f, 12.3196f, -27.5722f}},
      {"Vode Davar",
       "GBBTINYWCH0",
       "TBBTINYSH00",
       "GBBTINYSEP0",
       "PBBTINYHUP0",
       345,
       {6.5f, 7, 63, 141, 7.1134f, -15.7732f, 11.1598f, -29.8918f}},
      {"Chaser1",
       "GVXCOPBWCH0",
       "TBBCRVLSH00",
       "GVXCOPBSEH0",
       "PVXCOPBHUH0",
       -1,
       {6.5f, 7, 63, 141, 7.1134f, -15.7732f, 11.1598f, -29.8918f}},
      {"Chaser8",
       "GYXRESCWCH0",
       "TBBCRVLSH00",
       "GYXRESCSEH0",
       "PYXRESCHUH0",
       -1,
       {6.5f, 7, 63, 141, 7.1134f, -15.7732f, 11.1598f, -29.8918f}},
  };
  // Index c here names the field that Row::cols[c] holds, so the two lists must be reordered
  // together.
  const char* cols[8] = {"SHADOW_SCALE_X",      "SHADOW_SCALE_Z",     "SHADOW_OFFSET_X",
                         "SHADOW_OFFSET_Z",     "CAMERA_LOW_COORD_Y", "CAMERA_LOW_COORD_Z",
                         "CAMERA_HIGH_COORD_Y", "CAMERA_HIGH_COORD_Z"};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    const PhysData& r = Record(row.name);
    EXPECT_STREQ(r.waterCollisionMesh.get(), row.mesh);
    EXPECT_STREQ(r.shadowTexture.get(), row.shadow);
    EXPECT_STREQ(r.sprayMesh.get(), row.spray);
    EXPECT_STREQ(r.dataFileName.get(), row.file);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(r.soundIds[k], row.sound < 0 ? -1 : row.sound + k);
    // EXPECT_EQ compares floats exactly, so each literal in the rows has to round to the very
    // single-precision value stored in the table.
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(Field(r, cols[c]), row.cols[c]) << cols[c];
    EXPECT_EQ(r.changeCount, 0);
    // A few of the shared defaults, first, middle and last.
    EXPECT_EQ(r.MASS, 10000.0f);
    EXPECT_EQ(r.RUDDER_FORCE_LOW, 13726.9f);
    EXPECT_EQ(r.HOVER_TORQUE, 40000000.0f);
    EXPECT_EQ(r.DRAG_UPRIGHT_MAX, -1.0f);
    EXPECT_EQ(r.FORWARD_DRIVE_RECOVERY_SECS, -1.0f);
  }
  // Pins the order of the table at both ends; other tests rely on index 0 being Der Izuriv.
  EXPECT_STREQ(physdata_Table[0].name.get(), "Der Izuriv");
  EXPECT_STREQ(physdata_Table[20].name.get(), "Chaser8");
  // The single-precision camera value the table's four decimals stand for.
  EXPECT_EQ(Record("Chaser1").CAMERA_LOW_COORD_Y, 7.1133999824f);
}

// Sets up by hand instead of calling Start, which would swallow the printed line, and installs the
// mode watch before physdata_Init so that its changes are recorded.
TEST(BoatPhysData, StartUpCopiesNamesAndKeepsTheTableOutOfTheLevelHeap)
{
  r2test::Reset();
  boat_game::Reset();
  obsys_Init();
  WatchModes();
  testing::internal::CaptureStdout();
  EXPECT_EQ(physdata_Init(), 1);
  // 11676 is 21 records of 556 bytes, each 40 bytes of header plus 129 floats of 4 bytes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Allocated 11676 bytes for physics data tables.\n");
  EXPECT_EQ(physdata_Difficulty, -1);
  for (int i = 0; i < physdata_Count; ++i)
  {
    const PhysData& live = physdata_Table[i];
    const PhysData& builtIn = physdata_BuiltIn[i];
    // The comparison includes the name fields, so equality also means that both tables refer to
    // the same name buffers.
    EXPECT_EQ(std::memcmp(&live, &builtIn, sizeof(PhysData)), 0);
    // Each name in a buffer of its own, zero after the name (never a copy of the bytes after a
    // shorter literal), and the data-file name shared by both tables.
    for (const auto* name : {&live.name, &live.waterCollisionMesh, &live.shadowTexture,
                             &live.sprayMesh, &live.dataFileName})
    {
      const char* buffer = name->get();
      // On char pointers EXPECT_NE compares addresses, not text.
      EXPECT_NE(buffer, physdata_Defaults[i].name);
      // Checks from the terminator up to byte 11: for the ten letters of "Der Izuriv", bytes 10
      // and 11 must be zero. An eleven-character object name leaves just its terminator to check.
      const size_t n = std::strlen(buffer);
      for (size_t b = n; b < 12; ++b)
        EXPECT_EQ(buffer[b], 0) << buffer;
    }
  }
  // Index 21 is one past the last craft: a zero name there closes the built-in table.
  EXPECT_EQ(physdata_BuiltIn[21].name.addr(), 0u);
  // Track release hands the level heap back whole: the table must not lie in it.
  const auto* table = reinterpret_cast<uint8_t*>(physdata_Table);
  // The two ranges must not overlap, so the table either ends at or below the heap's base or
  // starts at or above its top.
  EXPECT_TRUE(table + 21 * sizeof(PhysData) <= boat_fakes::LevelBase() ||
              table >= boat_fakes::LevelTop());
  // Mode 2 for the start-up, the caller's mode back after.
  EXPECT_EQ(s_modes, (std::vector<int>{2, 0}));
  EXPECT_EQ(gameinit_GetFPUMode(), 0);
}

TEST(BoatPhysData, FindByCraftAndByObjectName)
{
  Start();
  EXPECT_EQ(physdata_FindBoat("der IZURIV"), &physdata_Table[0]);
  EXPECT_EQ(physdata_FindBoat("Chaser9"), nullptr);
  EXPECT_EQ(physdata_FindBoat(""), nullptr);
  EXPECT_EQ(physdata_FindBoat(nullptr), nullptr);
  // An object name matches on its first ten characters, ignoring case, and must be eleven long;
  // the last character is free. PVXCOPBHUHX therefore finds Chaser1, while PVXCOPBHUX7 differs at
  // the tenth character, and names of ten or twelve characters find nothing.
  struct Case
  {
    const char* object;
    const char* craft; // null: none
  } cases[] = {{"PVXCOPBHUH7", "Chaser1"}, {"pvxcopbhuh0", "Chaser1"},
               {"PVXCOPBHUHX", "Chaser1"}, {"PBBCRVLHUP9", "Corvale"},
               {"PVXCOPBHUH", nullptr},    {"PVXCOPBHUH77", nullptr},
               {"PVXCOPBHUX7", nullptr},   {"", nullptr}};
  // Runs once with the start-up names, ending in 0, and once after a load has changed that digit
  // to 4: the look-up must not depend on the digit currently in the table.
  for (int difficulty : {-1, 4})
  {
    if (difficulty >= 0)
    {
      // No world file is open in this test, so the load reports craft without data; that output is
      // not under test here.
      testing::internal::CaptureStdout();
      phys_LoadData(difficulty, 1);
      testing::internal::GetCapturedStdout();
    }
    for (const Case& c : cases)
    {
      const char* found = physdata_FindObject(c.object);
      if (c.craft)
        EXPECT_STREQ(found, c.craft) << c.object;
      else
        EXPECT_EQ(found, nullptr) << c.object;
    }
  }
}

TEST(BoatPhysData, ParserReportsAndEffects)
{
  // The limit is 50 characters. 51 gives the length report, while 50 gets as far as the keyword
  // look-up and is reported as unrecognized.
  const std::string longKeyword(51, 'K');
  const std::string keyword50(50, 'K');
  const std::string longString(51, 's');
  const Bytes select = StringEntry("SELECT_BOAT", "Der Izuriv");
  const Bytes mass = FloatEntry("MASS", 12345.0f);
  struct Case
  {
    const char* what;
    Bytes bytes;
    uint32_t count;
    std::string out;
    float mass;        // Der Izuriv's MASS after
    int changes;       // its changeCount after
    float corvaleMass; // Corvale's
  };
  // Most rows put a bad entry between the selection and a good MASS entry, so MASS shows how far
  // parsing went. After "Value skipped." the parser goes on and MASS becomes 12345; after
  // "Remainder of file skipped." it stops and MASS stays 10000. Two rows turn on the selection: an
  // unknown craft clears it, so the MASS that follows is reported too, while a craft belonging to
  // another data file is reported but still selected, so Corvale receives the 12345.
  const Case cases[] = {
      {"count 0", select + mass, 0, "", 10000, 0, 10000},
      {"a plain file", select + mass + FloatEntry("lift", 0.02f), 3, "", 12345, 2, 10000},
      {"no selection first", FloatEntry("MASS", 1) + FloatEntry("LIFT", 2) + select + mass, 4,
       Report({"No boat name has been specified.", "Value skipped."}) +
           Report({"No boat name has been specified.", "Value skipped."}),
       12345, 1, 10000},
      {"count past the entries, then a zero byte", select + mass + Bytes{0, 0, 0}, 9,
       Report({"Void keyword.", "Remainder of file skipped."}), 12345, 1, 10000},
      {"count past the end of the object", select + mass, 3, Report({"Remainder of file skipped."}),
       12345, 1, 10000},
      {"keyword too long, float value", select + FloatEntry(longKeyword, 1) + mass, 3,
       Report({"Keyword length too long [" + longKeyword + "].", "Maximum length is 50.",
               "Value skipped."}),
       12345, 1, 10000},
      {"keyword too long, string value", select + StringEntry(longKeyword, "x") + mass, 3,
       Report({"Keyword length too long [" + longKeyword + "].", "Maximum length is 50.",
               "Value skipped."}),
       12345, 1, 10000},
      {"keyword too long, bad type", select + Text(longKeyword) + Bytes{5} + mass, 3,
       Report({"Keyword length too long [" + longKeyword + "].", "Maximum length is 50.",
               "Remainder of file skipped."}),
       10000, 0, 10000},
      {"keyword of 50 is read", select + FloatEntry(keyword50, 1) + mass, 3,
       Report({"Keyword [" + keyword50 + "] unrecognized.", "Value skipped."}), 12345, 1, 10000},
      {"string too long", select + StringEntry("MASS", longString) + mass, 3,
       Report({"Parameter string length too long [" + longString + "].", "Maximum length is 50.",
               "Value skipped."}),
       12345, 1, 10000},
      {"invalid type", select + Text("MASS") + Bytes{7, 0, 0, 0, 0} + mass, 3,
       Report({"Invalid data type [7].", "Remainder of file skipped."}), 10000, 0, 10000},
      {"selection by a float keeps the record", select + FloatEntry("SELECT_BOAT", 3) + mass, 3,
       Report({"SELECT_BOAT parameter must be quoted string.", "Value skipped."}), 12345, 1, 10000},
      {"unknown craft drops the selection", select + StringEntry("SELECT_BOAT", "Nobody") + mass, 3,
       Report({"Specified boat [Nobody] is unknown.", "Value skipped."}) +
           Report({"No boat name has been specified.", "Value skipped."}),
       10000, 0, 10000},
      {"another craft's record", StringEntry("SELECT_BOAT", "corvale") + mass, 2,
       Report({"Specified boat [corvale] is incorrect for this R2P.", "Value skipped."}), 10000, 0,
       12345},
      {"unknown keyword", select + FloatEntry("MASSIVE", 1) + mass, 3,
       Report({"Keyword [MASSIVE] unrecognized.", "Value skipped."}), 12345, 1, 10000},
      {"keyword wants a float", select + StringEntry("Mass", "heavy") + mass, 3,
       Report({"Keyword [Mass] requires a float parameter.", "Value skipped."}), 12345, 1, 10000},
      {"any case", StringEntry("select_boat", "DER izuriv") + FloatEntry("mass", 12345), 2, "",
       12345, 1, 10000},
      {"float cut short", select + Text("MASS") + Bytes{1, 0, 0}, 2,
       Report({"Remainder of file skipped."}), 10000, 0, 10000},
      {"keyword without its end", select + Bytes{'M', 'A', 'S', 'S'}, 2,
       Report({"Remainder of file skipped."}), 10000, 0, 10000},
      {"string without its end", select + Text("X") + Bytes{0, 'a', 'b'}, 2,
       Report({"Remainder of file skipped."}), 10000, 0, 10000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case needs fresh tables: change counts add up across parses, and the 12345 given to
    // Corvale in one case would show up in the next.
    Start();
    testing::internal::CaptureStdout();
    // The size passed is exactly that of the bytes, so a count larger than the entries must be
    // stopped by this bound or by an empty keyword.
    physdata_ParseFile(c.bytes.data(), c.count, "PBBCUTTHUP0",
                       static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(Record("Der Izuriv").MASS, c.mass);
    EXPECT_EQ(Record("Der Izuriv").changeCount, c.changes);
    EXPECT_EQ(Record("Corvale").MASS, c.corvaleMass);
  }
}

TEST(BoatPhysData, ChangeCountCountsChangesOnly)
{
  Start();
  uint32_t count = 0;
  // These values equal the built-in defaults, so each entry is accepted but leaves its field as it
  // was.
  const Bytes same = EntriesOf("SELECT_BOAT \"Der Izuriv\"\nMASS 10000\nLIFT 0.01\n"
                               "DRAG_LATERAL_MAX -1\n",
                               &count);
  physdata_ParseFile(same.data(), count, "PBBCUTTHUP0", static_cast<uint32_t>(same.size()));
  EXPECT_EQ(Record("Der Izuriv").changeCount, 0);
  // The same keyword twice counts twice when both change the field; setting it back counts too.
  const Bytes changes = EntriesOf("SELECT_BOAT \"Der Izuriv\"\nMASS 11000\nMASS 11000\n"
                                  "MASS 12000\nMASS 10000\nLIFT 0.01\n",
                                  &count);
  physdata_ParseFile(changes.data(), count, "PBBCUTTHUP0", static_cast<uint32_t>(changes.size()));
  // MASS goes from 10000 to 11000 (1), stays at 11000, then goes to 12000 (2) and back to 10000
  // (3); LIFT already is 0.01. The counter records steps, not the difference from the defaults, so
  // it is 3 although MASS ends where it began.
  EXPECT_EQ(Record("Der Izuriv").changeCount, 3);
  EXPECT_EQ(Record("Der Izuriv").MASS, 10000.0f);
}

TEST(BoatPhysData, LoadDataByDifficultyAndForce)
{
  // Der Izuriv has files at difficulties 2 and 3; Zazazevav's difficulty-3 object has another
  // format code; nobody else has a file.
  std::vector<physbuild::File> files;
  std::string error;
  ASSERT_TRUE(physbuild::ParseText("DIFFICULTY 3\nSELECT_BOAT \"Der Izuriv\"\nMASS 12000\n"
                                   "DIFFICULTY 2\nSELECT_BOAT \"Der Izuriv\"\nMASS 8000\n",
                                   &files, &error))
      << error;
  std::vector<r2build::Entry> objects = physbuild::Entries(files);
  physbuild::Damage badFormat;
  badFormat.format = 2;
  std::vector<physbuild::File> zaz;
  ASSERT_TRUE(
      physbuild::ParseText("DIFFICULTY 3\nSELECT_BOAT \"Zazazevav\"\nMASS 1\n", &zaz, &error));
  objects.push_back(physbuild::Entries(zaz, badFormat)[0]);
  Start(objects);
  // Taken after Start, so it marks the level heap as it stands before any load; each step must
  // bring the heap back to it.
  const void* low = levelheap_GetEnd(0);

  // Rebuilds the expected output in table order. A craft with no usable file gets a "NOT read"
  // line, and an object with an unsupported format code gets its error line just before that.
  auto expectedOutput = [](int difficulty)
  {
    std::string out;
    for (int i = 0; i < 21; ++i)
    {
      const std::string name = physdata_Defaults[i].name;
      if (name == "Der Izuriv" && (difficulty == 2 || difficulty == 3))
        continue;
      if (name == "Zazazevav" && difficulty == 3)
        out += "ERROR: Physics data file 'PBBRAZRHUP3' has unsupported format code 2.\n";
      out += "Physics override data NOT read for '" + name + "'.\n";
    }
    return out;
  };
  // The steps run in sequence without a new Start, so each depends on the one before. The return
  // value is the difficulty in effect before the call: the first returns -1, and going from 3 to 2
  // returns 3. Repeating a difficulty loads again only when forced, while 10 and -1 are refused
  // even with force.
  struct Step
  {
    int difficulty, force;
    int returns;
    bool loads;
    float mass; // Der Izuriv's afterwards
  } steps[] = {
      {3, 0, -1, true, 12000},  {3, 0, 3, false, 12000},  {3, 1, 3, true, 12000},
      {10, 1, 3, false, 12000}, {-1, 1, 3, false, 12000}, {2, 0, 3, true, 8000},
      {0, 0, 2, true, 10000},   {3, 1, 0, true, 12000},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(testing::Message() << "difficulty " << s.difficulty << " force " << s.force);
    // Saved before the call because a successful load overwrites it.
    const int before = physdata_Difficulty;
    // A mark a reset would wipe: only a real load puts the table back to its defaults.
    physdata_Table[5].LIFT = 99.0f;
    WatchModes();
    testing::internal::CaptureStdout();
    EXPECT_EQ(phys_LoadData(s.difficulty, s.force), s.returns);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.loads ? expectedOutput(s.difficulty) : "");
    EXPECT_EQ(physdata_Difficulty, s.loads ? s.difficulty : before);
    EXPECT_EQ(physdata_Table[5].LIFT, s.loads ? 0.01f : 99.0f);
    EXPECT_EQ(Record("Der Izuriv").MASS, s.mass);
    // Each of Der Izuriv's files changes one field, and a load resets the counter with the rest of
    // the record. Going from 12000 to 8000 therefore gives 1 again, not 2.
    EXPECT_EQ(Record("Der Izuriv").changeCount, s.mass == 10000 ? 0 : 1);
    // Its file asks for MASS 1, so a value of 10000 shows that nothing is applied from an object
    // with the wrong format code.
    EXPECT_EQ(Record("Zazazevav").MASS, 10000);
    // A refused or skipped call leaves the difficulty alone, so the digit is taken from the
    // current state, not from the step. The first step loads, which rules out -1 here.
    const char digit = static_cast<char>('0' + physdata_Difficulty);
    for (int i = 0; i < physdata_Count; ++i)
    {
      // Index 10 is the eleventh and last character, the 3 in PBBCUTTHUP3.
      EXPECT_EQ(physdata_Table[i].dataFileName[10], digit);
      EXPECT_EQ(physdata_BuiltIn[i].dataFileName.get(), physdata_Table[i].dataFileName.get());
    }
    // The file data never outlive the call.
    EXPECT_EQ(levelheap_GetEnd(0), low);
    // Calls that load nothing go through the same pair of mode changes.
    EXPECT_EQ(s_modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(gameinit_GetFPUMode(), 0);
  }
}

TEST(BoatPhysData, LoadResults)
{
  std::vector<physbuild::File> files;
  std::string error;
  ASSERT_TRUE(physbuild::ParseText("SELECT_BOAT \"Chaser1\"\nKEEL_FORCE 6000\n", &files, &error));
  std::vector<r2build::Entry> objects = physbuild::Entries(files); // PVXCOPBHUH0
  physbuild::Damage bad;
  bad.format = -7;
  // Reuses the same entries under a second name, so the format code is what sets this object apart
  // from the first.
  files[0].objectName = "PVXCOPBHUH1";
  objects.push_back(physbuild::Entries(files, bad)[0]);
  r2build::Entry tiny;
  tiny.name = "PVXCOPBHUH2"; // a format code and no count
  tiny.data = {1, 0, 0, 0};
  objects.push_back(tiny);
  Start(objects);
  const void* low = levelheap_GetEnd(0);
  // The results are 0 for a processed object, 1 for a name not in the world file, 2 for an
  // unsupported format code and 3 for a name that is not eleven characters long. An object that
  // ends before its count still gives 0, without output.
  struct Case
  {
    const char* name;
    int result;
    std::string out;
  } cases[] = {
      {"PVXCOPBHUH0", 0, ""},
      {"PVXCOPBHUH1", 2,
       "ERROR: Physics data file 'PVXCOPBHUH1' has unsupported format code -7.\n"},
      {"PVXCOPBHUH2", 0, ""},
      {"PVXCOPBHUH9", 1, ""},
      {"PVXCOPBHUH", 3, ""},
      {"PVXCOPBHUH00", 3, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(physdata_Load(c.name), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    // Checked after every result, so the failing paths have to give back what they took from the
    // level heap as well.
    EXPECT_EQ(levelheap_GetEnd(0), low);
  }
  EXPECT_EQ(Record("Chaser1").KEEL_FORCE, 6000.0f);
  // One change in total: of the six loads, only the first altered the record.
  EXPECT_EQ(Record("Chaser1").changeCount, 1);
}

TEST(BoatPhysData, BuiltFileChangesExactlyWhatItLists)
{
  const std::string text = "DIFFICULTY 3\n"
                           "SELECT_BOAT \"Der Izuriv\"\n"
                           "MASS 12500\n"
                           "MASS_DISTRIBUTION 0.4\n" // the default: no change
                           "POWER_TOP_MPH 212.5\n"
                           "CAMERA_HIGH_COORD_Z -26\n"
                           "FORWARD_DRIVE_RECOVERY_SECS 2\n";
  std::vector<physbuild::File> files;
  std::string error;
  ASSERT_TRUE(physbuild::ParseText(text, &files, &error)) << error;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].objectName, "PBBCUTTHUP3");
  Start(physbuild::Entries(files));
  testing::internal::CaptureStdout();
  // No force is needed, since start-up leaves the difficulty at -1, which differs from 3.
  phys_LoadData(3, 0);
  testing::internal::GetCapturedStdout();
  const PhysData& r = Record("Der Izuriv");
  PhysData defaults;
  // Index 0 is Der Izuriv, so this gives its untouched values to compare against.
  physdata_MakeDefaultRecord(&defaults, 0);
  const char* changed[] = {"MASS", "POWER_TOP_MPH", "CAMERA_HIGH_COORD_Z",
                           "FORWARD_DRIVE_RECOVERY_SECS"};
  // Parallel to changed: values[c] is the file's value for changed[c].
  const float values[] = {12500, 212.5f, -26, 2};
  for (const PhysKeyword* k = physdata_Keywords; k->keyword; ++k)
  {
    float expected = Field(defaults, k->keyword);
    for (int c = 0; c < 4; ++c)
      if (std::strcmp(k->keyword, changed[c]) == 0)
        expected = values[c];
    // Going through the whole keyword table also catches a value written to the wrong field, which
    // checking the four listed ones would miss.
    EXPECT_EQ(Field(r, k->keyword), expected) << k->keyword;
  }
  // The file sets five fields, but MASS_DISTRIBUTION already has that value, which leaves 4.
  EXPECT_EQ(r.changeCount, 4);
  // Starts at 1 because record 0 was changed on purpose. The new difficulty digit does not upset
  // the comparison, since both tables share the data-file name buffers.
  for (int i = 1; i < physdata_Count; ++i)
    EXPECT_EQ(std::memcmp(&physdata_Table[i], &physdata_BuiltIn[i], sizeof(PhysData)), 0) << i;
}
