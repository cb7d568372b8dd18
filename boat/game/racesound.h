// racesound.h -- the race side of the audio manager: a track's and a boat's banks, the engine
// voices, the announcer (84 lines with priorities, one pending line, a delayed-line queue and
// the race's rules), the music and ambience zones stepped by zone tripwires, the tracks'
// tripwire sounds and fixed speakers, and the race's end.
//
// The race flow calls audio_LoadRaceSounds (before the track loads) and audio_StartRace (after)
// when a race starts, audio_UpdateRace every race frame and audio_EndRace at the end. The HUD,
// the pickups and the boat physics call the announcer and engine entries; the simulation's own
// declarations of those (boat/sim/game.h) and the engine's tripwire table (boat/engine/sim.h)
// name the same functions.
#pragma once

#include <cstdint>

struct WorldOb;

constexpr int RACE_TRACKS = 13;
constexpr int RACE_BOATS = 13;
constexpr int ZONE_A_ENTRIES = 12;
constexpr int ZONE_B_ENTRIES = 14;
constexpr int32_t ZONE_SILENCE = -2; // stops the list's channel
constexpr int32_t ZONE_NO_ENTRY = -1;
constexpr int ENGINE_SOUND_IDS = 40;
constexpr int ENGINE_DRONE_SOUND = 39;
constexpr int ANNOUNCER_LINES = 84;
constexpr int ANNOUNCER_CHANNEL = 7;        // pending lines, priority 105
constexpr int ANNOUNCER_URGENT_CHANNEL = 6; // lines 0-3 and the fall-back, priority 106

struct ZoneEntry
{
  int32_t gameId; // -2 silence, -1 no entry
  float volume;   // 0..1
  float pan;      // 0..1
};

struct TrackSoundRecord
{
  int32_t bankIndex; // into the audio manager's bank table; -1 none
  uint32_t zoneFlag; // 1 on every track but track 9
  uint32_t countA;
  ZoneEntry zoneA[ZONE_A_ENTRIES]; // music, channel 0, priority 127
  uint32_t spare;
  uint32_t countB;
  ZoneEntry zoneB[ZONE_B_ENTRIES]; // ambience, channel 1, priority 126
};
extern const TrackSoundRecord audio_TrackSounds[RACE_TRACKS];

struct BoatSoundRecord
{
  int32_t bankIndex;
  int32_t engineSound; // the first of three consecutive engine sound ids
};
extern const BoatSoundRecord audio_BoatSounds[RACE_BOATS];
// Port sound ids (bank << 16 | sound): the boats' engine triples, then the drone engine.
extern const uint32_t audio_EngineSoundIds[ENGINE_SOUND_IDS];

struct AnnouncerLine
{
  uint32_t gameId;
  uint16_t priority;
  uint8_t volume;
  uint8_t pan;
};
// ANNOUNCER_LINES lines.
extern const AnnouncerLine* const audio_AnnouncerLines;

// The race sounds' and announcer's state, for inspection.
struct RaceSoundState
{
  int32_t track;
  int32_t zoneA, zoneB;
  int32_t pendingLine; // -1 none
  struct
  {
    uint32_t armed;
    uint32_t frames;
    uint32_t limit;
    int32_t line;
  } delayed;
  struct
  {
    uint32_t armed;
    uint32_t frames;
    int32_t line;
  } lapCall;
  struct
  {
    uint32_t armed;
    uint32_t frames;
  } checkpoint;
  struct
  {
    uint32_t armed;
    uint32_t frame;
  } start;
  uint32_t pickups;
  uint32_t pickupsAtTripwire;
  float turboLast;
  uint32_t turboFrames;
  uint32_t turboReminded;
  int32_t lastRandomChoice; // of the eight lines of announcer tripwire 2
  uint32_t lastEventFrame;  // RACE_EVENT_NEVER before the first
  uint32_t engines[3];      // the main engines' sound id indexes
};
extern RaceSoundState audio_RaceSounds;
constexpr uint32_t RACE_EVENT_NEVER = 0xFFFFFFFFu;

// Race start, before the track loads: the track's call table and banks, the boat's bank, the
// main engines by the boat and the drone engines.
void audio_LoadRaceSounds(int track, int boat);
// After loading: the listener on the camera, the track's fixed speakers, collision sounds on.
void audio_StartRace(int track);
// Every race frame.
void audio_UpdateRace();
// The listener's sources (set by audio_StartRace) take the camera's eye and look direction;
// the race update does this every frame.
void audio_CopyListenerFromCamera();
// Engines, voices and banks stopped, the front end's banks back, all race state cleared, every
// speaker freed, collision sounds off.
void audio_EndRace();

// Engines.
void audio_LoadMainEngines(int a, int b, int c);
void audio_LoadDroneEngines(int index);
void audio_StopEnginesAndVoices();
// Silences engine 0..2.
void audio_SetEngineMode(int engine);
// Engine 0..2 at volume, rpm and pan; in a two-player race player 0's or 1's engine. The
// four-argument form is the simulation's, for the player its physics step drives
// (controls_CurrentPlayer in a two-player race).
void audio_UpdateEngine(int engine, int volume, int rpm, int pan, int player);
void audio_UpdateEngine(int engine, int volume, int rpm, int pan);

// Announcer.
void audio_Announce(int line);
void audio_PickupSound();
void audio_StartCountdownPause();
// Lines 80/81 for 2 or 1 laps left on the looped tracks 10-12; the one-argument form is for the
// current race's track.
void audio_CallLap(int lapsLeft, int track);
void audio_CallLap(int lapsLeft);
void audio_OnCheckpointSound();
void audio_AnnounceRaceEvent(int n);
void audio_AnnounceFinish(int place, int flag);
void audio_PlayResultMusic(int won);
void audio_OnResults();

// Zones.
void audio_ResetZones(int reverse);
void audio_RestartZoneSoundA(int flag);
void audio_RestartZoneSoundB(int flag);

// The announcer's random numbers in [0, 1): its own generator, not the simulation's, so that the
// sounds never move a race (null: back to it).
using RaceSoundRandom = float (*)();
void audio_SetRaceSoundRandom(RaceSoundRandom source);

// Tripwire handlers (crossing object, argument byte, forward flag).
void audio_OnZoneTripwireA(WorldOb* ob, int argument, int forward);
void audio_OnZoneTripwireB(WorldOb* ob, int argument, int forward);
void audio_OnAnnouncerTripwire(WorldOb* ob, int argument, int forward);
void audio_OnSoundTripwire(WorldOb* ob, int argument, int forward);
