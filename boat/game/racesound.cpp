// racesound.cpp -- a race's sounds: banks and engines at the start, the track's fixed speakers,
// the zones and tripwire sounds, the end of the race's sounds.
#include "boat/game/racesound.h"

#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/game/speakers.h"
#include "boat/game/audio.h"
#include "boat/engine/flow.h"
#include "boat/sim/camera.h"
#include "boat/sim/game.h"
#include "port/sound_rpc_ee.h"

// Loads a race's banks and engine voices, places the track's fixed speakers, and plays the zone
// and tripwire sounds as objects cross them. The shared state here ties it together:
// audio_LoadRaceSounds stores the track, and the zone code looks up that track's record and steps
// the two list positions. audio_StartRace follows the loading, and audio_EndRace undoes both. The
// announcer code works on the same state, so clearing it also drops its waiting lines.
RaceSoundState audio_RaceSounds;

namespace
{
RaceSoundState& R = audio_RaceSounds;

constexpr int BANK_FRONT_END = 22; // bank 40
constexpr int BANK_PAUSE = 24;     // bank 41
constexpr int DRONE_BANK = 33;
constexpr int TRIPWIRE_CHANNEL = 5;
constexpr int TRIPWIRE_PRIORITY = 110;

// The listener's sources: copies of the camera's eye and of the direction it looks.
float s_listenerPosition[3];
float s_listenerFacing[3];

// Gives null when no race track is set (-1) or the number is out of range, which turns the zone
// entry points into no-ops.
const TrackSoundRecord* Track()
{
  return R.track >= 0 && R.track < RACE_TRACKS ? &audio_TrackSounds[R.track] : nullptr;
}

// A view of one of the track's two zone lists. index points into the shared race state, so a step
// made through the view is kept for the next crossing.
struct ZoneList
{
  const ZoneEntry* entries;
  int32_t count;
  int32_t* index;
  int channel;
  int priority;
};

bool List(char which, ZoneList* out)
{
  const TrackSoundRecord* t = Track();
  if (!t)
    return false;
  // The count is cut to the array's size so that a larger number in a record can't lead past its
  // entries. Any letter but 'A' selects list B.
  if (which == 'A')
    *out = {t->zoneA, static_cast<int32_t>(t->countA < ZONE_A_ENTRIES ? t->countA : ZONE_A_ENTRIES),
            &R.zoneA, 0, 127};
  else
    *out = {t->zoneB, static_cast<int32_t>(t->countB < ZONE_B_ENTRIES ? t->countB : ZONE_B_ENTRIES),
            &R.zoneB, 1, 126};
  return true;
}

// The list's current entry: -2 stops its channel (when stopSilence), -1 plays nothing. An index
// outside the list (the end a reversed reset leaves) plays nothing either.
void PlayZoneEntry(const ZoneList& z, bool stopSilence)
{
  if (*z.index < 0 || *z.index >= z.count)
    return;
  const ZoneEntry& e = z.entries[*z.index];
  if (e.gameId == ZONE_SILENCE)
  {
    if (stopSilence)
      audio_StopHandle(z.channel);
    return;
  }
  if (e.gameId < 0)
    return;
  // Volume and pan go from 0..1 to 0..255 and are truncated: 0.85 gives 216.
  audio_Call(e.gameId, static_cast<int>(255.0f * e.volume), static_cast<int>(255.0f * e.pan),
             z.channel, z.priority);
}

// Replays the list's current entry without moving its position. The flag must agree with the
// track's zoneFlag: non-zero where that is 1, zero where it is 0. A silence entry leaves the
// channel alone here.
void RestartZone(char which, int flag)
{
  ZoneList z;
  if (!List(which, &z))
    return;
  // Track() can't be null at this point, because List has already succeeded for the same track.
  const uint32_t zoneFlag = Track()->zoneFlag;
  if ((zoneFlag == 1 && flag != 0) || (zoneFlag == 0 && flag == 0))
    PlayZoneEntry(z, false);
}

void ZoneTripwire(char which, int argument, int forward)
{
  ZoneList z;
  if (!List(which, &z))
    return;
  // Argument 0 steps on when crossed forward and back when crossed backward; a non-zero argument
  // swaps the two. Going back over a tripwire therefore undoes its step.
  const int32_t next = (forward != 0) == (argument != 0) ? *z.index - 1 : *z.index + 1;
  // At either end the position stays put and the current sound is neither restarted nor stopped.
  if (next < 0 || next >= z.count)
    return;
  *z.index = next;
  PlayZoneEntry(z, true);
}

struct FixedSpeaker
{
  float x, y, z;
  int id;
  int flags;
  float volume, range, pan;
};

constexpr FixedSpeaker kSpeakers0[] = {
    {1250, 0, 23000, 265, 1, 1, 500, 0.1f},     {1260, 0, 21780, 265, 1, 1, 500, 0.1f},
    {-1600, 0, -2200, 265, 1, 0.5f, 600, 0.1f}, {4108, 0, 4376, 265, 1, 0.5f, 2000, 0.1f},
    {4168, 0, 7563, 262, 1, 1, 850, 0},         {-326, 0, -451, 262, 1, 1, 750, 0},
    {11612, 0, 21742, 263, 1, 1, 1200, 0.25f},  {11197, 0, 21020, 264, 1, 1, 1200, 0.25f},
    {4234, 0, 5216, 263, 1, 1, 1200, 0.25f},    {3216, 0, 2336, 264, 1, 1, 1200, 0.25f},
    {443, 0, 3144, 263, 1, 1, 1200, 0.25f},     {-381, 0, 11, 264, 1, 1, 1200, 0.25f},
    {1128, 0, 141, 263, 1, 1, 1200, 0.25f},     {3595, 0, 7035, 258, 1, 1, 750, 0},
};
constexpr FixedSpeaker kSpeakers1[] = {
    {7750, 0, 23075, 161, 1, 1, 850, 0.25f}, {1600, 0, 10500, 165, 1, 0.35f, 1100, 0},
    {-130, 0, 5575, 165, 1, 0.35f, 850, 0},  {-2550, 0, 14200, 165, 1, 0.35f, 550, 0},
    {775, 0, 14120, 165, 1, 0.35f, 500, 0},
};
constexpr FixedSpeaker kSpeakers3[] = {
    {3000, -380, 16500, 415, 9, 1, 650, 0.15f},
    {3000, -380, 17000, 415, 9, 1, 650, 0.15f},
};
constexpr FixedSpeaker kSpeakers4[] = {
    {-434, 0, -1424, 185, 1, 1, 1500, 0.15f},
    {21872, 0, 7471, 182, 1, 1, 1750, 0.25f},
};
constexpr FixedSpeaker kSpeakers6[] = {
    {578.6f, 0, 3889, 461, 1, 1, 400, 0.5f},
    {4900, 0, 17845, 213, 5, 1, 2500, 0.5f},
    {-1357, 0, 6413, 463, 1, 1, 550, 0.1f},
    {-1338, 0, 7336, 463, 1, 1, 550, 0.1f},
};
constexpr FixedSpeaker kSpeakers10[] = {
    {1230, 0, -500, 489, 1, 1, 1500, 0},
    {-3685, 0, 300, 475, 1, 1, 1400, 0.15f},
    {-2375, 0, 760, 476, 1, 1, 850, 0.15f},
    {0, 0, 580, 475, 1, 1, 300, 0.15f},
};
constexpr FixedSpeaker kSpeakers11[] = {
    {-3800, 0, 125, 489, 1, 1, 1350, 0},
    {2050, 0, -750, 476, 1, 1, 2200, 0.15f},
    {-4050, 0, -425, 476, 1, 1, 2500, 0.15f},
};

// The array's length is deduced from the argument, so rows can be added to a list without keeping
// a count in step.
template <size_t N> void AddSpeakers(const FixedSpeaker (&list)[N])
{
  for (const FixedSpeaker& s : list)
  {
    const float p[3] = {s.x, s.y, s.z};
    audio_AddSpeaker(p, s.id, s.flags, s.volume, s.range, s.pan);
  }
}

// Keeps only the track number, so zone lookups still find the track after audio_EndRace.
// audio_ResetRace sets it to -1 first to forget that as well.
void ClearRaceState()
{
  const int32_t track = R.track;
  R = RaceSoundState{};
  R.track = track;
  // Zero is a real announcer line, a real random choice and a real frame number, so these three
  // fields need their own "none" values after the zero fill.
  R.pendingLine = -1;
  R.lastRandomChoice = -1;
  R.lastEventFrame = RACE_EVENT_NEVER;
}
} // namespace

void audio_CopyListenerFromCamera()
{
  for (int i = 0; i < 3; ++i)
  {
    s_listenerPosition[i] = camera_State.eye[i];
    // The direction is the plain difference and isn't normalised: eye (10, 0, 5) and target (10,
    // 0, 15) give (0, 0, 10).
    s_listenerFacing[i] = camera_State.target[i] - camera_State.eye[i];
  }
}

void audio_ResetRace()
{
  R.track = -1;
  ClearRaceState();
  audio_CollisionSounds = CollisionSoundState{};
  audio_InitObjectSounds();
}

int audio_RaceModuleInit()
{
  audio_ResetRace();
  return 1;
}

// ---- start and end

void audio_LoadRaceSounds(int track, int boat)
{
  // A track with bank index -1 skips this whole block, including the stop of running sounds and
  // the pause bank; the boat and drone engines below are still loaded.
  if (track >= 0 && track < RACE_TRACKS && audio_TrackSounds[track].bankIndex != -1)
  {
    const int i = audio_TrackSounds[track].bankIndex;
    audio_LoadTrackCalls(i);
    audio_StopAll();
    audio_LoadBank(BANK_PAUSE);
    audio_LoadBank(i);
  }
  if (boat >= 0 && boat < RACE_BOATS)
  {
    audio_LoadBank(audio_BoatSounds[boat].bankIndex);
    const int e = audio_BoatSounds[boat].engineSound;
    // A boat's record names only the first of its three engine entries: boat 1 has 21 and so uses
    // 21, 22 and 23.
    audio_LoadMainEngines(e, e + 1, e + 2);
  }
  audio_LoadDroneEngines(ENGINE_DRONE_SOUND);
  R.track = track;
  R.pendingLine = -1;
  // Both lists go to their forward start, so audio_ResetZones for a reversed course has to come
  // after this call.
  R.zoneA = R.zoneB = 0;
}

void audio_StartRace(int track)
{
  // The copies must be filled before they are handed over as the listener, or it would start from
  // old camera values.
  audio_CopyListenerFromCamera();
  audio_SetListener(s_listenerPosition, s_listenerFacing);
  switch (track)
  {
  case 0:
    AddSpeakers(kSpeakers0);
    break;
  case 1:
    AddSpeakers(kSpeakers1);
    break;
  case 3:
    AddSpeakers(kSpeakers3);
    break;
  case 4:
    AddSpeakers(kSpeakers4);
    break;
  case 6:
    AddSpeakers(kSpeakers6);
    break;
  case 10:
    AddSpeakers(kSpeakers10);
    break;
  case 11:
    AddSpeakers(kSpeakers11);
    break;
  // Tracks without a list of their own get no fixed speakers.
  default:
    break;
  }
  audio_SetCollisionSounds(1);
}

void audio_EndRace()
{
  // Voices are stopped before the front end's banks are loaded.
  audio_StopEnginesAndVoices();
  audio_StopAll();
  audio_LoadBank(BANK_FRONT_END);
  audio_LoadBank(BANK_PAUSE);
  ClearRaceState();
  audio_FreeAllSpeakers();
  audio_StopScrape();
  audio_SetCollisionSounds(0);
}

void audio_OnResults() {}

// ---- engines

void audio_LoadMainEngines(int a, int b, int c)
{
  const int e[3] = {a, b, c};
  // All three indexes are checked before anything changes, so one bad index leaves the running
  // engines and the stored ones as they were.
  for (int i = 0; i < 3; ++i)
    if (e[i] < 0 || e[i] >= ENGINE_SOUND_IDS)
      return;
  for (int i = 0; i < 3; ++i)
    R.engines[i] = static_cast<uint32_t>(e[i]);
  audio_driver_StopMainEngines();
  audio_driver_StartMainEngines(audio_EngineSoundIds[a], audio_EngineSoundIds[b],
                                audio_EngineSoundIds[c]);
}

void audio_LoadDroneEngines(int index)
{
  if (index < 0 || index >= ENGINE_SOUND_IDS)
    return;
  audio_driver_StopDroneEngines();
  // The bank is fixed whatever the index; it fits ENGINE_DRONE_SOUND, whose table entry is sound 0
  // of bank 33.
  sndLoadBank(DRONE_BANK, -1, 0);
  audio_driver_StartDroneEngines(audio_EngineSoundIds[index]);
}

void audio_StopEnginesAndVoices()
{
  audio_driver_StopMainEngines();
  audio_driver_StopDroneEngines();
  audio_driver_StopAll();
  sndFrame();
}

void audio_SetEngineMode(int engine)
{
  // Only the volume goes to 0; rpm and pan are set to 127 and no stop is requested.
  if (engine >= 0 && engine <= 2)
    audio_driver_SetEngine(engine, 0, 127, 127);
}

void audio_UpdateEngine(int engine, int volume, int rpm, int pan, int player)
{
  if (engine < 0 || engine > 2)
    return;
  if (race_State.twoPlayer)
    audio_driver_SetEngineTwoPlayer(engine, volume, rpm, pan, player);
  else
    audio_driver_SetEngine(engine, volume, rpm, pan);
}

void audio_UpdateEngine(int engine, int volume, int rpm, int pan)
{
  // Calls the five-argument form, which ignores the player outside a two-player race.
  audio_UpdateEngine(engine, volume, rpm, pan, race_State.twoPlayer ? controls_CurrentPlayer : 0);
}

// ---- zones and tripwire sounds

void audio_ResetZones(int reverse)
{
  const TrackSoundRecord* t = Track();
  if (reverse && t)
  {
    // List A starts on its last entry but list B one past its end, so B has no current sound until
    // a backward step enters it. On track 0 that is A = 5 and B = 3, and B's first step back
    // reaches entry 2.
    R.zoneA = static_cast<int32_t>(t->countA) - 1;
    R.zoneB = static_cast<int32_t>(t->countB);
  }
  else
    R.zoneA = R.zoneB = 0;
}

void audio_RestartZoneSoundA(int flag)
{
  RestartZone('A', flag);
}

void audio_RestartZoneSoundB(int flag)
{
  RestartZone('B', flag);
}

void audio_OnZoneTripwireA(WorldOb*, int argument, int forward)
{
  ZoneTripwire('A', argument, forward);
}

void audio_OnZoneTripwireB(WorldOb*, int argument, int forward)
{
  ZoneTripwire('B', argument, forward);
}

void audio_OnSoundTripwire(WorldOb*, int argument, int forward)
{
  struct Row
  {
    int id, volume, pan;
    char forward, backward; // p play, s stop
  };
  // Rows with 'p' and 's' come in mirrored pairs, one for each way the tripwire faces: argument 1
  // starts sound 176 when crossed forward, argument 2 when crossed backward. Arguments 3 to 5 play
  // both ways.
  static constexpr Row kRows[12] = {
      {0, 0, 0, 0, 0},           {176, 120, 90, 'p', 's'},  {176, 120, 90, 's', 'p'},
      {177, 255, 100, 'p', 'p'}, {186, 255, 100, 'p', 'p'}, {178, 255, 50, 'p', 'p'},
      {263, 255, 75, 'p', 's'},  {263, 255, 75, 's', 'p'},  {261, 255, 75, 'p', 's'},
      {261, 255, 75, 's', 'p'},  {197, 75, 50, 'p', 's'},   {197, 75, 50, 's', 'p'},
  };
  // Row 0 is a filler that lets the argument index the table directly; it must not be reached, as
  // its empty action would count as a stop.
  if (argument < 1 || argument > 11)
    return;
  const Row& r = kRows[argument];
  if ((forward ? r.forward : r.backward) == 'p')
    audio_Call(r.id, r.volume, r.pan, TRIPWIRE_CHANNEL, TRIPWIRE_PRIORITY);
  else
    audio_StopId(r.id);
}
