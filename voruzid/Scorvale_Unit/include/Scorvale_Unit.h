// Scorvale_Unit -- the top-down racer board: one 68000 on the paged address space, the I/O
// region's writes (watchdog, sound latch, tile bank), the input ports, the picture rebuilt from
// RAM each frame into two layers, and the players and high scores read from the game's RAM.
// One board per program; the board-wide values the handlers need are static.
#pragma once

#include <cstdint>

#include "framework/source/MC_Sound.h"
#include "framework/source/controllers.h"

class Layer;

// The board's sound-call table through the framework's interpreter.
class ScorvaleSound final : public MC::Sound65
{
public:
  ScorvaleSound();
  void LoadSoundTable() override;
};

// The table handed to the interpreter, ended by the record with call 0xFFFFFFFF.
const MC::SoundCallRecord* ScorvaleSoundTable();

class Scorvale_Unit
{
public:
  static constexpr int kScreenWidth = 336;
  static constexpr int kScreenHeight = 240;
  static constexpr int kSlices = 264;
  static constexpr int kDisplaySlices = 240;
  static constexpr int32_t kSliceCycles = 488;
  static constexpr uint32_t kSpaceSize = 0x4FFFF;
  static constexpr uint32_t kPageSize = 0x1000;
  // The ROM's pages end where the folded I/O pages begin.
  static constexpr uint32_t kMaxRomSize = 0x40000;
  static constexpr uint32_t kIoStart = 0xFC0000, kIoEnd = 0xFFBFFF;
  static constexpr uint32_t kRamStart = 0xFFC000, kRamEnd = 0xFFFFFF;
  static constexpr uint32_t kSwitches = 0xFE4001;
  static constexpr uint32_t kReplyLatch = 0xFEA000;
  static constexpr uint32_t kScoreTablePointer = 0xFFFF3E;
  static constexpr int kScoreEntries = 15;
  static constexpr int kIdleLimit = 71;

  Scorvale_Unit() = default;
  // The graphics buffers; the 68000's space stays for the next Init.
  ~Scorvale_Unit()
  {
    delete[] m_pPlayfieldGfx;
    delete[] m_pSpriteGfx;
  }
  Scorvale_Unit(const Scorvale_Unit&) = delete;
  Scorvale_Unit& operator=(const Scorvale_Unit&) = delete;

  static constexpr int kWarmupFrames = 255;
  // Archive, address space, ROMs and graphics, sound, reset, warm-up frames, high scores. The
  // fuzz target asks for fewer warm-up frames: each costs it as much as the rest of an input.
  void Init(int warmupFrames = kWarmupFrames);
  // One video frame: inputs, 240 display slices, vertical blank (level 1), 24 slices, then the
  // sound board's reset reply (level 2) when one was asked for.
  void RunFrame();
  // Pads to the switch byte, the pedal counters and the steering counters.
  void ReadInputs();
  // Rebuilds both palettes, the playfield and the motion objects into the two layers.
  void Render(Layer* playfield, Layer* objects);
  uint32_t GetPlayersInGame();
  bool IsGameRunning() const { return s_nGameRunning > 0; }
  void SaveScores();
  void RestoreScores();

  // The I/O region's write handler: never stores (the image holds only what the board puts).
  static int IoWrite(uint32_t address, uint32_t value);
  static void SoundCommand(uint8_t command);

  // Base-40 initials: three characters to the number (a character outside the chart is
  // reported and counts as a blank), and the number to three characters and a terminator.
  static uint16_t InitialsToNumber(const char* initials);
  static void NumberToInitials(uint32_t number, char out[4]);

  // Bytes of the I/O image and RAM as the 68000 sees them.
  static uint8_t& IoByte(uint32_t address);
  uint8_t& RamByte(uint32_t address) { return m_pRam[(address - kRamStart) & 0x3FFF]; }
  uint16_t RamWord(uint32_t address) const
  {
    const uint32_t o = (address - kRamStart) & 0x3FFF;
    return static_cast<uint16_t>(m_pRam[o] << 8 | m_pRam[(o + 1) & 0x3FFF]);
  }

  uint8_t* m_pRom = nullptr;
  uint32_t m_nRomSize = 0;
  uint8_t* m_pRam = nullptr; // 0xFFC000-0xFFFFFF, one block
  uint8_t* m_pPlayfieldGfx = nullptr;
  uint32_t m_nPlayfieldGfxSize = 0;
  uint8_t* m_pSpriteGfx = nullptr;
  uint32_t m_nSpriteGfxSize = 0;
  // Players in game.
  bool m_bRaceLatch = false;
  int32_t m_nLatchedCount[2] = {};
  bool m_bSingleStart = false;

  // Board-wide values.
  static uint8_t* s_pIoImage;
  static uint32_t s_nTileBank;
  static bool s_bSoundReset;
  static uint8_t s_nSteer[2], s_nPrevSteer[2];
  static uint32_t s_nPedal[2];
  static ShoulderState s_LastShoulder[2];
  static int32_t s_nSlice;
  static bool s_bEchoPending;
  static uint8_t s_nMusicCommand;
  static bool s_bSubstitute;
  static int32_t s_nGameRunning;
  static int32_t s_nIdleCounter;
  // Where sound calls go (the sound object; tests watch them).
  static void (*s_pfnSoundCall)(int call);
  static ScorvaleSound& Sound();
};
