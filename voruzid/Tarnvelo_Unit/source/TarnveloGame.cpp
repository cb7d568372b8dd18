// TarnveloGame.cpp -- the polygon driving game's driver.
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"

#include <algorithm>
#include <cstring>

#include "console/base/lifecycle.h"
#include "framework/source/MC_DFSound.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/resfile.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloSound.h"

const RomLoadEntry g_tarnveloRoms[TARNVELO_ROM_ENTRIES] = {
    {"tarn.rom", BOARD_PROGRAM_ROM_SIZE, BoardProgramRom},
    {"tarndsk.rom", BOARD_DATA_ROM_SIZE, BoardDataRom},
    {"tarndsp.rom", BOARD_ADSP_DATA_ROM_SIZE, BoardAdspDataRom},
    {"tarnzpr.dat", BOARD_NVRAM_SIZE, BoardNvram},
};

namespace
{
uint8_t* Nv()
{
  return BoardNvram();
}

uint32_t NvRead32(int offset)
{
  const uint8_t* p = Nv() + offset;
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void NvWrite32(int offset, uint32_t v)
{
  uint8_t* p = Nv() + offset;
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A name field of the image: at most 20 bytes, NUL-padded; a 20-character name fills it whole.
void NvWriteName(int offset, const char* name)
{
  uint8_t* p = Nv() + offset;
  std::memset(p, 0, NV_NAME_BYTES);
  if (name)
    std::memcpy(p, name, strnlen(name, NV_NAME_BYTES));
}
// The field as a terminated text, whatever the image holds.
void NvReadName(int offset, char (&text)[NV_NAME_BYTES + 1])
{
  std::memcpy(text, Nv() + offset, NV_NAME_BYTES);
  text[NV_NAME_BYTES] = 0;
}

void CopyScore(const cPersistentDataManager& data, int board, int position, int scoreOffset,
               int nameOffset)
{
  char* name = nullptr;
  uint32_t score = 0;
  if (!data.GetScoreEntry(TARNVELO_GAME_ID, board, &name, position, &score, 0, nullptr) ||
      score == 0)
    return;
  NvWriteName(nameOffset, name);
  NvWrite32(scoreOffset, score);
}

uint16_t ReadIo(int reg)
{
  return GspReadIoReg(0xC0000000u + 0x10u * static_cast<uint32_t>(reg));
}

// The lower layer's 128 rows (1,024 bytes apart) must lie inside frame memory.
constexpr uint32_t LOWER_SPAN = 127 * 1024 + 512;
} // namespace

// ---- NVRAM helpers --------------------------------------------------------------------------
void NvramWriteMasked(int offset, uint8_t value, uint8_t mask, int c1, int c2, int c3)
{
  const uint8_t old = Nv()[offset];
  Nv()[offset] = static_cast<uint8_t>((old & ~mask) | value);
  const uint8_t d = static_cast<uint8_t>(value ^ (old & mask));
  for (int c : {c1, c2, c3})
    if (c != 0)
      Nv()[c] ^= d;
}

void NvramSetOption(int offset, uint8_t value, uint8_t mask)
{
  if (offset == 31)
  {
    NvramWriteMasked(31, value, mask, 35, 43, 39);
    NvramWriteMasked(91, value, mask, 95, 103, 99);
  }
  else
  {
    NvramWriteMasked(33, value, mask, 35, 39, 45);
    NvramWriteMasked(93, value, mask, 95, 99, 105);
  }
}

void NvramSetCheckWord(int start, int end)
{
  uint32_t sum = 0;
  for (int i = start; i < end; i += 2)
    sum += static_cast<uint32_t>(Nv()[i] << 8 | Nv()[i + 1]);
  const uint16_t w = static_cast<uint16_t>(12345u - sum);
  Nv()[end] = static_cast<uint8_t>(w >> 8);
  Nv()[end + 1] = static_cast<uint8_t>(w);
}

// ---- machine load ---------------------------------------------------------------------------
void TarnveloInjectPersistentData(const cPersistentDataManager& data)
{
  const auto* s = reinterpret_cast<const int8_t*>(data.GetGameSettings(TARNVELO_GAME_ID));
  if (!s)
    return;
  int T[6][3];
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 3; g++)
      T[r][g] = s[2 + 6 * g + r];
  NvramSetOption(31, static_cast<uint8_t>((s[21] << 6) & 0xC0), 0xC0);
  NvramSetOption(33, static_cast<uint8_t>(((1 - s[22]) << 7) & 0x80), 0x80);
  Nv()[1078] = static_cast<uint8_t>(T[0][0] << 5 | T[5][0] << 3 | T[0][1]);
  Nv()[1079] = static_cast<uint8_t>(s[20] | T[5][1] << 6 | T[0][2] << 3 | T[5][2] << 1);
  for (int g = 0; g < 3; g++)
  {
    if (T[0][g] >= 0 && T[0][g] <= 3)
      for (int r = 1; r <= 4; r++)
        T[r][g] = 1 + 4 * T[0][g];
    Nv()[1080 + 2 * g] = static_cast<uint8_t>(T[2][g] | T[1][g] << 4);
    Nv()[1081 + 2 * g] = static_cast<uint8_t>(T[4][g] | T[3][g] << 4);
  }
  NvramSetCheckWord(NV_SETTINGS, NV_SETTINGS_CHECK);
  for (int k = 0; k < 10; k++)
    for (int b = 0; b < 3; b++)
      CopyScore(data, b, k, NvScoreOffset(b, k), NvScoreOffset(b, k) + 4);
  NvramSetCheckWord(NV_BOARDS, NV_BOARDS_CHECK);
  // Board 3's three records are its positions 0-2.
  for (int k = 0; k < 3; k++)
    CopyScore(data, 3, k, NvRecordOffset(k), NvRecordOffset(k) + 4);
  NvramSetCheckWord(NV_RECORDS, NV_RECORDS_CHECK);
}

const char* TarnveloLoadRoms()
{
  if (LoadResFile(TARNVELO_ARCHIVE_NAME) < 0)
    return TARNVELO_ARCHIVE_NAME;
  const char* bad = nullptr;
  for (const RomLoadEntry& e : g_tarnveloRoms)
  {
    const int h = ResFileOpen(e.name);
    const int read = h >= 0 ? ResFileRead(h, e.destination(), static_cast<int>(e.bytes)) : -1;
    if (h >= 0)
      ResFileClose(h);
    // The zero-power RAM may be missing: a fresh board starts without it.
    if (read != static_cast<int>(e.bytes) && e.destination != BoardNvram && !bad)
      bad = e.name;
  }
  for (uint32_t i = 0; i < BOARD_NVRAM_SIZE; i += 2)
    std::swap(Nv()[i], Nv()[i + 1]);
  return bad;
}

void TarnveloLoadMachine(Tarnvelo_Unit& unit, cPersistentDataManager* data, MC::Sound65& sound)
{
  BoardAllocate();
  // Without its programs the board would run empty, with no race and no way back: damaged game
  // data stops the game (and the launcher that started it takes over).
  if (const char* bad = TarnveloLoadRoms(); bad == TARNVELO_ARCHIVE_NAME)
    console::StopProgram("the game data \"%s\" is missing or damaged", TARNVELO_ARCHIVE_NAME);
  else if (bad)
    console::StopProgram("the game data \"%s\" is damaged: \"%s\" is missing or cut",
                         TARNVELO_ARCHIVE_NAME, bad);
  BoardConnectCpu();
  M68kReset();
  unit.lastButtons = 0;
  unit.lastStart = 0;
  g_input.gas = PEDAL_REST;
  g_input.brake = PEDAL_REST;
  unit.lastStickX = -1;
  MC::DFSound_ResetEvents();
  MC::DFSound_Init();
  sound.LoadSoundTable();
  if (data)
    TarnveloInjectPersistentData(*data);
  for (int i = 0; i < TARNVELO_START_FRAMES; i++)
    TarnveloRunFrame(unit);
}

// ---- frame ----------------------------------------------------------------------------------
void TarnveloRunFrame(Tarnvelo_Unit& unit)
{
  TarnveloMapPadInput(unit);
  InputSetSwitch(0, 2, 0);
  if (gFramework && gFramework->m_pTimeMonitor)
    gFramework->m_pTimeMonitor->StopCounters();
  const double factor = M68kRead16(0x90173E) == 0 && M68kRead16(0x9058F0) == 0 ? 1.5 : 0.75;
  const int32_t base = static_cast<int32_t>(factor * 128000.0);
  g_m68k.cycles = 0;
  for (int i = 0; i < 4; i++)
  {
    InputUpdateSlice();
    g_m68k.cycles += base * 138 / 1048;
    M68kExecute(unit.cpu);
    M68kInterrupt(5);
    g_m68k.cycles += base * 124 / 1048;
    M68kExecute(unit.cpu);
  }
}

void TarnveloMapPadInput(Tarnvelo_Unit& unit)
{
  if (!gFramework)
  {
    TarnveloMapPad(unit, 0, StickState{128, 128, 0});
    return;
  }
  TarnveloMapPad(unit, gFramework->GetButtons(0), gFramework->GetStick(0, 0));
}

void TarnveloMapPad(Tarnvelo_Unit& unit, uint32_t buttons, const StickState& stick)
{
  InputState& in = g_input;
  if (stick.valid)
  {
    const int x = stick.x;
    if (x > 192 && in.menuWheel < 86)
      in.menuWheel++;
    else if (x < 48 && in.menuWheel > 0)
      in.menuWheel--;
    if (x != unit.lastStickX && in.steeringEnabled)
    {
      unit.lastStickX = static_cast<int16_t>(x);
      const int v = x - 128;
      const int c = 128 + (v > 0 ? 1 : v < 0 ? -1 : 0) * ((v * v) >> 7);
      SetInputChannel(7, static_cast<int16_t>(c));
      SetInputChannel(10, static_cast<int16_t>(c << 4));
    }
  }
  const int8_t start = (buttons & 0x40010) != 0 ? 1 : 0;
  if (start != unit.lastStart)
  {
    InputSetSwitch(1, 1, start ? 0 : 1);
    unit.lastStart = start;
  }
  if (buttons & BTN_LEFT)
  {
    if (in.right > 0)
      in.right--;
    else if (in.left < 30)
      in.left++;
    if (in.menuWheel > 0)
      in.menuWheel--;
  }
  else if (buttons & BTN_RIGHT)
  {
    if (in.left > 0)
      in.left--;
    else if (in.right < 30)
      in.right++;
    if (in.menuWheel < 86)
      in.menuWheel++;
  }
  else if (in.right > 0)
    in.right--;
  else if (in.left > 0)
    in.left--;
  const uint32_t pressed = buttons & ~unit.lastButtons;
  if (pressed & 0x100000)
    InputShiftGear(1);
  if (pressed & 0x200000)
    InputShiftGear(-1);
  in.gas = buttons & 0x2000000 ? PEDAL_PRESS : PEDAL_RELEASE;
  in.brake = buttons & 0x1000000 ? PEDAL_PRESS : PEDAL_RELEASE;
  in.clutch = buttons & 0x40000 ? PEDAL_PRESS : PEDAL_RELEASE;
  unit.lastButtons = buttons;
}

void TarnveloForwardSoundCommands(Tarnvelo_Unit&, MC::Sound65& sound)
{
  SoundChannelRecord* ch = g_soundPort.channels;
  if (ch[0].flags == 1)
  {
    sound.StopAllSounds();
    ch[0].flags = 0;
    for (int c = 1; c < SOUND_CHANNELS; c++)
      ch[c].flags = ch[c].flags & SOUND_RESTART ? 1 : 0;
    return;
  }
  for (int c = 1; c < SOUND_CHANNELS; c++)
    if (ch[c].flags == SOUND_STOP)
    {
      sound.SoundCall(c < 16 ? c + 0x110 : c + 0x100);
      ch[c].flags = 0;
    }
  for (int c = 1; c < SOUND_CHANNELS; c++)
  {
    if (ch[c].flags & SOUND_FREQUENCY)
    {
      sound.SetFrequency(c, ch[c].frequency);
      ch[c].flags &= static_cast<uint8_t>(~SOUND_FREQUENCY);
      ch[c].frequency = -1;
    }
    if (ch[c].flags & SOUND_VOLUME)
    {
      const int v = ch[c].volume;
      sound.SetVolume(c, c == 102 ? v / 2 : c == 116 || c == 118 ? v * 4 : v);
      ch[c].flags &= static_cast<uint8_t>(~SOUND_VOLUME);
      ch[c].volume = -1;
    }
  }
  for (int c = 1; c < SOUND_CHANNELS; c++)
    if (ch[c].flags & SOUND_START)
    {
      sound.SoundCall(c);
      ch[c].flags = static_cast<uint8_t>((ch[c].flags & 0x0E) | SOUND_STARTED);
    }
}

// ---- render ---------------------------------------------------------------------------------
// Index 4 shows the panel area scrolled by the panel offset; the start is held where the lower
// layer's 128 rows stay inside frame memory.
const uint8_t* TarnveloDisplaySource(int index, int32_t panelOffset)
{
  if (index >= 1 && index <= 3)
    return BoardFrameMemory() + 0x20000 * (index - 1);
  int64_t start = 0x60000 + 114 - int64_t{panelOffset};
  start = std::clamp<int64_t>(start, 0, BOARD_FRAME_MEMORY_SIZE - LOWER_SPAN);
  return BoardFrameMemory() + start;
}

namespace
{
struct DisplayState
{
  int dpyint;
  const uint8_t* source;
  int bank;
};

DisplayState ReadDisplay()
{
  const GspHleState& s = GspHleInstance();
  return {ReadIo(GSP_DPYINT), TarnveloDisplaySource(GspDisplayIndex(s), s.panelOffset),
          GspPaletteBank() * 256};
}

// A row of 512 pixels; where the source would leave frame memory, the rest is 0.
void CopyRow(uint8_t* dst, const uint8_t* src)
{
  const uint8_t* end = BoardFrameMemory() + BOARD_FRAME_MEMORY_SIZE;
  const size_t n = src >= end ? 0 : std::min<size_t>(512, static_cast<size_t>(end - src));
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, 512 - n);
}

void BuildPalette(uint8_t* palette, int bank)
{
  for (int i = 0; i < 256; i++)
  {
    const uint16_t rg = GspPaletteEntry(1, bank + i), b = GspPaletteEntry(2, bank + i);
    palette[4 * i + 0] = static_cast<uint8_t>(rg >> 8);
    palette[4 * i + 1] = static_cast<uint8_t>(rg);
    palette[4 * i + 2] = static_cast<uint8_t>(b);
    palette[4 * i + 3] = 0xFF;
  }
}
} // namespace

void TarnveloRender(Tarnvelo_Unit&, uint8_t* upperPixels, int upperPitch, uint8_t* upperPalette,
                    uint8_t* lowerPixels, int lowerPitch, uint8_t* lowerPalette)
{
  GspHleState& s = GspHleInstance();
  DisplayState d = ReadDisplay();
  if (d.dpyint < 28)
  {
    GspDisplayInterrupt(s);
    d = ReadDisplay();
  }
  for (int r = 0; r < 256; r++)
  {
    if (r + 28 == d.dpyint)
    {
      GspDisplayInterrupt(s);
      d = ReadDisplay();
    }
    CopyRow(upperPixels + r * upperPitch, d.source + 512 * r);
  }
  BuildPalette(upperPalette, d.bank);
  for (int r = 0; r < 128; r++)
  {
    if (r + 284 == d.dpyint)
    {
      GspDisplayInterrupt(s);
      d = ReadDisplay();
    }
    CopyRow(lowerPixels + r * lowerPitch, d.source + 1024 * r);
  }
  BuildPalette(lowerPalette, d.bank);
  if (d.dpyint > 411)
    GspDisplayInterrupt(s);
}

// ---- scores ---------------------------------------------------------------------------------
void TarnveloSaveScores(Tarnvelo_Unit&, cPersistentDataManager& data)
{
  char name[NV_NAME_BYTES + 1];
  for (int k = 0; k < 10; k++)
    for (int b = 0; b < 3; b++)
    {
      NvReadName(NvScoreOffset(b, k) + 4, name);
      data.SetScoreEntry(TARNVELO_GAME_ID, b, name, k, NvRead32(NvScoreOffset(b, k)), 0);
    }
  for (int k = 0; k < 3; k++)
  {
    NvReadName(NvRecordOffset(k) + 4, name);
    data.SetScoreEntry(TARNVELO_GAME_ID, 3, name, k, NvRead32(NvRecordOffset(k)), 0);
  }
}

// ---- the game object ------------------------------------------------------------------------
Tarnvelo_Game::Tarnvelo_Game()
{
  m_nScreenWidth = 0;
  m_nScreenHeight = 0;
  m_nFrameRate = 60;
  m_nPlayers = 1;
  m_uJoinButtons = 0x40000;
  m_bSplitCpu = 0;
  m_unit.cpu = &m_cpu;
  M68kBuildOpcodeTable(m_unit.cpu);
  m_layerDesc = MakeDesc(0, 0, 0, 0);
}

void Tarnvelo_Game::Init()
{
  TarnveloLoadMachine(m_unit, gFramework, TarnveloSoundInstance());
  m_nScreenWidth = 512;
  m_nScreenHeight = 384;
  m_pitch = 512;
  m_layerDesc = MakeDesc(0, 0, 512, 384);
  // Both layers are placed on one 512 x 384 virtual screen: the upper one on rows 0-255, the
  // lower one moved down to rows 256-383.
  m_upperLayer = gFramework->CreateLayer(5, MakeDesc(0, 0, 512, 256), 1, 1);
  m_upperLayer->m_virtualRect = m_layerDesc;
  m_lowerLayer = gFramework->CreateLayer(5, MakeDesc(0, 0, 512, 128), 1, 1);
  m_lowerLayer->m_virtualRect = m_layerDesc;
  m_lowerLayer->m_destRect.Move(0, 256);
  m_unit.height = 384;
  m_unit.width = 512;
  std::memset(BoardFrameMemory(), 0, 0x60000);
}

void Tarnvelo_Game::RunFrame()
{
  TarnveloRunFrame(m_unit);
  TarnveloForwardSoundCommands(m_unit, TarnveloSoundInstance());
}

int Tarnvelo_Game::RunCpuSlice(int)
{
  // The split-CPU flag is clear: the frame loop never asks.
  return 0;
}

void Tarnvelo_Game::Render()
{
  TarnveloRender(m_unit, m_upperLayer->GetBuffer(), m_upperLayer->m_nPitch,
                 m_upperLayer->m_pPalette, m_lowerLayer->GetBuffer(), m_lowerLayer->m_nPitch,
                 m_lowerLayer->m_pPalette);
  m_upperLayer->m_bChanged = 1;
  m_lowerLayer->m_bChanged = 1;
}

void Tarnvelo_Game::MixSound(int16_t* left, int16_t* right, int count, int stride)
{
  TarnveloSoundInstance().Update();
  MC::DFSound_Mix(left, right, count, stride);
}

uint32_t Tarnvelo_Game::GetPlayersInGame()
{
  return static_cast<uint32_t>(static_cast<int32_t>(g_input.gameRunning));
}

int Tarnvelo_Game::IsGameRunning()
{
  return GetPlayersInGame() != 0 ? 1 : 0;
}

void Tarnvelo_Game::SaveScores()
{
  TarnveloSaveScores(m_unit, *gFramework);
}
