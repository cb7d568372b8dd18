// st_sound.cpp -- the self-test's sound screens: the reset with its status, the volume screen
// (the game volume and the attract fraction with bars while the self-test music plays) and the
// sound test menu with its status line, speaker test, checksums, commands by number and the
// sound processor's error log.
#include "cabinet/selftest/st_sound.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sound/snd.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t HELP = 0x8800, ERROR = 0x9000, FAULT = 0x1000, NOTE = 0x1C00;
constexpr uint16_t SELFTEST_TUNE = 0x8003, STOP_ALL = 0x8000;
constexpr uint32_t TUNE_FRAME_WORD = 0x411A, TUNE_VOLUME = 30;
constexpr int BAR_COLUMN = 16, BAR_SEGMENTS = 32, NUMBER_COLUMN = 25;
constexpr uint32_t BIG_NUMBER = 0x9C03;
constexpr uint8_t BLINK_RESTART = 0xF0;
const char* const RESETTING = "Resetting sounds, Please wait";
const char* const RETRYING = "RE-TRYING SOUND RESET";
const char* const NOT_RESPONDING = "SOUND PROCESSOR NOT RESPONDING";

void WaitReverse()
{
  while (!sw_read(SW_REVERSE))
    CabFrameWait(0);
}

const StMusic* Music()
{
  const StEnv* env = st_getenv("SELFTEST MUSIC", nullptr);
  return env ? static_cast<const StMusic*>(env->value) : nullptr;
}

// The volume screen's state: the values being edited and the ones found on entry.
struct Volume
{
  uint32_t game, attract, fraction;
  uint32_t saved_game, saved_attract, saved_fraction;
  int selected; // 0 the game volume, 1 the attract fraction
  uint8_t blink;
};

// Three rows of 32 blocks from `top`; segment i lit at 8 x i and up.
void Bar(int top, uint32_t value, int number_row)
{
  if (value > 255)
    value = 255;
  if (number_row >= 0)
    txt_dec(NUMBER_COLUMN, number_row, int32_t(value), 3, 0, BIG_NUMBER);
  for (int i = 0; i < BAR_SEGMENTS; i++)
  {
    const uint32_t t = 8u * uint32_t(i);
    const uint32_t colour = value < t ? 0 : t <= 129 ? 0x800 : t <= 191 ? 0x1800 : 0x1000;
    for (int row = top; row < top + 3; row++)
      txt_put(BAR_COLUMN + i, row, CAB_GLYPH_BLOCK, colour);
  }
}

void Draw(const Volume& v)
{
  const bool numbers = st_debug_mode();
  Bar(10, v.game, numbers ? 8 : -1);
  static const char* const FRACTIONS[4] = {"MUTE", "1/3", "2/3", "FULL"};
  txt_erase(16, 17, 4);
  txt_print(16, 17, FRACTIONS[v.fraction], 0);
  Bar(14, v.attract, numbers ? 19 : -1);
}

// Every 16th frame: the selected label alternates lit and dark, the other stays dark.
void Blink(Volume& v)
{
  if ((v.blink & 15) == 0)
  {
    const uint32_t lit = (v.blink & 16) ? NOTE : 0;
    txt_print(-1, 9, "GAME", v.selected == 0 ? lit : 0);
    txt_print(-1, 17, "ATTRACT", v.selected != 0 ? lit : 0);
  }
  v.blink--;
}

// A send of what changed: 1, or negative when a send failed.
int Apply(const Volume& v)
{
  const uint16_t attract_cmd = snd_cmd(SND_CMD_ATTRACT);
  if (!attract_cmd || v.selected == 0)
  {
    if (snd_set_volume(int32_t(v.selected == 0 ? v.game : v.attract)) < 0)
      return -1;
    const uint16_t on = snd_cmd(v.selected == 0 ? SND_CMD_GAME_ON : SND_CMD_ATTRACT_ON);
    return !on || snd_send(on) == 1 ? 1 : -1;
  }
  const uint16_t block[2] = {attract_cmd, uint16_t(v.attract)};
  if (snd_send_block(block, 2) != 2)
    return -1;
  const uint16_t on = snd_cmd(SND_CMD_ATTRACT_ON);
  return !on || snd_send(on) == 1 ? 1 : -1;
}

// One frame's events: 1 after a change, 0 without one, negative on a failed send.
int Step(Volume& v, uint32_t events)
{
  bool changed = false;
  if (events & SW_ABORT)
  {
    v.game = v.saved_game;
    v.fraction = v.saved_fraction;
    v.attract = v.saved_attract;
    v.selected = 0;
    changed = true;
  }
  if (events & (SW_MUSIC | SW_VIEW2))
  {
    v.selected = (events & SW_VIEW2) ? 1 : 0;
    v.blink = BLINK_RESTART;
  }
  const int dir = (events & SW_VIEW3 ? 1 : 0) - (events & SW_VIEW1 ? 1 : 0);
  if (dir && v.selected == 0)
  {
    const int32_t g = int32_t(v.game) + 8 * dir;
    v.game = uint32_t(g < 0 ? 0 : g > 255 ? 255 : g);
    changed = true;
  }
  else if (dir)
  {
    const int32_t f = int32_t(v.fraction) + dir;
    v.fraction = uint32_t(f < 0 ? 0 : f > 3 ? 3 : f);
    changed = true;
  }
  if (!changed)
    return 0;
  // The attract volume never stays above the game volume it is a fraction of.
  v.attract = v.game * v.fraction / 3;
  v.blink = BLINK_RESTART;
  return Apply(v);
}

int Leave(const Volume& v, const StMusic* music)
{
  ee_set(0, v.game);
  ee_set(1, (uint32_t(ee_get(1)) & ~3u) | v.fraction);
  // The menus repeat VIEW2 and MUSIC alone.
  sw_repeat(SW_VIEW2 | SW_MUSIC, 30, 15);
  if (music)
  {
    if (music->stop)
      music->stop(music->stop_arg);
    return 0;
  }
  snd_send(STOP_ALL);
  CabFrameWait(0);
  snd_reset(-1);
  return 0;
}
} // namespace

int32_t snd_reset_show(int mode)
{
  txt_print(2, 4, RESETTING, NOTE);
  for (;;)
  {
    const int32_t r = snd_reset(mode);
    if (r > 0)
    {
      txt_erase(2, 4, 30);
      txt_erase_text(2, 6, NOT_RESPONDING, FAULT);
      return r;
    }
    if (r == 0)
    {
      snd_reset(-1);
      return 0;
    }
    txt_erase(2, 4, 30);
    txt_print(2, 4, RETRYING, NOTE);
    txt_print(2, 6, NOT_RESPONDING, FAULT);
  }
}

int vol_screen(const StMenu* entry)
{
  // 1.
  const int32_t reset = snd_reset_show(1);
  if (reset <= 0)
    return reset == 0 ? -1 : reset;
  // The reset's messages share row 4 with the big title.
  st_title(entry ? entry->label : "ADJUST VOLUME");
  // 2.
  const int32_t g = snd_set_volume(-1);
  if (g < 0)
  {
    txt_print(-1, 6, "ERROR SETTING VOLUME LEVEL", ERROR);
    WaitReverse();
    return -1;
  }
  // 3.
  Volume v{};
  v.blink = BLINK_RESTART;
  v.game = v.saved_game = uint32_t(g);
  v.fraction = v.saved_fraction = uint32_t(ee_get(1)) & 3;
  v.attract = v.saved_attract = v.game * v.fraction / 3;
  // 4.
  if (st_debug_mode())
    txt_print(11, 8, "VOLUME:_", 0x8803);
  else
    txt_print(15, 13, "0  1  2  3  4  5  6  7  8  9 10 11", 0);
  int row = st_help(TXT_ROWS - 2, "To SAVE setting and exit,", "Press REVERSE", HELP);
  row = st_help(row, "To RESTORE old Setting,", "Press ABORT", HELP);
  st_help(row, "To ADJUST volume,", "Use MUSIC and VIEW BUTTONS", HELP);
  // 5.
  const StMusic* music = Music();
  if (music && music->start)
    music->start(music->arg, TUNE_VOLUME);
  else if (!music)
    snd_send(SELFTEST_TUNE);
  // 6.
  sw_repeat(SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC, 30, 15);
  sw_flush();
  for (bool first = true;; first = false)
  {
    CabFrameWait(0);
    if (music && music->frame)
      music->frame(TUNE_FRAME_WORD);
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT | SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC);
    if (e & SW_REVERSE)
      return Leave(v, music);
    const int r = Step(v, e);
    if (r < 0)
    {
      txt_print(-1, 6, "ERROR SETTING VOLUME LEVEL", ERROR);
      return Leave(v, music);
    }
    // 7, 8.
    Blink(v);
    if (r > 0 || first)
      Draw(v);
  }
}

namespace
{
constexpr uint32_t STATUS = 0x8C00, PASSED = 0x800;
constexpr int SEND_TRIES = 42;
constexpr int CHECKSUMS = 16, NAMED_CHECKSUMS = 5;
constexpr int CHECKSUM_WAIT = 600, FIRST_WORD_WAIT = 42, NEXT_WORD_WAIT = 10;
constexpr int LOST_DATA_COUNTER = 47, RESETS_COUNTER = 48;
constexpr uint16_t SPEAKER_AGAIN = 0x8043;
constexpr uint16_t BY_NUMBER_MODE[2] = {0x8014, 1};

struct Checksum
{
  const char* name;
  uint16_t expected;
};
// The sound ROMs by board position; the others have no name and are not shown.
constexpr Checksum CHECKSUM_TABLE[CHECKSUMS] = {
    {"U62", 0}, {"U61", 0}, {"U53", 0}, {"U49", 0}, {"U69", 0},
};

// The status of the last reset that got an answer: the version << 16, 0 before one.
int32_t s_status;

void EmptyReceive()
{
  while (snd_receive() >= 0)
  {
  }
}

// The word queued within `tries` frames.
bool Queue(uint16_t word)
{
  for (int i = 0; i < SEND_TRIES; i++)
  {
    if (snd_send(word) == 1)
      return true;
    CabFrameWait(0);
  }
  return false;
}

// The next received word within `frames` frames, or -1.
int32_t Receive(int frames)
{
  for (int i = 0;; i++)
  {
    const int32_t w = snd_receive();
    if (w >= 0 || i >= frames)
      return w;
    CabFrameWait(0);
  }
}

// The screens that use rows 3-9 take the big title's rows from it.
void Untitled()
{
  txt_erase(0, 4, TXT_COLUMNS);
  txt_erase(0, 5, TXT_COLUMNS);
}

void Hex4(int column, int row, uint32_t value, uint32_t colour)
{
  txt_hex(column, row, value & 0xFFFF, 4, 0, colour);
}

// "SOUND CPU STATUS: GOOD" and the versions the software answers for.
void StatusLine()
{
  txt_print(21, 41, "SOUND CPU STATUS: ", TXT_LIGHT);
  txt_print_here("GOOD", STATUS);
  if (const uint16_t version_cmd = snd_cmd(SND_CMD_VERSION_Q))
  {
    const int32_t v = snd_query(version_cmd);
    txt_print(3, 42, "KUV VERSION ", TXT_LIGHT);
    if (v < 0)
      txt_print_here("?", FAULT);
    else
    {
      txt_hex_here(uint32_t(v) >> 8 & 0xFF, 2, 3, STATUS);
      txt_print_here(".", STATUS);
      txt_hex_here(uint32_t(v) & 0xFF, 2, 0, STATUS);
    }
  }
  if (const uint16_t project_cmd = snd_cmd(SND_CMD_PROJECT))
  {
    const int32_t p = snd_query(project_cmd);
    if (p >= 0 && !(p & 0x8000))
    {
      txt_print_here(" PROJECT VERSION ", TXT_LIGHT);
      txt_dec_here(p, 5, 3, STATUS);
    }
    else if (p >= 0)
      txt_print_here(" (NO GAME)", ERROR);
  }
}

int Heading(const StMenu* current)
{
  if (!current)
  {
    if (s_status <= 0)
    {
      s_status = snd_reset_show(2);
      // The reset's messages share row 4 with the big title.
      txt_print(-1, 5, "SOUND_TESTS", TXT_YELLOW | TXT_BIG);
    }
    if (s_status > 0)
      StatusLine();
    return 0;
  }
  if (s_status <= 0)
    return -1;
  // The menu leaves on this REVERSE: whatever the screens started stops.
  if (sw_read(0) & SW_REVERSE)
  {
    CabFrameWait(0);
    snd_reset(-1);
  }
  return 0;
}

int Speaker(const StMenu*)
{
  txt_print(-1, 42, "To test seat speaker", HELP);
  txt_print(-1, 43, "Press ABORT", HELP);
  int32_t v = snd_set_volume(-1);
  uint32_t colour = TXT_LIGHT;
  if (v <= 0)
  {
    v = 0;
    colour = FAULT;
  }
  // The volume screen's scale of 0-11.
  const int32_t scale = ((v * 1000) / 2338 + 5) / 10;
  char line[32];
  if (st_debug_mode())
    libc::snprintf(line, sizeof line, "VOLUME: %d (%d)", int(scale), int(v));
  else
    libc::snprintf(line, sizeof line, "VOLUME: %d", int(scale));
  txt_print(-1, 26, line, colour);
  if (const uint16_t speaker = snd_cmd(SND_CMD_SPEAKER))
    snd_send(speaker);
  for (;;)
  {
    CabFrameWait(0);
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT);
    if (e & SW_REVERSE)
      break;
    if (e & SW_ABORT)
      snd_send(SPEAKER_AGAIN);
  }
  snd_send(STOP_ALL);
  return 0;
}

int Checksums(const StMenu*)
{
  // 1.
  const uint16_t start = snd_cmd(SND_CMD_CHECKSUM_START);
  if (!start)
  {
    txt_print(-1, 24, "SOUND CHECKSUMS NYI", ERROR);
    WaitReverse();
    return 1;
  }
  // 2.
  Untitled();
  EmptyReceive();
  if (!Queue(start))
    return -1;
  txt_print(-1, 3, "CKSUM CMD SENT, WAITING", NOTE);
  // 3.
  int32_t done = -1;
  for (int frames = CHECKSUM_WAIT; frames > 0 && done < 0; frames--)
  {
    if (frames % 60 == 0)
    {
      char left[8];
      libc::snprintf(left, sizeof left, "%d", frames / 60);
      txt_erase(0, 4, TXT_COLUMNS);
      txt_print(-1, 4, left, NOTE);
    }
    CabFrameWait(0);
    done = snd_receive();
  }
  txt_erase(0, 4, TXT_COLUMNS);
  if (done < 0)
  {
    txt_print(-1, 4, "NO RESPONSE", FAULT);
    CabFrameWait(120);
    return -1;
  }
  // 4.
  txt_print(-1, 4, "CKSUM CMD DONE", NOTE);
  const uint16_t read = snd_cmd(SND_CMD_CHECKSUMS);
  if (!read || !Queue(read))
    return -1;
  txt_print(-1, 5, "GETTING CKSUMS", NOTE);
  // 5. Words past the table are counted, never compared.
  int failures = 0, count = 0, row = 7;
  for (int32_t w = Receive(FIRST_WORD_WAIT); w >= 0; w = Receive(NEXT_WORD_WAIT), count++)
  {
    if (count >= CHECKSUMS || !CHECKSUM_TABLE[count].name)
      continue;
    const Checksum& c = CHECKSUM_TABLE[count];
    txt_print(3, row, c.name, TXT_LIGHT);
    if (uint16_t(w) == c.expected)
      txt_print_here(" PASSED", PASSED);
    else
    {
      txt_print_here(" FAILED ", FAULT);
      txt_hex_here(uint32_t(w), 4, 0, FAULT);
      failures++;
    }
    row++;
  }
  // 6.
  int result = failures;
  if (count != CHECKSUMS)
  {
    char line[48];
    libc::snprintf(line, sizeof line, "GOT %d CHECKSUMS, NEEDED %d", count, CHECKSUMS);
    txt_print(3, row++, line, FAULT);
    result += 0x100;
  }
  if (result == 0)
    txt_print(3, row, "ALL CHECKSUMS OK", HELP);
  else
    txt_print(3, row, "NOTE ERRORS", FAULT);
  WaitReverse();
  return result;
}

// The command and its parameters on the field editor.
struct ByNumber
{
  StField fields[10];
  int last; // the last field edited: what is sent runs up to it
};
constexpr uint8_t HEX4 = ST_FIELD_HEX | 4;
const char* const PARAMETERS[8] = {"P0: ", "P1: ", "P2: ", "P3: ", "P4: ", "P5: ", "P6: ", "P7: "};

// Between the field's label and its digits.
void Mark(const StField& f, bool on)
{
  txt_print(f.column + int(libc::strlen(f.label)), f.row, on ? "*" : " ", NOTE);
}

void Edited(StField* field, int index, void* arg)
{
  ByNumber* b = static_cast<ByNumber*>(arg);
  // A command word has bit 15 set, a parameter never.
  if (index == 0)
    field->value = (field->value & 0xFFFF) | 0x8000;
  else
    field->value &= 0x7FFF;
  Mark(b->fields[b->last], false);
  b->last = index;
  Mark(*field, true);
}

// The replies while ABORT is held, or until 5 frames pass without one: 11 to a row on rows 28
// and 29.
void ShowReplies()
{
  for (int row = 25; row <= 29; row++)
    txt_erase(0, row, TXT_COLUMNS);
  int n = 0;
  for (int quiet = 0; quiet < 5 || (sw_read(0) & SW_ABORT);)
  {
    CabFrameWait(0);
    quiet++;
    for (int32_t w = snd_receive(); w >= 0; w = snd_receive(), n++)
    {
      quiet = 0;
      if (n < 22)
        Hex4(5 + 5 * (n % 11), 28 + n / 11, uint32_t(w), TXT_LIGHT);
    }
  }
}

int SoundsByNumber(const StMenu*)
{
  snd_send_block(BY_NUMBER_MODE, 2);
  Untitled();
  ByNumber b{};
  b.fields[0] = {"Command: ", 0x8003, 4, 3, HEX4, 0};
  for (int i = 0; i < 8; i++)
    b.fields[1 + i] = {PARAMETERS[i],
                       i == 0   ? 0x00C0u
                       : i == 2 ? 0x0400u
                                : 0u,
                       int16_t(4 + 9 * (i % 4)),
                       int16_t(i < 4 ? 5 : 7),
                       HEX4,
                       0};
  Mark(b.fields[0], true);
  StatusLine();
  for (;;)
  {
    if (st_fields(b.fields, Edited, &b) == SW_REVERSE)
      return 0;
    uint16_t words[9];
    for (int i = 0; i <= b.last; i++)
      words[i] = uint16_t(b.fields[i].value);
    EmptyReceive();
    if (snd_send_block(words, b.last + 1) != b.last + 1)
    {
      txt_print(-1, 24, "FAILED TO SEND", FAULT);
      CabFrameWait(42);
      return -1;
    }
    ShowReplies();
  }
}

// The log's words from row 5, 12 to a row: their count, or -1 when the request never went.
int ReadLog(uint16_t request)
{
  EmptyReceive();
  if (!Queue(request))
  {
    txt_print(-1, 3, "ERROR LOG CMD NOT SENT", FAULT);
    return -1;
  }
  for (int row = 5; row <= 11; row++)
    txt_erase(0, row, TXT_COLUMNS);
  snd_queue_show(13, 0, 0x9C00, 0x800);
  int n = 0, column = 1, row = 5;
  for (int32_t w = Receive(FIRST_WORD_WAIT); w >= 0 && w != SND_LOG_END;
       w = Receive(NEXT_WORD_WAIT), n++)
  {
    if (column > 59 - 3)
    {
      column = 1;
      row++;
    }
    // Rows 12 on belong to the ring's dump; the rest is counted.
    if (row < 12)
      Hex4(column, row, uint32_t(w), TXT_LIGHT);
    column += 5;
  }
  const int below = n ? (row < 11 ? row + 1 : 11) : 5;
  if (n % 2)
    txt_print(-1, below, "ODD # of ERRORS?", FAULT);
  else if (!n)
    txt_print(-1, below, "NO NEW ERRORS LOGGED", NOTE);
  return n;
}

void ShowCounter(int column, const char* label, int counter)
{
  const int32_t v = ee_get(counter);
  txt_print(column, 4, label, v ? FAULT : NOTE);
  txt_dec_here(v, 5, 3, TXT_LIGHT);
}

int ErrorLog(const StMenu*)
{
  // 1.
  const uint16_t request = snd_cmd(SND_CMD_LOG);
  if (!request)
  {
    txt_print(-1, 24, "ERROR LOG NOT AVAILABLE", ERROR);
    for (int i = 0; i < 43 && !sw_read(SW_REVERSE); i++)
      CabFrameWait(0);
    return 1;
  }
  // 2.
  Untitled();
  ShowCounter(27, "LOST DATA:", LOST_DATA_COUNTER);
  ShowCounter(16, "RESETS:", RESETS_COUNTER);
  // 3, 4.
  int n = ReadLog(request);
  if (n < 0)
    return -1;
  // 5. ABORT held 11 frames clears the log and reads it again; let go after 3 or more, it
  // reads it again as it is.
  int held = 0;
  for (;;)
  {
    CabFrameWait(0);
    if (sw_read(SW_REVERSE))
      return n / 2;
    if (sw_read(0) & SW_ABORT)
    {
      if (++held == 11)
      {
        const uint16_t clear = snd_cmd(SND_CMD_LOG_CLEAR);
        if (clear)
          Queue(clear);
        n = ReadLog(request);
      }
      continue;
    }
    if (held >= 3 && held < 11)
      n = ReadLog(request);
    held = 0;
    if (n < 0)
      return -1;
  }
}

const StMenu SOUND_MENU[] = {
    {"SOUND TESTS", Heading},       {"SPEAKER TEST", Speaker},
    {"AUDIO CHECKSUMS", Checksums}, {"?SOUNDS BY NUMBER", SoundsByNumber},
    {"?MURL ERROR LOG", ErrorLog},  {nullptr, nullptr},
};
} // namespace

int snd_test_menu(const StMenu*)
{
  sw_repeat(SW_VIEW2 | SW_MUSIC, 30, 15);
  st_menu(SOUND_MENU, sizeof(StMenu), 10, ST_MENU_BIG_TITLE);
  return 0;
}

void snd_queue_show(int row, uint32_t colour, uint32_t write_colour, uint32_t read_colour)
{
  const SndState* s = snd_state();
  const int write = s->tx_write % SND_RING, read = s->tx_read % SND_RING;
  for (int i = 0; i < SND_RING; i++)
  {
    const uint32_t c = i == read ? read_colour : i == write ? write_colour : colour;
    Hex4(2 + 5 * (i % 12), row + i / 12, s->tx[i], c);
  }
}
