// audiomgr.cpp -- the audio manager: game sound ids through the sound index and the track's
// call table onto 30 voices, channel limits, stealing by priority, fades and lengths.
#include "boat/game/audiomgr.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "boat/engine/obsys.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audio.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/sound_rpc_ee.h"

// Each start request becomes a PlayRequest, which Play grants or refuses by channel limit and
// priority and StartVoice writes into a VoiceRecord and passes to the driver voice of the same
// number. From then on the driver's update calls audio_UpdateVoices, which advances fades and
// releases voices whose time has run out. The stop, pan, volume and fade calls reach voices by
// game id or channel through ForEach, and do nothing until initialisation has succeeded.
// s_activeVoices has to equal the number of records flagged VOICE_ACTIVE, because ForEach ends its
// walk on that count.
const int32_t audio_BankTable[AUDIO_BANK_INDICES] = {1,  4,  3,  6,  5,  8,  0,  2,  7,  20,
                                                     25, 24, 28, 23, 22, 26, 21, 27, 29, 30,
                                                     31, 32, 40, -1, 41, -1, 10, 11};

namespace
{
// What a limited channel does when full.
constexpr uint32_t LIMIT_REPLACE = 1, LIMIT_REFUSE = 2;
constexpr int LIMITED_CHANNELS = 20;

// How many voices a channel may hold at once, and whether a request beyond that takes over a voice
// or is turned away. Zero flags mean no limit.
struct ChannelLimit
{
  uint32_t flags;
  uint32_t limit;
};

// Indexed by channel number: channels 6, 7 and 9 refuse a second sound, while channel 5 holds four
// voices before it starts replacing.
constexpr ChannelLimit kChannels[LIMITED_CHANNELS] = {
    {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1},
    {LIMIT_REPLACE, 2}, {LIMIT_REPLACE, 4}, {LIMIT_REFUSE, 1},  {LIMIT_REFUSE, 1},
    {LIMIT_REPLACE, 1}, {LIMIT_REFUSE, 1},  {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1},
    {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 4}, {LIMIT_REPLACE, 2},
    {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 1}, {LIMIT_REPLACE, 2}, {LIMIT_REPLACE, 1}};

// A resolved start, filled by MakeRequest. A length of -1 seconds marks an endless sound, and a
// fade time of 0 means no fade.
struct PlayRequest
{
  uint32_t gameId, bank, sound, channel, volume, pan, priority;
  float seconds;
  uint32_t volumeTarget;
  float volumeTime;
  uint32_t panTarget;
  float panTime;
};

struct IndexHeader
{
  uint32_t unused, version, count;
};

bool s_on = false;
bool s_driverStarted = false;
// Raised only in StartVoice, and lowered wherever an active record is emptied.
int s_activeVoices = 0;
uint32_t s_masterVolume = 255;
IndexHeader* s_index = nullptr; // header then entries, in level memory
uint32_t s_idCount = 0;
// Bank and sound words of the current track by game id, bank in the high 16 bits; a negative word
// means the id has no sound on this track.
int32_t s_calls[AUDIO_CALL_WORDS];
float s_musicSeconds = 0;
int s_musicLoop = 0;
VoiceRecord s_voices[AUDIO_VOICES];

bool On()
{
  return s_on && s_driverStarted;
}

// Valid only while s_index is set, since the entries are addressed directly behind the header.
const SoundIndexEntry* Entries()
{
  return reinterpret_cast<const SoundIndexEntry*>(s_index + 1);
}

// Empties the records without telling the driver, so sounding voices have to go through FreeVoice
// first. The driver voice number is the record's own index and must survive every reset.
void ClearVoices()
{
  for (int i = 0; i < AUDIO_VOICES; ++i)
  {
    s_voices[i] = VoiceRecord{};
    s_voices[i].driverVoice = static_cast<uint32_t>(i);
  }
  s_activeVoices = 0;
}

// Call this on an active record only: the count is lowered without a check. The driver voice
// number is saved across the wipe because the record is reused with it.
void FreeVoice(VoiceRecord& v)
{
  audio_driver_StopVoice(static_cast<int>(v.driverVoice));
  const uint32_t number = v.driverVoice;
  v = VoiceRecord{};
  v.driverVoice = number;
  --s_activeVoices;
}

// Expects an emptied record, as fade fields are written only when a fade is asked for. The caller
// picks the record; this raises the active count.
void StartVoice(VoiceRecord& v, const PlayRequest& r, const ChannelLimit& limit)
{
  v.flags = VOICE_ACTIVE | (r.seconds == -1.0f ? VOICE_ENDLESS : 0);
  v.gameId = r.gameId;
  v.channel = r.channel;
  v.limitFlags = limit.flags;
  v.limit = limit.limit;
  v.volume = r.volume;
  v.pan = r.pan;
  v.priority = r.priority;
  v.remaining = r.seconds;
  if (r.volumeTime != 0)
  {
    v.flags |= VOICE_VOLUME_FADE;
    v.volumeTarget = r.volumeTarget;
    v.volumeTime = r.volumeTime;
    // The step is added once per update, not scaled by the elapsed time. A rise from 0 to 200 over
    // 2 seconds gives 100 x AUDIO_FADE_STEP. Both ends become floats before subtracting, since a
    // falling fade would wrap around in unsigned arithmetic.
    v.volumeStep = AUDIO_FADE_STEP *
                   (static_cast<float>(r.volumeTarget) - static_cast<float>(r.volume)) /
                   r.volumeTime;
    v.volumeCurrent = static_cast<float>(r.volume);
  }
  if (r.panTime != 0)
  {
    v.flags |= VOICE_PAN_FADE;
    v.panTarget = r.panTarget;
    v.panTime = r.panTime;
    v.panStep =
        AUDIO_FADE_STEP * (static_cast<float>(r.panTarget) - static_cast<float>(r.pan)) / r.panTime;
    v.panCurrent = static_cast<float>(r.pan);
  }
  audio_driver_PlayVoice(static_cast<int>(v.driverVoice), static_cast<int>(r.bank),
                         static_cast<int>(r.sound), static_cast<int>(r.volume),
                         static_cast<int>(r.pan));
  ++s_activeVoices;
}

// Returns 1 when a voice was started, 0 when the request lost to a limit or to higher priorities.
int Play(const PlayRequest& r)
{
  // Stored before any voice starts, because the driver's music stream takes its length and loop
  // flag from the manager.
  if (r.channel == 0)
  {
    s_musicSeconds = r.seconds;
    s_musicLoop = r.seconds < 0;
  }
  // Channels from 20 up have no limit; a negative channel arrives here as a huge unsigned number
  // and is treated the same way.
  const ChannelLimit limit =
      r.channel < LIMITED_CHANNELS ? kChannels[r.channel] : ChannelLimit{0, 0};
  VoiceRecord* freeVoice = nullptr;
  VoiceRecord* lowestSame = nullptr;
  VoiceRecord* lowestOther = nullptr;
  uint32_t sameCount = 0;
  // One above 255, so any priority from 0 to 255 can become the lowest. The strict comparison
  // keeps the earliest record on a tie.
  uint64_t lowSame = 256, lowOther = 256;
  for (auto& v : s_voices)
  {
    if (!(v.flags & VOICE_ACTIVE))
    {
      if (!freeVoice)
        freeVoice = &v;
      continue;
    }
    if (v.channel == r.channel)
    {
      ++sameCount;
      if (v.priority < lowSame)
      {
        lowSame = v.priority;
        lowestSame = &v;
      }
    }
    else if (v.priority < lowOther)
    {
      lowOther = v.priority;
      lowestOther = &v;
    }
  }
  // A voice above 255 never counts as lowest from the start value; take the first then.
  if (sameCount && !lowestSame)
    for (auto& v : s_voices)
      if ((v.flags & VOICE_ACTIVE) && v.channel == r.channel)
      {
        lowestSame = &v;
        break;
      }
  // A full channel never spills into a free voice. With priorities 10, 20, 30 and 40 on channel 5,
  // a request at 10 replaces the first voice, since equal priority wins, and one at 9 is dropped.
  if (limit.flags && sameCount && sameCount >= limit.limit)
  {
    if (limit.flags & LIMIT_REFUSE)
      return 0;
    if (r.priority < lowestSame->priority)
      return 0;
    // Freeing first stops the old sound, clears its fade state and lowers the count that
    // StartVoice raises again.
    FreeVoice(*lowestSame);
    StartVoice(*lowestSame, r, limit);
    return 1;
  }
  if (freeVoice)
  {
    StartVoice(*freeVoice, r, limit);
    return 1;
  }
  // With every record in use, the lowest voice of another channel is tried first, then the lowest
  // of the request's own channel. Equal priority is enough to take it over.
  VoiceRecord* victim = nullptr;
  if (lowestOther && r.priority >= lowestOther->priority)
    victim = lowestOther;
  else if (lowestSame && r.priority >= lowestSame->priority)
    victim = lowestSame;
  if (!victim)
    return 0;
  FreeVoice(*victim);
  StartVoice(*victim, r, limit);
  return 1;
}

// Builds the request of a game id; 0 when it has no sound here.
bool MakeRequest(int gameId, int volume, int pan, int channel, int priority, PlayRequest& r)
{
  if (!On())
    return false;
  if (gameId < 0 || static_cast<uint32_t>(gameId) >= s_idCount)
  {
    std::printf(">>>audio_Call made with invalid nGameID: %d\n", gameId);
    return false;
  }
  const SoundIndexEntry& e = Entries()[gameId];
  if (e.sound == 0)
  {
    // The precision caps the print at 32 bytes, the size of a name slot, so a name filling its
    // slot needs no terminator.
    if (const char* name = audio_driver_GetName(static_cast<uint32_t>(gameId)))
      std::printf(">>>audio_Call %d (%.32s) not present in any bank\n", gameId, name);
    else
      std::printf(">>>audio_Call %d not present in any bank\n", gameId);
    return false;
  }
  // Callers pass an uninitialised request; clearing it also leaves both fade times at 0, which
  // StartVoice reads as no fade.
  r = PlayRequest{};
  r.gameId = static_cast<uint32_t>(gameId);
  r.channel = static_cast<uint32_t>(channel);
  // Channel 0 is music: the game id itself is the sound number and the length comes from the
  // index, so neither the call table nor a loaded bank is consulted.
  if (channel == 0)
  {
    r.bank = AUDIO_MUSIC_BANK;
    r.sound = static_cast<uint32_t>(gameId);
    r.seconds = e.seconds;
  }
  else
  {
    // The call table has 512 words: an id past it has no sound on any track.
    const int32_t word = audio_GetCallWord(gameId);
    if (word < 0)
      return false;
    int bank = 0, sound = 0, loops = 0;
    float seconds = 0;
    // The word splits into bank and sound: 0x00290005 is bank 41, sound 5. The lookup fails when
    // that entry is not loaded, and no voice is taken.
    if (!sndLookupSound(static_cast<uint32_t>(word), &bank, &sound, &seconds, &loops))
      return false;
    r.bank = static_cast<uint32_t>(bank);
    r.sound = static_cast<uint32_t>(sound);
    // A looping sound gets -1, which StartVoice turns into VOICE_ENDLESS so that the update never
    // counts it down.
    r.seconds = loops ? -1.0f : seconds;
  }
  r.volume = static_cast<uint32_t>(volume);
  r.pan = static_cast<uint32_t>(pan);
  r.priority = static_cast<uint32_t>(priority);
  // The target starts out as the requested volume; audio_CallEx relies on this when it lowers only
  // the starting volume.
  r.volumeTarget = r.volume;
  r.panTarget = r.pan;
  return true;
}

// Calls act on every active voice matching; the walk ends once all active voices were seen.
template <typename Match, typename Act> int ForEach(Match match, Act act)
{
  if (!On())
    return 0;
  int seen = 0, hits = 0;
  // Copied before the walk because act may free voices. Against the live counter, stopping four
  // voices would end after two, when two were seen and two remained.
  const int active = s_activeVoices;
  for (auto& v : s_voices)
  {
    if (seen >= active)
      break;
    if (!(v.flags & VOICE_ACTIVE))
      continue;
    ++seen;
    if (match(v))
    {
      ++hits;
      act(v);
    }
  }
  return hits;
}

// Starts from the voice's present volume, so a new fade takes over a running one without a jump.
// From 200 to 0 over 4 seconds the step is -50 x AUDIO_FADE_STEP. Zero seconds skips the division,
// and the next update completes the fade.
void SetFade(VoiceRecord& v, uint32_t target, float seconds, bool stopAtEnd)
{
  v.flags |= VOICE_VOLUME_FADE;
  if (stopAtEnd)
    v.flags |= VOICE_STOP_AT_END;
  v.volumeTarget = target;
  v.volumeTime = seconds;
  v.volumeCurrent = static_cast<float>(v.volume);
  v.volumeStep =
      seconds != 0 ? AUDIO_FADE_STEP * (static_cast<float>(target) - v.volumeCurrent) / seconds : 0;
}
} // namespace

// Gives 1 for a usable index, 0 for a wrong version and -1 for a missing or too short object;
// count is written only on 1. The capacity test divides instead of multiplying, so a huge count
// cannot overflow it: 92 bytes less the 12-byte header leave room for two ids.
int audio_CheckSoundIndex(const void* object, uint32_t size, uint32_t* count)
{
  if (!object || size < sizeof(IndexHeader))
    return -1;
  IndexHeader h;
  std::memcpy(&h, object, sizeof(h));
  if (h.version != AUDIO_INDEX_VERSION)
    return 0;
  // 40 bytes an id: an N the object cannot hold is refused before any copy.
  if (h.count > (size - sizeof(IndexHeader)) / (sizeof(SoundIndexEntry) + AUDIO_NAME_BYTES))
    return -1;
  *count = h.count;
  return 1;
}

// Returns 1 at once when already on. The object is read as header, entries, then names, and what
// is needed is copied out, so the caller may release it afterwards.
int audio_InitFromIndex(const void* object, uint32_t size)
{
  if (s_on)
    return 1;
  uint32_t count = 0;
  const int check = audio_CheckSoundIndex(object, size, &count);
  if (check == 0)
  {
    std::printf(">>>Error: sound index file not the correct version, audio system not "
                "enabled.\n");
    return 0;
  }
  if (check < 0)
  {
    std::printf(">>>Error: sound index file shorter than its sound count, audio system not "
                "enabled.\n");
    return 0;
  }
  const uint32_t entryBytes = static_cast<uint32_t>(sizeof(IndexHeader)) +
                              count * static_cast<uint32_t>(sizeof(SoundIndexEntry));
  s_index = static_cast<IndexHeader*>(level_Alloc(entryBytes));
  if (!s_index)
    return 0;
  std::memcpy(s_index, object, entryBytes);
  s_idCount = count;
  auto* entries = reinterpret_cast<SoundIndexEntry*>(s_index + 1);
  // Length -1 makes these two ids endless, and as music they also set the loop flag.
  for (uint32_t id : {451u, 452u})
    if (id < count)
      entries[id].seconds = -1.0f;
  audio_driver_LoadNames(static_cast<const uint8_t*>(object) + entryBytes, count);
  // The callback handed over here is what drives fades and voice expiry. On failure the names and
  // index are dropped again and both on flags stay false.
  if (!audio_driver_Init(audio_UpdateVoices))
  {
    std::printf(">>>Error: audio_driver_Init failed, audio system not enabled.\n");
    audio_driver_FreeNames();
    s_idCount = 0;
    s_index = nullptr;
    return 0;
  }
  s_driverStarted = true;
  s_on = true;
  ClearVoices();
  s_masterVolume = 255;
  audio_driver_SetMasterVolume(255);
  // Index 0 maps to bank 1, hence track_01.scall. The result is ignored: without the file all call
  // words are -1 and only channel 0 can start sounds.
  audio_LoadTrackCalls(0);
  return 1;
}

int audio_Init()
{
  if (s_on)
    return 1;
  // The mark lets the loaded object be released on both the failure and the normal path.
  const ObjectMark mark = obsys_GetMark();
  void* object = obsys_Load(AUDIO_INDEX_NAME);
  if (!object)
  {
    obsys_Release(mark);
    std::printf(">>>Error: sound index file not found, audio system not enabled.\n");
    return 0;
  }
  // The object's header lies directly before its data; the low 24 bits of kindSize give the size
  // used for the bounds check.
  const auto* header = static_cast<const LoadedObjectHeader*>(object) - 1;
  const int on = audio_InitFromIndex(object, header->kindSize & 0x00FFFFFF);
  obsys_Release(mark);
  return on;
}

// Voices are freed while the on flags are still set, because ForEach does nothing once they are
// cleared. The index pointer is only forgotten, not freed here.
int audio_Shutdown()
{
  if (On())
    ForEach([](const VoiceRecord&) { return true; }, [](VoiceRecord& v) { FreeVoice(v); });
  if (s_on)
  {
    audio_driver_ResetBanks();
    audio_driver_StopMainEngines();
    audio_driver_StopDroneEngines();
    audio_driver_FreeNames();
  }
  ClearVoices();
  s_on = false;
  s_driverStarted = false;
  s_idCount = 0;
  s_index = nullptr;
  return 1;
}

// Resets the manager's own state without calling the driver, so starts return 0 until audio_Init
// succeeds.
int audio_ModuleInit()
{
  s_on = false;
  s_driverStarted = false;
  s_idCount = 0;
  s_index = nullptr;
  s_masterVolume = 255;
  ClearVoices();
  for (auto& w : s_calls)
    w = -1;
  return 1;
}

void audio_ModuleShutdown() {}

// Has no work of its own; voice upkeep runs in audio_UpdateVoices, called by the driver.
int audio_Update()
{
  return 1;
}

int audio_Call(int id, int volume, int pan, int channel, int priority)
{
  PlayRequest r;
  if (!MakeRequest(id, volume, pan, channel, priority, r))
    return 0;
  return Play(r);
}

int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds)
{
  PlayRequest r;
  if (!MakeRequest(id, volume, pan, channel, priority, r))
    return 0;
  // Only the start is lowered, so the fade climbs from silence to the volume passed in, still held
  // in volumeTarget.
  r.volume = 0;
  r.volumeTime = fadeInSeconds;
  return Play(r);
}

// Voices that are fading out still count until they are freed.
int audio_IsIdPlaying(int id)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [](VoiceRecord&) {}) > 0;
}

int audio_IsHandlePlaying(int channel)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [](VoiceRecord&) {}) > 0;
}

int audio_StopId(int id)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [](VoiceRecord& v) { FreeVoice(v); }) > 0;
}

int audio_StopHandle(int channel)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [](VoiceRecord& v) { FreeVoice(v); }) > 0;
}

namespace
{
// Cancels a running pan fade, which would otherwise overwrite this value on the next update.
void SetPan(VoiceRecord& v, int pan)
{
  v.flags &= ~VOICE_PAN_FADE;
  v.pan = static_cast<uint32_t>(pan);
  audio_driver_SetVoicePan(static_cast<int>(v.driverVoice), pan);
}
void SetVolume(VoiceRecord& v, int volume)
{
  // Dropping the stop flag together with the fade keeps a voice that was fading out alive at its
  // new volume.
  v.flags &= ~(VOICE_VOLUME_FADE | VOICE_STOP_AT_END);
  v.volume = static_cast<uint32_t>(volume);
  audio_driver_SetVoiceVolume(static_cast<int>(v.driverVoice), volume);
}
} // namespace

// Parameter A is the pan, parameter B further down the volume.
int audio_SetIdParamA(int id, int pan)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [pan](VoiceRecord& v) { SetPan(v, pan); }) > 0;
}

int audio_SetHandleParamA(int channel, int pan)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [pan](VoiceRecord& v) { SetPan(v, pan); }) > 0;
}

// The place goes straight to the driver and is not kept in the record, so the stored pan and its
// fade are unaffected.
int audio_PlaceHandle(int channel, float place)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [place](VoiceRecord& v)
                 { audio_driver_PlaceVoice(static_cast<int>(v.driverVoice), place); }) > 0;
}

int audio_SetIdParamB(int id, int volume)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [volume](VoiceRecord& v) { SetVolume(v, volume); }) > 0;
}

int audio_SetHandleParamB(int channel, int volume)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [volume](VoiceRecord& v) { SetVolume(v, volume); }) > 0;
}

// The voice is freed when the fade ends; even with zero seconds that happens in the next update,
// not in this call.
int audio_FadeOutId(int id, float seconds)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [seconds](VoiceRecord& v) { SetFade(v, 0, seconds, true); }) > 0;
}

int audio_FadeOutHandle(int channel, float seconds)
{
  return ForEach([channel](const VoiceRecord& v)
                 { return v.channel == static_cast<uint32_t>(channel); },
                 [seconds](VoiceRecord& v) { SetFade(v, 0, seconds, true); }) > 0;
}

int audio_FadeId(int id, int target, float seconds)
{
  return ForEach([id](const VoiceRecord& v) { return v.gameId == static_cast<uint32_t>(id); },
                 [target, seconds](VoiceRecord& v)
                 {
                   // SetFade can set this flag but never clears it, so without this line a voice
                   // already fading out would still be freed when the new fade ends.
                   v.flags &= ~VOICE_STOP_AT_END;
                   SetFade(v, static_cast<uint32_t>(target), seconds, false);
                 }) > 0;
}

// Reads the index even for ids with no sound in a bank. On 0 the output is left untouched; a
// negative length means endless.
int audio_GetLength(int gameId, float* seconds)
{
  if (!s_index || gameId < 0 || static_cast<uint32_t>(gameId) >= s_idCount)
    return 0;
  *seconds = Entries()[gameId].seconds;
  return 1;
}

int audio_StopAllVoices()
{
  if (On())
    ForEach([](const VoiceRecord&) { return true; }, [](VoiceRecord& v) { FreeVoice(v); });
  ClearVoices();
  return 1;
}

// Besides stopping voices this forgets the loaded banks, so sounds outside channel 0 need their
// bank loaded again.
int audio_StopAll()
{
  if (!On())
    return 0;
  audio_StopAllVoices();
  audio_driver_ResetBanks();
  return 1;
}

int audio_ClearBanks(int)
{
  return 1;
}

// Takes an index into audio_BankTable, not a bank number: index 9 loads bank 20. Out-of-range
// indices and -1 entries are skipped, and the result is 1 either way.
int audio_LoadBank(int bankIndex)
{
  if (GSettings.bNoSound || bankIndex < 0 || bankIndex >= AUDIO_BANK_INDICES)
    return 1;
  if (audio_BankTable[bankIndex] >= 0)
    sndLoadBank(audio_BankTable[bankIndex], -1, 0);
  return 1;
}

// Every word is reset first, so ids beyond a short table have no sound instead of keeping the
// previous track's. Partial words are cut off: 10 bytes copy two words. Oversized data stops at
// the table's end.
void audio_SetTrackCalls(const void* data, int32_t bytes)
{
  for (auto& w : s_calls)
    w = -1;
  if (data && bytes > 0)
    std::memcpy(s_calls, data,
                static_cast<size_t>(bytes) < sizeof(s_calls) ? static_cast<size_t>(bytes) / 4 * 4
                                                             : sizeof(s_calls));
}

// An index without a bank returns 0 and keeps the current calls, whereas a file that cannot be
// opened clears them.
int audio_LoadTrackCalls(int bankIndex)
{
  if (bankIndex < 0 || bankIndex >= AUDIO_BANK_INDICES || audio_BankTable[bankIndex] < 0)
    return 0;
  char name[64];
  std::snprintf(name, sizeof(name), "ps2data\\sound\\track_%02d.scall", audio_BankTable[bankIndex]);
  const int slot = ps2FileOpen(name, 1);
  if (slot < 0)
  {
    audio_SetTrackCalls(nullptr, 0);
    return 0;
  }
  int32_t words[AUDIO_CALL_WORDS];
  const int32_t got = ps2FileRead(slot, words, sizeof(words));
  ps2FileClose(slot);
  // Only the bytes actually read are used; a count of zero or less leaves the table without
  // sounds.
  audio_SetTrackCalls(words, got);
  return 1;
}

int32_t audio_GetCallWord(int gameId)
{
  if (gameId < 0 || gameId >= AUDIO_CALL_WORDS)
    return -1;
  return s_calls[gameId];
}

int audio_SetMasterVolume(int level)
{
  // Keeps the low byte only, so 256 becomes 0.
  s_masterVolume = static_cast<uint32_t>(level) & 0xFF;
  if (On())
    audio_driver_SetMasterVolume(static_cast<int>(s_masterVolume));
  return 1;
}

int audio_SetOutputLevels(float, float)
{
  return 1;
}

// Length given by the latest channel 0 request, negative when it loops.
float audio_GetMusicLength()
{
  return s_musicSeconds;
}

int audio_GetMusicLoop()
{
  return s_musicLoop;
}

// Advances every active voice by dt seconds: volume fade, pan fade, then remaining length. Each
// part tests VOICE_ACTIVE again because an earlier one may have changed the record.
void audio_UpdateVoices(float dt)
{
  for (auto& v : s_voices)
  {
    const int voice = static_cast<int>(v.driverVoice);
    if ((v.flags & VOICE_ACTIVE) && (v.flags & VOICE_VOLUME_FADE))
    {
      // The fade's end is decided by time, and the volume is then set to the exact target, which
      // removes any rounding left by the steps.
      if (v.volumeTime <= dt)
      {
        if (v.flags & VOICE_STOP_AT_END)
        {
          FreeVoice(v);
          continue;
        }
        v.volume = v.volumeTarget;
        audio_driver_SetVoiceVolume(voice, static_cast<int>(v.volume));
        v.flags &= ~VOICE_VOLUME_FADE;
      }
      else
      {
        // The running value stays a float so small steps add up: from 10 with a step of 0.4 it
        // gives 10, 10, 11. The conversion goes through a signed integer because a float of -1 or
        // below has no defined unsigned value.
        v.volumeCurrent += v.volumeStep;
        v.volume = static_cast<uint32_t>(static_cast<int32_t>(v.volumeCurrent));
        audio_driver_SetVoiceVolume(voice, static_cast<int>(v.volume));
        v.volumeTime -= dt;
      }
    }
    if ((v.flags & VOICE_ACTIVE) && (v.flags & VOICE_PAN_FADE))
    {
      if (v.panTime <= dt)
      {
        v.pan = v.panTarget;
        audio_driver_SetVoicePan(voice, static_cast<int>(v.pan));
        v.flags &= ~VOICE_PAN_FADE;
      }
      else
      {
        v.panCurrent += v.panStep;
        v.pan = static_cast<uint32_t>(static_cast<int32_t>(v.panCurrent));
        audio_driver_SetVoicePan(voice, static_cast<int>(v.pan));
        v.panTime -= dt;
      }
    }
    if ((v.flags & VOICE_ACTIVE) && !(v.flags & VOICE_ENDLESS))
    {
      if (v.remaining <= dt)
      {
        // When the length is used up but the driver still plays the voice, the record is held and
        // checked again about 0.01 seconds later, so it is not reused too early.
        if (audio_driver_IsVoiceActive(voice))
          v.remaining = 0.01f;
        else
        {
          // The driver voice has already ended, so the record is emptied without FreeVoice's stop
          // call, keeping its number and the active count right.
          v = VoiceRecord{};
          v.driverVoice = static_cast<uint32_t>(voice);
          --s_activeVoices;
        }
      }
      else
        v.remaining -= dt;
    }
  }
}

uint32_t audio_GetIdCount()
{
  return s_on ? s_idCount : 0;
}

int audio_GetActiveVoices()
{
  return s_activeVoices;
}

// Gives the live array of AUDIO_VOICES records, free ones included, so callers must test
// VOICE_ACTIVE; the contents change with later calls and updates.
const VoiceRecord* audio_GetVoices()
{
  return s_voices;
}
