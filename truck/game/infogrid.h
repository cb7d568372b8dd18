// infogrid.h -- the info grid: rows and columns of text with an optional title and background,
// measured and drawn in one call; all of a grid's memory from the level heap's high end.
#pragma once

#include <cstdint>

struct TmuTexture;

constexpr int INFOGRID_MAX_ROWS = 16;
constexpr int INFOGRID_MAX_COLUMNS = 8;
// Grid flags.
constexpr uint32_t INFOGRID_TITLE_BLINKS = 1;
constexpr uint32_t INFOGRID_HIDDEN = 2;
constexpr uint32_t INFOGRID_RIGHT_EDGE = 4;

struct InfoGridCell
{
  uint16_t flags;    // 1 blinks
  uint8_t alignment; // 0 left, 1 centred, 2 right
  float colour[4];   // blue, green, red, alpha
  char* string;
  uint16_t capacity;
  float width;
};

struct InfoGridRow
{
  uint16_t flags;
  float scale;
  uint16_t font;
  uint16_t cellCount;
  InfoGridCell* cells;
};

struct InfoGrid
{
  uint32_t flags;
  float scale;
  float x, y;
  char* title;
  float titleColour[4];
  float titleScale;
  uint16_t titleFont;
  uint16_t rows;
  uint16_t columns;
  InfoGridRow* rowRecords;
  float* columnWidths; // 0 or more measured, below 0 fixed at the magnitude
  TmuTexture* background;
  float backgroundMargin;
};

InfoGrid* infogrid_Create(int rows, int columns);
int infogrid_SetText(InfoGrid* grid, const char* string, int font);
int infogrid_SetString(InfoGrid* grid, int row, int column, const char* string);
int infogrid_SetCellAlign(InfoGrid* grid, int row, int column, int alignment);
int infogrid_SetCellBlink(InfoGrid* grid, int row, int column, int on);
int infogrid_SetCellColor(InfoGrid* grid, int row, int column, float red, float green, float blue,
                          float alpha);
int infogrid_SetTextColor(InfoGrid* grid, float red, float green, float blue, float alpha);
int infogrid_SetPosition(InfoGrid* grid, float x, float y);
int infogrid_SetScale(InfoGrid* grid, float scale);
int infogrid_SetTextScale(InfoGrid* grid, float scale);
int infogrid_SetColumnWidth(InfoGrid* grid, int column, float width);
float infogrid_GetColumnWidth(const InfoGrid* grid, int column);
int infogrid_SetRightAligned(InfoGrid* grid, int on);
int infogrid_SetVisible(InfoGrid* grid, int on);
int infogrid_SetBackground(InfoGrid* grid, TmuTexture* texture, float margin);
float infogrid_RowWidth(InfoGrid* grid, int row);
float infogrid_RowHeight(InfoGrid* grid, int row);
int infogrid_Draw(InfoGrid* grid);
