// GspPanel.cpp -- the instrument panel: the descriptor a display list hands over, the overlay
// command (gear and warning lamps in the two palette blocks, overlay images), and the pieces the
// display interrupt's panel refresh runs: six needle gauges on their phase schedule, the message
// boxes, the mode image and the bezel.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"

namespace
{
// Little-endian signed word at a byte offset of the view block that GspLoadViewBlock fills; the
// bytes FF FF read as -1.
int16_t Param(int offset)
{
  return static_cast<int16_t>(g_gsp.viewBlock[offset] | g_gsp.viewBlock[offset + 1] << 8);
}

// The descriptor's readers: a little-endian word, a long (low word first), image records
// (long, word, word), gauge blocks (an image record and nine words) and runs of words.
uint16_t GspListReadWord(GspCursor& c)
{
  return c.Read16();
}
int16_t ReadSigned(GspCursor& c)
{
  return static_cast<int16_t>(GspListReadWord(c));
}
uint32_t GspListReadLong(GspCursor& c)
{
  return c.Read32();
}
void GspListReadImageRecords(GspCursor& c, GspImageRecord* records, int n)
{
  for (int i = 0; i < n; i++)
  {
    records[i].address = GspListReadLong(c);
    records[i].x = ReadSigned(c);
    records[i].y = ReadSigned(c);
  }
}
// Each read moves the cursor on, so the order of these lines is the stored format, and swapping
// two of them would put values in the wrong fields. The base angle alone is kept unsigned.
void GspListReadGaugeParams(GspCursor& c, GspGaugeSlot* gauges, int n)
{
  for (int i = 0; i < n; i++)
  {
    GspGaugeSlot& g = gauges[i];
    GspListReadImageRecords(c, &g.image, 1);
    g.pivotX = ReadSigned(c);
    g.pivotY = ReadSigned(c);
    g.length = ReadSigned(c);
    g.width = ReadSigned(c);
    g.pivotOffset = ReadSigned(c);
    g.baseAngle = GspListReadWord(c);
    g.multiplier = ReadSigned(c);
    g.divisor = ReadSigned(c);
    g.colour = ReadSigned(c);
  }
}
void GspListReadWords(GspCursor& c, uint16_t* words, int n)
{
  for (int i = 0; i < n; i++)
    words[i] = GspListReadWord(c);
}

void DrawRecord(const GspImageRecord& r, int mode)
{
  GspDrawImage(r.address, r.x, r.y, mode, nullptr);
}

// Entry i: (round(127 sin), round(127 cos)) of i / 512 of a turn.
struct NeedleAngle
{
  int8_t s, c;
};
// Built on the first call and kept for later ones. The scale of 127 lets both extremes, 127 and
// -127, fit a signed byte; entry 128, a quarter turn, is (127, 0).
const NeedleAngle* NeedleTable()
{
  static const auto table = []
  {
    std::array<NeedleAngle, 512> t{};
    for (int i = 0; i < 512; i++)
    {
      const double a = 2 * std::numbers::pi * i / 512;
      t[static_cast<size_t>(i)] = {static_cast<int8_t>(std::lround(127 * std::sin(a))),
                                   static_cast<int8_t>(std::lround(127 * std::cos(a)))};
    }
    return t;
  }();
  return table.data();
}

// Four words into block entries a and b (16 colour words, then 16 blue words).
void SetPair(uint16_t* block, int a, int b, const uint16_t* set)
{
  // With a = 3 and b = 9 the four words go to block entries 3, 19, 9 and 25.
  block[a] = set[0];
  block[16 + a] = set[1];
  block[b] = set[2];
  block[16 + b] = set[3];
}

// Redraws a gauge only when its value differs from the one last drawn. The value is fetched before
// the checks, so the smoothing of slot 0 moves on even when nothing is drawn.
void GspPanelDrawGauge(int slot)
{
  GspPanelState& st = g_gspList.panelState;
  const GspGaugeSlot& g = g_gspList.panel.gauges[slot];
  const int value = GspGaugeValue(slot);
  // A zero image address marks a gauge without a picture, and a zero divisor would break the
  // angle's division below.
  if (static_cast<uint16_t>(value) == st.lastGauge[slot] || g.image.address == 0 || g.divisor == 0)
    return;
  // The image goes down first, so the needle is drawn over it.
  DrawRecord(g.image, 0);
  // 512 units make a turn and the mask wraps negative sums: base 100, value -60, multiplier 128
  // and divisor 60 give 100 - 128 = -28, which becomes 484.
  const int angle = (g.baseAngle + value * g.multiplier / g.divisor) & 0x1FF;
  GspDrawNeedle(g.pivotX, g.pivotY, g.length, g.width, g.pivotOffset, angle,
                static_cast<uint16_t>(g.colour));
  st.lastGauge[slot] = static_cast<uint16_t>(value);
}
} // namespace

// Reads the whole descriptor from the cursor in stored order; the array sizes in
// GspPanelDescriptor therefore fix how many words are consumed.
void GspLoadPanelDescriptor(GspCursor& c)
{
  GspPanelDescriptor& d = g_gspList.panel;
  d.word0 = GspListReadWord(c);
  d.word2 = GspListReadWord(c);
  GspListReadImageRecords(c, d.overlay, static_cast<int>(std::size(d.overlay)));
  GspListReadGaugeParams(c, d.gauges, static_cast<int>(std::size(d.gauges)));
  GspListReadImageRecords(c, &d.bezel, 1);
  GspListReadWords(c, d.lampBlock, 32);
  GspListReadWords(c, d.lampOn, 4);
  GspListReadWords(c, d.lampOff, 4);
  GspListReadImageRecords(c, &d.modeImageSet, 1);
  GspListReadImageRecords(c, &d.modeImageZero, 1);
  GspListReadWords(c, d.gearBlock, 32);
  GspListReadWords(c, d.gearLit, 4);
  GspListReadWords(c, d.gearUnlit, 4);
  for (auto& box : d.boxes)
  {
    box[0] = ReadSigned(c);
    box[1] = ReadSigned(c);
  }
  // Has to come last, because the reset copies the gear and lamp blocks that were just read.
  GspPanelReset();
}

// Forgets what was last drawn and restarts both gauge phases. The smoothed value shown0 is not
// touched, so gauge 0 goes on from where it was.
void GspPanelReset()
{
  GspPanelState& st = g_gspList.panelState;
  std::fill(std::begin(st.lastGauge), std::end(st.lastGauge), uint16_t{0xFFFF});
  st.lastGear = st.lastLamps = st.lastMode = 0xFFFF;
  st.bezelDrawn = 0;
  st.phaseA = st.phaseB = 0;
  // The lamp functions patch these working copies, while the descriptor keeps the blocks as they
  // were loaded.
  std::copy(std::begin(g_gspList.panel.gearBlock), std::end(g_gspList.panel.gearBlock),
            g_gsp.paletteBlock32);
  std::copy(std::begin(g_gspList.panel.lampBlock), std::end(g_gspList.panel.lampBlock),
            g_gsp.paletteBlock48);
  g_gsp.optionalOverlayPending = 1;
}

// Turns a view block word into the value a gauge shows, limited to that gauge's range. Slot 0 also
// changes state: each call moves shown0 closer to its target, so an extra call speeds the needle
// up.
int GspGaugeValue(int slot)
{
  switch (slot)
  {
  case 0:
  {
    int v = Param(0x14);
    if (v < 0)
      v = 0;
    // Squeezes 0..999 into 500..999 and joins the unchanged range without a jump: 0 gives 500, 998
    // gives 999, 1000 stays 1000.
    if (v < 1000)
      v = v / 2 + 500;
    else if (v > 8500)
      v = 8500;
    int32_t& shown = g_gspList.panelState.shown0;
    // Goes a third of the way per call: from 0 towards 3000 it shows 1000, 1666, then 2110. The
    // division truncates, so it comes to rest up to 2 short of the target.
    shown += (v - shown) / 3;
    return shown;
  }
  case 1:
    return std::clamp<int>(Param(0x12), 0, 600);
  case 2:
    return std::clamp<int>(Param(0x1A), -60, 60);
  case 3:
    return std::clamp<int>(Param(0x1E), 0, 80);
  case 4:
    return std::clamp<int>(Param(0x1C), 120, 280);
  default:
    return std::clamp<int>(Param(0x20), 0, 48);
  }
}

// Draws the needle as a four-point polygon: the pivot, one base corner, the tip and the other base
// corner. Angle 0 points to larger x and angle 128 to smaller y. A nonzero offset first moves the
// pivot along the needle.
void GspDrawNeedle(int px, int py, int length, int width, int offset, int angle, uint16_t colour)
{
  if (length == 0)
    return;
  const NeedleAngle a = NeedleTable()[angle & 0x1FF];
  const int s = a.s, c = a.c;
  if (offset != 0)
  {
    px += offset * c >> 7;
    py -= offset * s >> 7;
  }
  const int h = width >> 1;
  // The table holds 127 for 1.0 but the shift divides by 128, so length 100 at angle 0 reaches 99
  // pixels. Shifting a negative product rounds down, so at angle 256 it reaches 100.
  const int16_t v[8] = {
      static_cast<int16_t>(px),
      static_cast<int16_t>(py),
      static_cast<int16_t>(px - (h * s >> 7)),
      static_cast<int16_t>(py - (h * c >> 7)),
      static_cast<int16_t>(px + (length * c >> 7)),
      static_cast<int16_t>(py - (length * s >> 7)),
      static_cast<int16_t>(px + (h * s >> 7)),
      static_cast<int16_t>(py + (h * c >> 7)),
  };
  GspFillPolygonFromList(v, 4, colour);
}

// Each gear owns two block entries six apart, and gears not listed share 5 and 11. After a reset
// the previous gear arrives as -1, from 0xFFFF, so entries 2 and 8 get the unlit words.
void GspPanelSetGearLamps(int16_t previous, int16_t gear)
{
  const auto entries = [](int16_t g, int& a, int& b)
  {
    switch (g)
    {
    case -1:
      a = 2, b = 8;
      break;
    case 1:
      a = 3, b = 9;
      break;
    case 2:
      a = 6, b = 12;
      break;
    case 3:
      a = 4, b = 10;
      break;
    case 4:
      a = 7, b = 13;
      break;
    default:
      a = 5, b = 11;
      break;
    }
  };
  int a = 0, b = 0;
  entries(gear, a, b);
  SetPair(g_gsp.paletteBlock32, a, b, g_gspList.panel.gearLit);
  entries(previous, a, b);
  SetPair(g_gsp.paletteBlock32, a, b, g_gspList.panel.gearUnlit);
}

// Lamp k follows bit 15 - k and owns entries 1 + k and 7 + k. For 0x4400 lamps 1 and 5 are on,
// which lights entries 2, 8, 6 and 12; the other four lamps get the off words.
void GspPanelSetWarningLamps(uint16_t lamps)
{
  for (int k = 0; k < 6; k++)
    SetPair(g_gsp.paletteBlock48, 1 + k, 7 + k,
            (lamps >> (15 - k)) & 1 ? g_gspList.panel.lampOn : g_gspList.panel.lampOff);
}

void GspDrawPanelOverlay()
{
  GspPanelState& st = g_gspList.panelState;
  // The source holds a signed offset in an unsigned word; the cast brings negative offsets back.
  st.overlayOffset = static_cast<int16_t>(g_gsp.view.panelOffsetSource);
  g_gsp.optionalOverlayPending = 1;
  const uint16_t gear = static_cast<uint16_t>(Param(0x22));
  // Only a changed gear rewrites the block and raises its pending flag; the lamps below work the
  // same way with their own block.
  if (gear != st.lastGear)
  {
    GspPanelSetGearLamps(static_cast<int16_t>(st.lastGear), static_cast<int16_t>(gear));
    g_gsp.paletteBlock32Pending = 1;
    st.lastGear = gear;
  }
  const uint16_t lamps = static_cast<uint16_t>(Param(0x24));
  if (lamps != st.lastLamps)
  {
    GspPanelSetWarningLamps(lamps);
    g_gsp.paletteBlock48Pending = 1;
    st.lastLamps = lamps;
  }
  if (Param(0x28) & 2)
  {
    for (const GspImageRecord& r : g_gspList.panel.overlay)
    {
      // An address of all ones ends the overlay list early; otherwise every record is drawn.
      if (r.address == 0xFFFFFFFFu)
        break;
      GspDrawImage(r.address, r.x + st.overlayOffset, r.y + 256, 0, GspBuiltinPalette());
    }
    GspFillRectColour(0, 0, 512, 5, 0x1818);
  }
}

// The refresh's gauges: group A slot 1 then 0, group B slots 3, 2, 4, 3, 5.
void GspPanelUpdateGauges()
{
  GspPanelState& st = g_gspList.panelState;
  // Slots 1 and 0 take turns, so gauge 0 takes a smoothing step on every second call.
  GspPanelDrawGauge(st.phaseA == 0 ? 1 : 0);
  st.phaseA = st.phaseA == 0 ? 1 : 0;
  static constexpr int GROUP_B[5] = {3, 2, 4, 3, 5};
  // Slot 3 appears twice in the schedule and so gets two of every five calls. The clamp keeps the
  // index inside the table whatever phaseB holds.
  GspPanelDrawGauge(GROUP_B[std::clamp(st.phaseB, 0, 4)]);
  st.phaseB = (st.phaseB + 1) % 5;
}

// The message boxes: two centred lines of at most 20 bytes in each.
void GspPanelDrawMessages()
{
  for (int i = 0; i < 3; i++)
  {
    const int x = g_gspList.panel.boxes[i][0], y = g_gspList.panel.boxes[i][1];
    GspFillRectColour(x, y, 105, 21, 0x0D0D);
    for (int line = 0; line < 2; line++)
    {
      const GspCursor text{g_gsp.viewBlock + 0x30 + 40 * i + 20 * line, 20, 0};
      GspDrawTextCentred(text, x + 52, y + 2 + 10 * line, 0xFF, 0);
    }
  }
  // Clears the flag that GspPanelReset and GspDrawPanelOverlay raise.
  g_gsp.optionalOverlayPending = 0;
}

// The mode image, when the mode word changed.
void GspPanelDrawModeImage()
{
  GspPanelState& st = g_gspList.panelState;
  const uint16_t m = static_cast<uint16_t>(Param(0x26));
  // Compares the whole word, not just zero against nonzero, so a change from 1 to 2 draws the same
  // image again.
  if (m == st.lastMode)
    return;
  DrawRecord(m != 0 ? g_gspList.panel.modeImageSet : g_gspList.panel.modeImageZero, 0);
  st.lastMode = m;
}

// The bezel, once after each reset.
void GspPanelDrawBezel()
{
  GspPanelState& st = g_gspList.panelState;
  if (st.bezelDrawn)
    return;
  DrawRecord(g_gspList.panel.bezel, 1);
  st.bezelDrawn = 1;
}
