// eblit.h -- the engine's 2D layer: blits (screen rectangles showing a texture or a part of
// one) with their frame and zoom animation, the blit instances the frame draws, the fonts'
// text as chains of blits; and the poly instances, textured polygons of 3 or 4 vertices in
// the world or on the screen, drawn as fans with each view.
//
// Blit positions are the text layer's way up: x from the left, y from the top of the
// 512 x 384 screen; an instance keeps y as 384 - y, the board's way up.
#pragma once

#include <cstdint>

namespace eng
{
struct TexDesc;
struct FontRec;

constexpr int BLITS = 300, BLIT_INSTANCES = 298, POLY_INSTANCES = 127;
constexpr int16_t PRIORITY_NONE = 0x7FFF;

struct Blit;
// Called once a frame by blit_run_callbacks; 0 removes the blit.
using BlitFn = int (*)(Blit* blit);

struct Blit
{
  int32_t texture;
  int16_t x, y, w, h;
  uint8_t blink, visible, transparency, swap;
  float depth;
  int16_t top, bottom, left, right; // the texture's rectangle in texels, -1 the whole
  const TexDesc* info;
  BlitFn callback;
  Blit* next; // the rest of its chain
  int16_t instance;
  int16_t priority;
  int32_t spare[2]; // -1 on creation; the zoom keeps its frame count in the first
};

struct BlitInstance
{
  int32_t texture; // -1 ends the list
  uint8_t transparency;
  uint8_t state; // 0 visible, 1 hidden, 2 free
  uint8_t flags; // bit 1 swap axes, bit 2 a second variant
  uint8_t spare;
  int16_t x, y; // y as 384 - y
  int16_t w, h; // -1: the texture's own
  int16_t priority;
  float depth;
  float rect[4]; // left, right, top, bottom over the texture's 0..1
  uint32_t colour[4];
};

// Every blit and instance gone.
void blits_reset();
// A blit of the texture's own size at (x, y), visible and opaque, with its instance; none with
// "NewBlit - table full" when all 300 are in use.
Blit* NewBlit(int32_t texture, int x, int y);
// Removes the blit and the rest of its chain ("REMOVE BLIT, NumBlits = %ld" for one that is
// not in the table).
void RemoveBlit(Blit* blit);
// The texture by name when `name` is given (a miss: "Can't find texture: %s", no texture),
// else `texture`.
void ChangeBlitTexture(Blit* blit, const char* name, int32_t texture);
// Frame `frame` of a texture laid out as a grid of cells `frames_per_row` across and
// `frame_height` texels high, counted from the top left.
void SelectBlit(Blit* blit, int frame, int frames_per_row, int frame_height);
// The blit's position, size, rectangle, priority, transparency, blink, visibility and swap to
// its instance.
void UpdateBlit(Blit* blit);
void MoveBlitChain(Blit* blit, int dx, int dy);
void AppendBlitChain(Blit* chain, Blit* blit);
void BlitVisible(Blit* blit, bool visible);
void BlitTransparency(Blit* blit, int transparency);
void BlitDepth(Blit* blit, float depth);
// Each blit with a callback called once (the game's frame, before the draw).
void blit_run_callbacks();
int blit_count();
Blit* blit_at(int k);
// A blit that grows around the rectangle's centre from nothing to w x h over `grow` frames,
// holds `hold` frames (blinking on bit 2 of its frame count when asked), shrinks over `shrink`
// frames and removes itself.
Blit* ZoomBlit(int32_t texture, int x, int y, int w, int h, int grow, int hold, int shrink,
               bool blink);

// The instance list: -1 with "BlitInstanceList Full, max=%ld".
int blit_instance_add(int32_t texture, int x, int y, int w, int h, int priority);
void QUEX_DeleteBlit(int index);
BlitInstance* blit_instance(int index);
// The visible instances, lower priorities first (the later over the earlier).
void draw_blit_instances();

// Text with a font: a cursor, and strings as chains of blits.
struct TextCursor
{
  const FontRec* font;
  int32_t texture; // the font's sheet
  float x, y;      // the pen (y the baseline)
  float line_x;    // where a new line starts
  float line_height;
  float scale_x, scale_y;
  int16_t priority;
};
// The cursor at (x, y) with the font `name` (a miss: false, with its message).
bool text_open(TextCursor* cursor, const char* name, float x, float y);
// The blits of the characters, chained from the first; none when nothing was drawn.
Blit* text_print(TextCursor* cursor, const char* text);
// Centred on the pen, and ending at the pen.
Blit* text_print_centred(TextCursor* cursor, const char* text);
Blit* text_print_right(TextCursor* cursor, const char* text);
// Whether the font's sheet is the texture its definition names, at its width and height.
bool ConfirmTexDef(const FontRec* font);
// The text blit shows `c` of the cursor's font instead (the font's default glyph, with
// "RenameFontBlitChar(%s,%c) FAILED", when it has none).
void RenameFontBlitChar(const TextCursor* cursor, Blit* blit, char c);

// Poly instances: 127 records, the list ended by a count of -1.
constexpr int16_t POLY_SCREEN = 1; // param[0]: positions are the board's pixels and a depth

struct PolyInstance
{
  uint8_t pending, visible;
  int16_t nverts; // 3 or 4; 0 free; -1 ends the list
  float pos[4][3];
  float uv[4][2];       // over the texture's 0..256 along its longer side
  int32_t transparency; // alpha 255 less it
  uint32_t colour;
  int32_t texture;
  int16_t view;
  int16_t param[2];
};
void polys_reset();
// A visible instance in `view`: its index, -1 with "PolyInstanceList Full" when all are in
// use, -2 for a count other than 3 or 4. `uv` over the texture's own 0..1, the aspect applied
// here.
int poly_add(int nverts, const float (*pos)[3], const float (*uv)[2], int32_t texture,
             uint32_t colour, int view, int16_t kind);
// An instance of each triangle of the model's detail level `lod` (counted from the last when
// negative), in its model's coordinates: the first index, or -1.
int poly_from_model(int32_t model, int lod, int view);
void poly_show(int index);
void poly_hide(int index);
void poly_remove(int index);
void poly_transparency(int index, int transparency);
// Attaches the instance to scene object `object` (-1 detaches): its positions are then in the
// object's own axes, and it is drawn with the object, before its model and whether or not the
// object is in view, instead of with its view's instances. The object's count of attached
// instances follows; param[1] holds the object + 1.
void poly_attach(int index, int16_t object);
PolyInstance* poly_instance(int index);
// The records, for the draw: up to the one whose count is -1.
const PolyInstance* poly_table();
} // namespace eng
