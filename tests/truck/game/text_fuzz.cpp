// text_fuzz.cpp -- the truck racer's text readers with strings and files of any content: the
// formatter and the layout with any format and eight argument slots, the raw font image of any
// size, grid cells and titles, game text items with effects, and marquee texts on panels of any
// shape. The first byte picks the
// reader; strings are cut at their zero bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tools/mktruckdata/truck_font.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/game/gametext.h"
#include "truck/game/infogrid.h"
#include "truck/game/marquee.h"
#include "truck/game/text.h"

namespace
{
constexpr uint32_t HEAP = 1u << 20;
std::vector<uint8_t> g_heap(HEAP);

void WriteSeeds()
{
  const std::string format = "%05d %s %x %f %u %200d %%\0NAME\0";
  fuzz_seeds::Write("format", {0x00}, format.data(), format.size());
  const std::string accents = "F^UUR ^eE ^sabc^S ^x ^^ ~TAB ^A";
  fuzz_seeds::Write("print", {0x00}, accents.data(), accents.size());
  std::string error;
  const std::vector<uint8_t> raw =
      truckfont::RawFont(truckfont::TextFont(true, TRUCK_FONT_TTF, &error));
  fuzz_seeds::Write("raw_font", {0x01}, raw.data(), raw.size());
  fuzz_seeds::Write("raw_font_short", {0x01}, raw.data(), raw.size() - 1);
  const std::string grid = "TITLE 50%\0001^SST^S\0CAR %d\0\0LONG LONG LONG LONG LONG\0";
  fuzz_seeds::Write("grid", {0x02}, grid.data(), grid.size());
  const std::string item = "\x05\x13\x40\x07YOU WON A FREE RACE!!";
  fuzz_seeds::Write("item", {0x03}, item.data(), item.size());
  const std::string marquee = "\x18\x1e\x01"
                              "1^SST^S PLACE: AbdcEf 50%";
  fuzz_seeds::Write("marquee", {0x04}, marquee.data(), marquee.size());
}

// The zero-ended pieces of the bytes.
std::vector<std::string> Pieces(const uint8_t* data, size_t size)
{
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i)
    if (data[i] == 0)
      out.emplace_back();
    else
      out.back() += static_cast<char>(data[i]);
  return out;
}

void Fresh()
{
  levelheap_Init(g_heap.data(), HEAP, 0);
  Text_State = {};
  Text_State.scaleX = Text_State.scaleY = 1.0f;
  Text_State.flags = 0x304;
  Text_State.layout = TEXT_PROPORTIONAL;
  Text_State.glyphs = Text_aGlyphs;
  Text_State.metrics = nullptr;
  Text_State.lineHeight = 42;
  Text_State.fixedAdvance = 31;
  Text_State.colour[3] = 255.0f;
  text_SetTabShift(6);
  Text_nQueued = 0;
  Text_nSprites = 0;
  gametext_ResetPools();
  gametext_ResetTemplate();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  Fresh();
  const uint8_t mode = data[0] % 5;
  ++data, --size;
  const std::vector<std::string> pieces = Pieces(data, size);
  switch (mode)
  {
  case 0:
  {
    // The slots: numbers from the input when the format asks for no string, else the pieces.
    const std::string& format = pieces[0];
    TextArg args[8];
    const bool strings = format.find('s') != std::string::npos;
    for (int i = 0; i < 8; ++i)
    {
      if (strings)
        args[i] = TextArg(pieces[(1 + i) % pieces.size()].c_str());
      else if (size >= 8 * static_cast<size_t>(i + 1))
        std::memcpy(&args[i].bits, data + size - 8 * static_cast<size_t>(i + 1), 8);
    }
    const char* out = text_Format(format.c_str(), args, 8);
    if (std::strlen(out) > 95)
      __builtin_trap();
    Text_State.layout = size ? data[0] & 15 : TEXT_PROPORTIONAL;
    text_Print(format.c_str(), 100, 200);
    text_Print(out, 100, 200);
    text_StringWidth(format.c_str());
    text_Flush();
    break;
  }
  case 1:
  {
    void* mark = level_GetMark();
    text_TakeRawFont(data, static_cast<int32_t>(size), nullptr);
    level_Release(mark);
    break;
  }
  case 2:
  {
    InfoGrid* g = infogrid_Create(1 + (size ? data[0] % 16 : 0), 1 + (size > 1 ? data[1] % 8 : 0));
    if (!g)
      break;
    infogrid_SetText(g, pieces[0].c_str(), 0);
    for (size_t i = 1; i < pieces.size(); ++i)
    {
      const int row = static_cast<int>(i) % g->rows, column = static_cast<int>(i / g->rows) % 9;
      infogrid_SetString(g, row, column, pieces[i].empty() ? nullptr : pieces[i].c_str());
      infogrid_SetCellAlign(g, row, column, static_cast<int>(i % 4));
      infogrid_SetCellBlink(g, row, column, static_cast<int>(i & 1));
    }
    infogrid_SetColumnWidth(g, 0, size > 2 ? data[2] : 0);
    infogrid_SetRightAligned(g, size > 3 ? data[3] & 1 : 0);
    for (int row = -1; row <= g->rows; ++row)
      infogrid_RowWidth(g, row);
    infogrid_Draw(g);
    text_Flush();
    break;
  }
  case 4:
  {
    // A marquee: the first byte its capacity, the next its character size, the next its
    // position's high byte and its kind; the first piece after them its text. Its glyphs are
    // not loaded here, so the drawing goes through everything but the GS.
    if (size < 3)
      break;
    const float corners[4][3] = {{-8, 2, 10}, {8, 2, 10}, {8, -1, 10}, {-8, -1, 10}};
    Marquis_bEnabled = 1;
    Marquee* m = marquis_New(corners, data[0], std::ldexp(1.0f, data[1] % 40 - 30));
    const std::vector<std::string> text = Pieces(data + 3, size - 3);
    if (m && marquis_SetText(m, text[0].c_str()) == 0)
    {
      if (data[2] & 1)
        marquis_SetScreenFixed(m);
      for (int k = 0; k < 4; ++k)
      {
        marquis_SetPosition(m, static_cast<uint16_t>(data[2] << 8 | k * 61));
        marquis_Draw(m);
        marquis_GetCentreOffset(m);
        marquis_SetPosition(m, static_cast<uint16_t>(marquis_GetEnd(m) - 1 - k * 97));
        marquis_Draw(m);
      }
    }
    Marquis_bEnabled = 0;
    break;
  }
  default:
  {
    // Items: the first four bytes the options' low byte, the motion, an effect type and its
    // count; the first piece after them the string.
    if (size < 4)
      break;
    Gametext_Template.options = GT_ACTIVE | data[0];
    Gametext_Template.motion = data[1] % 6;
    Gametext_Template.glideRate = 0.37f;
    Gametext_Template.lifetime = data[2] % 5;
    Gametext_Template.blinkOn = data[2] % 3;
    Gametext_Template.blinkOff = data[3] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    for (int n = 0; n < 1 + data[3] % 3; ++n)
    {
      GameText* item = gametext_CreateAt(text.c_str(), 10, 300);
      if (!item)
        break;
      GameTextEffect fx{};
      fx.type = data[2] % 9;
      fx.width = static_cast<float>(data[3] % 7);
      fx.rate = 0.31f * (n - 1);
      fx.delta[0] = fx.delta[1] = 300.0f;
      fx.delta[2] = -300.0f;
      for (int e = 0; e < 1 + data[3] % 4; ++e)
        gametext_AddEffect(item, &fx, 1);
    }
    for (int frame = 0; frame < 6; ++frame)
    {
      gametext_UpdateAll();
      gametext_DrawAll(frame & 1);
      text_Flush();
    }
    break;
  }
  }
  return 0;
}
