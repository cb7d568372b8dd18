// settings_test.cpp -- the settings record through the save image: what a store writes where,
// what an apply puts back (pad 0's configuration never, the two progress sets apart), the empty
// and the tampered image, and the values a record with a valid checksum may still hold that are
// not applied as they stand.
#include <gtest/gtest.h>

#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/padio.h"
#include "boat/engine/track.h"
#include "boat/game/audiodrv.h"
#include "boat/game/menu.h"
#include "boat/game/save.h"
#include "boat/game/settings.h"
#include "tests/support/boat/standins_audio.h"
#include "tests/boat/game/menu_driver_fake.h"

namespace
{
class Settings : public testing::Test
{
protected:
  void SetUp() override
  {
    standin_audio::Reset();
    menu_driver_fake::Reset();
    padio_Reset();
    menu_Init();
    save_DataValid = 1; // the image is in the block; no card is read
    std::memset(hiscore_Tables, 0, sizeof(hiscore_Tables));
    for (TrackProgress& p : track_Progress)
      p = TrackProgress{};
  }

  // A live state that differs from every default.
  static void Live()
  {
    padio_SetPadConfig(0, 1);
    padio_SetPadConfig(1, 1);
    audio_driver_SetEffectsVolume(100);
    audio_driver_SetMusicVolume(50);
    for (int t = 0; t < HISCORE_TRACKS; ++t)
      for (int e = 0; e < HISCORE_ENTRIES; ++e)
      {
        HiscoreEntry& h = hiscore_Tables[t][e];
        h.initials[0] = static_cast<char>((t + e) % 13);
        h.initials[1] = 'A';
        h.initials[2] = static_cast<char>('A' + e);
        h.initials[3] = 'Z';
        h.time = 60.0f + static_cast<float>(t * 10 + e);
      }
    track_Progress[0].completed[3] = 1;
    track_Progress[0].groups[0] = 1;
    track_Progress[1].completed[5] = 1;
    track_Progress[1].groups[2] = 1;
    for (int e = 1; e <= 4; ++e)
      padio_SetVibrationLevel(e, static_cast<uint32_t>(e), 0);
  }

  static void StoreRaw(const SettingsRecord& r) { ASSERT_EQ(save_Store(&r, sizeof(r)), 1); }

  // The record menu_StoreSettings wrote, as fetched back from the image.
  static SettingsRecord Stored()
  {
    SettingsRecord r{};
    EXPECT_EQ(save_Fetch(&r, sizeof(r)), 1);
    return r;
  }
};

TEST_F(Settings, StoreWritesEveryFieldAtItsOffset)
{
  Live();
  menu_StoreSettings();
  const SettingsRecord r = Stored();
  EXPECT_EQ(r.padConfig[0], 1u);
  EXPECT_EQ(r.padConfig[1], 1u);
  EXPECT_EQ(r.effectsVolume, 100u);
  EXPECT_EQ(r.musicVolume, 50u);
  EXPECT_EQ(std::memcmp(r.hiscores, hiscore_Tables, SETTINGS_HISCORE_BYTES), 0);
  EXPECT_EQ(r.completed[0][3], 1u);
  EXPECT_EQ(r.completed[1][5], 1u);
  EXPECT_EQ(r.groups[0][0], 1u);
  EXPECT_EQ(r.groups[1][2], 1u);
  EXPECT_EQ(r.reserved, 0u);
  EXPECT_EQ(r.vibration[0], 1u);
  EXPECT_EQ(r.vibration[3], 4u);
  // The words by byte offset, as the record is laid out in the image.
  uint8_t image[SAVE_IMAGE_SIZE];
  handoff_CopySaveOut(image, SAVE_IMAGE_SIZE);
  auto word = [&](int at)
  {
    uint32_t w;
    std::memcpy(&w, image + at, 4);
    return w;
  };
  EXPECT_EQ(word(8), 100u);
  EXPECT_EQ(word(12), 50u);
  EXPECT_EQ(word(1056 + 3 * 4), 1u);
  EXPECT_EQ(word(1108 + 5 * 4), 1u);
  EXPECT_EQ(word(1164 + 3 * 4), 4u);
  EXPECT_EQ(word(1180), 1u);
  EXPECT_EQ(word(1204 + 2 * 4), 1u);
  for (int at = 1228; at < SAVE_DATA_MAX; at += 4)
    ASSERT_EQ(word(at), 0u) << at;
}

TEST_F(Settings, ApplyPutsEverythingBackButPadZerosConfiguration)
{
  Live();
  menu_StoreSettings();
  HiscoreEntry tables[HISCORE_TRACKS][HISCORE_ENTRIES];
  std::memcpy(tables, hiscore_Tables, sizeof(tables));
  // Everything back to defaults, then applied.
  padio_Reset();
  menu_driver_fake::Reset();
  std::memset(hiscore_Tables, 0, sizeof(hiscore_Tables));
  for (TrackProgress& p : track_Progress)
    p = TrackProgress{};
  ASSERT_EQ(menu_ApplySavedSettings(), 1);
  EXPECT_EQ(padio_GetPadConfig(0), 0) << "pad 0's comes from the launcher's options";
  EXPECT_EQ(padio_GetPadConfig(1), 1);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 100);
  EXPECT_EQ(audio_driver_GetMusicVolume(), 50);
  EXPECT_EQ(std::memcmp(tables, hiscore_Tables, sizeof(tables)), 0);
  EXPECT_EQ(track_Progress[0].completed[3], 1u);
  EXPECT_EQ(track_Progress[0].completed[5], 0u) << "the two sets stay apart";
  EXPECT_EQ(track_Progress[1].completed[5], 1u);
  EXPECT_EQ(track_Progress[1].completed[3], 0u);
  EXPECT_EQ(track_Progress[0].groups[0], 1u);
  EXPECT_EQ(track_Progress[1].groups[0], 0u);
  EXPECT_EQ(track_Progress[1].groups[2], 1u);
  for (int e = 1; e <= 4; ++e)
    EXPECT_EQ(padio_GetVibrationLevel(e, 0), static_cast<uint32_t>(e));
  EXPECT_EQ(padio_GetVibrationLevel(1, 1), 4u) << "pad 1 keeps the pad layer's defaults";
  // Applying again gives the same.
  ASSERT_EQ(menu_ApplySavedSettings(), 1);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 100);
}

TEST_F(Settings, EmptyAllZeroAndTamperedImagesKeepTheDefaults)
{
  hiscore_Tables[2][0].time = 42.0f;
  // An all-zero image passes the checksum; its effects volume 0 marks it empty.
  uint8_t zeros[SAVE_IMAGE_SIZE] = {};
  handoff_CopySaveIn(zeros, SAVE_IMAGE_SIZE);
  EXPECT_EQ(menu_ApplySavedSettings(), 1);
  EXPECT_EQ(hiscore_Tables[2][0].time, 42.0f);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 255);
  // A stored record with effects 0 likewise, whatever else it holds.
  SettingsRecord r{};
  r.musicVolume = 10;
  r.completed[0][0] = 1;
  StoreRaw(r);
  EXPECT_EQ(menu_ApplySavedSettings(), 1);
  EXPECT_EQ(audio_driver_GetMusicVolume(), 255);
  EXPECT_EQ(track_Progress[0].completed[0], 0u);
  // One byte changed after the checksum was set: not applied at all.
  r.effectsVolume = 90;
  StoreRaw(r);
  uint8_t image[SAVE_IMAGE_SIZE];
  handoff_CopySaveOut(image, SAVE_IMAGE_SIZE);
  image[12] ^= 0x40;
  handoff_CopySaveIn(image, SAVE_IMAGE_SIZE);
  EXPECT_EQ(menu_ApplySavedSettings(), 0);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 255);
  EXPECT_EQ(audio_driver_GetMusicVolume(), 255);
}

// A record whose checksum holds but whose values no store writes.
TEST_F(Settings, ValuesNoStoreWritesAreNotAppliedAsTheyStand)
{
  Live();
  menu_StoreSettings();
  SettingsRecord r = Stored();
  struct Case
  {
    const char* what;
    void (*spoil)(SettingsRecord&);
    void (*check)();
  };
  const Case cases[] = {
      {"effects above 255", [](SettingsRecord& s) { s.effectsVolume = 256; },
       [] { EXPECT_EQ(audio_driver_GetEffectsVolume(), 77); }},
      {"music 0", [](SettingsRecord& s) { s.musicVolume = 0; },
       [] { EXPECT_EQ(audio_driver_GetMusicVolume(), 66); }},
      {"music huge", [](SettingsRecord& s) { s.musicVolume = 0x80000000u; },
       [] { EXPECT_EQ(audio_driver_GetMusicVolume(), 66); }},
      {"unknown pad configuration", [](SettingsRecord& s) { s.padConfig[1] = 10; },
       [] { EXPECT_EQ(padio_GetPadConfig(1), 0); }},
      {"flag 2",
       [](SettingsRecord& s)
       {
         s.groups[0][1] = 2;
         s.completed[1][4] = 0xffffffffu;
       },
       []
       {
         EXPECT_EQ(track_Progress[0].groups[1], 0u);
         EXPECT_EQ(track_Progress[1].completed[4], 0u);
         EXPECT_EQ(track_Progress[0].groups[0], 1u) << "the sound flags still apply";
       }},
      {"vibration 9",
       [](SettingsRecord& s)
       {
         s.vibration[2] = 9;
         s.vibration[0] = 0xffffffffu;
       },
       []
       {
         EXPECT_EQ(padio_GetVibrationLevel(3, 0), 7u);
         EXPECT_EQ(padio_GetVibrationLevel(1, 0), 7u);
       }},
      {"boat 200",
       [](SettingsRecord& s)
       {
         s.hiscores[8 * 17] = 200;
         s.hiscores[8 * 18] = 13;
       },
       []
       {
         EXPECT_EQ(static_cast<uint8_t>(hiscore_Tables[1][7].initials[0]), SETTINGS_LAST_BOAT);
         EXPECT_EQ(static_cast<uint8_t>(hiscore_Tables[1][8].initials[0]), SETTINGS_LAST_BOAT);
         EXPECT_EQ(hiscore_Tables[1][7].time, 77.0f) << "the rest of the entry is kept";
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    padio_Reset();
    audio_driver_SetEffectsVolume(77);
    audio_driver_SetMusicVolume(66);
    for (TrackProgress& p : track_Progress)
      p = TrackProgress{};
    SettingsRecord spoiled = r;
    c.spoil(spoiled);
    StoreRaw(spoiled);
    ASSERT_EQ(menu_ApplySavedSettings(), 1);
    c.check();
  }
}
} // namespace
