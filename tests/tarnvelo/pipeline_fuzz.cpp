// pipeline_fuzz.cpp -- the polygon driving board's coprocessors on random data: the 3D pipeline
// started over random data RAM, data ROM (or the generated scene's models with random words laid
// over them) and object lists, its caps checked and its polygon lists drawn; the
// simulation DSP stepped over random RAM and work RAM; the graphics program's primitives with
// random B-file and registers over random processor RAM. No host crash, nothing outside the
// buffers (the sanitizers watch), every call ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspView.h"
#include "voruzid/Tarnvelo_Unit/include/DspPort.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
struct Reader
{
  const uint8_t* p;
  const uint8_t* end;
  uint32_t Take(int bytes)
  {
    uint32_t v = 0;
    for (int i = 0; i < bytes && p < end; i++)
      v = v << 8 | *p++;
    return v;
  }
  // The next `n` bytes (or what is left) copied once into dst.
  void Copy(uint8_t* dst, size_t size, size_t n)
  {
    n = std::min({n, size, static_cast<size_t>(end - p)});
    if (n == 0)
      return;
    std::memcpy(dst, p, n);
    p += n;
  }
};

void Fill(uint8_t* dst, size_t size, const uint8_t* p, size_t n)
{
  n = std::min(n, size);
  if (n == 0)
    return;
  std::memcpy(dst, p, n);
  for (size_t have = n; have < size; have *= 2)
    std::memcpy(dst + have, dst, std::min(have, size - have));
}

int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

void Pipeline(Reader& in)
{
  g_adspPort.h = static_cast<uint16_t>(in.Take(1) & 0x11);
  const uint32_t flag = in.Take(1), host = in.Take(4), listEnd = in.Take(4);
  uint8_t* w = BoardWorkRam();
  w[0x40] = 0;
  w[0x41] = static_cast<uint8_t>(flag & 1);
  for (int i = 0; i < 4; i++)
  {
    w[0x16A + i] = static_cast<uint8_t>(host >> (24 - 8 * i));
    w[0x16E + i] = static_cast<uint8_t>(listEnd >> (24 - 8 * i));
  }
  const size_t ram = in.Take(2) % (BOARD_ADSP_DATA_RAM_SIZE + 1);
  const uint8_t* start = in.p;
  in.Copy(BoardAdspDataRam(), BOARD_ADSP_DATA_RAM_SIZE, ram);
  // Repeated through the data RAM, a few records make a list with no end.
  if (flag & 2)
    Fill(BoardAdspDataRam() + 5120, BOARD_ADSP_DATA_RAM_SIZE - 5120, start,
         static_cast<size_t>(in.p - start));
  if (flag & 4)
  {
    // The generated scene's ROM with random words laid over part of its models.
    static const std::vector<uint8_t> scene = []
    {
      const std::vector<uint16_t> words = tarn_scene::Rom();
      std::vector<uint8_t> bytes(2 * words.size());
      for (size_t i = 0; i < words.size(); i++)
      {
        bytes[2 * i] = static_cast<uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
      }
      return bytes;
    }();
    std::memcpy(BoardAdspDataRom(), scene.data(),
                std::min<size_t>(scene.size(), BOARD_ADSP_DATA_ROM_SIZE));
    const size_t at = 2 * (in.Take(2) % 0x1000);
    in.Copy(BoardAdspDataRom() + at, BOARD_ADSP_DATA_ROM_SIZE - at, in.Take(1));
  }
  else
    Fill(BoardAdspDataRom(), BOARD_ADSP_DATA_ROM_SIZE, in.p,
         static_cast<size_t>(in.end - in.p) % 512);
  // A random polygon list in the current bank first, then the start and the lists it left. The
  // rest of the bank is end marks: left zero, it is thousands of empty polygons after the
  // input's, each formatting its error message, for every input.
  const uint8_t* list = in.p;
  in.Copy(AdspCurrentBank(), BOARD_ADSP_PROGRAM_RAM_SIZE, 512);
  const size_t listBytes = static_cast<size_t>(in.p - list);
  std::memset(AdspCurrentBank() + listBytes, 0xFF, BOARD_ADSP_PROGRAM_RAM_SIZE - listBytes);
  GspHleState& s = GspHleInstance();
  g_gsp.view.flags = static_cast<uint16_t>(in.Take(1));
  GspDrawPipelinePolygons(s);
  g_boardPages[8].write16(0x80BFFE, 0);
  // The caps hold and the output ends inside its bank.
  if (g_adsp.run.polygons > ADSP_MAX_POLYGONS || g_adsp.orderEnd >= ADSP_BANK_WORDS ||
      g_adsp.orderEnd - g_adsp.polygonEnd - 1 > ADSP_MAX_POLYGONS)
    __builtin_trap();
  GspDrawPipelinePolygonsChecked(s);
  // A walk over whatever drawing order the records hold.
  g_adsp.firstRecord = static_cast<int16_t>(in.Take(2));
  g_adsp.scanCount = static_cast<int>(in.Take(1)) % (ADSP_LAST_RECORD + 1);
  AdspWalkObjects();
}

void Simulation(Reader& in)
{
  const uint32_t steps = in.Take(1) % 8;
  const size_t rest = static_cast<size_t>(in.end - in.p);
  Fill(BoardSimRam(), BOARD_SIM_RAM_SIZE, in.p, rest);
  Fill(BoardWorkRam(), BOARD_WORK_RAM_SIZE, in.p, rest);
  for (uint32_t i = 0; i < steps; i++)
  {
    switch (in.Take(1) % 4)
    {
    case 0:
      SimRamWrite16(SIM_STEP_WORD, 1);
      break;
    case 1:
      g_simResetPending = 1;
      DspPortWrite16(0x850016, 0x61);
      DspPortWrite16(0x850000, 0x3E08);
      DspPortWrite16(0x850004, 1);
      break;
    case 2:
      GspHostWrite16(0xC04008, 0x0808);
      break;
    default:
      SimRamWrite16(0x600000 | in.Take(3), static_cast<uint16_t>(in.Take(2)));
      break;
    }
  }
}

void Primitives(Reader& in)
{
  GspHleState& s = GspHleInstance();
  for (int r = 0; r < GSP_TEMP + 1; r++)
    B(r) = static_cast<int32_t>(in.Take(4));
  g_gsp.io[GSP_CONTROL] = static_cast<uint16_t>(in.Take(2));
  g_gsp.io[GSP_PSIZE] = static_cast<uint16_t>(in.Take(1) % 40);
  g_gsp.fillColour = static_cast<uint16_t>(in.Take(2));
  g_gsp.view.flags = static_cast<uint16_t>(in.Take(1));
  g_input.testSwitch = static_cast<uint8_t>(in.Take(1) & 1);
  const int32_t a = static_cast<int32_t>(in.Take(4)), b = static_cast<int32_t>(in.Take(4));
  const int32_t c = static_cast<int32_t>(in.Take(4)), d = static_cast<int32_t>(in.Take(4));
  std::vector<uint8_t> pattern(in.Take(1));
  in.Copy(pattern.data(), pattern.size(), pattern.size());
  // The rest is processor RAM: records, strip images and blit sources from 0xFFF00000.
  constexpr uint32_t AREA = 0xFFF00000;
  const uint32_t at = (AREA + 0x400000u) >> 3;
  in.Copy(BoardGspRam() + at, BOARD_GSP_RAM_SIZE - at, BOARD_GSP_RAM_SIZE);
  uint32_t bfile[BOARD_GSP_BFILE_WORDS];
  std::memcpy(bfile, BoardGspBFile(), sizeof bfile);
  const auto restore = [&]() { std::memcpy(BoardGspBFile(), bfile, sizeof bfile); };

  GspDrawSpan();
  restore();
  GspDrawLine(static_cast<int16_t>(a), static_cast<int16_t>(a >> 16), static_cast<int16_t>(b),
              static_cast<int16_t>(b >> 16));
  restore();
  GspLine(c & 1);
  int16_t x = static_cast<int16_t>(c), y = static_cast<int16_t>(c >> 16);
  GspFillSpanXY(d & 0xFF, (d >> 8) & 0xFF, &x, &y);
  GspDrawBitPattern(pattern.data(), static_cast<uint32_t>(pattern.size() * 8));
  GspPixBlt(0);
  restore();
  GspPixBltBinary();
  restore();
  GspPixelWriteXY(static_cast<uint32_t>(a), static_cast<uint16_t>(b));
  GspPixelWriteXYClipped(static_cast<uint32_t>(b), static_cast<uint16_t>(a));
  (void)GspPixelReadXY(static_cast<uint32_t>(c));
  GspCursor cursor = GspRamCursor(AREA);
  for (int i = 0; i < 4; i++)
    s.polygonCount = GspFillPolygon(cursor, s.polygonCount);
  restore();
  GspCursor list = GspRamCursor(AREA + 0x10u * (static_cast<uint32_t>(d) & 0xFFFF));
  GspLoadViewBlock(list);
  GspSetViewParams();
  GspDrawHorizon();
  restore();
  GspDrawStrip(AREA + (static_cast<uint32_t>(c) & 0xFFFF0), static_cast<int16_t>(d),
               static_cast<int16_t>(a), static_cast<int16_t>(b));
  restore();
  GspBlitShearedColumns(c & 0x3F, a, b >> 8, static_cast<int16_t>(d), (d >> 16) & 0x3FF,
                        static_cast<uint32_t>(b), a, c);
}

void WriteSeeds()
{
  // A pipeline run over two records, then the drawing of what it left.
  std::vector<uint8_t> pipeline = {0, 0, 1, 0xFF, 0xF0, 0, 0, 0xFF, 0xF8, 0, 0, 0x14, 0xA0};
  std::vector<uint8_t> ram(5120 + 160, 0);
  for (int n = 0; n < 3; n++)
  {
    uint8_t* r = ram.data() + 5120 + 50 * n;
    r[34] = 0x01;
    r[35] = static_cast<uint8_t>(0x10 | n);
    if (n == 2)
      r[0] = r[1] = 0xFF;
  }
  pipeline.insert(pipeline.end(), ram.begin(), ram.end());
  fuzz_seeds::Write("pipeline", pipeline);
  // The generated scene's ROM and a few of its objects in front of the viewer, the view's matrix
  // the identity; no words laid over the models.
  std::vector<uint8_t> scene = {0, 0, 4, 0xFF, 0xF0, 0, 0, 0xFF, 0xF8, 0, 0, 0x3F, 0xFE};
  std::vector<uint8_t> data(2 * ADSP_WORDS, 0);
  const int objects[][4] = {{2, 0, -250, 0},      {0, -450, -150, 2000}, {0, 700, -150, 1300},
                            {1, 250, -170, 1700}, {0, -120, -150, 150},  {3, 0, 180, 1800},
                            {4, 1400, 0, 6000}};
  const auto put = [&](int word, int v)
  {
    data[2 * word] = static_cast<uint8_t>(v);
    data[2 * word + 1] = static_cast<uint8_t>(v >> 8);
  };
  int n = 0;
  for (const auto& o : objects)
  {
    const int base = ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * n++;
    put(base, o[0]);
    for (int i = 0; i < 9; i += 4)
      put(base + 1 + i, 0x4000);
    for (int c = 0; c < 3; c++)
    {
      put(base + 10 + 2 * c, o[1 + c] < 0 ? 0xFFFF : 0);
      put(base + 11 + 2 * c, o[1 + c] & 0xFFFF);
    }
    put(base + 17, 0x9000);
  }
  put(ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * n, 0xFFFF);
  for (int i = 0; i < 9; i += 4)
    put(8181 + i, 0x4000);
  scene.insert(scene.end(), data.begin(), data.end());
  scene.insert(scene.end(), {0, 0, 0});
  fuzz_seeds::Write("scene", scene);
  // A few simulation steps of every kind.
  std::vector<uint8_t> sim = {1, 6, 0, 1, 2, 3, 0, 1};
  sim.resize(600, 0x11);
  fuzz_seeds::Write("simulation", sim);
  // Primitives with the display lists' registers and a polygon record.
  std::vector<uint8_t> prims = {2};
  const uint32_t regs[15] = {0xFFF00000, 0x100,      0x00A00010, 0x200,      GSP_BUFFER1,
                             0x00800000, 0x017F01FF, 0x00100020, 0,          0xFFFFFFFF,
                             40,         0x00010001, 1,          0xFFFFFFFF, 0};
  for (uint32_t r : regs)
    for (int k = 3; k >= 0; k--)
      prims.push_back(static_cast<uint8_t>(r >> (8 * k)));
  prims.insert(prims.end(), {0x00, 0xC0, 1, 0x00, 0x33, 0, 1});
  for (int i = 0; i < 16; i++)
    prims.push_back(static_cast<uint8_t>(i * 17));
  prims.push_back(4);
  prims.insert(prims.end(), {0xAA, 0x55, 0xF0, 0x0F});
  const uint16_t polygon[] = {0x0105, 10, 40, 150, 0, 0, 0, 0, 20, 0xFFFF};
  for (uint16_t word : polygon)
  {
    prims.push_back(static_cast<uint8_t>(word));
    prims.push_back(static_cast<uint8_t>(word >> 8));
  }
  fuzz_seeds::Write("primitives", prims);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  BoardAllocate();
  Reader in{data, data + size};
  switch (in.Take(1) % 3)
  {
  case 0:
    Pipeline(in);
    break;
  case 1:
    Simulation(in);
    break;
  default:
    Primitives(in);
    break;
  }
  return 0;
}
