// gametext.cpp -- game text items: pools, creation, glides, blinking, lifetimes, the colour ring
// and its effects, and the two draw passes.
#include "truck/game/gametext.h"

#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/rand.h"
#include "truck/game/later.h"
#include "truck/game/text.h"

// Keeps strings on the screen without a caller printing them every frame. Records wait on a free
// list until gametext_Create moves one to the active list, or links in the caller's own record;
// gametext_UpdateAll glides and ages that list, gametext_DrawAll draws it, and gametext_Free takes
// a record off again. gametext_ResetPools has to run first, since the free lists start out empty.
// Drawing passes each item's settings, and its colours from one shared ring, through the global
// Text_State.
GameText Gametext_Template;
GameText Gametext_aPool[GAMETEXT_POOL];
GameTextEffect Gametext_aEffectPool[GAMETEXT_EFFECT_POOL];

namespace
{
// The screen's width in the 2D drawing's units.
constexpr float SCREEN_WIDTH = 512.0f;

struct ItemList
{
  GameText* first;
  GameText* last;
};
ItemList s_active, s_free;
GameTextEffectList s_freeEffects;
float s_ring[GAMETEXT_RING][4];

// x must be on no list: its links are overwritten without a look at the old neighbours.
template <typename T, typename L> void Append(L& list, T* x)
{
  x->link.next = nullptr;
  x->link.prev = list.last;
  if (list.last)
    list.last->link.next = x;
  else
    list.first = x;
  list.last = x;
}

template <typename T, typename L> void Unlink(L& list, T* x)
{
  if (x->link.prev)
    x->link.prev->link.next = x->link.next;
  else if (list.first == x)
    list.first = x->link.next;
  if (x->link.next)
    x->link.next->link.prev = x->link.prev;
  else if (list.last == x)
    list.last = x->link.prev;
  x->link.next = x->link.prev = nullptr;
}

template <typename T, typename L> T* TakeFirst(L& list)
{
  T* x = list.first;
  if (x)
    Unlink(list, x);
  return x;
}

uint16_t Length(const char* s)
{
  const size_t n = s ? std::strlen(s) : 0;
  return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

// The text state a measure of an item borrows.
struct Borrowed
{
  // The initialisers read Text_State as the object is built, so it is declared before the first
  // change; the destructor restores it on return.
  uint8_t font = Text_State.font;
  float scale = Text_State.scaleX;
  uint32_t flags = Text_State.flags, layout = Text_State.layout;
  ~Borrowed()
  {
    text_SetFont(font);
    Text_State.scaleX = scale;
    Text_State.flags = flags;
    Text_State.layout = layout;
  }
};

// The callback gets a last call with GT_DEAD set, while the item is still listed and whole. It
// must not free the item, because gametext_Free follows here.
void Kill(GameText* item)
{
  item->state |= GT_DEAD;
  if (item->callback)
    item->callback(item);
  gametext_Free(item);
}

// A triangle of half-width w around c: e = 3, c = 4, w = 4 gives 0.75, and a distance of 4 or more
// gives 0. A zero width gives 0 before any division.
float Weight(float e, float c, float w)
{
  const float d = std::fabs(e - c);
  return d <= w && w > 0.0f ? 1.0f - d / w : 0.0f;
}

void Add(float (*ring)[4], int e, float weight, const float delta[4])
{
  for (int k = 0; k < 4; ++k)
    ring[e][k] += weight * delta[k];
}
} // namespace

void gametext_ResetPools()
{
  s_active = {};
  s_free = {};
  s_freeEffects = {};
  for (GameText& item : Gametext_aPool)
  {
    item = {};
    Append(s_free, &item);
  }
  for (GameTextEffect& effect : Gametext_aEffectPool)
  {
    effect = {};
    Append(s_freeEffects, &effect);
  }
}

void gametext_ResetTemplate()
{
  GameText& t = Gametext_Template;
  t = {};
  t.options = GT_ACTIVE | GT_NO_GLIDE;
  t.tabShift = 6;
  t.scaleX = 0.75f;
  t.textFlags = 0x304;
  t.layoutFlags = 1;
  t.colour[0] = t.colour[1] = t.colour[2] = 128.0f;
  t.colour[3] = 255.0f;
  t.scaleY = 1.0f;
  t.x = 256.0f;
  t.y = 200.0f;
}

// With fromPool the record is only a pattern and is copied; without it the record itself goes on
// the list, so it must outlive its stay there and not be listed already.
GameText* gametext_Create(GameText* record, int fromPool, int copyString)
{
  if (!record)
    return nullptr;
  GameText* item = record;
  if (fromPool)
  {
    item = TakeFirst<GameText>(s_free);
    if (!item)
      return nullptr;
    *item = *record;
    item->state |= GT_POOLED;
  }
  else
    item->state &= ~GT_POOLED;
  const auto giveBack = [&]
  {
    if (fromPool)
    {
      *item = {};
      Append(s_free, item);
    }
  };
  if (copyString)
  {
    const uint16_t n = Length(item->string);
    // Short strings still get room for 64 characters, so that gametext_SetString can reuse the
    // space: 3 letters take 65 bytes, 100 take 101.
    const uint16_t capacity = n > GAMETEXT_MIN_SPACE ? n : GAMETEXT_MIN_SPACE;
    auto* space = static_cast<char*>(level_Alloc(capacity + 1u));
    if (!space)
    {
      giveBack();
      return nullptr;
    }
    if (item->string)
      std::memcpy(space, item->string, n);
    space[n] = '\0';
    item->string = space;
    item->length = n;
    item->capacity = capacity;
  }
  else
  {
    if (!item->string)
    {
      debug_Print("Gametext: ?? MaxStringLength ??");
      giveBack();
      return nullptr;
    }
    item->length = item->capacity = Length(item->string);
  }
  // A pattern's effect list is dropped, or two items would share its links; effects are added
  // after creation.
  item->effects = {};
  Append(s_active, item);
  return item;
}

// The template's other settings apply, and its x and y stay changed afterwards. The string is
// copied, so the const_cast leads to no write; null makes an empty item.
GameText* gametext_CreateAt(const char* string, float x, float y)
{
  GameText& t = Gametext_Template;
  t.string = const_cast<char*>(string);
  t.x = x;
  t.y = y;
  GameText* item = gametext_Create(&t, 1, 1);
  t.string = nullptr;
  return item;
}

void gametext_Free(GameText* item)
{
  if (!item)
    return;
  Unlink(s_active, item);
  for (GameTextEffect* e = item->effects.first; e;)
  {
    GameTextEffect* next = e->link.next;
    if (e->flags & 1)
    {
      *e = {};
      Append(s_freeEffects, e);
    }
    e = next;
  }
  item->effects = {};
  if (item->state & GT_POOLED)
  {
    *item = {};
    Append(s_free, item);
  }
}

GameTextEffect* gametext_AddEffect(GameText* item, GameTextEffect* effect, int fromPool)
{
  if (!item || !effect)
    return nullptr;
  GameTextEffect* e = effect;
  if (fromPool)
  {
    e = TakeFirst<GameTextEffect>(s_freeEffects);
    if (!e)
      return nullptr;
    *e = *effect;
    e->flags |= 1;
  }
  else
    e->flags &= ~1u;
  Append(item->effects, e);
  return e;
}

int gametext_Show(GameText* item)
{
  if (!item)
    return 0;
  const int was = (item->options & GT_ACTIVE) != 0;
  item->options |= GT_ACTIVE;
  return was;
}

int gametext_Hide(GameText* item)
{
  if (!item)
    return 0;
  const int was = (item->options & GT_ACTIVE) != 0;
  item->options &= ~GT_ACTIVE;
  return was;
}

int gametext_SetString(GameText* item, const char* string)
{
  if (!item)
    return -1;
  const uint16_t n = Length(string);
  if (!item->string || n > item->capacity)
  {
    const uint16_t capacity = n > GAMETEXT_MIN_SPACE ? n : GAMETEXT_MIN_SPACE;
    auto* space = static_cast<char*>(level_Alloc(capacity + 1u));
    if (!space)
      return -1;
    // The new space is taken over only once the allocation has succeeded, so on -1 the item keeps
    // its old text.
    item->string = space;
    item->capacity = capacity;
  }
  // memmove, as the new string may be part of the item's own.
  if (string)
    std::memmove(item->string, string, n);
  item->string[n] = '\0';
  item->length = n;
  return 0;
}

int gametext_StringWidthAt(const char* string, float scale)
{
  Borrowed saved;
  Text_State.scaleX = scale;
  return static_cast<int>(text_StringWidth(string));
}

int gametext_Width(GameText* item)
{
  if (!item)
    return 0;
  Borrowed saved;
  text_SetFont(item->font);
  Text_State.scaleX = item->scaleX;
  return static_cast<int>(text_StringWidth(item->string));
}

int gametext_Height(GameText* item)
{
  if (!item)
    return 0;
  Borrowed saved;
  text_SetFont(item->font);
  const float scale = (item->options & GT_SCALE_Y) ? item->scaleY : item->scaleX;
  return static_cast<int>(static_cast<float>(Text_State.lineHeight) * scale);
}

int gametext_RightX(GameText* item)
{
  return static_cast<int>(SCREEN_WIDTH - static_cast<float>(gametext_Width(item)));
}

int gametext_CentreX(GameText* item)
{
  return static_cast<int>(SCREEN_WIDTH / 2.0f - static_cast<float>(gametext_Width(item)) / 2.0f);
}

// glidePhase runs from 0 to 1 and f is the share of the way covered. With angles of 65536 to the
// turn, phase 0.5 gives 0.5 for motion 1, about 0.71 for 2 (slows to a stop), 0.29 for 3 (starts
// slowly) and 0.5 for 4 (slow at both ends). Another motion value leaves the position alone and
// GT_GLIDE_DONE unset.
void gametext_UpdateMotion(GameText* item)
{
  if (!item)
    return;
  item->glidePhase += item->glideRate;
  const float p = item->glidePhase;
  float f;
  switch (item->motion)
  {
  case 1:
    f = p;
    break;
  case 2:
    f = math_Cos((static_cast<int32_t>(16384.0f * p) - 16384) & 0xFFFF);
    break;
  case 3:
    f = 1.0f - math_Cos(static_cast<int32_t>(16384.0f * p) & 0xFFFF);
    break;
  case 4:
    f = (1.0f - math_Cos(static_cast<int32_t>(32768.0f * p) & 0xFFFF)) / 2.0f;
    break;
  default:
    return;
  }
  item->x = item->startX + (item->targetX - item->startX) * f;
  item->y = item->startY + (item->targetY - item->startY) * f;
  if (item->glidePhase >= 1.0f)
  {
    item->state |= GT_GLIDE_DONE;
    item->glideRate = 0.0f;
  }
}

// An item without GT_ACTIVE is passed over whole, so hiding it also stops its glide and lifetime.
void gametext_UpdateAll()
{
  for (GameText* item = s_active.first; item;)
  {
    GameText* next = item->link.next;
    if (item->options & GT_ACTIVE)
    {
      if (!(item->options & GT_NO_GLIDE))
        gametext_UpdateMotion(item);
      // GT_GLIDE_DONE stays set, so the callback runs on each further update unless the options or
      // state change.
      if ((item->options & GT_CALL_AFTER_GLIDE) && (item->state & GT_GLIDE_DONE) && item->callback)
        item->callback(item);
      // A lifetime of 2 counts 1, 0, -1 and ends on the third update.
      if ((item->options & GT_LIFETIME) && --item->lifetime < 0)
        Kill(item);
      else
        item->length = Length(item->string);
    }
    item = next;
  }
}

// Fills the ring for L + 1 letter edges: entries 0 to L run forward along one row, the rest back
// along the other, so entry i faces E - 1 - i. Three letters give E = 8, with 0 facing 7 and 3
// facing 4. Phases advance here, so effects move with each draw and not with gametext_UpdateAll.
void gametext_ApplyEffects(GameText* item, float (*ring)[4])
{
  // The ring holds 2 x 128 + 2 entries: a longer string's colours use the first 128 letters'.
  const int L = item->length > 128 ? 128 : item->length;
  const int N = L + 1, E = 2 * L + 2;
  for (int e = 0; e < E; ++e)
    for (int k = 0; k < 4; ++k)
      ring[e][k] = item->colour[k];
  for (GameTextEffect* fx = item->effects.first; fx; fx = fx->link.next)
  {
    fx->phase += fx->rate;
    if (fx->rate < 0.0f)
    {
      if (fx->phase < 0.0f)
        fx->phase += 1.0f;
    }
    else if (fx->phase > 1.0f)
      fx->phase -= 1.0f;
    const float P = fx->phase, W = fx->width;
    const float* D = fx->delta;
    switch (fx->type)
    {
    case 0:
    case 1:
    {
      // The light's centre goes from edge 0 to N in type 0, and there and back in type 1: with N =
      // 4 and P = 0.75 they stand at 3 and 2.
      float c = static_cast<float>(N) * P;
      if (fx->type == 1)
        c = P < 0.5f ? 2.0f * static_cast<float>(N) * P : 2.0f * static_cast<float>(N) * (1.0f - P);
      for (int i = 0; i <= L; ++i)
      {
        const float w = Weight(static_cast<float>(i), c, W);
        if (w > 0.0f)
        {
          Add(ring, i, w, D);
          Add(ring, E - 1 - i, w, D);
        }
      }
      break;
    }
    case 2:
    case 3:
    {
      // Here width is a strength: the delta shifts from the forward row to the other. Type 2 jumps
      // back at the wrap, type 3 returns gradually.
      const float p = fx->type == 2 ? P : 2.0f * std::fmin(P, 1.0f - P);
      for (int e = 0; e < E; ++e)
        Add(ring, e, e <= L ? (1.0f - p) * W : p * W, D);
      break;
    }
    case 4:
    {
      // With a positive rate the phase drops only at its wrap. The strength 2 * m is near 0 there,
      // so the spark changes place while dark and peaks at P = 0.5.
      if (P < fx->previousPhase)
        fx->spark = 2.0f * static_cast<float>(L) * rand_Float();
      const float m = std::fmin(P, 1.0f - P);
      for (int e = 0; e < E; ++e)
      {
        const float w = Weight(static_cast<float>(e), fx->spark, W);
        if (w > 0.0f)
          Add(ring, e, 2.0f * w * m, D);
      }
      break;
    }
    case 5:
      for (int e = 0; e <= L; ++e)
        Add(ring, e, 1.0f, D);
      break;
    case 6:
      for (int e = E - 1; e >= L + 1; --e)
        Add(ring, e, 1.0f, D);
      break;
    case 7:
    {
      const float c = static_cast<float>(E) * P;
      for (int e = 0; e < E; ++e)
      {
        const float w = Weight(static_cast<float>(e), c, W);
        if (w > 0.0f)
          Add(ring, e, w, D);
      }
      break;
    }
    default:
      break;
    }
    fx->previousPhase = P;
  }
  // Clamped after the last effect, so that deltas can offset each other: 200 + 100 - 80 gives 220,
  // but clamping in between would give 175.
  for (int e = 0; e < E; ++e)
    for (int k = 0; k < 4; ++k)
      if (ring[e][k] > 255.0f)
        ring[e][k] = 255.0f;
}

void gametext_DrawItem(GameText* item)
{
  if (!item)
    return;
  text_SetFont(item->font);
  TextState& s = Text_State;
  s.scaleX = item->scaleX;
  s.scaleY = item->scaleY;
  uint32_t flags = item->textFlags;
  flags = (item->options & GT_IMMEDIATE) ? flags & ~TEXT_QUEUED : flags | TEXT_QUEUED;
  if (item->options & GT_SCALE_Y)
    flags |= TEXT_SCALE_Y;
  if (item->options & GT_SHADOW)
    flags |= TEXT_SHADOW;
  s.flags = flags;
  s.layout = item->layoutFlags;
  text_SetTabShift(item->tabShift);
  gametext_ApplyEffects(item, s_ring);
  const int L = item->length > 128 ? 128 : item->length;
  s.vertexColours = s_ring;
  s.vertexColourCount = static_cast<uint32_t>(2 * L + 2);
  // Printed literally: a "%" in an item's string is a character, not a conversion.
  text_Printf("%s", item->x, item->y, {item->string});
}

// Pass 1 draws the items with GT_SECOND_PASS, another value those without.
void gametext_DrawAll(int pass)
{
  TextState& s = Text_State;
  s.itemColours = 1;
  for (GameText* item = s_active.first; item;)
  {
    GameText* next = item->link.next;
    item->length = Length(item->string);
    const bool second = (item->options & GT_SECOND_PASS) != 0;
    if (item->length == 0 || second != (pass == 1))
    {
      item = next;
      continue;
    }
    // Runs before the visibility tests, so a hidden item's callback can show it, or hide a visible
    // one, for this same draw.
    if ((item->options & GT_CALL_BEFORE_DRAW) && item->callback)
      item->callback(item);
    if (!(item->options & GT_ACTIVE) || (item->options & GT_NOT_DRAWN))
    {
      item = next;
      continue;
    }
    bool draw = true;
    float alpha = item->colour[3];
    if (item->options & GT_BLINK)
    {
      if (wrapper_ScreenState() == 3)
      {
        item = next;
        continue;
      }
      // Counts draws: blinkOn = 30 and blinkOff = 10 give 30 draws on and 10 off. A fresh item
      // with a zero counter toggles to on at once.
      if (--item->blinkCounter <= 0)
      {
        item->state ^= GT_BLINK_ON;
        item->blinkCounter = (item->state & GT_BLINK_ON) ? item->blinkOn : item->blinkOff;
      }
      const bool on = (item->state & GT_BLINK_ON) != 0;
      if (item->options & GT_BLINK_FADE)
      {
        // A zero length would divide by zero below.
        if (item->blinkOn == 0)
          item->blinkOn = 1;
        if (item->blinkOff == 0)
          item->blinkOff = 1;
        const auto counter = static_cast<float>(item->blinkCounter);
        // The on half fades out and the off half fades in: with either length at 30, a counter of
        // 15 gives 127.5.
        item->colour[3] = on ? 255.0f * counter / item->blinkOn
                             : 255.0f * (item->blinkOff - counter) / item->blinkOff;
      }
      else
        draw = on;
    }
    if (draw)
      gametext_DrawItem(item);
    // The fade only borrows colour[3]; the item's own alpha comes back for the next draw.
    item->colour[3] = alpha;
    if (item->options & GT_DRAW_ONCE)
      Kill(item);
    item = next;
  }
  // Text_State would otherwise go on pointing at the last item's colours.
  s.itemColours = 0;
  s.vertexColours = nullptr;
  s.vertexColourCount = 0;
}

int gametext_ActiveCount()
{
  int n = 0;
  for (const GameText* item = s_active.first; item; item = item->link.next)
    ++n;
  return n;
}
