// gscreen.cpp -- the screens' text list.
#include "cabinet/game/gscreen.h"

#include "cabinet/engine/elib.h"

namespace game
{
namespace
{
eng::Blit* s_list[SCREEN_TEXTS];
int s_count = 0;
eng::TextCursor s_cursor = {};
bool s_open = false;

// The characters that take a blit: not the line breaks and the blanks.
int Drawn(const char* text)
{
  int n = 0;
  for (const char* p = text; *p; p++)
    n += *p != '\n' && *p != ' ';
  return n;
}

int Lines(const char* text)
{
  int n = 1;
  for (const char* p = text; *p; p++)
    n += *p == '\n';
  return n;
}
} // namespace

bool screen_font(int font, bool clear)
{
  if (clear)
    s_count = 0;
  const char* name = font == 1   ? "FONT1"
                     : font == 3 ? "FONT3"
                     : font == 4 ? "FONT1RED"
                     : font == 5 ? "FONT1YEL"
                                 : nullptr;
  eng::TextCursor c{};
  if (!name || !eng::text_open(&c, name, 0, 0))
    return false;
  s_cursor = c;
  s_open = true;
  return true;
}

void screen_scale(float scale)
{
  s_cursor.scale_x = s_cursor.scale_y = scale;
}

int screen_print(int x, int y, const char* text, int32_t value, eng::BlitFn callback,
                 int32_t parameter)
{
  const int n = Drawn(text);
  if (!s_open || n > SCREEN_TEXTS - s_count)
    return 0;
  const float line = s_cursor.line_height * s_cursor.scale_y;
  const bool across = x < SCREEN_CENTRE + 1, down = across && y < SCREEN_CENTRE + 1;
  float top = float(y);
  if (down)
    top = float(SCREEN_MIDDLE_Y) - line * float(Lines(text)) / 2;
  // The cursor's y is the baseline: the font's line less a quarter below it.
  eng::TextCursor c = s_cursor;
  c.x = c.line_x = across ? float(SCREEN_MIDDLE_X) : float(x);
  c.y = top + line * 3 / 4;
  eng::Blit* first = across ? eng::text_print_centred(&c, text) : eng::text_print(&c, text);
  int printed = 0;
  for (eng::Blit* b = first; b && s_count < SCREEN_TEXTS; b = b->next)
  {
    b->spare[0] = value;
    b->spare[1] = parameter;
    b->callback = callback;
    s_list[s_count++] = b;
    printed++;
  }
  return printed;
}

void screen_remove_all()
{
  // Each blit alone: a chain's head would take the rest with it.
  while (s_count > 0)
  {
    eng::Blit* b = s_list[--s_count];
    b->next = nullptr;
    eng::RemoveBlit(b);
  }
}

int screen_text_count()
{
  return s_count;
}

eng::Blit* screen_text(int k)
{
  return k >= 0 && k < s_count ? s_list[k] : nullptr;
}
} // namespace game
