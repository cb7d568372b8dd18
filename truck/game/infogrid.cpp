// infogrid.cpp -- the info grids: creation in the level heap, cell and title strings, measuring
// and drawing through the text renderer.
#include "truck/game/infogrid.h"

#include <cfloat>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/game/text.h"

namespace
{
// Zeroed level-heap memory at an address fit for the records' pointers (the heap keeps 4).
void* Alloc(uint32_t bytes)
{
  // The heap's addresses are multiples of 4, so reaching an 8-byte boundary moves the start by at
  // most 4 bytes, the ALIGN - 4 added to the request: a block at 0x1004 is handed out from 0x1008.
  // With 4-byte pointers nothing is added or moved. The result may lie past the block's start, so
  // it is no handle for giving the block back; infogrid_Create releases by mark instead.
  constexpr uintptr_t ALIGN = alignof(InfoGridCell);
  auto* p = static_cast<uint8_t*>(level_AllocClearChecked(bytes + ALIGN - 4));
  if (!p)
    return nullptr;
  return p + ((ALIGN - reinterpret_cast<uintptr_t>(p) % ALIGN) % ALIGN);
}

// Null for a place outside the grid, which the cell setters answer with -2. The grid itself must
// not be null; they test that first.
InfoGridCell* CellOf(InfoGrid* grid, int row, int column)
{
  if (row < 0 || row >= grid->rows || column < 0 || column >= grid->columns)
    return nullptr;
  return &grid->rowRecords[row].cells[column];
}

// The font and scale the measures borrow (and the flags selecting a font sets), given back
// afterwards.
struct SavedText
{
  // The initialisers read Text_State when the object is made, so it has to be declared before the
  // first font or scale change it is meant to undo.
  uint8_t font = Text_State.font;
  float scale = Text_State.scaleX;
  uint32_t flags = Text_State.flags, layout = Text_State.layout;
  ~SavedText()
  {
    // The font goes first: selecting it changes the flags, which the assignments below then put
    // back to their saved values.
    text_SetFont(font);
    Text_State.scaleX = scale;
    Text_State.flags = flags;
    Text_State.layout = layout;
  }
};

// True for 8 frames, false for the next 8: frames 0 to 7 hide a blinking text and frames 8 to 15
// show it. One clock serves all grids, so their texts blink in step.
bool Blinking()
{
  return (gameloop_Clock.frameCounter & 8) == 0;
}
} // namespace

InfoGrid* infogrid_Create(int rows, int columns)
{
  // Taken before the first allocation, so that one release undoes a grid that was only partly
  // built.
  void* mark = level_GetMark();
  if (rows < 1 || rows > INFOGRID_MAX_ROWS || columns < 1 || columns > INFOGRID_MAX_COLUMNS)
  {
    debug_Print("Text/Infogrid: Invalid size");
    return nullptr;
  }
  auto* grid = static_cast<InfoGrid*>(Alloc(sizeof(InfoGrid)));
  auto* rowRecords =
      grid ? static_cast<InfoGridRow*>(Alloc(sizeof(InfoGridRow) * static_cast<uint32_t>(rows)))
           : nullptr;
  auto* widths = rowRecords
                     ? static_cast<float*>(Alloc(sizeof(float) * static_cast<uint32_t>(columns)))
                     : nullptr;
  // Each allocation is tried only if the one before it succeeded, so a non-null widths stands for
  // the grid and row records too.
  bool ok = widths != nullptr;
  for (int r = 0; ok && r < rows; ++r)
  {
    auto* cells =
        static_cast<InfoGridCell*>(Alloc(sizeof(InfoGridCell) * static_cast<uint32_t>(columns)));
    ok = cells != nullptr;
    if (!ok)
      break;
    // A row starts with font 0 at scale 1, and its cells centred, white and without a string. The
    // column widths stay at the heap's zero, which means measured.
    rowRecords[r] = {0, 1.0f, 0, static_cast<uint16_t>(columns), cells};
    for (int c = 0; c < columns; ++c)
      cells[c] = {0, 1, {255.0f, 255.0f, 255.0f, 255.0f}, nullptr, 0, 0.0f};
  }
  if (!ok)
  {
    debug_Print("Text/Infogrid: Space alloc failed");
    level_Release(mark);
    return nullptr;
  }
  *grid = {};
  grid->scale = 1.0f;
  for (float& c : grid->titleColour)
    c = 255.0f;
  grid->titleScale = 1.0f;
  grid->rows = static_cast<uint16_t>(rows);
  grid->columns = static_cast<uint16_t>(columns);
  grid->rowRecords = rowRecords;
  grid->columnWidths = widths;
  return grid;
}

int infogrid_SetText(InfoGrid* grid, const char* string, int font)
{
  if (!grid)
    return -1;
  // Stored before the string is looked at, so a null string, or a copy that finds no memory (-3),
  // still changes the title's font.
  grid->titleFont = static_cast<uint16_t>(font);
  if (!string)
  {
    grid->title = nullptr;
    return 0;
  }
  const auto n = static_cast<uint32_t>(std::strlen(string));
  if (grid->title && std::strlen(grid->title) < n)
    debug_Print("Text/Infogrid: Realloc string");
  // A non-null title gets a new copy whatever the old one's length; only a cell's string reuses
  // its space. The old title stays in place until the copy has succeeded.
  auto* copy = static_cast<char*>(Alloc(n + 1));
  if (!copy)
    return -3;
  std::memcpy(copy, string, n + 1);
  grid->title = copy;
  return 0;
}

int infogrid_SetString(InfoGrid* grid, int row, int column, const char* string)
{
  if (!grid)
    return -1;
  InfoGridCell* cell = CellOf(grid, row, column);
  if (!cell)
    return -2;
  if (!string)
  {
    if (cell->string)
      debug_Print("Text/Infogrid: Discarding string");
    cell->string = nullptr;
    cell->capacity = 0;
    return 0;
  }
  const size_t length = std::strlen(string);
  // The capacity is a 16-bit count: a longer string keeps its first 65535 characters.
  const auto n = static_cast<uint32_t>(length > 0xFFFF ? 0xFFFF : length);
  // The capacity leaves out the terminator, so the space is one byte larger. "LAP 1" takes 6 bytes
  // with capacity 5; "LAP" then fits in place, while "LAP 10" needs 6 characters and gets new
  // space. If that fails, the cell keeps its old string.
  if (cell->capacity == 0 || cell->capacity < n || !cell->string)
  {
    auto* space = static_cast<char*>(Alloc(n + 1));
    if (!space)
      return -3;
    if (cell->capacity != 0)
      debug_Print("Text/Infogrid: Reallocating string space");
    cell->string = space;
    cell->capacity = static_cast<uint16_t>(n);
  }
  std::memcpy(cell->string, string, n);
  cell->string[n] = '\0';
  return 0;
}

int infogrid_SetCellAlign(InfoGrid* grid, int row, int column, int alignment)
{
  if (!grid)
    return -1;
  InfoGridCell* cell = CellOf(grid, row, column);
  if (!cell)
    return -2;
  if (alignment < 0 || alignment >= 3)
    return -3;
  cell->alignment = static_cast<uint8_t>(alignment);
  return 0;
}

int infogrid_SetCellBlink(InfoGrid* grid, int row, int column, int on)
{
  if (!grid)
    return -1;
  InfoGridCell* cell = CellOf(grid, row, column);
  if (!cell)
    return -2;
  cell->flags = static_cast<uint16_t>(on ? cell->flags | 1 : cell->flags & ~1);
  return 0;
}

int infogrid_SetCellColor(InfoGrid* grid, int row, int column, float red, float green, float blue,
                          float alpha)
{
  if (!grid)
    return -1;
  InfoGridCell* cell = CellOf(grid, row, column);
  if (!cell)
    return -2;
  // The arguments come red first, but the record holds blue first, the order handed to
  // text_SetColour.
  cell->colour[0] = blue, cell->colour[1] = green, cell->colour[2] = red, cell->colour[3] = alpha;
  return 0;
}

int infogrid_SetTextColor(InfoGrid* grid, float red, float green, float blue, float alpha)
{
  if (!grid)
    return -1;
  grid->titleColour[0] = blue, grid->titleColour[1] = green, grid->titleColour[2] = red;
  grid->titleColour[3] = alpha;
  return 0;
}

int infogrid_SetPosition(InfoGrid* grid, float x, float y)
{
  if (!grid)
    return -1;
  grid->x = x, grid->y = y;
  return 0;
}

int infogrid_SetScale(InfoGrid* grid, float scale)
{
  if (!grid)
    return -1;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
  if (!(scale >= 0.0f && scale <= 10.0f))
    return -2;
  grid->scale = scale;
  return 0;
}

int infogrid_SetTextScale(InfoGrid* grid, float scale)
{
  if (!grid)
    return -1;
  if (!(scale >= 0.0f && scale <= 10.0f))
    return -2;
  grid->titleScale = scale;
  return 0;
}

int infogrid_SetColumnWidth(InfoGrid* grid, int column, float width)
{
  if (!grid)
    return -1;
  if (column < 0 || column >= grid->columns)
    return -2;
  // The sign carries the mode: 120 is stored as -120 and fixes the column at 120. A width of 0 or
  // below ends up at 0 or more, so the column is measured again.
  grid->columnWidths[column] = -width;
  return 0;
}

float infogrid_GetColumnWidth(const InfoGrid* grid, int column)
{
  if (!grid || column < 0 || column >= grid->columns)
    return FLT_MIN;
  // The stored value with its sign: a column fixed at 120 answers -120, a measured one the widest
  // text found since infogrid_Draw last cleared it.
  return grid->columnWidths[column];
}

int infogrid_SetRightAligned(InfoGrid* grid, int on)
{
  if (!grid)
    return -1;
  grid->flags = on ? grid->flags | INFOGRID_RIGHT_EDGE : grid->flags & ~INFOGRID_RIGHT_EDGE;
  return 0;
}

int infogrid_SetVisible(InfoGrid* grid, int on)
{
  if (!grid)
    return -1;
  grid->flags = on ? grid->flags & ~INFOGRID_HIDDEN : grid->flags | INFOGRID_HIDDEN;
  return 0;
}

int infogrid_SetBackground(InfoGrid* grid, TmuTexture* texture, float margin)
{
  if (!grid)
    return -1;
  grid->background = texture;
  grid->backgroundMargin = margin;
  return 0;
}

// Row -1 is the title. For the other rows this also stores each cell's width and widens the
// measured columns, and infogrid_Draw depends on both. Errors are negative: -1 for no grid, -2 for
// a bad row.
float infogrid_RowWidth(InfoGrid* grid, int row)
{
  if (!grid)
    return -1.0f;
  if (row < -1 || row >= grid->rows)
    return -2.0f;
  SavedText saved;
  if (row == -1)
  {
    if (!grid->title)
      return 0.0f;
    text_SetFont(grid->titleFont);
    Text_State.scaleX = grid->titleScale * grid->scale;
    return text_StringWidth(grid->title);
  }
  InfoGridRow& r = grid->rowRecords[row];
  text_SetFont(r.font);
  Text_State.scaleX = grid->scale * r.scale;
  float sum = 0.0f;
  for (int c = 0; c < r.cellCount && c < grid->columns; ++c)
  {
    InfoGridCell& cell = r.cells[c];
    float& column = grid->columnWidths[c];
    if (!cell.string)
    {
      cell.width = 0.0f;
      continue;
    }
    cell.width = text_StringWidth(cell.string);
    // A measured column only grows here, across rows and calls. The sum takes the cell's own
    // width, not the column's; a fixed column counts with its magnitude.
    if (column >= 0.0f)
    {
      if (cell.width > column)
        column = cell.width;
      sum += cell.width;
    }
    else
      sum += -column;
  }
  return sum;
}

float infogrid_RowHeight(InfoGrid* grid, int row)
{
  if (!grid)
    return -1.0f;
  if (row < -1 || row >= grid->rows)
    return -2.0f;
  // The line height is whatever Text_State holds at the call; the row's own font is not selected
  // here.
  const auto lineHeight = static_cast<float>(Text_State.lineHeight);
  if (row == -1)
    return grid->title ? lineHeight * (grid->scale * grid->titleScale) : 0.0f;
  return lineHeight * (grid->scale * grid->rowRecords[row].scale);
}

int infogrid_Draw(InfoGrid* grid)
{
  if (!grid)
    return -1;
  // Measured columns start again from 0, otherwise a column could not shrink after its longest
  // string was replaced. Fixed ones are negative and stay.
  for (int c = 0; c < grid->columns; ++c)
    if (grid->columnWidths[c] >= 0.0f)
      grid->columnWidths[c] = 0.0f;
  float drawWidth[INFOGRID_MAX_COLUMNS] = {};
  float rowHeight[INFOGRID_MAX_ROWS] = {};
  float rowsHeight = 0.0f;
  for (int r = 0; r < grid->rows; ++r)
  {
    infogrid_RowWidth(grid, r);
    for (int c = 0; c < grid->columns; ++c)
    {
      const float fixed = grid->columnWidths[c];
      // The cell's width was written by the infogrid_RowWidth call above, so the measuring has to
      // come first.
      const float w = fixed < 0.0f ? -fixed : grid->rowRecords[r].cells[c].width;
      if (w > drawWidth[c])
        drawWidth[c] = w;
    }
    // A quarter of the text height is added as line spacing: a height of 20 gives rows 25 apart.
    rowHeight[r] = 1.25f * infogrid_RowHeight(grid, r);
    rowsHeight += rowHeight[r];
  }
  float W = 0.0f;
  for (int c = 0; c < grid->columns; ++c)
    W += drawWidth[c];
  const float titleWidth = infogrid_RowWidth(grid, -1);
  if (titleWidth > W)
    W = titleWidth;
  const float titleHeight = 1.25f * infogrid_RowHeight(grid, -1);
  const float H = titleHeight + rowsHeight;
  // Tested after the measuring, so a hidden grid's column widths still follow its strings.
  if (grid->flags & INFOGRID_HIDDEN)
    return 0;
  const bool rightEdge = (grid->flags & INFOGRID_RIGHT_EDGE) != 0;
  const float left = rightEdge ? grid->x - W : grid->x - W / 2.0f;
  // The grid is centred on y and lines go downwards by subtraction. With y 200, a title and two
  // rows of 25 each, H is 75: the title is at 237.5 and the rows at 212.5 and 187.5.
  float lineY = grid->y + H / 2.0f;
  SavedText saved;
  if (grid->title && !((grid->flags & INFOGRID_TITLE_BLINKS) && Blinking()))
  {
    text_SetColour(grid->titleColour);
    text_SetFont(grid->titleFont);
    Text_State.scaleX = grid->scale * grid->titleScale;
    text_Printf("%s", left + (W - titleWidth) / 2.0f, lineY, {grid->title});
  }
  // Each row moves down by the height of the line above it. Without a title this is 0 and the
  // first row takes the top line.
  float previous = titleHeight;
  for (int r = 0; r < grid->rows; ++r)
  {
    lineY -= previous;
    previous = rowHeight[r];
    InfoGridRow& row = grid->rowRecords[r];
    text_SetFont(row.font);
    Text_State.scaleX = grid->scale * row.scale;
    float columnLeft = left;
    for (int c = 0; c < grid->columns; ++c)
    {
      const InfoGridCell& cell = row.cells[c];
      const float w = drawWidth[c];
      float x = columnLeft;
      // In a column of 100, a text of 40 moves by 30 when centred and by 60 when right-aligned. A
      // text wider than a fixed column is not cut: 70 in a column of 50, centred, starts 10 to the
      // left of it.
      if (cell.alignment == 1)
        x += (w - cell.width) / 2.0f;
      else if (cell.alignment == 2)
        x += w - cell.width;
      // Advanced before the tests that skip a cell, so a blinking or empty one keeps its place and
      // the columns after it do not shift.
      columnLeft += w;
      if ((cell.flags & 1) && Blinking())
        continue;
      if (!cell.string)
        continue;
      text_SetColour(cell.colour);
      // Printed literally: a "%" in a cell is a character, not a conversion.
      text_Printf("%s", x, lineY, {cell.string});
    }
  }
  if (grid->background)
  {
    // The margin is a fraction of the size: 0.1 makes a grid 200 wide a sprite 220 wide. The
    // sprite is placed by the grid's centre, which lies W / 2 left of x when x is the right edge.
    const float m = 1.0f + grid->backgroundMargin;
    text_QueueSprite(grid->background, 3, 1, 0, rightEdge ? grid->x - W / 2.0f : grid->x, grid->y,
                     m * W, m * H, 255.0f, 255.0f);
  }
  return 0;
}
