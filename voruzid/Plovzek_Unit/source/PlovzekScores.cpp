// PlovzekScores.cpp -- settings and high scores between the persistent data and the zero-power
// RAM, the image file's load and the ROM patches.
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"

#include <algorithm>
#include <cstring>

#include "framework/source/PersistentData.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"

namespace
{
uint8_t* Zpr()
{
  return PlovzekZpr();
}
// Big-endian, as the 68000 keeps its longs: bytes 00 01 86 A0 read as 100000.
uint32_t Read32(int at)
{
  const uint8_t* p = Zpr() + at;
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t Read16(int at)
{
  return static_cast<uint16_t>(Zpr()[at] << 8 | Zpr()[at + 1]);
}
void Write32(int at, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    Zpr()[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Write16(int at, uint16_t v)
{
  Zpr()[at] = static_cast<uint8_t>(v >> 8);
  Zpr()[at + 1] = static_cast<uint8_t>(v);
}
// The whole field is cleared first, so a shorter name leaves no tail of the old one and a null
// name leaves it blank. The copy stops one byte short, which keeps the last byte zero.
void WriteName(int at, const char* name)
{
  std::memset(Zpr() + at, 0, PLOVZEK_NAME_BYTES);
  if (name)
    std::memcpy(Zpr() + at, name, strnlen(name, PLOVZEK_NAME_BYTES - 1));
}
// The terminator is set here because the field in RAM need not hold one.
void ReadName(int at, char (&text)[PLOVZEK_NAME_BYTES])
{
  std::memcpy(text, Zpr() + at, PLOVZEK_NAME_BYTES - 1);
  text[PLOVZEK_NAME_BYTES - 1] = 0;
}

// The check bytes c1, c2 and c3 follow an option by XOR: only the bits that changed are flipped in
// them, so the other bytes they cover need not be read. With old 0x40, value 0xC0 and mask 0xC0,
// `changed` is 0x80 and bit 7 flips in all three. Writing the same value again changes nothing.
void WriteMasked(int offset, uint8_t value, uint8_t mask, int c1, int c2, int c3)
{
  const uint8_t old = Zpr()[offset];
  // Bits outside the mask must go before the XOR below, or they would reach the check bytes
  // without being in the option.
  value &= mask;
  Zpr()[offset] = static_cast<uint8_t>((old & ~mask) | value);
  const uint8_t changed = static_cast<uint8_t>(value ^ (old & mask));
  for (int c : {c1, c2, c3})
    Zpr()[c] ^= changed;
}

// A record from the data when the lookup succeeds (and, with `nonzeroOnly`, its score is not 0).
bool Entry(const cPersistentDataManager& data, int board, int position, bool nonzeroOnly,
           char** name, uint32_t* score)
{
  *name = nullptr;
  *score = 0;
  if (!data.GetScoreEntry(PLOVZEK_GAME_ID, board, name, position, score, 0, nullptr))
    return false;
  return !nonzeroOnly || *score != 0;
}

// Scales one big-endian word in place and keeps the low 16 bits: 100 at a scale of 2 becomes 200.
// The result replaces the input, so a second pass over the same ROM would scale it again.
void PatchWord(uint32_t at)
{
  uint8_t* rom = PlovzekRom();
  const uint16_t w = static_cast<uint16_t>((rom[at] << 8 | rom[at + 1]) * g_plovzek.romScale);
  rom[at] = static_cast<uint8_t>(w >> 8);
  rom[at + 1] = static_cast<uint8_t>(w);
}
} // namespace

void PlovzekLoadZprImage(const uint8_t* file, size_t size)
{
  // A missing or short file leaves 0xFF in the bytes it does not cover; a longer one is cut at the
  // RAM's size.
  std::memset(Zpr(), 0xFF, PLOVZEK_ZPR_SIZE);
  if (file)
    std::memcpy(Zpr(), file, std::min<size_t>(size, PLOVZEK_ZPR_SIZE));
  // The file holds each byte pair in the opposite order: 12 34 in the file becomes 34 12 here. All
  // the offsets used elsewhere count in the swapped order.
  for (uint32_t i = 0; i < PLOVZEK_ZPR_SIZE; i += 2)
    std::swap(Zpr()[i], Zpr()[i + 1]);
}

// Each option is kept twice, 60 bytes apart, and each copy has its own three check bytes at the
// same distance (35, 43, 39 and 95, 103, 99). Both copies must change together. Any offset other
// than 31 is taken as 33.
void PlovzekWriteOption(int offset, uint8_t value, uint8_t mask)
{
  if (offset == 31)
  {
    WriteMasked(31, value, mask, 35, 43, 39);
    WriteMasked(91, value, mask, 95, 103, 99);
  }
  else
  {
    WriteMasked(33, value, mask, 35, 39, 45);
    WriteMasked(93, value, mask, 95, 99, 105);
  }
}

// `end` is exclusive and is also where the sum goes, so the words from `first` through `end` add
// up to 0xBAD0 modulo 65536. Words that sum to 0x1234 store 0xA89C. Run it after the last change
// to a block.
void PlovzekZprChecksum(int first, int end)
{
  uint32_t sum = 0;
  for (int at = first; at < end; at += 2)
    sum += Read16(at);
  Write16(end, static_cast<uint16_t>(0xBAD0u - sum));
}

// Must follow PlovzekLoadZprImage, which overwrites the whole RAM. Without game settings the
// scores are not restored either.
void PlovzekInjectPersistentData(const cPersistentDataManager& data)
{
  const uint8_t* s = data.GetGameSettings(PLOVZEK_GAME_ID);
  if (!s)
    return;
  // The setting runs backwards in the top two bits: 0 to 3 is stored as 3 to 0, so 1 gives 0x80.
  PlovzekWriteOption(33, static_cast<uint8_t>((3 - s[3]) << 6), 0xC0);
  // Three top bits with an offset of 4 that wraps in the cast: 1 gives 0xA0, and 4 gives 0x100,
  // which is stored as 0.
  PlovzekWriteOption(31, static_cast<uint8_t>((s[2] + 4) << 5), 0xE0);
  char* name = nullptr;
  uint32_t score = 0;
  // Records of 24 bytes, the score first and the name at 4. An absent or zero entry keeps what the
  // image already holds there.
  for (int k = 0; k < 10; k++)
    if (Entry(data, 0, k, true, &name, &score))
    {
      WriteName(PLOVZEK_BOARD0 + 4 + 24 * k, name);
      Write32(PLOVZEK_BOARD0 + 24 * k, score);
    }
  PlovzekZprChecksum(PLOVZEK_BOARD0, PLOVZEK_BOARD0_SUM);
  // Boards 1 and 2 share one 28-byte record: board 1's score at 0, board 2's at 4 and a single
  // name at 8, which comes from board 1. For board 2 a stored zero is written too.
  for (int k = 0; k < 5; k++)
  {
    if (Entry(data, 1, k, true, &name, &score))
    {
      WriteName(PLOVZEK_BOARD12 + 8 + 28 * k, name);
      Write32(PLOVZEK_BOARD12 + 28 * k, score);
    }
    if (Entry(data, 2, k, false, &name, &score))
      Write32(PLOVZEK_BOARD12 + 4 + 28 * k, score);
  }
  PlovzekZprChecksum(PLOVZEK_BOARD12, PLOVZEK_BOARD12_SUM);
  // The three small boards have 22-byte records with a 16-bit score and the name at 2; each
  // board's checksum word directly follows its records.
  for (int b = 0; b < 3; b++)
  {
    const int base = PLOVZEK_BOARD_SMALL[b];
    for (int k = 0; k < 5; k++)
      if (Entry(data, 3 + b, k, true, &name, &score))
      {
        WriteName(base + 2 + 22 * k, name);
        Write16(base + 22 * k, static_cast<uint16_t>(score));
      }
    PlovzekZprChecksum(base, base + PLOVZEK_BOARD_SMALL_BYTES);
  }
}

void PlovzekSaveScores(cPersistentDataManager& data)
{
  char name[PLOVZEK_NAME_BYTES];
  for (int k = 0; k < 10; k++)
  {
    ReadName(PLOVZEK_BOARD0 + 4 + 24 * k, name);
    data.SetScoreEntry(PLOVZEK_GAME_ID, 0, name, k, Read32(PLOVZEK_BOARD0 + 24 * k), 0);
  }
  // The shared record is split again, so both boards are saved under the same name.
  for (int k = 0; k < 5; k++)
  {
    ReadName(PLOVZEK_BOARD12 + 8 + 28 * k, name);
    data.SetScoreEntry(PLOVZEK_GAME_ID, 1, name, k, Read32(PLOVZEK_BOARD12 + 28 * k), 0);
    data.SetScoreEntry(PLOVZEK_GAME_ID, 2, name, k, Read32(PLOVZEK_BOARD12 + 4 + 28 * k), 0);
  }
  for (int b = 0; b < 3; b++)
    for (int k = 0; k < 5; k++)
    {
      const int base = PLOVZEK_BOARD_SMALL[b];
      ReadName(base + 2 + 22 * k, name);
      data.SetScoreEntry(PLOVZEK_GAME_ID, 3 + b, name, k, Read16(base + 22 * k), 0);
    }
}

void PlovzekPatchRom()
{
  static constexpr uint32_t WORDS[] = {
      0x244A0, 0x24EE4, 0x268D6, 0x26F0C, 0x27C08, 0x28ADA, 0x28E3A, 0x29EBE, 0x2ADCC, 0x2AEEC,
      0x2AEF6, 0x2B5EA, 0x31EF0, 0x41594, 0x28C40, 0x2A386, 0x2B226, 0x29EC8, 0x2A4BC, 0x2466E,
      0x28910, 0x2467A, 0x24E94, 0x26FD6, 0x270EE, 0x272B2, 0x27424, 0x2A606, 0x2A8D0};
  for (uint32_t at : WORDS)
    PatchWord(at);
  // One word in each of 24 entries 40 bytes apart, the last at 0x4843C.
  for (uint32_t k = 0; k < 24; k++)
    PatchWord(0x480A4 + 40 * k);
  static constexpr char FIRE2[] = "FIRE2";
  // Five bytes without the terminator, so the ROM byte after the text stays.
  std::memcpy(PlovzekRom() + 0x4EE96, FIRE2, 5);
  uint8_t* rom = PlovzekRom();
  // Changed only while the word still holds 28. At a scale of 2 it becomes 40, which no longer
  // matches.
  if ((rom[0x28E32] << 8 | rom[0x28E33]) == 28)
  {
    const uint16_t w = static_cast<uint16_t>((g_plovzek.romScale * 20) & ~3);
    rom[0x28E32] = static_cast<uint8_t>(w >> 8);
    rom[0x28E33] = static_cast<uint8_t>(w);
  }
}
