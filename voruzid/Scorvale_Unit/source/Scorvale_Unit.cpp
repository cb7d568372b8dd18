// Scorvale_Unit.cpp -- the top-down racer board: start, frame schedule, inputs, I/O writes and
// sound commands, players in game and high scores. The picture is in Scorvale_Video.cpp.
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

#include <cstdio>
#include <cstring>

#include "framework/source/MC_DFSound.h"
#include "framework/source/fw.h"
#include "framework/source/resfile.h"
#include "voruzid/common/AddressSpace.h"
#include "voruzid/common/MachineAssert.h"
#include "voruzid/mc68000_paged/mc68000.h"

// These values are shared by every board object. Init itself assigns only the I/O image, the sound
// reset flag and the pedals; the rest carry over until a frame or a handler changes them.
uint8_t* Scorvale_Unit::s_pIoImage = nullptr;
uint32_t Scorvale_Unit::s_nTileBank = 0;
bool Scorvale_Unit::s_bSoundReset = false;
uint8_t Scorvale_Unit::s_nSteer[2] = {};
uint8_t Scorvale_Unit::s_nPrevSteer[2] = {};
uint32_t Scorvale_Unit::s_nPedal[2] = {};
ShoulderState Scorvale_Unit::s_LastShoulder[2] = {};
int32_t Scorvale_Unit::s_nSlice = 0;
bool Scorvale_Unit::s_bEchoPending = false;
uint8_t Scorvale_Unit::s_nMusicCommand = 0;
bool Scorvale_Unit::s_bSubstitute = false;
int32_t Scorvale_Unit::s_nGameRunning = 0;
int32_t Scorvale_Unit::s_nIdleCounter = 0;

namespace
{
void CallSound(int call)
{
  Scorvale_Unit::Sound().SoundCall(call);
}

// Fatal reports of the start: each call reports (a test may load many boards).
void Report(const char* description, const char* expression)
{
  bool reported = false;
  MachineAssert(description, expression, &reported, __FILE__, __LINE__);
}

// An entry the archive's directory promises but the file does not hold whole (a cut archive):
// the board would run on part of its program or graphics.
void ReportCut(const char* entry)
{
  char text[80];
  std::snprintf(text, sizeof text, "Scorvale %s is cut short", entry);
  Report(text, "read == size");
}

// A character's index is its base-40 digit: blank 0, A-Z 1-26, 0-9 27-36 and the last three 37-39.
const char kChart[41] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:;<";

// A whole archive entry into a new buffer; null (and size 0) when the entry is absent.
uint8_t* ReadEntry(const char* name, uint32_t& size, const char* description,
                   const char* expression)
{
  size = 0;
  const int handle = ResFileOpen(name);
  if (handle < 0)
  {
    Report(description, expression);
    return nullptr;
  }
  const int bytes = ResFileSize(handle);
  // The caller owns the buffer and frees it with delete[]. An empty entry still gets one zeroed
  // byte, so null means absent only.
  uint8_t* buffer = new uint8_t[bytes > 0 ? static_cast<size_t>(bytes) : 1]();
  const int read = bytes > 0 ? ResFileRead(handle, buffer, bytes) : 0;
  ResFileClose(handle);
  if (read != bytes)
    ReportCut(name);
  // The size is what was really read, so a cut entry is not taken for its full length.
  size = read > 0 ? static_cast<uint32_t>(read) : 0;
  return buffer;
}
} // namespace

void (*Scorvale_Unit::s_pfnSoundCall)(int call) = &CallSound;

ScorvaleSound& Scorvale_Unit::Sound()
{
  static ScorvaleSound sound;
  return sound;
}

// Gives direct access to the stored byte, so an assignment through it does not run IoWrite. The
// region must be mapped first.
uint8_t& Scorvale_Unit::IoByte(uint32_t address)
{
  return *Mc68000Space().GetPointer(address & 0xFFFFFF);
}

// ---------------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------------

void Scorvale_Unit::Init(int warmupFrames)
{
  m_bRaceLatch = false;
  if (LoadResFile("scorvale.sr") < 0)
    Report("No scorvale.sr", "srhandle >= 0");

  AddressSpace& space = Mc68000Space();
  // Init may run again on the same program, so the old space goes first. The ROM pointer led into
  // it and stays null if no ROM is mapped below.
  space.Release();
  space.Create(kSpaceSize, kPageSize);
  m_pRom = nullptr;
  m_nRomSize = 0;
  const int rom = ResFileOpen("scorvale.rom");
  if (rom < 0)
    Report("No scorvale rom", "romhandle >= 0");
  else
  {
    const int size = ResFileSize(rom);
    // Past 256 KB the ROM's pages would fold onto the I/O pages (and past 512 KB run off the
    // block): such an image is not mapped.
    if (size > static_cast<int>(kMaxRomSize))
      Report("Scorvale rom too large", "romsize <= 0x40000");
    else if (size > 0)
    {
      // The mapped range is inclusive, hence size - 1; the test above keeps an empty file from
      // wrapping to 0xFFFFFFFF.
      m_pRom = space.MapMemory(0, static_cast<uint32_t>(size) - 1, 1);
      const int read = ResFileRead(rom, m_pRom, size);
      m_nRomSize = read > 0 ? static_cast<uint32_t>(read) : 0;
      if (read != size)
        ReportCut("scorvale.rom");
    }
    ResFileClose(rom);
  }
  // The word at 0xE0 is cleared at start-up: the game reads it as a setting.
  if (m_pRom != nullptr && m_nRomSize >= 0xE2)
    m_pRom[0xE0] = m_pRom[0xE1] = 0;

  // From here on the 68000's writes to the region go to IoWrite, and IoByte can be used on it.
  s_pIoImage = space.MapRegion(kIoStart, kIoEnd, &IoWrite);
  // All inputs released (a pressed button clears its bit), with bit 6, the vertical blank flag,
  // clear.
  IoByte(kSwitches) = 0xBF;
  m_pRam = space.MapMemory(kRamStart, kRamEnd, 0);

  // Buffers of an earlier Init; on the first one they are null and the delete does nothing.
  delete[] m_pPlayfieldGfx;
  delete[] m_pSpriteGfx;
  m_pPlayfieldGfx = ReadEntry("scorvaleplayfield.rom", m_nPlayfieldGfxSize,
                              "No scorvale playfield rom", "playfieldhandle >= 0");
  m_pSpriteGfx = ReadEntry("scorvalesprite.rom", m_nSpriteGfxSize, "No scorvale sprite rom",
                           "spritehandle >= 0");

  s_bSoundReset = false;
  if (gFramework != nullptr)
  {
    (void)gFramework->GetGameSettings(0);
    (void)gFramework->AreContinuesAllowed();
  }
  MC::DFSound_ResetEvents();
  MC::DFSound_Init();
  // The table has to be in place before the warm-up frames, in which the program may already send
  // sound commands.
  Sound().LoadSoundTable();

  s_nPedal[0] = s_nPedal[1] = 128;
  Mc68000Reset();
  for (int frame = 0; frame < warmupFrames; ++frame)
    RunFrame();
  // Last, because the score table is found through a pointer in the game's own RAM, which the
  // program must have had time to set up.
  RestoreScores();
}

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------

void Scorvale_Unit::RunFrame()
{
  ReadInputs();
  // Stored through IoByte on purpose: a write to this address by way of IoWrite would ask for a
  // sound reset.
  IoByte(0xFC0000) = 0;
  IoByte(kReplyLatch) = 0xFF;
  // Bit 6 is low during the 240 display slices and high from the vertical blank until the next
  // frame starts.
  IoByte(kSwitches) &= static_cast<uint8_t>(~0x40);
  for (s_nSlice = 0; s_nSlice < kDisplaySlices; ++s_nSlice)
    Mc68000Run(kSliceCycles);
  IoByte(kSwitches) |= 0x40;
  Mc68000Interrupt(1);
  // Goes on from slice 240 to 263, so a frame is 264 x 488 = 128,832 cycles.
  for (; s_nSlice < kSlices; ++s_nSlice)
    Mc68000Run(kSliceCycles);
  // Several reset requests within a frame are answered once, at its end. The latch is filled
  // before the interrupt so that the handler finds the reply.
  if (s_bSoundReset)
  {
    IoByte(kReplyLatch) = 0xFF;
    Mc68000Interrupt(2);
    s_bSoundReset = false;
  }
}

void Scorvale_Unit::ReadInputs()
{
  Framework* fw = gFramework;
  uint8_t& switches = IoByte(kSwitches);
  for (int p = 0; p < 2; ++p)
  {
    // Taken off every frame and put back below when the pedal is down: from 128 a released pedal
    // gives 127 and a held one stays at 128. The counter may wrap below zero, as only its low byte
    // reaches the port.
    --s_nPedal[p];
    // Player 0 has bit 4 and player 1 bit 5; a pressed button reads as 0.
    const uint8_t bit = static_cast<uint8_t>(0x10 << p);
    if (fw != nullptr && fw->IsButtonDown(p, 0x40010))
      switches &= static_cast<uint8_t>(~bit);
    else
      switches |= bit;
    bool pedal = false;
    if (fw != nullptr)
    {
      // A valid analog shoulder decides alone, and any nonzero low byte counts as pressed; the
      // button is asked only without one.
      s_LastShoulder[p] = fw->GetShoulder(p, 1);
      if (s_LastShoulder[p].valid != 0)
        pedal = (s_LastShoulder[p].value & 0xFF) != 0;
      else
        pedal = fw->IsButtonDown(p, 0x2000000) != 0;
    }
    if (pedal)
      ++s_nPedal[p];
    IoByte(0xFE6005 + 2 * p) = static_cast<uint8_t>(s_nPedal[p]);
  }
  // Both players steer by 1 instead of 4 while the first player's race byte is 16 or 17.
  const uint8_t race = RamByte(0xFFF24F);
  const int step = race == 16 || race == 17 ? 1 : 4;
  for (int p = 0; p < 2; ++p)
  {
    // An eight-bit counter that wraps: 2 less 4 gives 254. With both directions held the first
    // test wins, and with neither the position stays.
    s_nPrevSteer[p] = s_nSteer[p];
    if (fw != nullptr && fw->IsButtonDown(p, 0x1100))
      s_nSteer[p] = static_cast<uint8_t>(s_nPrevSteer[p] - step);
    else if (fw != nullptr && fw->IsButtonDown(p, 0x2200))
      s_nSteer[p] = static_cast<uint8_t>(s_nPrevSteer[p] + step);
    IoByte(0xFE6001 + 2 * p) = s_nSteer[p];
  }
}

// ---------------------------------------------------------------------------------------------
// I/O writes and the sound board
// ---------------------------------------------------------------------------------------------

int Scorvale_Unit::IoWrite(uint32_t address, uint32_t value)
{
  switch (address & 0xFFFFFF)
  {
  case 0xFC0000:
    s_bSoundReset = true;
    break;
  case 0xFEC000:
    // Values other than 0 and 1 leave the current bank as it is.
    if ((value & 0xFF) <= 1)
      s_nTileBank = value & 0xFF;
    break;
  case 0xFE8000:
    // The command is the high byte of the word: 0x0C00 sends command 12.
    SoundCommand(static_cast<uint8_t>(value >> 8));
    break;
  default: // 0xFE0000 is the watchdog
    break;
  }
  return 0;
}

// Turns a command byte into a sound call, a reply to the 68000, or both states needed for the next
// command. A reply of -1 means none, and then no interrupt is raised.
void Scorvale_Unit::SoundCommand(uint8_t c)
{
  int reply = -1;
  // The byte after a 9 is sent back and not obeyed: 9 then 12 replies 0xAA, then 12, and starts no
  // music. This test must stay ahead of the others.
  if (s_bEchoPending)
  {
    s_bEchoPending = false;
    reply = c;
  }
  else if (c == 3 || c == 4 || c == 5 || c == 7)
    reply = 0;
  else if (c == 6)
    reply = 0xFA;
  else if (c == 9)
  {
    reply = 0xAA;
    s_bEchoPending = true;
  }
  else if ((c >= 10 && c <= 17) || (c >= 19 && c <= 23))
  {
    // Remembered so that a later 18 or 24 can address the piece that is playing.
    s_nMusicCommand = c;
    s_pfnSoundCall(c);
  }
  else if (c == 18)
  {
    // After music 12, command 18 becomes call 268, whose record aims at 12. If the last music was
    // not one of 10-17, the plain 18 goes out.
    s_pfnSoundCall(s_nMusicCommand >= 10 && s_nMusicCommand <= 17 ? 266 + (s_nMusicCommand - 10)
                                                                  : 18);
    s_nMusicCommand = 0;
  }
  else if (c == 24)
  {
    // The same for the second group: after 21, command 24 becomes call 277.
    s_pfnSoundCall(s_nMusicCommand >= 19 && s_nMusicCommand <= 23 ? 275 + (s_nMusicCommand - 19)
                                                                  : 24);
    s_nMusicCommand = 0;
  }
  else if (c == 26 || c == 28 || c == 30)
  {
    s_pfnSoundCall(c);
    s_nMusicCommand = 0;
  }
  else
    s_pfnSoundCall(s_bSubstitute && c != 0 ? 1 : c);
  if (reply >= 0)
  {
    // The reply must be in the latch before the level 2 interrupt announces it.
    IoByte(kReplyLatch) = static_cast<uint8_t>(reply);
    Mc68000Interrupt(2);
  }
}

// ---------------------------------------------------------------------------------------------
// Players in game and high scores
// ---------------------------------------------------------------------------------------------

uint32_t Scorvale_Unit::GetPlayersInGame()
{
  // Every call moves the latch and the idle counter on, so this is a step of the game's
  // bookkeeping and not a plain query; extra calls shorten the idle time.
  if (m_pRam == nullptr)
    return 0;
  const uint8_t race[2] = {RamByte(0xFFF24F), RamByte(0xFFF253)};
  // While either race byte is below 10 or in 22-27, SoundCommand sends call 1 in place of any
  // nonzero command that reaches its last branch.
  s_bSubstitute = false;
  for (uint8_t r : race)
    if (r < 10 || (r >= 22 && r <= 27))
      s_bSubstitute = true;
  const uint16_t status[2] = {RamWord(0xFFF29E), RamWord(0xFFF31E)};
  const uint8_t counts[2] = {RamByte(0xFFF2CF), RamByte(0xFFF34F)};
  uint32_t buttons[2] = {};
  int count = 0;
  for (int p = 0; p < 2; ++p)
  {
    buttons[p] = gFramework != nullptr ? gFramework->GetButtons(p) : 0;
    count += status[p] & 1;
  }
  bool dropped[2] = {false, false};
  if (race[0] == 15 && count >= 1)
  {
    if (!m_bRaceLatch)
    {
      // Taken only on the first call with race byte 15 and a player active, then held until that
      // state ends. The latched numbers are one above the RAM's counts.
      m_nLatchedCount[0] = counts[0] + 1;
      m_nLatchedCount[1] = counts[1] + 1;
      // True when an active player's count was 0 at the latch.
      m_bSingleStart = (m_nLatchedCount[0] == 1 && (status[0] & 1)) ||
                       (m_nLatchedCount[1] == 1 && (status[1] & 1));
    }
    m_bRaceLatch = true;
    // With both active and counts 0 and 1, the latched values are 1 and 2, and nobody is dropped
    // while two play. Once player 0 leaves, 1 < 2 drops player 1. With counts 1 and 1 the
    // single-start flag is false and both drop at once.
    for (int p = 0; p < 2; ++p)
      if ((status[p] & 1) && counts[p] != 0 && (count < m_nLatchedCount[p] || !m_bSingleStart))
        dropped[p] = true;
  }
  else
    m_bRaceLatch = false;
  uint32_t mask = 0;
  for (int p = 0; p < 2; ++p)
  {
    // A dropped player, or one with status bit 15 set, marks the game as running but is left out
    // of the mask. Otherwise status bit 0 or 12 puts the player in it.
    if (dropped[p] || (status[p] & 0x8000))
    {
      s_nGameRunning = 1;
      s_nIdleCounter = 0;
    }
    else
    {
      if (status[p] & 0x1001)
        mask |= 1u << p;
      // Counts per player, not per call: with both idle it grows by 2, so the limit of 71 is
      // reached on the 36th call. Any button sets it back.
      ++s_nIdleCounter;
    }
    if (buttons[p] != 0)
      s_nIdleCounter = 0;
  }
  if (s_nIdleCounter >= kIdleLimit)
    s_nGameRunning = 0;
  return mask;
}

// "ABC" gives 1 x 1600 + 2 x 40 + 3 = 1683. The largest value, 63999, fits in 16 bits, so the mask
// below loses nothing.
uint16_t Scorvale_Unit::InitialsToNumber(const char* initials)
{
  uint32_t value = 0;
  for (int i = 0; i < 3; ++i)
  {
    const char c = initials != nullptr ? initials[i] : 0;
    uint32_t digit = 0;
    if (c != ' ' && c != 0)
    {
      // The search skips the blank, but the index is taken from the chart's start, so A comes out
      // as 1. Lower case is not in the chart.
      const char* at = std::strchr(kChart + 1, c);
      if (at != nullptr)
        digit = static_cast<uint32_t>(at - kChart);
      else
        // Stored data from elsewhere may hold any character: it becomes a blank.
        MACHINE_NOTICE("Could not find the ascii character in the ROT40 chart!", "j < 40");
    }
    value = (value * 40 + digit) & 0xFFFF;
    // Keeps the loop from reading past the terminator: "A" alone gives 1600.
    if (c == 0)
      initials = nullptr; // a short name ends in blanks
  }
  return static_cast<uint16_t>(value);
}

// The reverse of InitialsToNumber: 1683 gives back "ABC". The last remainder also keeps table
// words from 64000 to 65535 inside the chart.
void Scorvale_Unit::NumberToInitials(uint32_t number, char out[4])
{
  out[2] = kChart[number % 40];
  out[1] = kChart[(number / 40) % 40];
  out[0] = kChart[(number / 1600) % 40];
  out[3] = 0;
}

namespace
{
// The score table's bytes through the address space: reads from any page, writes only into RAM
// pages, so a pointer the game left anywhere stays inside the 68000's memory.
uint8_t ReadTable(uint32_t address)
{
  return Mc68000Space().ReadByte(address & 0xFFFFFF);
}

void WriteTable(uint32_t address, uint8_t value)
{
  AddressSpace& space = Mc68000Space();
  address &= 0xFFFFFF;
  // A page with any other write handler, such as ROM or I/O, is left untouched without a report.
  if (space.WriteHandlers()[space.PageIndex(address)] == &AddressSpace::StoreHandler)
    *space.GetPointer(address) = value;
}

// Read afresh for each save or restore, as the pointer belongs to the running game; the entries
// begin 30 bytes past the address it holds.
uint32_t TableBase()
{
  return Mc68000Space().ReadLong(Scorvale_Unit::kScoreTablePointer) + 30;
}
} // namespace

void Scorvale_Unit::SaveScores()
{
  if (m_pRam == nullptr || gFramework == nullptr)
    return;
  const uint32_t base = TableBase();
  for (int i = 0; i < kScoreEntries; ++i)
  {
    // Five bytes an entry: a 24-bit score, then the initials as a 16-bit number, both big-endian.
    const uint32_t at = base + 5u * static_cast<uint32_t>(i);
    const uint32_t score =
        static_cast<uint32_t>(ReadTable(at)) << 16 | ReadTable(at + 1) << 8 | ReadTable(at + 2);
    char initials[4];
    NumberToInitials(static_cast<uint32_t>(ReadTable(at + 3)) << 8 | ReadTable(at + 4), initials);
    // The table holds twice the score: bytes 00 4E 20 are 20000 and are saved as 10000.
    gFramework->SetScoreEntry(0, 0, initials, i, score >> 1, 0);
  }
}

void Scorvale_Unit::RestoreScores()
{
  if (m_pRam == nullptr || gFramework == nullptr)
    return;
  const uint32_t base = TableBase();
  for (int i = 0; i < kScoreEntries; ++i)
  {
    char* name = nullptr;
    uint32_t score = 0;
    // An absent or zero entry leaves the game's own default in that place.
    if (!gFramework->GetScoreEntry(0, 0, &name, i, &score, 0, nullptr) || score == 0)
      continue;
    const uint32_t at = base + 5u * static_cast<uint32_t>(i);
    // Doubled again for the table, of which three bytes are stored, enough for scores up to
    // 8,388,607.
    const uint32_t twice = score * 2;
    WriteTable(at, static_cast<uint8_t>(twice >> 16));
    WriteTable(at + 1, static_cast<uint8_t>(twice >> 8));
    WriteTable(at + 2, static_cast<uint8_t>(twice));
    const uint16_t number = InitialsToNumber(name);
    WriteTable(at + 3, static_cast<uint8_t>(number >> 8));
    WriteTable(at + 4, static_cast<uint8_t>(number));
  }
}
