// eblit.cpp -- blits, their instances, the zoom and the fonts' text.
#include "cabinet/engine/eblit.h"

#include "board/glide/glide.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/libc/cab_libc.h"

namespace eng
{
namespace
{
// Keeps the screen's 2D pictures, text and loose polygons in fixed tables. A Blit is the caller's
// view and a BlitInstance is what gets drawn: NewBlit ties one to the other, and UpdateBlit copies
// changed fields across, so a direct change to a Blit shows only after it. blit_run_callbacks
// steps animated blits, and draw_blit_instances sorts the instances by priority and draws them.
// The text functions build chains of blits, one per drawn glyph, linked through next. Polygons
// live in a table of their own and are counted on the object they are attached to. blits_reset and
// polys_reset must run before the tables are used, as they place the end markers.
constexpr int SCREEN_H = 384;

// Blits never move in this store; only the pointers in s_ptr are reordered. That keeps a caller's
// Blit pointer good until removal and lets s_called and s_zoom be indexed by store position.
Blit s_store[BLITS];
Blit* s_ptr[BLITS]; // the first s_count in use
int s_count = 0;
uint32_t s_frame = 0;     // blit_run_callbacks' passes
uint32_t s_called[BLITS]; // the pass each blit's callback last ran in, by store index
// The list ends at the first entry whose texture is -1. Before that, state 0 is drawn, 1 is hidden
// and 2 is free for reuse.
BlitInstance s_inst[BLIT_INSTANCES];
// nverts tells an entry's state: above 0 in use, 0 free for reuse, below 0 the end of the list.
PolyInstance s_poly[POLY_INSTANCES + 1]; // and the end

// The course of one ZoomBlit, held beside its blit at the same store index. The centre and full
// size are in pixels; grow, hold and shrink are counted in callback passes.
struct Zoom
{
  int16_t cx, cy, w, h;
  int16_t grow, hold, shrink;
  bool blink;
};
Zoom s_zoom[BLITS];

int StoreIndex(const Blit* b)
{
  return int(b - s_store);
}

// Position in s_ptr, not in the store; -1 also tells RemoveBlit that the blit is no longer in use.
int Slot(const Blit* b)
{
  for (int k = 0; k < s_count; k++)
    if (s_ptr[k] == b)
      return k;
  return -1;
}

// Swaps the removed pointer with the last one in use, so s_ptr still holds every store entry once
// and NewBlit finds the freed one at s_ptr[s_count]. With 5 in use, removing slot 1 puts slot 4's
// blit there and the removed one in slot 4. The order of blits in the table is therefore not kept.
void Unlink(int k)
{
  Blit* b = s_ptr[k];
  QUEX_DeleteBlit(b->instance);
  b->instance = -1;
  b->callback = nullptr;
  s_ptr[k] = s_ptr[s_count - 1];
  s_ptr[s_count - 1] = b;
  s_count--;
}

// The glyph of `code`, by binary search on the sorted table; none when the font lacks it.
const Glyph* FindGlyph(const FontRec* font, uint8_t code)
{
  const Glyph* g = font_glyphs(font);
  if (!g)
    return nullptr;
  // With no glyphs hi starts at -1, so the loop is skipped and the search finds nothing.
  int lo = 0, hi = int(font->nglyphs) - 1;
  while (lo <= hi)
  {
    const int mid = (lo + hi) / 2;
    if (g[mid].code == code)
      return &g[mid];
    if (g[mid].code < code)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

// '?', else the first glyph.
const Glyph* DefaultGlyph(const FontRec* font)
{
  const Glyph* g = FindGlyph(font, '?');
  return g ? g : font->nglyphs ? font_glyphs(font) : nullptr;
}

// Rounds halves away from zero, the same on both sides: 2.5 gives 3 and -2.5 gives -3. A bare int
// cast would cut towards zero.
int Round(float v)
{
  return v < 0 ? -int(-v + 0.5f) : int(v + 0.5f);
}

// The source rectangle stays in unscaled texels and only the drawn size is scaled: a glyph 10 wide
// at scale 1.5 keeps a 10-texel rectangle and is drawn 15 wide. The caller sets the position and
// runs UpdateBlit.
void ShowGlyph(Blit* b, const Glyph& g, float sx, float sy)
{
  b->left = g.x;
  b->right = int16_t(g.x + g.width);
  b->top = g.y;
  b->bottom = int16_t(g.y + g.height);
  b->w = int16_t(Round(g.width * sx));
  b->h = int16_t(Round(g.height * sy));
}

// Callback of a ZoomBlit; returning 0 has blit_run_callbacks remove the blit. With grow 10, hold
// 20, shrink 5 and width 100, pass 5 draws it 50 wide, passes 11 to 30 at full size, pass 33 at
// 2/5 or 40 wide, and pass 36 ends it.
int ZoomStep(Blit* b)
{
  Zoom& z = s_zoom[StoreIndex(b)];
  // Counted up before use, so f starts at 1. A phase of length 0 is then never entered, which also
  // keeps its length from being a divisor.
  const int f = ++b->spare[0];
  float scale = 1.0f;
  b->visible = 1;
  if (f <= z.grow)
    scale = float(f) / float(z.grow);
  else if (f <= z.grow + z.hold)
  {
    // Four passes shown, four hidden, by bit 2 of the pass number.
    if (z.blink)
      b->visible = (f & 4) ? 0 : 1;
  }
  else if (f <= z.grow + z.hold + z.shrink)
    scale = float(z.grow + z.hold + z.shrink - f) / float(z.shrink);
  else
    return 0;
  b->w = int16_t(Round(z.w * scale));
  b->h = int16_t(Round(z.h * scale));
  // The position follows from the centre on each pass, so the picture grows and shrinks about its
  // middle instead of its corner.
  b->x = int16_t(z.cx - b->w / 2);
  b->y = int16_t(z.cy - b->h / 2);
  UpdateBlit(b);
  return 1;
}
} // namespace

// Empties the table without calling callbacks or deleting instances one by one. Blit pointers held
// from before no longer stand for blits in use.
void blits_reset()
{
  s_count = 0;
  s_frame = 0;
  for (int k = 0; k < BLITS; k++)
  {
    s_ptr[k] = &s_store[k];
    s_called[k] = 0;
  }
  libc::memset(s_inst, 0, sizeof s_inst);
  // One marker at the front makes the whole list empty; blit_instance_add moves it on as entries
  // are taken.
  s_inst[0].texture = -1;
}

Blit* NewBlit(int32_t texture, int x, int y)
{
  if (s_count >= BLITS)
  {
    msg(0, "NewBlit - table full");
    return nullptr;
  }
  const TexDesc* t = texture_desc(texture);
  // The instance is taken first, so a full instance list leaves the blit table as it was. Size -1
  // means the texture's own size until the first UpdateBlit.
  const int instance = blit_instance_add(texture, x, y, -1, -1, PRIORITY_NONE);
  if (instance < 0)
    return nullptr;
  Blit* b = s_ptr[s_count++];
  *b = Blit{};
  b->texture = texture;
  b->x = int16_t(x);
  b->y = int16_t(y);
  b->w = int16_t(t ? t->width : 0);
  b->h = int16_t(t ? t->height : 0);
  b->visible = 1;
  // A negative edge stands for the whole texture in UpdateBlit.
  b->top = b->bottom = b->left = b->right = -1;
  b->info = t;
  b->instance = int16_t(instance);
  b->priority = PRIORITY_NONE;
  b->spare[0] = b->spare[1] = -1;
  // Counts as already called in this pass, so a blit made inside a callback first runs its own
  // callback in the next pass. It also replaces the mark left by the store entry's last user.
  s_called[StoreIndex(b)] = s_frame;
  return b;
}

// Removes the blit and all that follow it through next. Blits ahead of it in a chain are not
// touched, and null does nothing.
void RemoveBlit(Blit* blit)
{
  while (blit)
  {
    const int k = Slot(blit);
    // A blit not in the table stops the walk, leaving the rest of its chain in place.
    if (k < 0)
    {
      msgf(0, "REMOVE BLIT, NumBlits = %ld", long(s_count));
      return;
    }
    // Read before the link is cleared, or the rest of the chain would be lost.
    Blit* next = blit->next;
    blit->next = nullptr;
    Unlink(k);
    blit = next;
  }
}

// A name, when given, takes the place of the texture argument. The source rectangle and drawn size
// are left as they were.
void ChangeBlitTexture(Blit* blit, const char* name, int32_t texture)
{
  if (name)
  {
    if (!MBOX_FindTexture(name, 0, -1, 0, &texture))
    {
      msgf(5, "Can't find texture: %s", name);
      texture = -1;
    }
  }
  blit->texture = texture;
  blit->info = texture_desc(texture);
  UpdateBlit(blit);
}

// Picks one cell of a sheet laid out in rows. For a texture 256 wide with 4 frames per row, frame
// 5 of height 32 is column 1, row 1: texels 64 to 128 across and 32 to 64 down, drawn 64 by 32.
void SelectBlit(Blit* blit, int frame, int frames_per_row, int frame_height)
{
  char name[NAME_BYTES + 1];
  texture_name(blit ? blit->texture : -1, name);
  if (!blit || !blit->info)
  {
    msgf(0, "SelectBlit(%s) bad blit, blit:%p info:%p", name, static_cast<void*>(blit),
         blit ? static_cast<const void*>(blit->info) : nullptr);
    return;
  }
  const int width = blit->info->width;
  // A cell of 0 covers both a count of zero or less and more frames per row than texels; both are
  // refused before the divisions below.
  const int cell = frames_per_row > 0 ? width / frames_per_row : 0;
  if (cell == 0)
  {
    msgf(0, "SelectBlit(%s) bad size, req:%ld actual:%ld", name, long(frames_per_row), long(width));
    return;
  }
  const int col = frame % frames_per_row, row = frame / frames_per_row;
  blit->left = int16_t(col * cell);
  blit->right = int16_t(col * cell + cell);
  blit->top = int16_t(row * frame_height);
  blit->bottom = int16_t(row * frame_height + frame_height);
  blit->w = int16_t(cell);
  blit->h = int16_t(frame_height);
  UpdateBlit(blit);
}

// Copies the blit into its instance, turning texel edges into fractions of the texture: an edge at
// 32 in a width of 128 becomes 0.25.
void UpdateBlit(Blit* blit)
{
  BlitInstance* in = blit_instance(blit->instance);
  if (!in)
    return;
  const TexDesc* t = blit->info;
  in->texture = blit->texture;
  in->x = blit->x;
  // Blit y runs down from the top, instance y runs up from the bottom: y 100 becomes 284.
  in->y = int16_t(SCREEN_H - blit->y);
  in->w = blit->w;
  in->h = blit->h;
  in->priority = blit->priority;
  in->transparency = blit->transparency;
  in->depth = blit->depth;
  // Only bit 1 belongs to the swap; the other flag bits keep their values.
  in->flags = uint8_t((in->flags & ~2u) | (blit->swap ? 2u : 0u));
  // The pass number is looked at only here, so a blinking blit changes state only when UpdateBlit
  // runs on it again.
  const bool blinked = blit->blink && (s_frame & 4);
  in->state = blit->visible && !blinked ? 0 : 1;
  const float w = t && t->width ? float(t->width) : 1.0f;
  const float h = t && t->height ? float(t->height) : 1.0f;
  // One negative edge is enough to select the whole texture.
  const bool whole = blit->left < 0 || blit->right < 0 || blit->top < 0 || blit->bottom < 0;
  in->rect[0] = whole ? 0.0f : float(blit->left) / w;
  in->rect[1] = whole ? 1.0f : float(blit->right) / w;
  in->rect[2] = whole ? 0.0f : float(blit->top) / h;
  in->rect[3] = whole ? 1.0f : float(blit->bottom) / h;
}

void MoveBlitChain(Blit* blit, int dx, int dy)
{
  for (; blit; blit = blit->next)
  {
    blit->x = int16_t(blit->x + dx);
    blit->y = int16_t(blit->y + dy);
    UpdateBlit(blit);
  }
}

// Walks to the last link, so blit may itself head a chain. It must not already be in this one, or
// the links would form a loop.
void AppendBlitChain(Blit* chain, Blit* blit)
{
  if (!chain || !blit || chain == blit)
    return;
  while (chain->next)
    chain = chain->next;
  chain->next = blit;
}

void BlitVisible(Blit* blit, bool visible)
{
  blit->visible = visible ? 1 : 0;
  UpdateBlit(blit);
}

void BlitTransparency(Blit* blit, int transparency)
{
  blit->transparency = uint8_t(transparency < 0 ? 0 : transparency > 255 ? 255 : transparency);
  UpdateBlit(blit);
}

void BlitDepth(Blit* blit, float depth)
{
  blit->depth = depth;
  UpdateBlit(blit);
}

// Calls each blit's callback at most once per pass; a result of 0 removes the blit together with
// the chain behind it.
void blit_run_callbacks()
{
  s_frame++;
  // A removal moves blits about the table: start again, passing those already called.
  for (int k = 0; k < s_count;)
  {
    Blit* b = s_ptr[k];
    const int at = StoreIndex(b);
    if (!b->callback || s_called[at] == s_frame)
    {
      k++;
      continue;
    }
    // Marked before the call, so the restart from slot 0 after a removal does not run it twice.
    s_called[at] = s_frame;
    if (b->callback(b) == 0)
    {
      RemoveBlit(b);
      k = 0;
    }
    else
      k++;
  }
}

int blit_count()
{
  return s_count;
}

Blit* blit_at(int k)
{
  return k >= 0 && k < s_count ? s_ptr[k] : nullptr;
}

// The rectangle given is the full size the picture reaches. For x 100 and w 50 the centre is 125,
// and the blit starts there with no size, so nothing is drawn until the first callback pass.
Blit* ZoomBlit(int32_t texture, int x, int y, int w, int h, int grow, int hold, int shrink,
               bool blink)
{
  Blit* b = NewBlit(texture, x, y);
  if (!b)
    return nullptr;
  s_zoom[StoreIndex(b)] = {int16_t(x + w / 2),
                           int16_t(y + h / 2),
                           int16_t(w),
                           int16_t(h),
                           int16_t(grow < 0 ? 0 : grow),
                           int16_t(hold < 0 ? 0 : hold),
                           int16_t(shrink < 0 ? 0 : shrink),
                           blink};
  b->spare[0] = 0;
  b->w = b->h = 0;
  b->x = int16_t(x + w / 2);
  b->y = int16_t(y + h / 2);
  b->callback = ZoomStep;
  UpdateBlit(b);
  return b;
}

// Takes the first freed entry or else the end marker, and returns its index, or -1 when full. The
// index stays fixed while the entry is in use, which is why blits can hold on to it.
int blit_instance_add(int32_t texture, int x, int y, int w, int h, int priority)
{
  int k = 0;
  while (k < BLIT_INSTANCES && s_inst[k].texture != -1 && s_inst[k].state != 2)
    k++;
  if (k >= BLIT_INSTANCES)
  {
    msgf(0, "BlitInstanceList Full, max=%ld", long(BLIT_INSTANCES));
    return -1;
  }
  // Noted before the entry is overwritten, since the marker is lost with it.
  const bool was_end = s_inst[k].texture == -1;
  BlitInstance& in = s_inst[k];
  in = BlitInstance{};
  in.texture = texture;
  in.x = int16_t(x);
  in.y = int16_t(SCREEN_H - y);
  in.w = int16_t(w);
  in.h = int16_t(h);
  in.priority = int16_t(priority);
  in.rect[1] = in.rect[3] = 1.0f;
  for (uint32_t& c : in.colour)
    c = 0xFFFFFF;
  // Only an entry that was the end moves the marker on; doing so for a reused one would cut off
  // those after it. When the last entry is taken there is no marker, and the loops stop at
  // BLIT_INSTANCES.
  if (was_end && k + 1 < BLIT_INSTANCES)
    s_inst[k + 1].texture = -1;
  return k;
}

void QUEX_DeleteBlit(int index)
{
  BlitInstance* in = blit_instance(index);
  if (!in)
  {
    msg(0, "QUEX_DeleteBlit - illegal blit idx");
    return;
  }
  // The texture is left alone, so the entry does not become an end marker.
  in->state = 2;
}

// Walks from the front because entries past the end marker hold nothing valid. A deleted entry is
// still returned.
BlitInstance* blit_instance(int index)
{
  if (index < 0 || index >= BLIT_INSTANCES)
    return nullptr;
  for (int k = 0; k <= index; k++)
    if (s_inst[k].texture == -1)
      return nullptr;
  return &s_inst[index];
}

void draw_blit_instances()
{
  // An insertion sort by index: lower priorities are drawn first and so lie underneath.
  int16_t order[BLIT_INSTANCES];
  int n = 0;
  for (int k = 0; k < BLIT_INSTANCES && s_inst[k].texture != -1; k++)
  {
    if (s_inst[k].state != 0)
      continue;
    // Stable: a later entry of the same priority goes over an earlier one.
    int at = n++;
    while (at > 0 && s_inst[order[at - 1]].priority > s_inst[k].priority)
    {
      order[at] = order[at - 1];
      at--;
    }
    order[at] = int16_t(k);
  }
  if (!n)
    return;
  const uint32_t saved = flat_path_begin();
  for (int i = 0; i < n; i++)
  {
    const BlitInstance& in = s_inst[order[i]];
    const TexDesc* t = texture_desc(in.texture);
    if (!t || t->address < 0)
      continue;
    const float w = in.w < 0 ? float(t->width) : float(in.w);
    const float h = in.h < 0 ? float(t->height) : float(in.h);
    if (w <= 0 || h <= 0)
      continue;
    // The longer side spans 0..256.
    const float longer = float(t->width > t->height ? t->width : t->height);
    // For a 128 by 64 texture, s spans 0 to 256 and t spans 0 to 128.
    const float sw = 256.0f * float(t->width) / longer, th = 256.0f * float(t->height) / longer;
    const float s[2] = {in.rect[0] * sw, in.rect[1] * sw};
    const float tt[2] = {in.rect[2] * th, in.rect[3] * th};
    const float x0 = float(in.x), y0 = float(in.y);
    // The instance's position is its top left corner; with y pointing up, the bottom edge is at y0
    // - h.
    const float corner[4][4] = {{x0, y0, s[0], tt[0]},
                                {x0 + w, y0, s[1], tt[0]},
                                {x0 + w, y0 - h, s[1], tt[1]},
                                {x0, y0 - h, s[0], tt[1]}};
    FlatVertex v[4];
    for (int c = 0; c < 4; c++)
    {
      // Exchanging s and t at each corner turns the picture over its diagonal.
      const bool swap = in.flags & 2;
      v[c] = {corner[c][0], corner[c][1], in.depth, swap ? corner[c][3] : corner[c][2],
              swap ? corner[c][2] : corner[c][3]};
    }
    flat_draw(t, in.transparency, v, 4);
  }
  flat_path_end(saved);
}

bool text_open(TextCursor* cursor, const char* name, float x, float y)
{
  int32_t texture = -1;
  const FontRec* font = font_find(name, &texture);
  if (!font)
  {
    msgf(5, "MBOX_FindTexture: Unable to find %s", name);
    return false;
  }
  // A mismatch is only reported; the cursor is opened all the same.
  ConfirmTexDef(font);
  *cursor = {font, texture, x, y, x, float(font->line_height), 1.0f, 1.0f, PRIORITY_NONE};
  return true;
}

// Returns the head of a chain of glyph blits, or null when nothing was drawn, and leaves the
// cursor after the text. If the blits run out, the text so far is returned.
Blit* text_print(TextCursor* cursor, const char* text)
{
  Blit* first = nullptr;
  for (const char* p = text; *p; p++)
  {
    const uint8_t c = uint8_t(*p);
    if (c == 10)
    {
      // Back to the x given to text_open, not to where this call began.
      cursor->x = cursor->line_x;
      cursor->y += cursor->line_height * cursor->scale_y;
      continue;
    }
    if (c == 32)
    {
      cursor->x += float(cursor->font->space) * cursor->scale_x;
      continue;
    }
    const Glyph* g = FindGlyph(cursor->font, c);
    if (!g)
      g = DefaultGlyph(cursor->font);
    if (!g)
      continue;
    // Cursor y is the baseline: the glyph's top lies its scaled baseline above it. The left offset
    // moves only the picture, not the advance below.
    Blit* b = NewBlit(cursor->texture, Round(cursor->x + float(g->left) * cursor->scale_x),
                      Round(cursor->y - float(g->baseline) * cursor->scale_y));
    if (!b)
      break;
    ShowGlyph(b, *g, cursor->scale_x, cursor->scale_y);
    b->priority = cursor->priority;
    UpdateBlit(b);
    if (first)
      AppendBlitChain(first, b);
    else
      first = b;
    cursor->x += float(g->width) * cursor->scale_x;
  }
  return first;
}

// Prints from the cursor, then moves the chain back by half the distance the cursor travelled: a
// width of 51 moves it 25 left. The measure holds for a single line, as a newline takes x back to
// line_x. The cursor ends at the text's right edge.
Blit* text_print_centred(TextCursor* cursor, const char* text)
{
  const float start = cursor->x;
  Blit* first = text_print(cursor, text);
  const int width = Round(cursor->x - start);
  MoveBlitChain(first, -(width / 2), 0);
  cursor->x -= float(width / 2);
  return first;
}

Blit* text_print_right(TextCursor* cursor, const char* text)
{
  const float start = cursor->x;
  Blit* first = text_print(cursor, text);
  const int width = Round(cursor->x - start);
  MoveBlitChain(first, -width, 0);
  // The cursor stays at the right edge, so the next right-aligned text ends at the same x.
  cursor->x = start;
  return first;
}

// Checks that the font's name leads to a texture of that name with the size the font records,
// reporting the first difference.
bool ConfirmTexDef(const FontRec* font)
{
  // Zeroed and one byte longer than the name, so a name that fills NAME_BYTES still ends in a
  // zero.
  char des[NAME_BYTES + 1] = {}, act[NAME_BYTES + 1];
  libc::memcpy(des, font->name, NAME_BYTES);
  int32_t texture = -1;
  font_find(des, &texture);
  texture_name(texture, act);
  const TexDesc* t = texture_desc(texture);
  if (libc::strncmp(des, act, NAME_BYTES) != 0)
  {
    msgf(0, "ConfirmTexDef: bad name found des:%s act:%s", des, act);
    return false;
  }
  if (!t || t->width != font->width)
  {
    msgf(0, "ConfirmTexDef: bad Width found des:%d act:%d for %s", int(font->width),
         t ? int(t->width) : 0, des);
    return false;
  }
  if (t->height != font->height)
  {
    msgf(0, "ConfirmTexDef: bad Height found des:%d act:%d for %s", int(font->height),
         int(t->height), des);
    return false;
  }
  return true;
}

// Changes the character a glyph blit shows, in place. Its x and y stay, as do its neighbours in
// the chain, so nothing is laid out again for a different width.
void RenameFontBlitChar(const TextCursor* cursor, Blit* blit, char c)
{
  const Glyph* g = FindGlyph(cursor->font, uint8_t(c));
  if (!g)
  {
    char name[NAME_BYTES + 1] = {};
    libc::memcpy(name, cursor->font->name, NAME_BYTES);
    msgf(0, "RenameFontBlitChar(%s,%c) FAILED", name, c);
    g = DefaultGlyph(cursor->font);
    if (!g)
      return;
  }
  ShowGlyph(blit, *g, cursor->scale_x, cursor->scale_y);
  UpdateBlit(blit);
}

namespace
{
// The instance no longer counted with its object.
void Detach(PolyInstance& p)
{
  // param[1] holds the object's number plus 1, so a cleared entry reads as attached to none.
  if (p.param[1] <= 0)
    return;
  const int16_t object = int16_t(p.param[1] - 1);
  // The object may be gone or its count already cleared, so both are checked before counting down.
  if (object < obj_count() && obj(object)->npoly > 0)
    obj(object)->npoly--;
  p.param[1] = 0;
}
} // namespace

void polys_reset()
{
  // Done before the table is cleared, while the entries still tell which objects count them.
  for (PolyInstance& p : s_poly)
    if (p.nverts > 0)
      Detach(p);
  libc::memset(s_poly, 0, sizeof s_poly);
  s_poly[0].nverts = -1;
}

// Copies a triangle or quad into the first free entry and returns its index, -1 when the table is
// full, or -2 for another vertex count. Texture coordinates come in as fractions 0 to 1 of the
// texture.
int poly_add(int nverts, const float (*pos)[3], const float (*uv)[2], int32_t texture,
             uint32_t colour, int view, int16_t kind)
{
  if (nverts != 3 && nverts != 4)
    return -2;
  int k = 0;
  while (k < POLY_INSTANCES && s_poly[k].nverts > 0)
    k++;
  if (k >= POLY_INSTANCES)
  {
    msg(0, "PolyInstanceList Full");
    return -1;
  }
  const bool was_end = s_poly[k].nverts < 0;
  PolyInstance& p = s_poly[k];
  p = PolyInstance{};
  p.visible = 1;
  p.pending = 1;
  p.nverts = int16_t(nverts);
  // The longer side of the texture spans 0..256.
  const TexDesc* t = texture_desc(texture);
  // A 128 by 64 texture gives 256 and 128, so v 0.5 becomes 64. With no usable texture size both
  // sides span 256.
  float sw = 256.0f, th = 256.0f;
  if (t && t->width && t->height)
  {
    const float longer = float(t->width > t->height ? t->width : t->height);
    sw = 256.0f * float(t->width) / longer;
    th = 256.0f * float(t->height) / longer;
  }
  for (int v = 0; v < nverts; v++)
  {
    for (int c = 0; c < 3; c++)
      p.pos[v][c] = pos[v][c];
    p.uv[v][0] = uv[v][0] * sw;
    p.uv[v][1] = uv[v][1] * th;
  }
  p.colour = colour & 0xFFFFFF;
  p.texture = texture;
  p.view = int16_t(view);
  p.param[0] = kind;
  // The table has one entry more than POLY_INSTANCES, so the marker fits even after the last one.
  if (was_end)
    s_poly[k + 1].nverts = -1;
  return k;
}

// Adds one polygon per triangle of the chosen detail level and returns the first index, or -1. The
// others need not follow it in sequence, as poly_add fills freed entries first. When the table
// fills, those already added stay.
int poly_from_model(int32_t model, int lod, int view)
{
  const ModelRecord* rec = model_record(model);
  if (!rec)
    return -1;
  // A negative level counts from the end: with 3 levels, -1 is level 2.
  if (lod < 0)
    lod += int(rec->nlods);
  if (lod < 0 || lod >= int(rec->nlods))
    return -1;
  const LodEntry& l = rec->lod[lod];
  const uint8_t* base = model_base(model);
  const auto* mv = reinterpret_cast<const ModelVertex*>(base + l.vertices);
  const auto* tri = reinterpret_cast<const ModelTriangle*>(base + l.triangles);
  int first = -1;
  for (uint32_t j = 0; j < l.ntriangles; j++)
  {
    float pos[3][3], uv[3][2];
    for (int c = 0; c < 3; c++)
    {
      // A linked vertex is the one that many further on.
      uint32_t i = tri[j].v[c];
      // Links are relative steps and may lead to another link, so they are followed until one is
      // 0.
      while (mv[i].link)
        i += mv[i].link;
      pos[c][0] = mv[i].x;
      pos[c][1] = mv[i].y;
      pos[c][2] = mv[i].z;
      uv[c][0] = mv[i].u / 256.0f;
      uv[c][1] = mv[i].v / 256.0f;
    }
    const int32_t texture =
        tri[j].texture == 0xFFFF ? -1 : int32_t(uint32_t(model >> 12) << 12 | tri[j].texture);
    // The model's coordinates are the texture's 0..256 already: undo the aspect poly_add
    // applies.
    const TexDesc* t = texture_desc(texture);
    if (t && t->width && t->height)
    {
      const float longer = float(t->width > t->height ? t->width : t->height);
      for (int c = 0; c < 3; c++)
      {
        // For a 128 by 64 texture, a model v of 64 is 0.25 here, becomes 0.5, and poly_add's
        // factor of 128 brings it back to 64.
        uv[c][0] *= longer / float(t->width);
        uv[c][1] *= longer / float(t->height);
      }
    }
    const int k = poly_add(3, pos, uv, texture, 0xFFFFFF, view, 0);
    if (k < 0)
      break;
    if (first < 0)
      first = k;
  }
  return first;
}

void poly_show(int index)
{
  if (PolyInstance* p = poly_instance(index))
  {
    p->visible = 1;
    p->pending = 1;
  }
}

void poly_hide(int index)
{
  if (PolyInstance* p = poly_instance(index))
  {
    p->visible = 0;
    p->pending = 1;
  }
}

// Detached first so the object's count stays right. Setting nverts to 0 frees the entry; a
// negative value would end the list here.
void poly_remove(int index)
{
  if (PolyInstance* p = poly_instance(index))
  {
    Detach(*p);
    p->nverts = 0;
  }
}

// Moves the polygon to an object, or with a negative number just detaches it. Screen polygons and
// numbers past the last object are left as they are.
void poly_attach(int index, int16_t object)
{
  PolyInstance* p = poly_instance(index);
  if (!p || p->param[0] == POLY_SCREEN || object >= obj_count())
    return;
  // Leaving the old object first keeps each polygon counted on one object at most, even when
  // attached again to the same one.
  Detach(*p);
  if (object < 0 || obj(object)->model < -1)
    return;
  p->param[1] = int16_t(object + 1);
  obj(object)->npoly++;
  obj_changed(object) = 1;
}

void poly_transparency(int index, int transparency)
{
  if (PolyInstance* p = poly_instance(index))
    p->transparency = transparency < 0 ? 0 : transparency > 255 ? 255 : transparency;
}

// Null for an index out of range, past the end marker or freed, so the functions above ignore such
// an index.
PolyInstance* poly_instance(int index)
{
  if (index < 0 || index >= POLY_INSTANCES)
    return nullptr;
  for (int k = 0; k <= index; k++)
    if (s_poly[k].nverts < 0)
      return nullptr;
  return s_poly[index].nverts > 0 ? &s_poly[index] : nullptr;
}

// Readers go on until a negative nverts and must pass over entries where it is 0.
const PolyInstance* poly_table()
{
  return s_poly;
}
} // namespace eng
