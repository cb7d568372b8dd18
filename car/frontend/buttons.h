// buttons.h -- the front end's 3D menu buttons: plates that turn about their horizontal axis to
// show their back when selected, and a spinning cursor gliding beside the selected row. Every
// screen describes its buttons as a ButtonKit (its model names, records, fixed decorations and
// layout) and runs them through the one kit here.
#pragma once

#include <cstdint>

#include "car/core/inst.h"
#include "car/core/math.h"

// One button, cursor or decoration. The instance draws from xf (orientation, then position in
// the menu's camera space: x right, y up, z into the screen), so rewriting it moves the
// instance.
struct MenuButton3D
{
  int32_t model;    // index into the kit's model names; -1 none
  int32_t instance; // instance index, -1 when none
  float angle;      // a plate's turn about x; a cursor's spin
  Transform xf;
  uint8_t alpha; // the row's window alpha on the screens that scroll their list
};

// A record's picture (or none) put on its model when the buttons are built, and for a
// decoration (placed) its place: turned about x, then about z, then scaled, at pos.
struct ButtonFixed
{
  int record;
  const char* picture;
  bool placed;
  float turnX, turnZ, scale;
  Vec3 pos;
};

struct ButtonLayout
{
  float k;                // the screen's scale
  float x, topY, spacing; // the column, its first row and the row spacing
  float z, cursorZ;       // the plates' depth and the cursor's, nearer the viewer
  float cursorDx;         // the cursor's place left of the column
  float rest;             // a plate's angle while not selected
  uint32_t tint;
  int rows;                 // records 0..rows-1 are the animated button rows
  int cursor;               // the cursor's record
  int plateModels;          // models below this are plates (instance flags 0x42000)
  bool glide;               // rows slide to a new place at 180 a second, or jump
  float plateScale = 1.0f;  // the plates' size
  float cursorScale = 0.4f; // the cursor's size
};

struct ButtonKit
{
  const char* const* modelNames;
  int modelCount;
  MenuButton3D* records;
  int recordCount;
  const ButtonFixed* fixed;
  int fixedCount;
  ButtonLayout layout;
  int32_t live;       // between buttons_Create and buttons_Free
  int32_t firstFrame; // the first update snaps every value to its target
  float cursorSpeed;
};

constexpr float BUTTON_PI = 3.14159265f;
constexpr float BUTTON_TURN_RATE = 4.0f * BUTTON_PI; // radians a second
constexpr float CURSOR_SPIN_RATE = 2.0f * BUTTON_PI; // radians a second
constexpr float ROW_GLIDE_RATE = 180.0f;             // units a second
constexpr uint32_t BUTTON_PLATE_FLAGS = 0x42000;

// Builds the instance of every record without one, places the fixed records, sets live and
// firstFrame and resets the cameras.
void buttons_Create(ButtonKit& kit);
// Once a frame while live: turns, places and shows the rows (shown(entry) says which are
// offered; hidden ones take no row), then the cursor beside the selected row.
void buttons_Update(ButtonKit& kit, int selected, bool (*shown)(int entry));
// Destroys every instance the records hold; clears live.
void buttons_Free(ButtonKit& kit);

// A plate's turn for one frame: toward pi at 4 pi a second while selected, back to rest
// otherwise; first snaps to the end.
float buttons_Turn(float angle, bool selected, float rest, float dt, bool first);
// The cursor's height for one frame gliding from prevY toward targetY; speed is the kit's
// cursor speed, raised to 6 x the distance at the start of a move (within 180 k .. 540 k),
// never lowered during it and back to 180 k on arrival.
float buttons_CursorGlide(float prevY, float targetY, float& speed, float k, float dt);

// How a label over a plate turned by angle is drawn.
struct ButtonLabelLook
{
  bool drawn;    // not while the plate is edge-on (40-140 degrees)
  uint8_t alpha; // 128 between 20 and 160 degrees, else 255
  int preset;    // colour preset 1 from the front, the pulsing 22 from the back
};
ButtonLabelLook buttons_LabelLook(float angle);
// Where a record's label goes on the screen: its position projected through camera 0, in text
// coordinates (half the screen's).
void buttons_LabelPos(const MenuButton3D& record, int* x, int* y);
