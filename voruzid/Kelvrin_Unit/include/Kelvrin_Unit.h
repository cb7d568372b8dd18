// Kelvrin_Unit -- the off-road board: two Z80s (a master that runs the game and a slave that
// draws the bitmap overlay), their memory maps and banks, the scan-line scheduler, the ports
// and input, and the video (tile playfield under a 4-bit overlay) drawn into one 320 x 240
// layer. One board per program; the processors' handlers reach it through s_pKelvrinUnit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/base/fuzz_mark.h"
#include "voruzid/Kelvrin_Unit/include/BankManager.h"
#include "voruzid/Kelvrin_Unit/include/EEPROM.h"
#include "voruzid/Z80/include/Z80Processor.h"

class Layer;

// What the input step makes of one player's pad: the wheel (bit 7 the direction, set while
// turning to the negative side; bits 0-4 a position that wraps modulo 32), the pedal (0xFF
// pressed, 0 released) and whether a start button is held.
struct KelvrinPlayerInput
{
  uint8_t wheel = 0;
  uint8_t pedal = 0;
  uint32_t start = 0;
};

// One processor's view of the video ports: the pair address (0..0x7FFF, naming bitmap bytes
// 2a and 2a + 1), which byte of the pair mode 3 takes next, and the two latches.
struct KelvrinVideoRegs
{
  uint16_t address = 0;
  uint16_t toggle = 0;
  uint8_t lowLatch = 0;
  uint8_t highLatch = 0;
};

// One entry of the high-score table: the score in thousands of points and three initials (not
// terminated).
struct KelvrinScore
{
  uint16_t score;
  char initials[3];
};

class Kelvrin_Unit
{
public:
  static constexpr int kScreenWidth = 320;
  static constexpr int kScreenHeight = 240;
  static constexpr int kLines = 256;
  static constexpr int kVisibleLines = 240;
  static constexpr int32_t kLineCycles = 390;
  static constexpr int32_t kSliceCycles = 70;
  static constexpr uint32_t kMasterSpace = 0x44000;
  static constexpr uint32_t kSlaveSpace = 0x80000;
  static constexpr uint32_t kPlayfieldSize = 0x18000;
  static constexpr uint32_t kPromSize = 0x10000;
  static constexpr uint32_t kScreenRomSize = 0x1C000;
  static constexpr uint32_t kBatteryRam = 0x40000;
  static constexpr uint32_t kBatteryRamSize = 0x4000;
  static constexpr int kTiles = 4096;
  static constexpr int kScores = 54;
  // The game program's score records in the battery RAM.
  static constexpr uint32_t kScoreRecords = 165;
  static constexpr uint32_t kScoreRecordBase = 46;
  static constexpr uint32_t kScoreRecordSize = 99;

  Kelvrin_Unit();
  ~Kelvrin_Unit();
  Kelvrin_Unit(const Kelvrin_Unit&) = delete;
  Kelvrin_Unit& operator=(const Kelvrin_Unit&) = delete;

  // ---------------------------------------------------------------------------------------
  // Load and shutdown
  // ---------------------------------------------------------------------------------------

  // The whole start of the machine for variant 0 (base game) or 1 (track pack): archive, both
  // processors' maps, ROMs and banks, battery RAM, tile and map images, layer, sound.
  void Load(uint32_t variant);
  // Frees the images and releases the banks and address spaces (slave first). Safe twice.
  void Shutdown();
  // Reads a whole entry of the loaded archive into a new buffer the caller owns; answers the
  // bytes read, which are all the buffer holds. A failed check reports and reads nothing.
  uint32_t ReadSRFile(const char* name, uint8_t*& rpUnallocatedBuffer);
  // Reads a processor's ROM entry into its pages: the master's at 0 up, the slave's first 8 KB
  // at 0 and the rest into its bank images. An image larger than the space is refused.
  void LoadCPUROMSet(Z80Processor& cpu, const char* name, uint32_t memSpaceSize, bool isSlave);

  // ---------------------------------------------------------------------------------------
  // Frame and scheduling
  // ---------------------------------------------------------------------------------------

  // One frame: input, 256 lines of both processors, the vertical-blank interrupt after line
  // 239, and the copy of each visible bitmap row just after its line ran.
  void RunFrame();
  // One scan line: the line number to the slave's 0xF802, then the cycles in slices of 70,
  // master first.
  void RunLine(uint8_t line, int32_t cycles);
  // Pads to wheels, pedals and the switch byte.
  void UpdateInputs();
  // The game's state and the players' statuses read from the master's RAM.
  void UpdatePlayerStates();

  // Memory-write handlers (the AddressSpace handler form): answer whether the byte is stored.
  int MasterMemoryWrite(uint32_t address, uint32_t value);
  int SlaveMemoryWrite(uint32_t address, uint32_t value);
  // Port callbacks: writes answer 0 (never latched), reads a value or -1 (not handled).
  int MasterPortWrite(uint8_t port, uint8_t value, uint16_t pc);
  int MasterPortRead(uint8_t port, uint16_t pc);
  int SlavePortWrite(uint8_t port, uint8_t value, uint16_t pc);
  int SlavePortRead(uint8_t port, uint16_t pc);
  // The master's port number as the board decodes it (track-pack exchange, then bit 6 set).
  uint8_t FoldMasterPort(uint8_t port) const;

  // ---------------------------------------------------------------------------------------
  // Operator settings and high scores
  // ---------------------------------------------------------------------------------------

  // The four operator-setting words (14, 57, 58, 59) of a settings record (bytes 2 and 3; none
  // reads as zeros) for the variant.
  static void OperatorWords(const uint8_t* settings, uint32_t variant, uint16_t words[4]);
  // The framework's score board into the table, and the table into the battery RAM when any
  // real score was stored.
  void RestoreScores();
  // The battery RAM's scores into the table, then the table into the framework's board.
  void SaveScores();
  void WriteScoresToBatteryRAM();
  void ReadScoresFromBatteryRAM();

  // Diagnostic text for the current processor's bank at pc; the system never calls it.
  void DescribeCurrentBank(uint16_t pc, char* text, size_t textSize);

  // ---------------------------------------------------------------------------------------
  // Video
  // ---------------------------------------------------------------------------------------

  void VideoPortWrite(uint32_t port, uint8_t value, uint32_t nWhichCPU);
  uint8_t VideoPortRead(uint32_t port, uint32_t nWhichCPU);
  // The 0xF800 (which 0) and 0xF801 (which 1, masked 0x7F) writes; both restart the toggle.
  void SetVideoAddressByte(int which, uint8_t value, uint32_t nWhichCPU);
  // A palette byte packed into the layer's format; every write redraws the whole picture.
  void PaletteWrite(uint32_t index, uint8_t value);
  void BuildTileCache();
  // Draws the layer: the playfield tiles under the overlay as the beam saw it.
  void Render();

  // Static forms installed in the processors; they forward to the one board.
  static int MasterMemoryWriteHandler(uint32_t address, uint32_t value);
  static int SlaveMemoryWriteHandler(uint32_t address, uint32_t value);
  static int MasterBankedRamHandler(uint32_t address, uint32_t value);
  static int MasterPortWriteHandler(uint8_t port, uint8_t value, uint16_t pc);
  static int MasterPortReadHandler(uint8_t port, uint16_t pc);
  static int SlavePortWriteHandler(uint8_t port, uint8_t value, uint16_t pc);
  static int SlavePortReadHandler(uint8_t port, uint16_t pc);
  static uint8_t ReadStatus();
  static uint8_t ReadSlaveHalt();

  static Kelvrin_Unit* s_pKelvrinUnit;
  // Mirrors m_nCurrentCPU: 0 while the master runs, 1 while the slave runs.
  static uint32_t s_nCurrentCPU;

  // ---------------------------------------------------------------------------------------
  // Board state (fields in the board's order)
  // ---------------------------------------------------------------------------------------

  KelvrinPlayerInput m_PlayerInputs[3];
  uint8_t m_nSwitchByte;
  Layer* m_pLayer;
  EEPROM m_EEPROM;
  uint8_t m_TileCache[kTiles][64];
  Z80Processor m_Master;
  Z80Processor m_Slave;
  BankManager m_MasterBanks;
  BankManager m_SlaveBanks;
  uint8_t* m_pPlayfieldROM; // owned: three planes of 0x8000 bytes
  uint32_t m_nPlayfieldSize;
  uint8_t* m_pScreenROM; // owned: kScreenRomSize bytes, the PROM's quarters placed in it
  uint8_t m_nControlLatch;
  uint16_t m_Palette[1024];
  uint8_t m_Bitmap[0x10000];
  uint8_t m_DisplayCopy[0x10000];
  uint32_t m_DirtyCounters[32 * 64];
  uint32_t m_bFullRedraw;
  uint32_t m_nCurrentCPU;
  uint8_t m_nSelectedPedal;
  uint8_t m_nRenderControl; // bits 3-5 of the control value, in place
  uint16_t m_nScrollX, m_nScrollY;
  uint16_t m_nSoundWord;
  uint8_t m_nSoundStatus;
  uint32_t m_nVariant;
  uint8_t m_nStatusByte;
  KelvrinVideoRegs m_VideoRegs[2];
  int32_t m_nGameStateCopy;
  int32_t m_PlayerStatus[3];
  int32_t m_PlayerCounters[3];
  int32_t m_PlayerFlags[3];
  uint32_t m_bGameRunning;
  uint32_t m_nPlayersInGame;
  uint32_t m_nGameId;

  // The settings record of the running game (read by the operator settings), or null.
  uint8_t* m_pSettings;
  // Scroll of the previous render.
  uint16_t m_nLastScrollX, m_nLastScrollY;
  // Reports of states a running game may legally reach are given once per board.
  bool m_bReportedFineScroll, m_bReportedPedalSelect, m_bReportedReadMode, m_bReportedReadPort;

private:
  void ResetBoardState();
  void SetupMaster();
  void SetupSlave();
  void LoadScreenROM();
  void LoadBatteryRAM();
  void CreateLayer();
  void SlaveControl(uint8_t value);
  uint8_t SoundStatusRead();
  void Notice(bool& reported, const char* description, const char* expression, int line);
  uint8_t* Pixel(uint32_t pair, int second) { return &m_Bitmap[(pair & 0x7FFF) * 2 + second]; }
  void MarkDirty(uint32_t pair);
  // Render's tiles: the dirty ones, or all of them on a full redraw.
  FUZZ_NO_HOOKS void DrawTiles(uint8_t* buffer, uint32_t pitch, bool fullRedraw);
};

// The variant CreateGame chose (0 base game, 1 track pack).
extern uint32_t g_nKelvrinVariant;
// The high-score table.
extern KelvrinScore g_KelvrinScores[Kelvrin_Unit::kScores];
