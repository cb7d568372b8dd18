// Adsp.cpp -- the 3D-pipeline DSP's memories on page 8, the start trigger, the parameter block,
// the object scan and walk, the output layout and its copy into the graphics processor's RAM.
#include "voruzid/ClassicBoard/include/Adsp.h"

#include <algorithm>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"

// Runs the 3D pipeline when the host writes 0 to the start word. AdspStart loads the parameters
// from data RAM into g_adsp, scans and then walks the object records, stores status and records
// back, and copies the polygon words to processor RAM. The steps share g_adsp, so their order
// matters: the walk is bounded by the scan's scanCount, and the copy needs the walk's polygonEnd.
// The output bank is fixed before the run starts and stays the same until the copy is done.
AdspPipeline g_adsp;

namespace
{
constexpr uint32_t START_ADDRESS = 0x80BFFE;
constexpr uint32_t BANK_FLAG = 0x900040;
constexpr uint32_t HOST_ADDRESS = 0x90016A;
constexpr uint32_t LIST_END_ADDRESS = 0x90016E;
constexpr uint32_t LIST_DONE = 0x900178;
// Swaps the words within pairs 2/3, 4/5 and 6/7. The map is its own inverse, and load and store
// both index through it, so an unchanged record returns to the same data words.
constexpr int RECORD_MAP[8] = {0, 1, 3, 2, 5, 4, 7, 6};

// The memory a page-8 address reaches: data RAM up to 0x80FFFF, the current bank above.
uint8_t* Word(uint32_t address)
{
  uint8_t* memory = address <= 0x80FFFF ? BoardAdspDataRam() : AdspCurrentBank();
  return memory + (address & 0x3FFE);
}

int32_t Data32(int i)
{
  // The low word goes through uint16_t because sign extension would overwrite the high half: words
  // 0xFFFF and 0x8000 give 0xFFFF8000, that is -32768.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(AdspDataRead(i))) << 16 |
                              static_cast<uint16_t>(AdspDataRead(i + 1)));
}
void PutData32(int i, int32_t v)
{
  AdspDataWrite(i, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16));
  AdspDataWrite(i + 1, v & 0xFFFF);
}
int32_t Rom32(int i)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(AdspRomRead(i))) << 16 |
                              static_cast<uint16_t>(AdspRomRead(i + 1)));
}
int32_t DepthBias(int16_t word)
{
  return word == 32767 ? 0x1000000 : word;
}
int RecordBase(int n)
{
  // Records count from 1, which leaves 0 free to end the drawing chain.
  return ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * (n - 1);
}
} // namespace

uint8_t* AdspCurrentBank()
{
  return BoardAdspProgramRam(g_adsp.bank == 2 ? 1 : 0);
}

// ---- the 68010 side ------------------------------------------------------------------------
uint8_t AdspRamRead8(uint32_t address)
{
  if (address < 0x808000)
    return 0;
  // Word drops address bit 0, so an even address and the odd one after it both give the word's low
  // byte.
  return static_cast<uint8_t>(Le16(Word(address)));
}

uint16_t AdspRamRead16(uint32_t address)
{
  if (address < 0x808000)
    return 0;
  return Le16(Word(address));
}

uint32_t AdspRamRead32(uint32_t address)
{
  if (address < 0x808000)
    return 0;
  return static_cast<uint32_t>(AdspRamRead16(address)) << 16 | AdspRamRead16(address + 2);
}

void AdspRamWrite16(uint32_t address, uint16_t value)
{
  if (address < 0x808000)
    return;
  PutLe16(Word(address), value);
  // Only this exact address starts a run; 0x80FFFE reaches the same data word through the mirror
  // but just stores. The bank is chosen here, before AdspStart, because every output write depends
  // on it.
  if (address == START_ADDRESS && value == 0)
  {
    g_adsp.bank = BoardWork16(BANK_FLAG) != 0 ? 2 : 1;
    AdspStart();
  }
}

void AdspRamWrite32(uint32_t address, uint32_t value)
{
  if (address < 0x808000)
    return;
  PutLe16(Word(address), static_cast<uint16_t>(value >> 16));
  PutLe16(Word(address + 2), static_cast<uint16_t>(value));
}

// ---- word helpers --------------------------------------------------------------------------
int16_t AdspDataRead(int i)
{
  // The index wraps instead of leaving the RAM; this mask needs ADSP_WORDS to be a power of two.
  return static_cast<int16_t>(Le16(BoardAdspDataRam() + 2 * (i & (ADSP_WORDS - 1))));
}
void AdspDataWrite(int i, int value)
{
  PutLe16(BoardAdspDataRam() + 2 * (i & (ADSP_WORDS - 1)), static_cast<uint16_t>(value));
}
FUZZ_NO_HOOKS int16_t AdspRomRead(int i)
{
  return static_cast<int16_t>(Le16(BoardAdspDataRom() + 2 * (i & 0x1FFFF)));
}
void AdspOutputWrite(int i, int value)
{
  PutLe16(AdspCurrentBank() + 2 * (i & (ADSP_WORDS - 1)), static_cast<uint16_t>(value));
}
float AdspFixedToFloat(int v)
{
  // Only the low 16 bits count, as signed 2.14: 0x4000 gives 1.0 and 0xC000 gives -1.0.
  return static_cast<float>(static_cast<int16_t>(v)) * (1.0f / 16384.0f);
}

// ---- the run -------------------------------------------------------------------------------
void AdspStart()
{
  // With bit 0 set the trigger does nothing; with bit 4 set it resets instead of running. Neither
  // path copies output or flips the bank flag.
  if (g_adspPort.h & 0x01)
    return;
  if (g_adspPort.h & 0x10)
  {
    AdspReset();
    return;
  }
  AdspLoadParameters();
  // Must follow the load, which fills the same field with the status left in data RAM.
  g_adsp.status = 0xFFFF;
  AdspRunObjectList();
  AdspStoreResults();
  AdspCopyOutputToGsp();
}

void AdspLoadParameters()
{
  AdspPipeline& p = g_adsp;
  for (int i = 0; i < 3; i++)
  {
    p.words8164[i] = AdspDataRead(8164 + i);
    p.values8169[i] = Data32(8169 + 2 * i);
    p.vectorB[i] = AdspDataRead(8175 + i);
    p.vectorA[i] = AdspDataRead(8178 + i);
  }
  p.value7959 = Data32(7959);
  for (int i = 0; i < 9; i++)
    p.matrix[i] = AdspDataRead(8181 + i);
  p.word8190 = AdspDataRead(8190);
  p.status = static_cast<uint16_t>(AdspDataRead(ADSP_STATUS_WORD));
  for (int r = 0; r < 6; r++)
    for (int j = 0; j < 8; j++)
      p.records[r][j] = static_cast<uint16_t>(AdspDataRead(2393 + 8 * r + RECORD_MAP[j]));
}

void AdspStoreResults()
{
  AdspDataWrite(ADSP_STATUS_WORD, g_adsp.status);
  for (int r = 0; r < 6; r++)
    for (int j = 0; j < 8; j++)
      AdspDataWrite(2393 + 8 * r + RECORD_MAP[j], g_adsp.records[r][j]);
}

void AdspResetView()
{
  AdspPipeline& p = g_adsp;
  // Indices 0, 4 and 8 are the diagonal, so this is the identity matrix with 0x4000 as 1.0.
  for (int i = 0; i < 9; i++)
    p.matrix[i] = i % 4 == 0 ? 0x4000 : 0;
  p.status = 0xFFFF;
  for (int i = 0; i < 3; i++)
    p.vectorA[i] = p.vectorB[i] = static_cast<int16_t>(i == 2 ? 0xC001 : 0);
  // The values also go to data RAM because the next run's AdspLoadParameters reads them from there
  // and would otherwise bring the old view back.
  AdspDataWrite(ADSP_STATUS_WORD, 0xFFFF);
  for (int i = 0; i < 3; i++)
  {
    AdspDataWrite(8175 + i, p.vectorB[i]);
    AdspDataWrite(8178 + i, p.vectorA[i]);
  }
  for (int i = 0; i < 9; i++)
    AdspDataWrite(8181 + i, p.matrix[i]);
  p.run = AdspRun{};
}

void AdspReset()
{
  AdspResetView();
  AdspResetSortList();
  AdspResetBounds();
  AdspStoreResults();
}

void AdspResetState()
{
  g_adspPort = {};
  g_adsp = AdspPipeline{};
  g_adsp.bank = 1;
  AdspReset();
  g_adspPort.h = 0;
}

// Records from word 2560 until model -1, a flags word of 0xFFFF or the last record that fits.
void AdspScanObjects()
{
  AdspPipeline& p = g_adsp;
  p.romIndex = p.currentRecord = p.firstRecord = p.scanCount = 0;
  for (int n = 1; n <= ADSP_LAST_RECORD; n++)
  {
    const int base = RecordBase(n);
    const int d = AdspDataRead(base);
    if (d == -1)
      break;
    // A model's ROM entry is nine words: r0, two 32-bit header values, then two 32-bit model
    // addresses. Model 3 starts at word 27, with its addresses at words 32 and 34.
    p.r0 = AdspRomRead(9 * d);
    p.header[0] = Rom32(9 * d + 1);
    p.header[1] = Rom32(9 * d + 3);
    for (int i = 0; i < 3; i++)
      p.worldPosition[i] = Data32(base + 10 + 2 * i);
    p.depthBias = DepthBias(AdspDataRead(base + 16));
    const uint16_t flags = static_cast<uint16_t>(AdspDataRead(base + 17));
    if (flags & 0x1000)
      AdspCullObject(base + 17);
    else
      AdspDataWrite(base + 17, flags & 0xFFFE);
    p.scanCount++;
    // A record flagged 0xFFFF is still processed and counted, unlike one with model -1. The test
    // uses the flags as read before the cull call.
    if (flags == 0xFFFF)
      break;
  }
}

// The walk follows the drawing order from the first record, at most as many records as the
// scan counted (so a chain that comes back on itself ends) and only over records that fit.
void AdspRunObjectList()
{
  AdspPipeline& p = g_adsp;
  p.objectCount = p.scanCount = p.currentRecord = 0;
  p.run = AdspRun{};
  p.romIndex = 0;
  AdspResetSortList();
  AdspResetBounds();
  AdspScanObjects();
  AdspWalkObjects();
}

void AdspWalkObjects()
{
  AdspPipeline& p = g_adsp;
  // Words 0 and 1 are kept for the two end indices, written last when both are known.
  p.run.words = 2;
  p.currentRecord = p.firstRecord;
  for (int walked = 0; p.currentRecord != 0 && walked < p.scanCount; walked++)
  {
    const int n = p.currentRecord;
    if (n < 1 || n > ADSP_LAST_RECORD)
      break;
    const int base = RecordBase(n);
    const int d = AdspDataRead(base);
    for (int i = 0; i < 9; i++)
      p.objectMatrix[i] = AdspDataRead(base + 1 + i);
    p.depthBias = DepthBias(AdspDataRead(base + 16));
    p.flags = static_cast<uint16_t>(AdspDataRead(base + 17));
    for (int i = 0; i < 3; i++)
      p.viewPosition[i] = Data32(base + 18 + 2 * i);
    const int next = AdspDataRead(base + 24);
    p.r0 = AdspRomRead(9 * d);
    // Unsigned arithmetic makes an extreme depth wrap rather than overflow a signed value. A depth
    // of 5000 with r0 200 and bias 100 becomes 4700, which replaces the record's stored depth.
    p.viewPosition[2] = static_cast<int32_t>(static_cast<uint32_t>(p.viewPosition[2]) -
                                             static_cast<uint32_t>(p.r0 + p.depthBias));
    PutData32(base + 22, p.viewPosition[2]);
    p.colourGroup = p.flags & 0xF00;
    const int32_t model = Rom32(9 * d + ((p.flags & 0x2000) ? 7 : 5));
    // Halving gives the ROM word index: 0x24680 becomes 0x12340, from which AdspProcessObject
    // takes page 1 (bits 16 and 17).
    p.model = model / 2;
    AdspProcessObject();
    p.objectCount++;
    p.currentRecord = next;
  }
  AdspOutputWrite(p.run.words, -1);
  // polygonEnd is the index of the -1 mark itself. If no object adds words, the mark lands in word
  // 2 and the copy transfers nothing.
  p.polygonEnd = p.run.words;
  p.run.words++;
  AdspEmitObjectOrder();
  AdspOutputWrite(0, p.orderEnd);
  AdspOutputWrite(1, p.polygonEnd);
}

int AdspProcessObject()
{
  AdspPipeline& p = g_adsp;
  p.romIndex = p.model;
  p.page = (p.model >> 16) & 3;
  AdspMatrixMultiply();
  AdspTransformVertices();
  AdspTransformAndClip();
  return p.run.overflow ? -1 : 0;
}

void GspHostCopy(const uint16_t* words, int count)
{
  if (count <= 0)
    return;
  const uint32_t start = g_gspPort.address;
  for (int i = 0; i < count; i++)
  {
    // The 64-bit sum keeps a block that runs past 0xFFFFFFFF from wrapping: from 0xFFFFFFF0, word
    // 0 is written and word 1 is dropped. The port address still advances over dropped words.
    const uint64_t address = start + 0x10ull * static_cast<uint32_t>(i);
    if (address >= 0xFFC00000u && address <= 0xFFFFFFFFu)
      GspRamWrite16(static_cast<uint32_t>(address), words[i]);
  }
  g_gspPort.address = start + 0x10u * static_cast<uint32_t>(count);
}

void AdspCopyOutputToGsp()
{
  const uint32_t saved = g_gspPort.address;
  // Flips the flag for the next run only; g_adsp.bank is unchanged, so the copy below still reads
  // the bank just filled.
  BoardPutWork16(BANK_FLAG, BoardWork16(BANK_FLAG) != 0 ? 0 : 1);
  g_gspPort.address = BoardWork32(HOST_ADDRESS);
  const uint8_t* bank = AdspCurrentBank();
  // The clamp keeps the count at 0 or more and the reads inside the bank and the static buffer.
  const int k = std::clamp(g_adsp.polygonEnd, 2, ADSP_WORDS);
  static uint16_t words[ADSP_WORDS];
  for (int i = 2; i < k; i++)
    words[i - 2] = Le16(bank + 2 * i);
  GspHostCopy(words, k - 2);
  // Stores the advanced address, so another run continues behind these words unless the work-RAM
  // address is set anew.
  BoardPutWork32(HOST_ADDRESS, g_gspPort.address);
  const uint32_t end = BoardWork32(LIST_END_ADDRESS);
  BoardPutWork16(LIST_DONE, 1);
  // The copy leaves out the bank's -1 mark; the list's end mark goes to its own work-RAM address,
  // and only if that lies in processor RAM.
  if (end >= 0xFFC00000u)
    GspRamWrite16(end, 0xFFFF);
  // The copy borrowed the host port, so its address is put back for the host's own transfers.
  g_gspPort.address = saved;
}
