// settings.h -- the player's settings and progress kept between sessions: one fixed 1228-byte
// record at the start of the save image (save.h adds the checksum and hands the image to the
// launcher's save area). Stored before each card write, applied once at start-up, and the
// volume screen's volumes put back when the player backs out of it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SETTINGS_HISCORE_BYTES = 1040; // 13 tracks x 10 entries x 8 bytes
constexpr int SETTINGS_TRACKS = 13;
constexpr int SETTINGS_GROUPS = 6;
constexpr int SETTINGS_VIBRATION_EVENTS = 4; // events 1..4 of pad 0

// Little-endian, no header, no version. An effects volume of 0 marks an empty record.
struct SettingsRecord
{
  uint32_t padConfig[2];  // pad 0's is stored, never applied (the launcher's option record)
  uint32_t effectsVolume; // 1..255 when set
  uint32_t musicVolume;   // 1..255
  uint8_t hiscores[SETTINGS_HISCORE_BYTES];      // entries {u8 boat, char initials[3], f32 time}
  uint32_t completed[2][SETTINGS_TRACKS];        // one-player, then two-player; track 0 first
  uint32_t reserved;                             // always 0
  uint32_t vibration[SETTINGS_VIBRATION_EVENTS]; // levels 0..7 of pad 0, events 1..4
  uint32_t groups[2][SETTINGS_GROUPS];           // one-player, then two-player; flag 0 first
};
static_assert(sizeof(SettingsRecord) == 1228);
static_assert(offsetof(SettingsRecord, padConfig) == 0);
static_assert(offsetof(SettingsRecord, effectsVolume) == 8);
static_assert(offsetof(SettingsRecord, musicVolume) == 12);
static_assert(offsetof(SettingsRecord, hiscores) == 16);
static_assert(offsetof(SettingsRecord, completed) == 1056);
static_assert(offsetof(SettingsRecord, completed) + SETTINGS_TRACKS * 4 == 1108);
static_assert(offsetof(SettingsRecord, reserved) == 1160);
static_assert(offsetof(SettingsRecord, vibration) == 1164);
static_assert(offsetof(SettingsRecord, groups) == 1180);
static_assert(offsetof(SettingsRecord, groups) + SETTINGS_GROUPS * 4 == 1204);

// The module's record: the buffer both the store and the fetch use.
extern SettingsRecord menu_Settings;

// Gathers the pad configurations, the driver's volumes, the high-score tables, both progress
// sets and pad 0's vibration levels into the record and stores it as the save image. Called by
// the pause overlay's save step before each card write.
void menu_StoreSettings();
// Fetches the record from the save image and applies it: 0 when no valid image could be
// fetched (nothing changed), else 1 (an empty record changes nothing). Values the record cannot
// have been stored with are not applied as they stand: a volume outside 1..255, a pad
// configuration the pad layer does not know and a progress flag other than 0 or 1 keep the
// current value, vibration levels above 7 become 7, a high-score boat above 12 becomes 12.
// Called by the title stage while the save data is valid.
int menu_ApplySavedSettings();
// The volume screen backed out of: both sliders and the driver's volumes back to their values
// at the screen's entry, the music test stream stopped.
void menu_RestoreVolumes();

// The pad layer's stored control configurations: 0 and 1.
constexpr uint32_t SETTINGS_PAD_CONFIGS = 2;
constexpr uint32_t SETTINGS_LAST_BOAT = 12;
