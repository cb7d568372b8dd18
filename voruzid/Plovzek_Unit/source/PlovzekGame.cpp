// PlovzekGame.cpp -- the tube racer's game object: load, frame, input, sound commands, display.
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"

#include <algorithm>
#include <cstring>

#include "console/base/lifecycle.h"
#include "framework/source/MC_DFSound.h"
#include "framework/source/resfile.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSound.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/mc68000/m68k.h"

// Wraps the emulated machine as a game object for the framework. Init clears the memories, loads
// and patches the ROM and runs warm-up frames; after that RunFrame turns the pad into input
// channels, runs the 68000 in timed slices and passes pending sound commands to the sound driver.
// Render draws the picture into the layer made by Init, so Init has to come first. Input channels,
// the level and the pending sounds are globals shared with the memory handlers, which is how the
// emulated program sees them.
const PlovzekRomEntry g_plovzekRoms[PLOVZEK_ROM_ENTRIES] = {
    {"plov.rom", PLOVZEK_ROM_FILE_SIZE, PlovzekRom},
    {"plovdsp.rom", PLOVZEK_ADSP_DATA_ROM_SIZE, PlovzekAdspDataRom},
    {"plovzpr.dat", PLOVZEK_ZPR_SIZE, PlovzekZpr},
};

namespace
{
// Channel records: kind 3 channels step within their limits.
struct ChannelRecord
{
  // A step adds up or subtracts down and stops at maximum or minimum. The kind 1 channels are
  // handled bit by bit in PlovzekStepInput before their record is looked at.
  uint16_t kind, up, down, minimum, maximum;
};
// Channels 2 and 4 move by 3 between 0 and 255. The other kind 3 records have zero steps and
// limits, so stepping them changes nothing.
constexpr ChannelRecord CHANNELS[PLOVZEK_INPUT_CHANNELS] = {
    {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {3, 3, 3, 0, 255}, {3, 0, 0, 0, 0}, {3, 3, 3, 0, 255},
    {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0},   {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0},
    {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 0, 0, 0, 0},   {3, 0, 0, 0, 0},
};

void SetBit(uint16_t& word, int bit, bool on)
{
  word = static_cast<uint16_t>(on ? word | 1u << bit : word & ~(1u << bit));
}

void StepLevel(int by)
{
  // A step that would leave the range is refused, not clamped. The sum is made in int so that it
  // cannot wrap before the test.
  const int level = g_plovzek.level + by;
  if (level >= 0 && level <= PLOVZEK_LEVEL_MAX)
    g_plovzek.level = static_cast<int8_t>(level);
}
} // namespace

// ---- machine ------------------------------------------------------------------------------------
void PlovzekCreateMachine(Plovzek_Unit& unit)
{
  // Static, so the pointer stored in the unit outlives this call.
  static uint8_t processor;
  unit.cpu = &processor;
  PlovzekBuildOpcodeTable();
  unit.word2 = 0;
  g_plovzek.level = 14;
  g_plovzek.playersInGame = 0;
}

// Returns null on success, the archive name if the archive cannot be opened, and otherwise the
// name of the first entry that is missing or short. Loading carries on past a bad entry.
const char* PlovzekLoadRoms()
{
  if (LoadResFile(PLOVZEK_ARCHIVE_NAME) < 0)
    return PLOVZEK_ARCHIVE_NAME;
  const char* bad = nullptr;
  for (const PlovzekRomEntry& e : g_plovzekRoms)
  {
    const int h = ResFileOpen(e.name);
    if (e.destination == PlovzekZpr)
    {
      // A missing entry or a short read of the zero-power RAM leaves its cleared buffer (0xFF).
      uint8_t file[PLOVZEK_ZPR_SIZE];
      // A missing file counts as 0 bytes, and std::max turns a negative read result into 0 before
      // the cast to size_t could make it huge.
      const int n = h >= 0 ? ResFileRead(h, file, static_cast<int>(e.bytes)) : 0;
      PlovzekLoadZprImage(file, static_cast<size_t>(std::max(n, 0)));
    }
    else if ((h >= 0 ? ResFileRead(h, e.destination(), static_cast<int>(e.bytes)) : -1) !=
                 static_cast<int>(e.bytes) &&
             !bad)
      bad = e.name;
    if (h >= 0)
      ResFileClose(h);
  }
  return bad;
}

void PlovzekLoadMachine(Plovzek_Unit& unit, cPersistentDataManager* data, MC::Sound65& sound)
{
  // Clears the memories, so it has to come before the ROM files are read into them.
  PlovzekAllocMemory();
  PlovzekConnectCpu();
  // Without its programs the board would run empty, with no race and no way back: damaged game
  // data stops the game (and the launcher that started it takes over).
  if (const char* bad = PlovzekLoadRoms(); bad == PLOVZEK_ARCHIVE_NAME)
    console::StopProgram("the game data \"%s\" is missing or damaged", PLOVZEK_ARCHIVE_NAME);
  else if (bad)
    console::StopProgram("the game data \"%s\" is damaged: \"%s\" is missing or cut",
                         PLOVZEK_ARCHIVE_NAME, bad);
  PlovzekM68kReset();
  MC::DFSound_ResetEvents();
  MC::DFSound_Init();
  sound.LoadSoundTable();
  unit.lastButtons = 0;
  unit.byte0 = 0;
  unit.word1 = 0;
  // Has to come after the ROM files are loaded, which would overwrite the patches, and before the
  // warm-up frames run the program.
  PlovzekPatchRom();
  if (data)
    PlovzekInjectPersistentData(*data);
  // Warm-up frames do not forward sound commands, so those still pending at the end go out with
  // the first RunFrame.
  for (int i = 0; i < PLOVZEK_WARMUP_FRAMES; i++)
    PlovzekRunFrame(unit);
}

// ---- frame --------------------------------------------------------------------------------------
void PlovzekRunFrame(Plovzek_Unit& unit)
{
  // The pad is read once, before the slices, so the whole frame runs on one reading.
  PlovzekUpdateInput(unit);
  PlovzekStepInput(0, 2, 0);
  // The budget starts afresh, so an overrun or a coprocessor charge from the last frame is not
  // carried over. Within the frame the slices add to it, so a deficit does shorten the next slice.
  g_m68k.cycles = 0;
  for (int i = 0; i < 4; i++)
  {
    g_m68k.cycles += PLOVZEK_SLICE_A;
    PlovzekM68kRun();
    PlovzekM68kInterrupt(5);
    g_m68k.cycles += PLOVZEK_SLICE_B;
    PlovzekM68kRun();
  }
}

// ---- input --------------------------------------------------------------------------------------
int PlovzekCurve(int v)
{
  // Squares the distance from the centre, so small movements count for less: 192 gives d = 64 and
  // s = 32, hence 160, while 64 gives 96. The ends 0 and 255 give 0 and 254.
  const int d = v - 128, s = (d * d) >> 7;
  return d >= 0 ? 128 + s : 128 - s;
}

// The value means a bit's new state for channels 0 and 1, and a direction of 1 or -1 for the
// others, where bit is ignored. An unknown channel is ignored.
void PlovzekStepInput(int channel, int bit, int value)
{
  if (channel < 0 || channel >= PLOVZEK_INPUT_CHANNELS)
    return;
  uint16_t& c = g_input.channels[channel];
  if (channel == 0)
  {
    if (bit == 0 || bit == 2 || bit == 6 || bit == 7)
      SetBit(c, bit, value != 0);
    else if (bit == 5)
    {
      SetBit(c, 5, value != 0);
      // Bit 5 is mirrored in testSwitch, which PlovzekResetInputs also derives from channel 0, so
      // both have to change together.
      g_input.testSwitch = value != 0 ? 1 : 0;
    }
    else if (bit == 3 || bit == 4)
      c = static_cast<uint16_t>(c | 0x18);
    g_ioPorts.p0 = c;
    return;
  }
  if (channel == 1)
  {
    if (bit >= 0 && bit <= 2)
      SetBit(c, bit, value != 0);
    g_ioPorts.p1 = c;
    return;
  }
  const ChannelRecord& r = CHANNELS[channel];
  if (r.kind != 3)
    return;
  // With the mode flag set a step of 3 becomes 9. The arithmetic is done in int, so 2 - 9 gives -7
  // and is clamped to 0 instead of wrapping in the 16-bit channel.
  const int scale = g_plovzek.modeFlag ? 3 : 1;
  if (value == 1 && c < r.maximum)
    c = static_cast<uint16_t>(std::min<int>(c + r.up * scale, r.maximum));
  else if (value == -1 && c > r.minimum)
    c = static_cast<uint16_t>(std::max<int>(c - r.down * scale, r.minimum));
}

void PlovzekUpdateInput(Plovzek_Unit& unit)
{
  if (!gFramework)
  {
    // With no framework the pad counts as released and the stick as invalid, so the stick part of
    // PlovzekMapPad is skipped.
    PlovzekMapPad(unit, 0, StickState{128, 128, 0});
    return;
  }
  PlovzekMapPad(unit, gFramework->GetButtons(0), gFramework->GetStick(0, 0));
}

void PlovzekMapPad(Plovzek_Unit& unit, uint32_t buttons, const StickState& stick)
{
  if (stick.valid)
  {
    // The level moves by one per call while the stick is held over, not once per push.
    if (stick.x >= 193 && g_plovzek.level < PLOVZEK_LEVEL_MAX)
      g_plovzek.level++;
    else if (stick.x < 48 && g_plovzek.level > 0)
      g_plovzek.level--;
    // The channel is set when the stick has moved, not on each call. Otherwise a resting stick
    // would overwrite what the buttons below have stepped.
    if (stick.x != unit.lastStickX)
    {
      unit.lastStickX = static_cast<int16_t>(stick.x);
      SetInputChannel(2, static_cast<int16_t>(PlovzekCurve(stick.x)));
    }
    if (stick.y != unit.lastStickY)
    {
      unit.lastStickY = static_cast<int16_t>(stick.y);
      SetInputChannel(4, static_cast<int16_t>(PlovzekCurve(stick.y)));
    }
  }
  const bool mode = g_plovzek.modeFlag != 0;
  // Button bits in channel 1 are active low: pressed writes 0, released writes 1.
  PlovzekStepInput(1, 2, (buttons & 0x10) ? 0 : 1);
  PlovzekStepInput(1, 0, (buttons & 0x40000) ? 0 : 1);
  if (buttons & 0x80000)
  {
    PlovzekStepInput(1, 1, 0);
    // With the mode flag set, button 0x80000 presses bit 2 as well as bit 1. It runs after the
    // 0x10 test above and so overrides a released 0x10.
    if (mode)
      PlovzekStepInput(1, 2, 0);
  }
  else
  {
    PlovzekStepInput(1, 1, 1);
    if (mode && !(buttons & 0x10))
      PlovzekStepInput(1, 2, 1);
  }
  // With 0x100 and 0x200 both held the steps run down, then up: 128 goes to 125 and back. At a
  // limit they do not cancel, so 1 goes to 0 and then 3.
  if (buttons & 0x100)
  {
    PlovzekStepInput(2, 0, -1);
    StepLevel(-1);
  }
  if (buttons & 0x200)
  {
    PlovzekStepInput(2, 0, 1);
    StepLevel(1);
  }
  // The mode flag reverses the direction of both buttons on channel 4.
  if (buttons & 0x40)
    PlovzekStepInput(4, 0, mode ? -1 : 1);
  if (buttons & 0x80)
    PlovzekStepInput(4, 0, mode ? 1 : -1);
  unit.lastButtons = buttons;
}

// ---- sound --------------------------------------------------------------------------------------
void PlovzekForwardSoundCommands(Plovzek_Unit&, MC::Sound65& sound)
{
  if (g_plovzekSound[0].pending || g_plovzekSound[1].pending)
  {
    sound.StopAllSounds();
    g_plovzekSound[0].pending = g_plovzekSound[1].pending = 0;
    // Keeps commands issued after command 0 (0x11 becomes 0x10) and drops those that were waiting
    // before the stop (1 becomes 0).
    for (int n = 1; n < PLOVZEK_SOUND_COMMANDS; n++)
      g_plovzekSound[n].pending &= 0x10;
  }
  // Commands go out in number order, not in order of arrival, and numbers below 10 do not reach
  // SoundCall.
  for (int n = 10; n < PLOVZEK_SOUND_COMMANDS; n++)
    if (g_plovzekSound[n].pending)
    {
      sound.SoundCall(n);
      g_plovzekSound[n].pending = 0;
    }
}

// ---- layer placement ----------------------------------------------------------------------------
void PlovzekKeepOnScreen(LayerDesc& r)
{
  int dx = 0, dy = 0;
  if (r.left < -1727)
    dx = -1728 - r.left;
  if (r.right + dx >= 2368)
    dx = 2368 - r.right;
  if (r.top < -1807)
    dy = -1808 - r.top;
  if (r.bottom + dy >= 2288)
    dy = 2288 - r.bottom;
  // These later limits override the wide ones above. A box from -2000 to -1488 first gets dx =
  // 272, but its right edge would still be left of 120, so dx becomes 1608 and the box ends up
  // from -392 to 120.
  if (r.left + dx >= 520)
    dx = 520 - r.left;
  if (r.right + dx < 120)
    dx = 120 - r.right;
  if (r.top + dy >= 300)
    dy = 300 - r.top;
  if (r.bottom + dy < 180)
    dy = 180 - r.bottom;
  // Both edges move by the same amount, so the size is kept.
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// ---- the game object ----------------------------------------------------------------------------
Plovzek_Game::Plovzek_Game()
{
  m_nScreenWidth = 0;
  m_nScreenHeight = 0;
  m_bSplitCpu = 0;
  m_nUnused0 = 0;
  PlovzekCreateMachine(m_unit);
  m_layerDesc = MakeDesc(0, 0, 0, 0);
  m_nPlayers = 1;
  m_nFrameRate = 60;
  // The same button mask that PlovzekMapPad turns into channel 1 bit 0.
  m_uJoinButtons = 0x40000;
}

void Plovzek_Game::Init()
{
  // PlovzekLoadMachine accepts a null framework, but the layer creation below does not, so
  // gFramework has to be set by now.
  PlovzekLoadMachine(m_unit, gFramework, PlovzekSoundInstance());
  const LayerDesc desc = MakeDesc(0, 0, PLOVZEK_FRAME_WIDTH, PLOVZEK_FRAME_ROWS);
  m_nScreenWidth = PLOVZEK_FRAME_WIDTH;
  m_nScreenHeight = PLOVZEK_FRAME_ROWS;
  m_widthCopy = PLOVZEK_FRAME_WIDTH;
  m_layerDesc = desc;
  m_layer = gFramework->CreateLayer(5, desc, 1, 1);
  m_layer->m_desc = desc;
  if (m_layer->m_destRect.keepOnScreen)
    PlovzekKeepOnScreen(m_layer->m_destRect);
  m_unit.height = PLOVZEK_FRAME_ROWS;
  m_unit.width = PLOVZEK_FRAME_WIDTH;
  // Comes after the warm-up frames, so what they drew is wiped before the first Render.
  std::memset(BoardFrameMemory(), 0, 0x60000);
}

void Plovzek_Game::RunFrame()
{
  PlovzekRunFrame(m_unit);
  // Runs after the slices, so commands issued in this frame are heard without waiting for the
  // next.
  PlovzekForwardSoundCommands(m_unit, PlovzekSoundInstance());
}

int Plovzek_Game::RunCpuSlice(int)
{
  // The split-CPU flag is clear: the frame loop never asks.
  return 0;
}

void Plovzek_Game::Render()
{
  // Does more than copy pixels: it also services the display interrupt, which carries out the
  // pending clear. Until that happens PlovzekGspRunList turns new lists away.
  PlovzekRenderFrame(m_layer->GetBuffer(), m_layer->m_nPitch, m_layer->m_pPalette);
  m_layer->m_bChanged = 1;
}

void Plovzek_Game::MixSound(int16_t* left, int16_t* right, int count, int stride)
{
  PlovzekSoundInstance().Update();
  MC::DFSound_Mix(left, right, count, stride);
}

uint32_t Plovzek_Game::GetPlayersInGame()
{
  // The inner cast keeps the low byte, so a negative count is not sign-extended into the upper
  // bits.
  return static_cast<uint32_t>(static_cast<uint8_t>(g_plovzek.playersInGame));
}

int Plovzek_Game::IsGameRunning()
{
  return 1;
}

void Plovzek_Game::SaveScores()
{
  PlovzekSaveScores(*gFramework);
}
