// audiodrv.cpp -- the boat sound driver's voices: sounds of loaded banks started on the port
// server's voices with batched key-on, change and key-off commands, ended when their length has
// run out, multi-part sounds chained on one port voice, volume and pitch smoothed; music tracks
// (bank 66) played as the music player's stream on a voice of their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "boat/engine/mem.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/game/gameloop.h"
#include "boat/sim/game.h"
#include "console/ee/kernel.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

namespace
{
// Plays sounds on port voices by keeping a record for each driver voice and sending batched
// commands when something changes. audio_driver_PlayVoice starts a voice, later volume calls set a
// target, and audio_driver_Update moves the values there, chains parts and releases voices that
// have run out. Engine voices have their own records, which audio_driver_SetEngine updates
// instead. Music uses the same records but goes to the music player, with one voice at a time
// owning the stream. audio_driver_Init must come first, since it marks the voices free.
constexpr uint32_t MUSIC_BANK = 66;
// The port voice number of the voice that plays the music stream.
constexpr int32_t STREAM_PORT_VOICE = 999;
// A stream voice outlives its length by this much before it asks the player whether its
// track still plays.
constexpr float STREAM_GRACE = 0.5f;

// Volume, pitch and place each have a target that audio_driver_Smooth works towards. part is the
// index in parts of the part now playing, or -1 when there is nothing to chain; start and length
// are in seconds.
struct DriverVoice
{
  int32_t portVoice; // -1 free
  uint32_t soundId;
  int32_t basePitch;
  float pitch, pitchTarget;
  float volume, volumeTarget;
  float pan;
  float place = 0.5f, placeTarget = 0.5f; // left 0 .. right 1 (audio_driver_PlaceVoice)
  uint32_t endless;
  uint32_t stream;
  float start;
  float length;
  int32_t part;
  uint32_t parts[SOUND_PARTS];
  uint32_t address;
};

// The two changed flags are raised by the volume setters and lowered at the end of
// audio_driver_Update. streamVoice points at the record that owns the music stream, or is null.
struct DriverState
{
  AudioUpdateCallback callback;
  float previous;
  uint32_t master;
  uint32_t effects, effectsChanged;
  uint32_t music, musicChanged;
  DriverVoice voices[AUDIO_DRIVER_VOICES];
  uint8_t mainLoaded, droneLoaded;
  DriverVoice drone[2];
  DriverVoice main[3];
  DriverVoice* streamVoice;
};

DriverState s_drv;
AudioDriverState s_public;
char* s_names = nullptr;
uint32_t s_nameCount = 0;

// The default portVoice of 0 is a real voice number, so a free record needs -1 set explicitly. No
// key-off is sent here; a sounding voice must go through Release.
void Clear(DriverVoice& v)
{
  v = DriverVoice{};
  v.portVoice = -1;
  v.part = -1;
}

// Port voices run 24 to a core, so port voice 30 is core 1, voice 6. STREAM_PORT_VOICE fits no
// such pair, so stream voices must not reach this.
void Send(const DriverVoice& v, bool keyOn)
{
  uint32_t left = 0, right = 0;
  audio_driver_OutputVolumes(v.volume, s_drv.effects, &left, &right, v.place);
  const auto core = static_cast<uint32_t>(v.portVoice / 24);
  const auto voice = static_cast<uint32_t>(v.portVoice % 24);
  const auto pitch = static_cast<uint32_t>(static_cast<float>(v.basePitch) * v.pitch);
  if (keyOn)
  {
    const SndVoicePlay r{core, voice, v.address, pitch, left, right, 0};
    eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &r);
  }
  else
  {
    const SndVoiceChange r{core, voice, pitch, left, right};
    eeRpcSendCommand(SND_CMD_CHANGE | RPC_CMD_BATCH, &r);
  }
}

// A free voice sends nothing and is just cleared, so callers need not test first. A stream voice
// stops the music only if it still owns the stream.
void Release(DriverVoice& v)
{
  if (v.portVoice == STREAM_PORT_VOICE)
  {
    if (s_drv.streamVoice == &v)
    {
      s_drv.streamVoice = nullptr;
      musicRequestStop();
    }
  }
  else if (v.portVoice >= 0 && v.portVoice < AUDIO_DRIVER_VOICES)
  {
    const SndVoiceKeyOff r{static_cast<uint32_t>(v.portVoice / 24),
                           static_cast<uint32_t>(v.portVoice % 24)};
    eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &r);
    sndVoiceSetState(v.portVoice, 2);
  }
  Clear(v);
}

// Takes a sample entry's pitch, length, loop flag and address.
void TakeSample(DriverVoice& v, const SoundEntry* e, const SoundBankSlot* slot)
{
  v.basePitch = audio_driver_BasePitch(e->word[2]);
  // The entry gives milliseconds: 1500 becomes 1.5 seconds.
  v.length = static_cast<float>(e->word[3]) / 1000.0f;
  v.endless = (e->word[1] & SOUND_LOOPS) != 0;
  v.address = slot->spuAddress + e->word[6];
  v.start = ps2GetSeconds();
}

// A music track: the player's stream, when streams are on and the image holds the track.
void StartStream(DriverVoice& v, float volume, float pan, float pitch)
{
  // Leaving here keeps portVoice at -1, so the voice still counts as free.
  if (GSettings.bNoStream)
    return;
  v.basePitch = static_cast<int32_t>(AUDIO_STREAM_PITCH);
  v.length = audio_GetMusicLength();
  v.endless = audio_GetMusicLoop() != 0;
  v.start = -1.0f;
  v.volume = v.volumeTarget = volume;
  v.pan = pan;
  v.pitch = v.pitchTarget = pitch;
  if (diIsImageOpen() && musicPlayTrack(static_cast<int>(v.soundId & 0xFFFF), v.endless))
  {
    // The length runs from the start of the stream.
    v.start = ps2GetSeconds();
    // The old owner is cleared, not released, because Release would ask the player to stop the
    // music just after the new track was requested.
    if (s_drv.streamVoice && s_drv.streamVoice != &v)
      Clear(*s_drv.streamVoice);
    s_drv.streamVoice = &v;
    v.portVoice = STREAM_PORT_VOICE;
  }
}

// The caller must release v first, since Clear forgets its port voice without a key-off. If
// audio_driver_PauseSubstitute refuses the sound, v is left as it was.
void StartVoice(DriverVoice& v, uint32_t soundId, float volume, float pan, float pitch)
{
  uint32_t id = 0;
  if (!audio_driver_PauseSubstitute(soundId, gameloop_PauseFlags[GAMELOOP_PAUSED] != 0, &id))
    return;
  Clear(v);
  v.soundId = id;
  v.stream = (id >> 16) == MUSIC_BANK;
  if (v.stream)
  {
    StartStream(v, volume, pan, pitch);
    return;
  }
  SoundBankSlot* slot = nullptr;
  const SoundEntry* e = sndGetSound(id, &slot);
  if (!e)
    return;
  // An alias is followed once; the entry it names may itself be multi-part.
  if (e->word[0] == SOUND_ALIAS)
    e = sndGetSound(e->word[4], &slot);
  if (e && e->word[0] == SOUND_MULTIPART)
  {
    std::memcpy(v.parts, &e->word[4], sizeof(v.parts));
    v.part = -1;
    e = nullptr;
    // Empty or unloaded parts are skipped: if parts[0] is 0xFFFFFFFF and parts[1] is loaded,
    // playback starts with part 1.
    for (int k = 0; k < SOUND_PARTS && !e; ++k)
      if (v.parts[k] != 0xFFFFFFFFu && (e = sndGetSound(v.parts[k], &slot)) != nullptr)
        v.part = k;
  }
  if (!e)
  {
    Clear(v);
    return;
  }
  TakeSample(v, e, slot);
  v.volume = v.volumeTarget = volume;
  v.pan = pan;
  v.pitch = v.pitchTarget = pitch;
  // Taken only after the sample is found, so a missing sound uses up no port voice.
  v.portVoice = sndAllocVoice(0);
  if (v.portVoice < 0)
  {
    Clear(v);
    return;
  }
  Send(v, true);
}

// Keys the next part on the same port voice. When none is left, part becomes -1 and start stays
// old, so the next UpdateVoice finds the length run out and releases the voice.
void NextPart(DriverVoice& v)
{
  SoundBankSlot* slot = nullptr;
  for (int k = v.part + 1; k < SOUND_PARTS; ++k)
    if (v.parts[k] != 0xFFFFFFFFu)
      if (const SoundEntry* e = sndGetSound(v.parts[k], &slot))
      {
        v.part = k;
        TakeSample(v, e, slot);
        Send(v, true);
        return;
      }
  v.part = -1;
}

void UpdateVoice(DriverVoice& v, float now)
{
  if (v.portVoice < 0)
    return;
  if (v.stream)
  {
    // The player ends the track; the voice goes once the track is neither asked for nor playing.
    if (!v.endless && now - v.start > v.length + STREAM_GRACE &&
        !musicIsPlaying(static_cast<int32_t>(v.soundId & 0xFFFF)))
      Release(v);
    return;
  }
  if (!v.endless && now - v.start > v.length + 0.01f)
  {
    if (v.part >= 0)
      NextPart(v);
    else
    {
      Release(v);
      return;
    }
  }
  // A change of the effects volume must resend the voice even if none of its own values moved.
  // Otherwise a command goes out only when smoothing has changed something.
  bool refresh = s_drv.effectsChanged != 0;
  const float volume = audio_driver_Smooth(v.volume, v.volumeTarget, 0.3f);
  const float pitch = audio_driver_Smooth(v.pitch, v.pitchTarget, 0.1f);
  const float place = audio_driver_Smooth(v.place, v.placeTarget, 0.1f);
  if (volume != v.volume || pitch != v.pitch || place != v.place)
    refresh = true;
  v.volume = volume;
  v.pitch = pitch;
  v.place = place;
  if (refresh)
    Send(v, false);
}

DriverVoice* At(int index)
{
  return index >= 0 && index < AUDIO_DRIVER_VOICES ? &s_drv.voices[index] : nullptr;
}
} // namespace

int audio_driver_Init(AudioUpdateCallback callback)
{
  s_drv = DriverState{};
  s_drv.callback = callback;
  s_drv.previous = ps2GetSeconds();
  for (DriverVoice& v : s_drv.voices)
    Clear(v);
  for (DriverVoice& v : s_drv.drone)
    Clear(v);
  for (DriverVoice& v : s_drv.main)
    Clear(v);
  s_drv.effects = 255;
  s_drv.music = 255;
  s_drv.master = 255;
  musicInit();
  // The function reads the volume and its flag when it is called, not now, so audio_driver_Update
  // lowers the flag only after musicUpdate.
  musicSetVolumeSource([] { return MusicVolumeSource{s_drv.music, s_drv.musicChanged}; });
  return 1;
}

void audio_driver_PlayVoice(int index, int bank, int sound, int volume, int pan)
{
  DriverVoice* v = At(index);
  if (!v)
    return;
  Release(*v);
  // The bank goes in the upper 16 bits and the sound in the lower: bank 3, sound 5 is 0x00030005.
  // Volume and pan are scaled from 0..255 to 0..1, so 51 becomes 0.2.
  StartVoice(*v, (static_cast<uint32_t>(bank) << 16) | (static_cast<uint32_t>(sound) & 0xFFFF),
             static_cast<float>(volume) / 255.0f, static_cast<float>(pan) / 255.0f, 1.0f);
}

void audio_driver_StopVoice(int index)
{
  if (DriverVoice* v = At(index))
    Release(*v);
}

int audio_driver_IsVoiceActive(int index)
{
  const DriverVoice* v = At(index);
  return v && v->portVoice >= 0;
}

int audio_driver_GetPortVoice(int index)
{
  const DriverVoice* v = At(index);
  return v ? v->portVoice : -1;
}

void audio_driver_SetVoiceVolume(int index, int volume)
{
  if (DriverVoice* v = At(index))
    v->volumeTarget = static_cast<float>(volume) / 255.0f;
}

void audio_driver_SetVoicePan(int index, int pan)
{
  if (DriverVoice* v = At(index))
    v->pan = static_cast<float>(pan) / 255.0f;
}

void audio_driver_PlaceVoice(int index, float place)
{
  // std::clamp would let NaN through, so a value that is not finite is replaced by the centre.
  if (DriverVoice* v = At(index))
    v->placeTarget = std::isfinite(place) ? std::clamp(place, 0.0f, 1.0f) : 0.5f;
}

int audio_driver_SetMasterVolume(int volume)
{
  s_drv.master = static_cast<uint32_t>(volume);
  return volume;
}

void audio_driver_SetEffectsVolume(int volume)
{
  if (static_cast<uint32_t>(volume) != s_drv.effects)
    s_drv.effectsChanged = 1;
  s_drv.effects = static_cast<uint32_t>(volume);
}

int audio_driver_GetEffectsVolume()
{
  return static_cast<int>(s_drv.effects);
}

void audio_driver_SetMusicVolume(int volume)
{
  if (static_cast<uint32_t>(volume) != s_drv.music)
    s_drv.musicChanged = 1;
  s_drv.music = static_cast<uint32_t>(volume);
}

int audio_driver_GetMusicVolume()
{
  return static_cast<int>(s_drv.music);
}

const AudioDriverState* audio_driver_GetState()
{
  s_public = AudioDriverState{s_drv.master, s_drv.effects,      s_drv.effectsChanged,
                              s_drv.music,  s_drv.musicChanged, s_drv.streamVoice != nullptr};
  return &s_public;
}

void audio_driver_StopStreamVoice()
{
  if (s_drv.streamVoice)
    Release(*s_drv.streamVoice);
}

void audio_driver_ResetBanks()
{
  sndResetBanks();
}

void audio_driver_Lock() {}

void audio_driver_Unlock() {}

// Names are fixed 32-byte records, so name 2 starts at byte 64. They are copied, and the caller
// may drop its own afterwards; if the allocation fails there are no names.
void audio_driver_LoadNames(const void* names, uint32_t count)
{
  audio_driver_FreeNames();
  if (!names || count == 0)
    return;
  s_names = static_cast<char*>(mem_Alloc(count * 32));
  if (!s_names)
    return;
  std::memcpy(s_names, names, size_t{count} * 32);
  s_nameCount = count;
}

const char* audio_driver_GetName(uint32_t id)
{
  return s_names && id < s_nameCount ? s_names + size_t{id} * 32 : nullptr;
}

void audio_driver_FreeNames()
{
  if (s_names)
    mem_Free(s_names);
  s_names = nullptr;
  s_nameCount = 0;
}

void audio_driver_Update()
{
  const float now = ps2GetSeconds();
  // The callback runs first, so voices it starts or changes are handled in this same update.
  if (s_drv.callback)
    s_drv.callback(now - s_drv.previous);
  s_drv.previous = now;
  for (DriverVoice& v : s_drv.voices)
    UpdateVoice(v, now);
  musicUpdate();
  sndFrame();
  s_drv.effectsChanged = 0;
  s_drv.musicChanged = 0;
}

// The voices start at volume 0 and audio_driver_SetEngine brings them up. mainLoaded is set even
// if no sound was found, so another start does nothing until audio_driver_StopMainEngines.
void audio_driver_StartMainEngines(uint32_t id0, uint32_t id1, uint32_t id2)
{
  if (race_State.twoPlayer || s_drv.mainLoaded)
    return;
  const uint32_t ids[3] = {id0, id1, id2};
  for (int k = 0; k < 3; ++k)
    if (sndGetSound(ids[k], nullptr))
    {
      Release(s_drv.main[k]);
      StartVoice(s_drv.main[k], ids[k], 0.0f, 0.5f, 1.0f);
    }
  s_drv.mainLoaded = 1;
}

void audio_driver_StartDroneEngines(uint32_t id)
{
  if (s_drv.droneLoaded)
    return;
  if (sndGetSound(id, nullptr))
    for (DriverVoice& v : s_drv.drone)
    {
      Release(v);
      StartVoice(v, id, 0.0f, 0.5f, 1.0f);
    }
  s_drv.droneLoaded = 1;
}

void audio_driver_StopMainEngines()
{
  for (DriverVoice& v : s_drv.main)
    Release(v);
  s_drv.mainLoaded = 0;
}

void audio_driver_StopDroneEngines()
{
  for (DriverVoice& v : s_drv.drone)
    Release(v);
  s_drv.droneLoaded = 0;
}

void audio_driver_SetEngine(int engine, int volume, int rpm, int pan)
{
  const float V = static_cast<float>(volume) / 255.0f, P = static_cast<float>(pan) / 255.0f;
  const float now = ps2GetSeconds();
  if (engine == 0)
  {
    if (!s_drv.mainLoaded)
      return;
    EngineVoiceMix mix[3];
    audio_driver_EngineMix(rpm, V, mix);
    for (int k = 0; k < 3; ++k)
    {
      DriverVoice& v = s_drv.main[k];
      v.volumeTarget = mix[k].volume;
      // A sample that does not sound in the mix keeps its old pitch while its volume moves to the
      // target.
      if (mix[k].sounds)
      {
        v.pitchTarget = mix[k].pitch;
        v.pan = P;
      }
    }
    for (DriverVoice& v : s_drv.main)
      UpdateVoice(v, now);
  }
  else if (engine == 1 || engine == 2)
  {
    if (!s_drv.droneLoaded)
      return;
    DriverVoice& v = s_drv.drone[engine - 1];
    v.volumeTarget = V;
    v.pan = P;
    // An rpm of 128 plays at the base pitch, and 192 gives 1.5.
    v.pitchTarget = static_cast<float>(rpm) / 128.0f;
    UpdateVoice(v, now);
  }
}

// The main engines do not start in a two-player race, so each player uses a drone voice: player 0
// takes drone[0], player 1 drone[1].
void audio_driver_SetEngineTwoPlayer(int engine, int volume, int rpm, int pan, int player)
{
  if (engine == 0 && (player == 0 || player == 1))
    audio_driver_SetEngine(1 + player, volume, rpm, pan);
}

// Releases the engine voices and the numbered voices, then gives the music up to
// AUDIO_STOP_WAIT_FIELDS vertical blanks to fall idle. Because the loaded marks stay, the engines
// start again only after the matching stop call has lowered them.
void audio_driver_StopAll()
{
  // The engine voices go; their loaded marks stay.
  for (DriverVoice& v : s_drv.drone)
    Release(v);
  for (DriverVoice& v : s_drv.main)
    Release(v);
  audio_driver_Update();
  audio_driver_Update();
  for (DriverVoice& v : s_drv.voices)
    Release(v);
  if (!musicIsIdle())
    musicRequestStop();
  audio_driver_Update();
  // A stream that never becomes ready or never ends would hold the caller for ever.
  int fields = 0;
  while (!musicIsIdle())
  {
    if (fields++ == AUDIO_STOP_WAIT_FIELDS)
    {
      std::printf(">>>audio_driver_StopAll: music not idle after %d fields, going on\n",
                  AUDIO_STOP_WAIT_FIELDS);
      break;
    }
    console::ee::WaitVBlankStart();
    // This loop holds up the caller's frame, so the update is called here to keep the music player
    // running.
    audio_driver_Update();
  }
  audio_driver_Update();
}
