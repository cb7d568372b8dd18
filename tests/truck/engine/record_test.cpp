// record_test.cpp -- record streams parsed into structures: keys in any order, records in
// order through the callback, widths, skipped fields, and every code of a broken stream,
// truncation included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/mkrecord/record_text.h"
#include "truck/engine/record.h"

namespace
{
// The label comes last, right before the next record's key, so a string stored past its end would
// show up in the following camera.
struct Camera
{
  char key[16];
  float distance;
  int16_t angles[3];
  uint8_t flags;
  char label[20];
};

// The second value is the kind the item must have in the stream (0 string, 1 one value, 4 three
// values). The third is how numbers are stored: 0 as float, 2 as 16 bits, 3 as 8 bits. Strings
// need their room given in the fourth, and an empty entry ends the table.
const RecordField FIELDS[] = {
    {"CAM_KEY", 0, RECORD_KEY_FLAG, sizeof(Camera::key), offsetof(Camera, key)},
    {"DISTANCE", 1, 0, {}, offsetof(Camera, distance)},
    {"ANGLES", 4, 2, {}, offsetof(Camera, angles)},
    {"FLAGS", 1, 3, {}, offsetof(Camera, flags)},
    {"LABEL", 0, 0, sizeof(Camera::label), offsetof(Camera, label)},
    {},
};

Camera s_cams[3];

// Null after the third camera tells the parser that there are no more destinations.
void* Next(void* d)
{
  auto* c = static_cast<Camera*>(d);
  return c + 1 < s_cams + 3 ? c + 1 : nullptr;
}

// In the built data the item count is at byte 4 and the items start at byte 8. The count is passed
// separately, and the end pointer bounds the reading.
int Parse(const std::string& text, const RecordField* table = FIELDS, RecordNextFn next = Next)
{
  std::string error;
  const mkrecord::Bytes data = mkrecord::Parse(text, &error);
  EXPECT_FALSE(data.empty()) << error;
  int32_t count;
  std::memcpy(&count, data.data() + 4, 4);
  return record_Parse(data.data() + 8, data.data() + data.size(), count, table, s_cams, next);
}

// Keyed records are matched against keys already in the destinations, so these must be filled in
// before a parse.
void Clear()
{
  std::memset(s_cams, 0, sizeof(s_cams));
  std::strcpy(s_cams[0].key, "CHASE");
  std::strcpy(s_cams[1].key, "BUMPER");
  std::strcpy(s_cams[2].key, "HOOD");
}

TEST(TruckRecords, KeyedRecordsInAnyOrder)
{
  Clear();
  // Five items are counted: two record starts and three fields. HOOD is the last camera and CHASE
  // the first, so the search for a key cannot just go on from the previous match.
  EXPECT_EQ(Parse("BEGIN_RECORD HOOD\nDISTANCE one 2.5\n"
                  "BEGIN_RECORD CHASE\nDISTANCE one 18.0\nLABEL str far behind\n"),
            5);
  EXPECT_EQ(s_cams[2].distance, 2.5f);
  EXPECT_EQ(s_cams[0].distance, 18.0f);
  EXPECT_STREQ(s_cams[0].label, "far behind");
  EXPECT_EQ(s_cams[1].distance, 0.0f);
  EXPECT_EQ(Parse("BEGIN_RECORD ROOF\nDISTANCE one 1.0\n"), RECORD_NO_DESTINATION);
  EXPECT_EQ(Parse("BEGIN_RECORD HOOD\n", FIELDS, nullptr), RECORD_NO_DESTINATION)
      << "without a callback only the first record is tried";
}

TEST(TruckRecords, NoKeyRecordsInOrderAndWidths)
{
  Clear();
  // The stream has six items, but SPARE is skipped and does not count, which gives 5.
  EXPECT_EQ(Parse("BEGIN_RECORD NO_KEY\nANGLES vec3 70000 -1 5\nFLAGS one 0x1FF\n"
                  "BEGIN_RECORD NO_KEY\nDISTANCE one 4.0\nSPARE mtx4 1 2 3 4 5 6 7 8 9 10 11 "
                  "12 13 14 15 16\n"),
            5)
      << "a field not in the table is skipped, whatever its kind";
  // Integers are cut to the field's width: 70000 - 65536 = 4464, -1 becomes 65535, and 0x1FF
  // leaves 0xFF in a byte.
  EXPECT_EQ(static_cast<uint16_t>(s_cams[0].angles[0]), 4464);
  EXPECT_EQ(static_cast<uint16_t>(s_cams[0].angles[1]), 65535);
  EXPECT_EQ(s_cams[0].angles[2], 5);
  EXPECT_EQ(s_cams[0].flags, 0xFF);
  EXPECT_EQ(s_cams[1].distance, 4.0f);
  Clear();
  EXPECT_EQ(Parse("BEGIN_RECORD NO_KEY\nDISTANCE one 1.0\nBEGIN_RECORD NO_KEY\n", FIELDS, nullptr),
            RECORD_NO_DESTINATION)
      << "without a callback one record only";
  EXPECT_EQ(s_cams[0].distance, 1.0f) << "values stored before an error stay";
  // This table has no key field, so a record with a name has nothing to be matched against.
  const RecordField noKey[] = {FIELDS[1], {}};
  EXPECT_EQ(Parse("BEGIN_RECORD NO_KEY\nDISTANCE one 3.0\nBEGIN_RECORD CHASE\n", noKey),
            RECORD_NO_DESTINATION);
  EXPECT_EQ(Parse("BEGIN_RECORD NO_KEY\nX str y\nBEGIN_RECORD K\n", nullptr), 3)
      << "without a table every item counts";
}

// A stream of raw items: token, kind byte, payload.
std::string Item(const std::string& token, uint8_t kind, const std::string& payload)
{
  return token + std::string(1, '\0') + std::string(1, static_cast<char>(kind)) + payload;
}

// The count is given apart from the items, so a test can claim more items than the bytes hold.
int ParseRaw(const std::string& items, int32_t count, const RecordField* table = FIELDS)
{
  Clear();
  const auto* p = reinterpret_cast<const uint8_t*>(items.data());
  return record_Parse(p, p + items.size(), count, table, s_cams, Next);
}

TEST(TruckRecords, BrokenStreamsGiveTheirCodes)
{
  // The length is given explicitly because the payload contains zero bytes, which would end an
  // ordinary literal at once.
  const std::string value("\1\0\0\0", 4);
  const RecordField badType[] = {{"DISTANCE", 1, 7, {}, 0}, {}};
  const RecordField noWidth[] = {{"LABEL", 0, 0, {}, 0}, {}};
  struct Case
  {
    std::string items;
    int32_t count;
    const RecordField* table;
    int code;
  };
  // A bad kind fails even for a field that is not in the table, since skipping an item takes a
  // kind whose size is known. Four starts are one more than the three cameras. A count of 2 with
  // one item present is truncated, and a count of 0 gives 0 without an error.
  const Case cases[] = {
      {Item("DISTANCE", 7, value), 1, FIELDS, RECORD_BAD_KIND},
      {Item("UNKNOWN", 9, value), 1, FIELDS, RECORD_BAD_KIND},
      {Item("DISTANCE", 2, value), 1, FIELDS, RECORD_KIND_MISMATCH},
      {Item("DISTANCE", 1, value), 1, badType, RECORD_BAD_TYPE},
      {Item("LABEL", 0, std::string("x\0", 2)), 1, noWidth, RECORD_BAD_TYPE},
      {Item("BEGIN_RECORD", 1, std::string("NO_KEY\0", 7)), 1, FIELDS, RECORD_BAD_START},
      {Item("BEGIN_RECORD", 0, std::string("NO_KEY\0", 7)) +
           Item("BEGIN_RECORD", 0, std::string("NO_KEY\0", 7)) +
           Item("BEGIN_RECORD", 0, std::string("NO_KEY\0", 7)) +
           Item("BEGIN_RECORD", 0, std::string("NO_KEY\0", 7)),
       4, FIELDS, RECORD_NO_DESTINATION},
      {std::string("DISTANC"), 1, FIELDS, RECORD_TRUNCATED},
      {Item("DISTANCE", 1, "\1\0"), 1, FIELDS, RECORD_TRUNCATED},
      {Item("LABEL", 0, "no end"), 1, FIELDS, RECORD_TRUNCATED},
      {Item("ANGLES", 4, value + value), 1, FIELDS, RECORD_TRUNCATED},
      {Item("BEGIN_RECORD", 0, "NO_K"), 1, FIELDS, RECORD_TRUNCATED},
      {Item("DISTANCE", 1, value), 2, FIELDS, RECORD_TRUNCATED},
      {Item("DISTANCE", 1, value), 0, FIELDS, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseRaw(c.items, c.count, c.table), c.code) << c.items;
}
TEST(TruckRecords, StringsAreCutToTheirField)
{
  // The label has 20 bytes, so 19 characters and the terminator fit. Both 60 and exactly 19
  // characters end as 19, and a cut string still counts as a stored item.
  const std::string longer(60, 'L');
  const struct
  {
    std::string text;
    const char* stored;
  } cases[] = {
      {"BEGIN_RECORD NO_KEY\nLABEL str " + longer + "\n", "LLLLLLLLLLLLLLLLLLL"},
      {"BEGIN_RECORD NO_KEY\nLABEL str " + longer.substr(0, 19) + "\n", "LLLLLLLLLLLLLLLLLLL"},
      {"BEGIN_RECORD NO_KEY\nLABEL str short\n", "short"},
  };
  for (const auto& c : cases)
  {
    Clear();
    EXPECT_EQ(Parse(c.text), 2) << c.text;
    EXPECT_STREQ(s_cams[0].label, c.stored);
    EXPECT_STREQ(s_cams[1].key, "BUMPER") << "the next record is left alone";
  }
}
} // namespace
