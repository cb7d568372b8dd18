// The settings record: the input is the record's bytes (short inputs zero-filled), stored as a
// save image with a valid checksum and applied. Whatever it holds, the applied state is one a
// store can have written: volumes 1..255 (or untouched), pad 1's configuration known, progress
// flags 0 or 1, vibration levels up to 7, high-score boats up to 12; and every high-score row
// prints into its fixed lines with the initials at most three characters. Then the record's raw
// rows (boats unclamped, any time) go through the high-score mode's text screen and floating
// row text, browsing and after a race.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/gfx.h"
#include "boat/engine/padio.h"
#include "boat/engine/text.h"
#include "boat/engine/track.h"
#include "boat/game/audiodrv.h"
#include "boat/game/hiscore.h"
#include "boat/game/menu.h"
#include "boat/game/save.h"
#include "boat/game/settings.h"
#include "tests/support/boat/standins_audio.h"
#include "tests/support/boat/world_fixture.h"
#include "tests/boat/game/menu_driver_fake.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
void Check(bool ok, const char* what)
{
  if (!ok)
  {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
  }
}

bool Flags(const uint32_t* words, int n)
{
  for (int i = 0; i < n; ++i)
    if (words[i] > 1)
      return false;
  return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        menu_driver_fake::Reset();
        menu_StoreSettings();
        SettingsRecord r{};
        save_Fetch(&r, sizeof(r));
        fuzz_seeds::Write("defaults", &r, sizeof(r));
        r.effectsVolume = 300;
        r.vibration[1] = 99;
        r.hiscores[0] = 250;
        r.groups[1][3] = 7;
        fuzz_seeds::Write("hostile", &r, sizeof(r));
        fuzz_seeds::Write("short", &r, 20);
      });
  // The high-score mode reopens the game's world file, which must hold entries.
  std::string error;
  Check(boat_world_fixture::UseWorldRoot(&error), error.c_str());
  save_DataValid = 1;
  // The text screen's fonts as the program's start-up leaves them (no textures needed here).
  text_Reset();
  text_Fonts[0].loaded = text_Fonts[1].loaded = 1;
  text_SetFont(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The sound stand-in's log of the high-score screens' calls is emptied within the input: an
  // input that ends with more heap blocks than it began with costs libFuzzer a second run and a
  // scan of the heap, and the log grew without end (a campaign ran one input a second).
  struct LogFreedAtEnd
  {
    ~LogFreedAtEnd() { standin_audio::Log().clear(); }
  } const log;
  padio_Reset();
  menu_driver_fake::Reset();
  std::memset(hiscore_Tables, 0, sizeof(hiscore_Tables));
  for (TrackProgress& p : track_Progress)
    p = TrackProgress{};
  SettingsRecord r{};
  if (size > 0)
    std::memcpy(&r, data, size < sizeof(r) ? size : sizeof(r));
  save_Store(&r, sizeof(r));
  Check(menu_ApplySavedSettings() == 1, "a sealed image is fetched");

  const int effects = audio_driver_GetEffectsVolume(), music = audio_driver_GetMusicVolume();
  Check(effects >= 1 && effects <= 255 && music >= 1 && music <= 255, "volume outside 1..255");
  Check(padio_GetPadConfig(1) >= 0 &&
            static_cast<uint32_t>(padio_GetPadConfig(1)) < SETTINGS_PAD_CONFIGS,
        "unknown pad configuration");
  Check(padio_GetPadConfig(0) == 0, "pad 0's configuration applied");
  for (const TrackProgress& p : track_Progress)
    Check(Flags(p.completed, TRACK_COUNT) && Flags(p.groups, TRACK_GROUPS),
          "flag other than 0 or 1");
  for (int e = 0; e <= 4; ++e)
    Check(padio_GetVibrationLevel(e, 0) <= 7, "vibration level above 7");
  for (const auto& table : hiscore_Tables)
    for (const HiscoreEntry& h : table)
    {
      Check(static_cast<uint8_t>(h.initials[0]) <= SETTINGS_LAST_BOAT, "boat above 12");
      // A row as the high-score screens print it: initials bounded, the time in its text.
      char time[MENU_TIME_TEXT_BYTES];
      menu_FormatTime(h.time, time);
      Check(std::strlen(time) < sizeof(time), "time text unterminated");
      char row[32];
      const int n = std::snprintf(row, sizeof(row), "%.3s %s", h.initials + 1, time);
      Check(n >= 0 && n < static_cast<int>(sizeof(row)), "row longer than its line");
    }
  std::memcpy(hiscore_Tables, r.hiscores, sizeof(hiscore_Tables));
  for (int track = 0; track < HISCORE_TRACKS; ++track)
  {
    for (int i = 0; i < HISCORE_ENTRIES; ++i)
    {
      const HiscoreEntry& h = hiscore_Tables[track][i];
      Check(hiscore_EntryBoat(h) >= 0 && hiscore_EntryBoat(h) <= HISCORE_MAX_BOAT, "boat index");
      char text[18];
      hiscore_RowText(h, i, text);
      Check(std::strlen(text) == 17, "floating row not 17 characters");
      char line[64];
      hiscore_FormatRow(h, i, line);
    }
    hiscore_Init();
    hiscore_Enter(0, track, 0, 0.0f);
    hiscore_Draw(0.0f);
  }
  // After a race: the player's time from the input, entered and finished on the text screen.
  float time = 0.0f;
  if (size >= 4)
    std::memcpy(&time, data, sizeof(time));
  hiscore_Init();
  hiscore_Enter(1, static_cast<int>(r.hiscores[1] % HISCORE_TRACKS), r.hiscores[2], time);
  Check(std::strlen(hiscore_State.timeText) < sizeof(hiscore_State.timeText), "time text");
  hiscore_Draw(0.0f);
  hiscore_ForceFinish();
  hiscore_Update();
  hiscore_Draw(0.0f);
  hiscore_UnloadScene();
  return 0;
}
