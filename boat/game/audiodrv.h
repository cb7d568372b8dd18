// audiodrv.h -- the boat sound driver: the entries the audio manager, the race sounds, the
// volume menus and the pause hooks call, its rules, lookups and sound-client helpers.
#pragma once

#include <cstdint>

#include "boat/game/audio.h"

// The manager's voice bookkeeping, called from the driver's update with the seconds elapsed.
using AudioUpdateCallback = void (*)(float seconds);

int audio_driver_Init(AudioUpdateCallback callback);
void audio_driver_PlayVoice(int index, int bank, int sound, int volume, int pan);
void audio_driver_StopVoice(int index);
int audio_driver_IsVoiceActive(int index);
void audio_driver_SetVoiceVolume(int index, int volume);
void audio_driver_SetVoicePan(int index, int pan);
// Where a voice sounds between left (0) and right (1): the 3D speakers' voices follow their
// bearing from the listener; every other voice stays at the centre (0.5).
void audio_driver_PlaceVoice(int index, float place);
int audio_driver_SetMasterVolume(int volume);
// The names (32 bytes each, count of them) are copied; GetName is null without a table.
void audio_driver_LoadNames(const void* names, uint32_t count);
const char* audio_driver_GetName(uint32_t id);
void audio_driver_FreeNames();
// Every bank forgotten (sndResetBanks).
void audio_driver_ResetBanks();
// Around voice-table changes; nothing to guard on one thread.
void audio_driver_Lock();
void audio_driver_Unlock();
void audio_driver_StopMainEngines();
void audio_driver_StopDroneEngines();

// The boat build's sound-client lookup: bank and sound of a port sound id, its length in
// seconds (the parts' sum for a multi-part sound) and whether it loops. 0 when not loaded.
int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops);

// ---- The driver's rules (audiodrv_rules.cpp)

constexpr uint32_t AUDIO_STREAM_PITCH = 3763;
constexpr uint32_t AUDIO_PAUSE_BANK = 41;
// The sound-processor pitch of a sample rate: ((rate x 4096) / 44100) x 3763 / 4096, in
// integers truncating toward zero.
int32_t audio_driver_BasePitch(uint32_t rate);
// The key-on and change volumes of a voice at volume 0-1 with effects volume e: the voice at
// (e - 1)/255 of itself (never below 0), 16383 x v x max(1 - place, 0.1) on the left and
// x max(place, 0.1) on the right, truncated; centred (place 0.5) unless a speaker placed it.
void audio_driver_OutputVolumes(float volume, uint32_t effects, uint32_t* left, uint32_t* right,
                                float place = 0.5f);
// The id a start plays: while paused only sounds 5, 16, 19 and 21 of the pause bank play, as
// 22, 25, 24 and 23; otherwise its sounds from 22 on move up by 4. False: the start is dropped.
bool audio_driver_PauseSubstitute(uint32_t soundId, bool paused, uint32_t* played);
// One smoothing step of current toward target, by at most step.
float audio_driver_Smooth(float current, float target, float step);

// The main engine's crossfade of three voices by rpm (0-255) at volume V (0-1): each voice's
// target volume and pitch factor, and whether it sounds (takes the pan).
struct EngineVoiceMix
{
  float volume;
  float pitch;
  bool sounds;
};
void audio_driver_EngineMix(int rpm, float volume, EngineVoiceMix out[3]);

// ---- The boat build's bank-entry lookups (audiodrv_lookup.cpp)

struct SoundEntry;
// A bank entry's kind word: multi-part and alias; any other value is a sample. Multi-part
// entries list five part ids in words 4-8 (-1 none), an alias its target id in word 4; a
// sample has its flags (0x20000 loops), rate, length in ms and its sample offset in word 6.
constexpr uint32_t SOUND_MULTIPART = 2, SOUND_ALIAS = 4, SOUND_LOOPS = 0x20000;
constexpr int SOUND_PARTS = 5;
// Where entries come from: the sound client's loaded banks (sndGetSound) or a test's table.
using SoundEntryFinder = const SoundEntry* (*)(uint32_t soundId);
void audio_driver_SetEntryFinder(SoundEntryFinder finder); // null: the sound client's
// The sum of the lengths (seconds) of the parts that are not -1 and exist.
float sndGetPartsLength(const uint32_t* parts);
// The first part index above after (up to 4) whose id is not -1 and exists, with its entry;
// -1 when none.
int sndNextPart(const uint32_t* parts, int after, const SoundEntry** entry);

// ---- The boat build's sound-client helpers over the port server (audiodrv_client.cpp)

// The disk image's file id of name, negative when the image does not hold it (or the server
// could not be reached).
int32_t diGetFileId(const char* name);
// The voice stream held and continued (the pause hooks).
void sndPauseVoiceStream();
void sndResumeVoiceStream();
// Music track n requested from the music player (looping when loop): unless streams are off
// and when the image holds "ps2data\\music\\cdda%03d.mtt" for n; otherwise a stop is requested.
// Either way the player is stepped. 1 when the track was requested.
int musicPlayTrack(int track, int loop);

// ---- The driver's voices (audiodrv.cpp)

constexpr int AUDIO_DRIVER_VOICES = 48;
// Starts while the game's paused flag (gameloop_PauseFlags) is up follow the pause bank's
// substitutions. A start of a bank-66 sound plays music track n (its sound number) as the
// music player's stream, for the manager's music length and loop flag; the voice holds port
// voice AUDIO_STREAM_VOICE then, and releasing it asks the player to stop.
constexpr int AUDIO_STREAM_VOICE = 999;
// audio_driver_Update (boat/game/audio.h) is the per-frame update cycle: the manager's
// bookkeeping with the elapsed seconds, every voice's end check and smoothing, the music
// player's step, then the sound client's frame (the batch flushed); the changed marks clear.
// Every voice released and the music stopped, with update cycles before and after; waits for
// the music player to go idle, a field at a time, for at most AUDIO_STOP_WAIT_FIELDS fields.
constexpr int AUDIO_STOP_WAIT_FIELDS = 240;
void audio_driver_StopAll();
// The effects and music volumes (0-255, both 255 at start); a change sets its changed mark
// until the end of the next update cycle: changed effects refresh every voice, a changed music
// volume reaches the stream at 16383 x volume / 255.
void audio_driver_SetEffectsVolume(int volume);
int audio_driver_GetEffectsVolume();
void audio_driver_SetMusicVolume(int volume);
int audio_driver_GetMusicVolume();
struct AudioDriverState
{
  uint32_t master;
  uint32_t effects, effectsChanged;
  uint32_t music, musicChanged;
  uint32_t streaming; // a voice plays the music stream
};
const AudioDriverState* audio_driver_GetState();
// Engines: three main voices (not in a two-player race) and two drone voices, each started
// once at volume 0 until stopped. Engine 0 is the main crossfade, 1 and 2 the drone voices;
// in a two-player race player 0's and 1's engine 0 drive drone voices 1 and 2.
void audio_driver_StartMainEngines(uint32_t id0, uint32_t id1, uint32_t id2);
void audio_driver_StartDroneEngines(uint32_t id);
void audio_driver_SetEngine(int engine, int volume, int rpm, int pan);
void audio_driver_SetEngineTwoPlayer(int engine, int volume, int rpm, int pan, int player);
// The port voice a driver voice holds (-1 none), for inspection.
int audio_driver_GetPortVoice(int index);
