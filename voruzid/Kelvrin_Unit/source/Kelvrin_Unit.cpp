// Kelvrin_Unit.cpp -- the off-road board: load, scheduling, memory and port handlers, input.
// The video ports, palette and renderer are in Kelvrin_Video.cpp.
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/source/MC_DFSound.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/fw.h"
#include "framework/source/resfile.h"
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"
#include "voruzid/common/AddressSpace.h"
#include "voruzid/common/MachineAssert.h"

// Emulates a board with two Z80 processors that run in turn, a slice at a time, for each screen
// line. Load builds both address spaces from the archive, then adds the EEPROM words, battery RAM,
// screen data and scores; RunFrame samples the inputs and drives the lines and the frame
// interrupt. The processors call back through static handlers, which find the board through
// s_pKelvrinUnit. The master controls the slave, the banks, the scroll and the sound by port
// writes. High scores pass between the framework and the battery RAM through g_KelvrinScores.
Kelvrin_Unit* Kelvrin_Unit::s_pKelvrinUnit = nullptr;
// 0 while the master runs, 1 while the slave does. It is set together with m_nCurrentCPU before
// each Execute, and the two must stay equal.
uint32_t Kelvrin_Unit::s_nCurrentCPU = 0;
uint32_t g_nKelvrinVariant = 0;
KelvrinScore g_KelvrinScores[Kelvrin_Unit::kScores];

namespace
{
// Stores one byte as the processor would: the page's handler decides.
void WriteThroughHandler(AddressSpace& space, uint32_t address, uint8_t value)
{
  const uint32_t page = space.PageIndex(address);
  // A nonzero result lets the byte into the page that is mapped now; zero means the handler has
  // dealt with the write or refused it.
  if (space.WriteHandlers()[page](address, value))
    space.PageTable()[page][address & space.OffsetMask()] = value;
}

// Copies bytes straight into the pages (no handlers), skipping pages that are not mapped so
// the shared blank page stays blank.
void StoreImage(AddressSpace& space, uint32_t start, const uint8_t* data, uint32_t count)
{
  uint32_t done = 0;
  while (done < count)
  {
    const uint32_t address = start + done;
    // Stops each copy at the page end, since neighbouring pages need not be adjacent in memory.
    // With 0x400-byte pages, address 0x3F0 allows 0x10 bytes.
    const uint32_t inPage = space.PageSize() - (address & space.OffsetMask());
    const uint32_t n = std::min(inPage, count - done);
    uint8_t* page = space.PageTable()[space.PageIndex(address)];
    if (page != space.BlankPage())
      std::memcpy(page + (address & space.OffsetMask()), data + done, n);
    // Moves on over unmapped pages too, so that later bytes still land at their own addresses.
    done += n;
  }
}

void ClearRegion(uint8_t* block, uint32_t bytes)
{
  if (block != nullptr)
    std::memset(block, 0, bytes);
}
} // namespace

Kelvrin_Unit::Kelvrin_Unit()
    : m_nSwitchByte(0xFF), m_pLayer(nullptr), m_pPlayfieldROM(nullptr), m_nPlayfieldSize(0),
      m_pScreenROM(nullptr), m_nControlLatch(0), m_bFullRedraw(1), m_nCurrentCPU(0),
      m_nSelectedPedal(0), m_nRenderControl(0), m_nScrollX(0), m_nScrollY(0), m_nSoundWord(0),
      m_nSoundStatus(0), m_nVariant(0), m_nStatusByte(0xFF), m_nGameStateCopy(-1),
      m_bGameRunning(0), m_nPlayersInGame(0), m_nGameId(1), m_pSettings(nullptr), m_nLastScrollX(0),
      m_nLastScrollY(0), m_bReportedFineScroll(false), m_bReportedPedalSelect(false),
      m_bReportedReadMode(false), m_bReportedReadPort(false)
{
  std::memset(m_TileCache, 0, sizeof m_TileCache);
  std::memset(m_Palette, 0, sizeof m_Palette);
  std::memset(m_Bitmap, 0, sizeof m_Bitmap);
  std::memset(m_DisplayCopy, 0, sizeof m_DisplayCopy);
  std::memset(m_DirtyCounters, 0, sizeof m_DirtyCounters);
  for (int p = 0; p < 3; ++p)
  {
    m_PlayerStatus[p] = -1;
    m_PlayerCounters[p] = 0;
    m_PlayerFlags[p] = 0;
  }
  // The static handlers reach the board through this pointer. Only the constructor sets it; after
  // Shutdown they fall back to their default results.
  s_pKelvrinUnit = this;
}

Kelvrin_Unit::~Kelvrin_Unit()
{
  Shutdown();
}

// ---------------------------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------------------------

uint32_t Kelvrin_Unit::ReadSRFile(const char* name, uint8_t*& rpUnallocatedBuffer)
{
  // Returns the number of bytes delivered and leaves the buffer to the caller, who frees it with
  // delete[]. A missing entry gives 0 and leaves the pointer null, which the callers handle as an
  // empty image.
  const int filehandle = ResFileOpen(name);
  if (filehandle < 0)
  {
    MACHINE_REPORT("Unable to ReadSRFile -- File does not exist.", "filehandle >= 0");
    return 0;
  }
  if (rpUnallocatedBuffer != nullptr)
  {
    // The caller's buffer is neither overwritten nor leaked: nothing is read.
    MACHINE_REPORT("Handle for buffer ought to be NULL initially!", "rpUnallocatedBuffer == 0");
    ResFileClose(filehandle);
    return 0;
  }
  const int size = std::max(ResFileSize(filehandle), 0);
  // The extra byte gives even an empty file a valid buffer and puts a zero behind the data.
  rpUnallocatedBuffer = new uint8_t[static_cast<size_t>(size) + 1];
  const int size_read = ResFileRead(filehandle, rpUnallocatedBuffer, size);
  ResFileClose(filehandle);
  if (size_read != size)
    MACHINE_REPORT("ReadSRFile -- Did not read correct amount!", "size_read == size");
  // What a short read delivered is all the image holds; the rest of the buffer reads 0 (only
  // that is cleared: the images are up to half a megabyte).
  const int delivered = std::clamp(size_read, 0, size);
  std::memset(rpUnallocatedBuffer + delivered, 0, static_cast<size_t>(size - delivered) + 1);
  return static_cast<uint32_t>(delivered);
}

void Kelvrin_Unit::LoadCPUROMSet(Z80Processor& cpu, const char* name, uint32_t memSpaceSize,
                                 bool isSlave)
{
  uint8_t* image = nullptr;
  const uint32_t rom_size = ReadSRFile(name, image);
  const uint32_t mem_space_size = memSpaceSize;
  // An image that is too large is refused whole, so the processor's memory stays as SetupMaster or
  // SetupSlave cleared it.
  if (mem_space_size < rom_size)
  {
    MACHINE_REPORT("LoadCPUROMSet -- The ROM is too big (or the specified memory space is too "
                   "small!)",
                   "mem_space_size >= rom_size");
    delete[] image;
    return;
  }
  AddressSpace& space = cpu.m_AddressSpace;
  if (!isSlave)
    StoreImage(space, 0, image, rom_size);
  else
  {
    StoreImage(space, 0, image, std::min<uint32_t>(rom_size, 0x2000));
    // The slave's first 8 KB stay at address 0 and the rest moves up to its banks. In variant 0
    // image offset 0x2000 lands at 0x30000, which is bank 24 and the set that register value 4
    // selects; in variant 1 it lands at 0x10000, bank 8, selected by value 0.
    const uint32_t base = m_nVariant == 1 ? 0x10000 : 0x30000;
    if (rom_size > 0x2000 && mem_space_size > base)
      StoreImage(space, base, image + 0x2000, std::min(rom_size - 0x2000, mem_space_size - base));
  }
  delete[] image;
}

void Kelvrin_Unit::ResetBoardState()
{
  // All ones is the resting level; RunFrame pulls bit 1 low for the lines after the visible ones.
  m_nStatusByte = 0xFF;
  m_nControlLatch = 0;
  m_nScrollX = m_nScrollY = 0;
  m_nRenderControl = 0;
  m_VideoRegs[0] = KelvrinVideoRegs();
  m_VideoRegs[1] = KelvrinVideoRegs();
}

void Kelvrin_Unit::SetupMaster()
{
  AddressSpace& space = m_Master.m_AddressSpace;
  // The space is larger than the 64 KB a Z80 can address. The upper part is reached only by
  // mapping its banks into the lower slots.
  space.Create(0x43FFF, 0x400);
  space.MapMemory(0x0000, 0x1FFF, 1);
  space.MapMemory(0x2000, 0x9FFF, 1);
  // These 16 KB are bank slots 5 and 6, which master selection 1 replaces with banks 32 and 33.
  // The handler accepts each store, so it goes to whichever bank is mapped at that moment.
  ClearRegion(space.MapRegion(0xA000, 0xDFFF, &MasterBankedRamHandler), 0x4000);
  ClearRegion(space.MapMemory(0xE000, 0xEFFF, 0), 0x1000);
  ClearRegion(space.MapRegion(0xF000, 0xFFFF, &MasterMemoryWriteHandler), 0x1000);
  space.MapMemory(0x10000, 0x3FFFF, 1);
  ClearRegion(space.MapMemory(kBatteryRam, kBatteryRam + kBatteryRamSize - 1, 0), kBatteryRamSize);
  // The image goes in before the bank switch below, because StoreImage writes through the page
  // table and would otherwise fill whatever the slots show.
  LoadCPUROMSet(m_Master, "cpu1.rom", kMasterSpace, false);
  m_MasterBanks.Create(&space, kMasterSpace, true);
  // The master's sets are rotated once, the slave's twice; the two images need a different bank
  // order within a set.
  m_MasterBanks.RotateBankSets();
  m_Master.m_pfnPortWrite = &MasterPortWriteHandler;
  m_Master.m_pfnPortRead = &MasterPortReadHandler;
  // Reset comes last, when the memory, the banks and the port handlers are in place.
  m_Master.Reset();
}

void Kelvrin_Unit::SetupSlave()
{
  AddressSpace& space = m_Slave.m_AddressSpace;
  space.Create(0x7FFFF, 0x400);
  space.MapMemory(0x0000, 0x1FFF, 1);
  // This window is bank slots 2 to 5, which SlaveBankSwitch fills.
  space.MapMemory(0x4000, 0xBFFF, 1);
  // A page of its own for the bank register at 0xC000, so that writes to it reach
  // SlaveMemoryWrite.
  ClearRegion(space.MapRegion(0xC000, 0xC3FF, &SlaveMemoryWriteHandler), 0x400);
  ClearRegion(space.MapMemory(0xE000, 0xEFFF, 0), 0x1000);
  ClearRegion(space.MapRegion(0xF000, 0xFFFF, &SlaveMemoryWriteHandler), 0x1000);
  space.MapMemory(m_nVariant == 1 ? 0x10000 : 0x30000, 0x7FFFF, 1);
  LoadCPUROMSet(m_Slave, "cpu2.rom", kSlaveSpace, true);
  m_SlaveBanks.Create(&space, kSlaveSpace, false);
  m_SlaveBanks.RotateBankSets();
  m_SlaveBanks.RotateBankSets();
  m_Slave.m_pfnPortWrite = &SlavePortWriteHandler;
  m_Slave.m_pfnPortRead = &SlavePortReadHandler;
  m_Slave.Reset();
}

void Kelvrin_Unit::LoadBatteryRAM()
{
  uint8_t* nv = nullptr;
  const uint32_t size = ReadSRFile(m_nVariant == 1 ? "kelvrin_track.nv" : "kelvrin.nv", nv);
  // A longer file is cut to the RAM's size; a missing one gives a count of 0 and leaves the RAM as
  // SetupMaster cleared it.
  const uint32_t count = std::min(size, kBatteryRamSize);
  // Page by page: plain RAM pages take their bytes at once, any other page byte by byte
  // through its handler.
  AddressSpace& space = m_Master.m_AddressSpace;
  for (uint32_t i = 0; i < count;)
  {
    const uint32_t address = kBatteryRam + i;
    const uint32_t run = std::min(space.PageSize() - (address & space.OffsetMask()), count - i);
    if (space.WriteHandlers()[space.PageIndex(address)] == &AddressSpace::StoreHandler)
      std::memcpy(space.GetPointer(address), nv + i, run);
    else
      for (uint32_t k = 0; k < run; ++k)
        WriteThroughHandler(space, address + k, nv[i + k]);
    i += run;
  }
  delete[] nv;
}

void Kelvrin_Unit::LoadScreenROM()
{
  uint8_t* prom = nullptr;
  const uint32_t size = ReadSRFile("kelvrinprom.rom", prom);
  // A wrong size is only reported. The copy below still places as much as the file delivered.
  if (size != kPromSize)
    MACHINE_REPORT("Unexpected Screen ROM Size!", "size == 64 kb");
  // The screen ROM may be built only once until Shutdown frees it; a second call keeps the
  // existing one.
  if (m_pScreenROM != nullptr)
  {
    MACHINE_REPORT("Screen ROM should be NULL prior to allocation!", "m_pScreenROM == 0");
    delete[] prom;
    return;
  }
  // Regions no quarter fills read 0.
  m_pScreenROM = new uint8_t[kScreenRomSize]();
  // Destination of each 16 KB quarter: PROM offset 0xC123 is in quarter 3 and ends up at 0x18123.
  // The areas 0x0000 to 0x3FFF and 0xC000 to 0x13FFF receive nothing.
  static const uint32_t kQuarterPlace[4] = {0x4000, 0x8000, 0x14000, 0x18000};
  for (uint32_t q = 0; q < 4; ++q)
  {
    const uint32_t from = q * 0x4000;
    if (from < size)
      std::memcpy(m_pScreenROM + kQuarterPlace[q], prom + from,
                  std::min<uint32_t>(0x4000, size - from));
  }
  delete[] prom;
}

void Kelvrin_Unit::CreateLayer()
{
  if (gFramework == nullptr)
    return;
  m_pLayer = gFramework->CreateLayer(0, MakeDesc(0, 0, kScreenWidth, kScreenHeight), 1, 1);
}

void Kelvrin_Unit::Load(uint32_t variant)
{
  // 1. Variant and game id.
  m_nVariant = variant == 1 ? 1 : 0;
  m_nGameId = m_nVariant == 1 ? 2 : 1;
  if (gFramework)
    gFramework->ConsolePrintf(m_nVariant == 1 ? "KELVRIN TRACK PACK!\n" : "KELVRIN!\n");
  // 2. The game's settings record.
  m_pSettings = gFramework ? gFramework->GetGameSettings(static_cast<int>(m_nGameId)) : nullptr;
  // 3. Board state.
  ResetBoardState();
  // 4. The archive (its own failure shows as missing entries below).
  LoadResFile(m_nVariant == 1 ? "kelvrint.sr" : "kelvrin.sr");
  // 5. Operator settings into the EEPROM.
  uint16_t words[4];
  // The settings pointer may be null here; OperatorWords then works with zeros.
  OperatorWords(m_pSettings, m_nVariant, words);
  m_EEPROM.Init(words[0], words[1], words[2], words[3]);
  // 6-7. Both processors; a fresh board's first bank switches always rewrite the pages.
  BankManager::s_bForceMasterSwitch = true;
  BankManager::s_bForceSlaveSwitch = true;
  SetupMaster();
  SetupSlave();
  // 8. Playfield planes.
  delete[] m_pPlayfieldROM;
  // ReadSRFile refuses a pointer that isn't null, so the old one must be cleared and not just
  // freed.
  m_pPlayfieldROM = nullptr;
  m_nPlayfieldSize = ReadSRFile("kelvrinplayfield.rom", m_pPlayfieldROM);
  // 9, 11. The PROM and the screen ROM made of its quarters.
  LoadScreenROM();
  // 10. Battery RAM.
  LoadBatteryRAM();
  // 12. The layer.
  CreateLayer();
  // 13. Bitmap and tiles.
  std::memset(m_Bitmap, 0, sizeof m_Bitmap);
  BuildTileCache();
  // 14. Sound.
  MC::DFSound_ResetEvents();
  MC::DFSound_Init();
  g_KelvrinSound.LoadSoundTable();
  // 15. Player tracking.
  for (int p = 0; p < 3; ++p)
  {
    m_PlayerStatus[p] = -1;
    m_PlayerCounters[p] = 0;
    m_PlayerFlags[p] = 0;
  }
  // No game state byte equals -1, so until the first UpdatePlayerStates the wheels use the slower
  // step.
  m_nGameStateCopy = -1;
  m_bGameRunning = 0;
  m_nPlayersInGame = 0;
  // 16. High scores.
  RestoreScores();
  m_bFullRedraw = 1;
}

void Kelvrin_Unit::Shutdown()
{
  // Another board may have taken the pointer since; that one must stay connected.
  if (s_pKelvrinUnit == this)
    s_pKelvrinUnit = nullptr;
  delete[] m_pPlayfieldROM;
  m_pPlayfieldROM = nullptr;
  m_nPlayfieldSize = 0;
  delete[] m_pScreenROM;
  m_pScreenROM = nullptr;
  // The bankers go before the address spaces they were created over.
  m_SlaveBanks.GetBanker().Release();
  m_MasterBanks.GetBanker().Release();
  m_Slave.m_AddressSpace.Release();
  m_Master.m_AddressSpace.Release();
}

// ---------------------------------------------------------------------------------------------
// Operator settings and high scores
// ---------------------------------------------------------------------------------------------

void Kelvrin_Unit::OperatorWords(const uint8_t* settings, uint32_t variant, uint16_t words[4])
{
  const int8_t s2 = settings ? static_cast<int8_t>(settings[2]) : 0;
  const int8_t s3 = settings ? static_cast<int8_t>(settings[3]) : 0;
  const bool trackPack = variant == 1;
  // Only the low byte depends on the setting: 0 gives 0xFFFE, 2 gives 0xFFFC, and -1 gives 0xFFFF.
  uint16_t w14 = static_cast<uint16_t>(0xFFFF - ((s2 + 1) & 0xFF));
  // The track pack replaces the upper half of the low byte: 0xFFFC becomes 0xFFFC with settings[3]
  // nonzero and 0xFF7C with it zero.
  if (trackPack)
    w14 = static_cast<uint16_t>((w14 & ~0xF0) | (s3 != 0 ? 0xF0 : 0x70));
  // The caller hands the four results to EEPROM::Init, which stores them as words 14, 57, 58 and
  // 59.
  words[0] = w14;
  words[1] = 0xC0FF;
  words[2] = 0x93AD;
  words[3] = (s3 != 0 || trackPack) ? 0xFF67 : 0xFE67;
}

void Kelvrin_Unit::RestoreScores()
{
  bool read = false;
  for (int pos = 0; pos < kScores; ++pos)
  {
    KelvrinScore& e = g_KelvrinScores[pos];
    char* name = nullptr;
    uint32_t points = 0;
    const bool ok =
        gFramework != nullptr &&
        gFramework->GetScoreEntry(static_cast<int>(m_nGameId), 0, &name, pos, &points, 0, nullptr);
    // An entry of zero points counts as empty and gets a placeholder of score 1, so the table is
    // filled to its end.
    if (!ok || points == 0)
    {
      e.score = 1;
      std::memcpy(e.initials, "WWW", 3);
      if (gFramework)
        gFramework->ConsolePrintf("Faking score %d: %c%c%c - %3d\n", pos, 'W', 'W', 'W', 1);
      continue;
    }
    // The board's initials are three characters without an end: exactly three are taken.
    if (name != nullptr)
      std::memcpy(e.initials, name, 3);
    else
      std::memcpy(e.initials, "   ", 3);
    // The battery RAM keeps 16 bits of thousands; a larger score stays the largest it holds.
    e.score = static_cast<uint16_t>(std::min<uint32_t>(points / 1000, 0xFFFF));
    gFramework->ConsolePrintf("Reading score %d: %c%c%c - %3d\n", pos, e.initials[0], e.initials[1],
                              e.initials[2], e.score);
    read = true;
  }
  // With no real entry the placeholders stay out of the battery RAM, which keeps the table its
  // file brought.
  if (read)
    WriteScoresToBatteryRAM();
  if (gFramework)
    gFramework->ConsolePrintf("Reading scores? %s\n", read ? "Yes" : "No");
}

void Kelvrin_Unit::WriteScoresToBatteryRAM()
{
  AddressSpace& space = m_Master.m_AddressSpace;
  // The page table is null until the master's address space has been created.
  if (space.PageTable() == nullptr)
    return;
  for (uint32_t i = 0; i < kScoreRecords; ++i)
  {
    // Bytes 0 to 2 of a record are the initials, 12 and 13 the score with its low byte first, and
    // 14 the mark of a used record. A score of 300 is stored as 0x2C, 0x01. The bytes in between
    // are left as they are.
    const uint32_t record = kBatteryRam + kScoreRecordBase + i * kScoreRecordSize;
    if (i < static_cast<uint32_t>(kScores))
    {
      const KelvrinScore& e = g_KelvrinScores[i];
      for (uint32_t k = 0; k < 3; ++k)
        WriteThroughHandler(space, record + k, static_cast<uint8_t>(e.initials[k]));
      WriteThroughHandler(space, record + 12, static_cast<uint8_t>(e.score & 0xFF));
      WriteThroughHandler(space, record + 13, static_cast<uint8_t>(e.score >> 8));
      // The reader tests only for nonzero. Records beyond the score table get 0 here, so old
      // entries can't come back.
      WriteThroughHandler(space, record + 14, 0x40);
    }
    else
      WriteThroughHandler(space, record + 14, 0);
  }
}

void Kelvrin_Unit::ReadScoresFromBatteryRAM()
{
  const AddressSpace& space = m_Master.m_AddressSpace;
  if (space.PageTable() == nullptr)
    return;
  uint8_t* BatteryRAM = new (std::nothrow) uint8_t[kBatteryRamSize];
  if (BatteryRAM == nullptr)
  {
    MACHINE_REPORT("Could not allocate buffer for battery RAM!", "BatteryRAM != 0");
    return;
  }
  // Page by page, as the master reads them.
  for (uint32_t i = 0; i < kBatteryRamSize;)
  {
    const uint32_t address = kBatteryRam + i;
    const uint32_t run =
        std::min(space.PageSize() - (address & space.OffsetMask()), kBatteryRamSize - i);
    std::memcpy(BatteryRAM + i, space.GetPointer(address), run);
    i += run;
  }
  int count = 0;
  static_assert(kScoreRecordBase + kScoreRecords * kScoreRecordSize <= kBatteryRamSize);
  // Unused records are skipped and the used ones close up. Reading stops when the table is full;
  // entries from count on keep their earlier values and stay out of the sort.
  for (uint32_t i = 0; i < kScoreRecords && count < kScores; ++i)
  {
    const uint8_t* record = BatteryRAM + kScoreRecordBase + i * kScoreRecordSize;
    if (record[14] == 0)
      continue;
    KelvrinScore& e = g_KelvrinScores[count++];
    e.score = static_cast<uint16_t>(record[12] | record[13] << 8);
    std::memcpy(e.initials, record, 3);
  }
  // Highest score first; equal scores keep the order of their records.
  std::stable_sort(g_KelvrinScores, g_KelvrinScores + count,
                   [](const KelvrinScore& a, const KelvrinScore& b) { return a.score > b.score; });
  delete[] BatteryRAM;
}

void Kelvrin_Unit::SaveScores()
{
  // Brings in what the running game has written to the battery RAM; otherwise the scores loaded at
  // the start would be saved again.
  ReadScoresFromBatteryRAM();
  for (int pos = 0; pos < kScores; ++pos)
  {
    const KelvrinScore& e = g_KelvrinScores[pos];
    // The board's initials have no terminator, so the framework gets a copy with one.
    const char name[4] = {e.initials[0], e.initials[1], e.initials[2], 0};
    if (gFramework)
    {
      // The widening comes before the multiplication: the largest score, 65535, gives 65535000,
      // which needs more than 16 bits.
      gFramework->SetScoreEntry(static_cast<int>(m_nGameId), 0, name, pos,
                                static_cast<uint32_t>(e.score) * 1000u, 0);
      gFramework->ConsolePrintf("Writing score %d: %c%c%c - %3d\n", pos, name[0], name[1], name[2],
                                e.score);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Frame and scheduling
// ---------------------------------------------------------------------------------------------

void Kelvrin_Unit::RunFrame()
{
  // Inputs are sampled before the player states are read, so the wheel step follows the game state
  // seen one frame earlier.
  UpdateInputs();
  UpdatePlayerStates();
  TimeMonitor* monitor = gFramework ? gFramework->m_pTimeMonitor : nullptr;
  if (monitor)
    monitor->Mark("Start");
  for (int line = 0; line < kVisibleLines; ++line)
  {
    RunLine(static_cast<uint8_t>(line), kLineCycles);
    // Each line is copied as soon as its slices have run. What the processors draw there later in
    // the frame shows only in the next one.
    std::memcpy(m_DisplayCopy + line * 256, m_Bitmap + line * 256, 256);
  }
  if (monitor)
    monitor->Mark("End");
  m_nCurrentCPU = s_nCurrentCPU = 0;
  // The status bit must be low before the interrupt runs, so that the master's routine at 0x38 can
  // already read it through port 0xD1. It stays low for all the remaining lines.
  m_nStatusByte &= static_cast<uint8_t>(~2);
  m_Master.Execute(10, true, 0x38, 0, false);
  for (int line = kVisibleLines; line < kLines; ++line)
    RunLine(static_cast<uint8_t>(line), kLineCycles);
  m_nStatusByte |= 2;
}

void Kelvrin_Unit::RunLine(uint8_t line, int32_t cycles)
{
  m_nCurrentCPU = s_nCurrentCPU = 1;
  // SlaveMemoryWrite lets this address through, so the slave can read the current line number from
  // its memory.
  WriteThroughHandler(m_Slave.m_AddressSpace, 0xF802, line);
  // Short alternating slices let each processor see the other's writes soon; one long run per line
  // would delay their exchanges. The last slice is cut to the cycles that are left.
  for (int32_t left = cycles; left > 0; left -= kSliceCycles)
  {
    // Two idle processors stay idle for the rest of the line: only the master's commands and
    // the frame's interrupt wake them. Their slices then add up to one budget each.
    if (m_Master.IsIdle() && m_Slave.IsIdle())
    {
      m_nCurrentCPU = s_nCurrentCPU = 0;
      m_Master.Execute(left, false, 0x38, 0, false);
      m_nCurrentCPU = s_nCurrentCPU = 1;
      m_Slave.Execute(left, false, 0x38, 0, false);
      return;
    }
    const int32_t slice = std::min(left, kSliceCycles);
    m_nCurrentCPU = s_nCurrentCPU = 0;
    m_Master.Execute(slice, false, 0x38, 0, false);
    m_nCurrentCPU = s_nCurrentCPU = 1;
    m_Slave.Execute(slice, false, 0x38, 0, false);
  }
}

void Kelvrin_Unit::UpdateInputs()
{
  for (int p = 0; p < 3; ++p)
  {
    KelvrinPlayerInput& in = m_PlayerInputs[p];
    const uint32_t buttons = gFramework ? gFramework->GetButtons(p) : 0;
    in.start = (buttons & 0x40010) != 0;
    // The stick's centre is 128, so x runs from -128 to 127. The two buttons tested below override
    // it with full deflection.
    int x = gFramework ? gFramework->GetStick(p, 0).x - 128 : 0;
    in.pedal = (buttons & 0x2000000) ? 0xFF : 0;
    if (buttons & 0x100)
      x = -127;
    else if (buttons & 0x200)
      x = 127;
    uint8_t direction = 0;
    if (x < 0)
    {
      direction = 0x80;
      x = -x;
    }
    x = std::min(x, 127); // also bounds a stick value outside 0..255
    // In game state 0x80 a deflection of 100 moves the wheel by 25 per frame, otherwise by 2.
    // Small values round down to no movement: below 4 in the first case, below 40 in the second.
    // The largest step, 31, still fits the five-bit counter.
    const int step = m_nGameStateCopy == 0x80 ? x / 4 : x / 40;
    // Bits 0 to 4 are a wrapping position counter and bit 7 is the direction, set for left. The
    // counter goes up in both directions: position 30 with a step of 5 to the left gives 0x83.
    in.wheel = static_cast<uint8_t>(direction | (((in.wheel & 0x1F) + step) & 0x1F));
  }
  uint8_t switches = 0xFF;
  for (int p = 0; p < 3; ++p)
    if (m_PlayerInputs[p].start)
      switches &= static_cast<uint8_t>(~(0x10 << p));
  m_nSwitchByte = switches;
}

void Kelvrin_Unit::UpdatePlayerStates()
{
  const AddressSpace& space = m_Master.m_AddressSpace;
  if (space.PageTable() == nullptr)
    return;
  // The game's own variables are read straight from the master's RAM, so these addresses depend on
  // the program that is loaded.
  m_nGameStateCopy = space.ReadByte(0xE010);
  bool running = false;
  uint32_t players = 0;
  for (int p = 0; p < 3; ++p)
  {
    // The players' records are 0x100 bytes apart: 0xE167, 0xE267 and 0xE367. Bit 7 is dropped
    // before the comparisons.
    const int32_t status = space.ReadByte(0xE167 + 0x100 * p) & 0x7F;
    m_PlayerStatus[p] = status;
    // The low four bits decide: 3, 9 and 11 count a frame, 4 to 7 start again from zero, and other
    // values leave the count alone.
    switch (status & 0xF)
    {
    case 3:
    case 9:
    case 11:
      // Stops at the largest value instead of overflowing.
      if (m_PlayerCounters[p] < 0x7FFFFFFF)
        ++m_PlayerCounters[p];
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      m_PlayerCounters[p] = 0;
      break;
    default:
      break;
    }
    m_PlayerFlags[p] = status == 0x40 || status == 0x50;
    // A player counts only after six counted frames, which filters out brief states. A flagged
    // player still keeps the game running but gets no bit in the player mask.
    if (m_PlayerCounters[p] >= 6)
    {
      running = true;
      if (!m_PlayerFlags[p])
        players |= 1u << p;
    }
  }
  m_bGameRunning = running ? 1 : 0;
  m_nPlayersInGame = players;
}

// ---------------------------------------------------------------------------------------------
// Memory devices
// ---------------------------------------------------------------------------------------------

int Kelvrin_Unit::MasterMemoryWrite(uint32_t address, uint32_t value)
{
  address &= 0xFFFF;
  if (address >= 0xF000 && address <= 0xF3FF)
  {
    // The palette is updated and the byte is stored as well, so the master can read it back from
    // its page.
    PaletteWrite(address - 0xF000, static_cast<uint8_t>(value));
    return 1;
  }
  if (address == 0xF800 || address == 0xF801)
    SetVideoAddressByte(static_cast<int>(address - 0xF800), static_cast<uint8_t>(value), 0);
  // Zero keeps the byte out of the page, also for the video address registers just handled.
  return 0;
}

int Kelvrin_Unit::SlaveMemoryWrite(uint32_t address, uint32_t value)
{
  address &= 0xFFFF;
  if (address == 0xC000)
    m_SlaveBanks.SlaveBankSwitch(static_cast<int32_t>(value & 0xFF));
  else if (address == 0xF800 || address == 0xF801)
    SetVideoAddressByte(static_cast<int>(address - 0xF800), static_cast<uint8_t>(value), 1);
  else if (address == 0xF802)
    return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------------------------

uint8_t Kelvrin_Unit::FoldMasterPort(uint8_t port) const
{
  // The track pack exchanges these two port ranges: 0x49 becomes 0x89 and then, with bit 6 set,
  // 0xC9. In variant 0 the same register is reached as 0x89 or 0xC9.
  if (m_nVariant == 1 && ((port >= 0x40 && port <= 0x5F) || (port >= 0x80 && port <= 0x9F)))
    port ^= 0xC0;
  return static_cast<uint8_t>(port | 0x40);
}

void Kelvrin_Unit::SlaveControl(uint8_t value)
{
  // The same byte drives both devices: the EEPROM takes bits 4 to 6, the slave bits 0, 2 and 3.
  m_EEPROM.WritePort(value);
  // Active low: bit 0 resets the slave, bit 2 is its NMI, bit 3 its maskable interrupt.
  if (!(value & 1))
    m_Slave.Reset();
  if (!(value & 4))
  {
    // The slave runs inside the master's own port write, so the processor number changes here and
    // must be 0 again before returning. There is no edge detection: each write with the bit low
    // starts the interrupt anew.
    m_nCurrentCPU = s_nCurrentCPU = 1;
    m_Slave.Execute(15, true, 0x66, 0, true);
  }
  if (!(value & 8))
  {
    m_nCurrentCPU = s_nCurrentCPU = 1;
    m_Slave.Execute(15, true, 0x38, 0, false);
  }
  m_nCurrentCPU = s_nCurrentCPU = 0;
}

uint8_t Kelvrin_Unit::SoundStatusRead()
{
  // The reply echoes the words 0xFFFF and 0; for other words bit 7 flips at each read, so a
  // program polling for a change sees one. Reading therefore changes state.
  if (m_nSoundWord == 0xFFFF)
    m_nSoundStatus = 0xFF;
  else if (m_nSoundWord == 0)
    m_nSoundStatus = 0;
  else
    m_nSoundStatus ^= 0x80;
  return m_nSoundStatus;
}

int Kelvrin_Unit::MasterPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  const uint8_t p = FoldMasterPort(port);
  if (p >= 0x40 && p <= 0x5F)
  {
    VideoPortWrite(p - 0x40u, value, 0);
    return 0;
  }
  switch (p)
  {
  case 0xC9:
    SlaveControl(value);
    break;
  case 0xCB:
    m_nControlLatch = value;
    // Bits 3 to 5 are kept apart for rendering, while the latch keeps the whole byte for reading
    // back.
    m_nRenderControl = value & 0x38;
    break;
  case 0xCC:
    m_nScrollX = static_cast<uint16_t>((m_nScrollX & 0xFF00) | value);
    break;
  case 0xCD:
    m_nScrollX = static_cast<uint16_t>((m_nScrollX & 0x00FF) | (value << 8));
    break;
  case 0xCE:
    m_nScrollY = static_cast<uint16_t>((m_nScrollY & 0xFF00) | value);
    break;
  case 0xCF:
    m_nScrollY = static_cast<uint16_t>((m_nScrollY & 0x00FF) | (value << 8));
    break;
  case 0xF0:
    m_MasterBanks.MasterBankSwitch(value);
    break;
  case 0xF2:
    m_nSoundWord = static_cast<uint16_t>((m_nSoundWord & 0xFF00) | value);
    // The low byte triggers the call, so the high byte on port 0xF4 has to be written first.
    // PlayCommand uses only bits 0 to 6; the high byte matters to SoundStatusRead alone.
    g_KelvrinSound.PlayCommand(m_nSoundWord);
    break;
  case 0xF4:
    m_nSoundWord = static_cast<uint16_t>((m_nSoundWord & 0x00FF) | (value << 8));
    break;
  case 0xFE:
  {
    const int n = value & 15;
    // The pedal is latched at the moment of selection, and port 0xFD returns that value until the
    // next one.
    if (n < 3)
      m_nSelectedPedal = m_PlayerInputs[n].pedal;
    else
      // Selects 3 to 5 (the wheels, by their order) are legal for a running game.
      Notice(m_bReportedPedalSelect, "Hmm.. Maybe the next three cases are used ... 3-5 = wheels",
             "false", __LINE__);
    break;
  }
  default:
    break;
  }
  return 0;
}

int Kelvrin_Unit::MasterPortRead(uint8_t port, uint16_t)
{
  const uint8_t p = FoldMasterPort(port);
  if (p >= 0x40 && p <= 0x4F)
    return VideoPortRead(p - 0x40u, 0);
  switch (p)
  {
  case 0xC0:
    return m_nSwitchByte;
  case 0xC1:
    return ReadSlaveHalt();
  case 0xC3:
  case 0xD3:
    return m_nControlLatch;
  case 0xD1:
    // Bit 0 carries the EEPROM's data line in place of the status bit; bit 1 is the signal
    // RunFrame lowers after the visible lines.
    return (ReadStatus() & 0xFE) | (m_EEPROM.DataOut() & 1);
  case 0xF2:
    return SoundStatusRead();
  case 0xF8:
    // The wheel ports are not in player order: 0xF8 is player 2, 0xF9 player 0 and 0xFB player 1.
    return m_PlayerInputs[2].wheel;
  case 0xF9:
    return m_PlayerInputs[0].wheel;
  case 0xFB:
    return m_PlayerInputs[1].wheel;
  case 0xFD:
    return m_nSelectedPedal;
  case 0xFE:
  case 0xFF:
    return 0;
  default:
    // Marks a port that nothing answers, as the static forwarder does when there is no board.
    return -1;
  }
}

int Kelvrin_Unit::SlavePortWrite(uint8_t port, uint8_t value, uint16_t)
{
  // Ports 0x00 to 0x1F act as 0x40 to 0x5F. Ports with bit 7 set stay above that range, and writes
  // to them are ignored.
  const uint8_t p = static_cast<uint8_t>(port | 0x40);
  if (p >= 0x40 && p <= 0x5F)
    VideoPortWrite(p - 0x40u, value, 1);
  return 0;
}

int Kelvrin_Unit::SlavePortRead(uint8_t port, uint16_t)
{
  const uint8_t p = static_cast<uint8_t>(port | 0x40);
  if (p >= 0x40 && p <= 0x5F)
    return VideoPortRead(p - 0x40u, 1);
  return 0;
}

void Kelvrin_Unit::DescribeCurrentBank(uint16_t pc, char* text, size_t textSize)
{
  (m_nCurrentCPU == 0 ? m_MasterBanks : m_SlaveBanks).DescribeAddress(pc, text, textSize);
}

void Kelvrin_Unit::Notice(bool& reported, const char* description, const char* expression, int line)
{
  if (reported)
    return;
  // Set before the framework is checked, so a notice counts as given even when nobody could show
  // it.
  reported = true;
  if (gFramework == nullptr)
    return;
  char text[256];
  std::snprintf(text, sizeof text, "ASSERTION FAILED:\n     Description:%s\n     Expression:%s\n",
                description, expression);
  int ignore = 0;
  gFramework->Assert(text, 0, &ignore, "Kelvrin_Unit", line);
}

// ---------------------------------------------------------------------------------------------
// Static forwarders
// ---------------------------------------------------------------------------------------------

int Kelvrin_Unit::MasterMemoryWriteHandler(uint32_t address, uint32_t value)
{
  // Without a board the result is 0, so the byte is not stored.
  return s_pKelvrinUnit ? s_pKelvrinUnit->MasterMemoryWrite(address, value) : 0;
}

int Kelvrin_Unit::SlaveMemoryWriteHandler(uint32_t address, uint32_t value)
{
  return s_pKelvrinUnit ? s_pKelvrinUnit->SlaveMemoryWrite(address, value) : 0;
}

int Kelvrin_Unit::MasterBankedRamHandler(uint32_t, uint32_t)
{
  return 1;
}

int Kelvrin_Unit::MasterPortWriteHandler(uint8_t port, uint8_t value, uint16_t pc)
{
  return s_pKelvrinUnit ? s_pKelvrinUnit->MasterPortWrite(port, value, pc) : 0;
}

int Kelvrin_Unit::MasterPortReadHandler(uint8_t port, uint16_t pc)
{
  return s_pKelvrinUnit ? s_pKelvrinUnit->MasterPortRead(port, pc) : -1;
}

int Kelvrin_Unit::SlavePortWriteHandler(uint8_t port, uint8_t value, uint16_t pc)
{
  return s_pKelvrinUnit ? s_pKelvrinUnit->SlavePortWrite(port, value, pc) : 0;
}

int Kelvrin_Unit::SlavePortReadHandler(uint8_t port, uint16_t pc)
{
  return s_pKelvrinUnit ? s_pKelvrinUnit->SlavePortRead(port, pc) : -1;
}

uint8_t Kelvrin_Unit::ReadStatus()
{
  if (s_pKelvrinUnit == nullptr)
  {
    MACHINE_REPORT("Bad pointer to the kelvrin unit!", "s_pKelvrinUnit != 0");
    return 0xFF;
  }
  return s_pKelvrinUnit->m_nStatusByte;
}

uint8_t Kelvrin_Unit::ReadSlaveHalt()
{
  if (s_pKelvrinUnit == nullptr)
  {
    MACHINE_REPORT("Bad pointer to the kelvrin unit!", "s_pKelvrinUnit != 0");
    return 0xFF;
  }
  // Bit 0 is low while the slave is halted; the master reads this through port 0xC1.
  return s_pKelvrinUnit->m_Slave.m_bHalted ? 0xFE : 0xFF;
}
