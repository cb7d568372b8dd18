// standins_audio.cpp -- STAND-IN of the audio manager and the sound driver: calls recorded,
// nothing played.
#include "tests/support/boat/standins_audio.h"

#include <map>

#include "boat/game/audiomgr.h"
#include "tests/support/call_log.h"

namespace
{
// Takes the place of the audio manager and the sound driver: calls write a line through Record and
// return a canned result, and no sound is made. The knobs in standin_audio choose the answers for
// calls, banks, speakers and the one id reported as playing. Speakers are the only part with state
// that the calls themselves change, as adding and freeing them moves the free count. Lines go to
// this vector until SetLog points Record at another one.
std::vector<std::string> s_ownLog;
int s_callResult = 1;
// Holds only the banks a test has set; audio_LoadBank answers 1 for the others.
std::map<int, int> s_bankResults;
// Speakers: the handles given out so far and how many more may be had; the one game sound
// reported as playing.
uint32_t s_speakersGiven = 0;
// Large enough that a test gets no refusals unless it lowers the number with SetFreeSpeakers.
int s_speakersFree = 1000;
int s_playingId = -1;

test_support::CallLog Record{&s_ownLog};
} // namespace

namespace standin_audio
{
// Restores the knobs and empties the log's lines. It does not undo SetLog, so a log set there
// stays in use.
void Reset()
{
  Record.Lines().clear();
  s_callResult = 1;
  s_bankResults.clear();
  s_speakersGiven = 0;
  s_speakersFree = 1000;
  s_playingId = -1;
}

std::vector<std::string>& Log()
{
  return Record.Lines();
}

// The caller keeps ownership of the vector, which must live as long as calls are recorded into it.
// Passing null goes back to this file's own log.
void SetLog(std::vector<std::string>* log)
{
  Record.SetLines(log ? log : &s_ownLog);
}

// Zero or less makes audio_AddSpeaker refuse until a speaker is freed and the count is above zero
// again.
void SetFreeSpeakers(int count)
{
  s_speakersFree = count;
}

void SetPlayingId(int id)
{
  s_playingId = id;
}

void SetCallResult(int result)
{
  s_callResult = result;
}

void SetBankResult(int bankIndex, int result)
{
  s_bankResults[bankIndex] = result;
}
} // namespace standin_audio

// The module set-up calls report success without a log line; audio_Init and audio_Shutdown do log.
int audio_ModuleInit()
{
  return 1;
}

void audio_ModuleShutdown() {}

int audio_RaceModuleInit()
{
  return 1;
}

int audio_SpeakerModuleInit()
{
  return 1;
}

int audio_Init()
{
  Record("audio_Init");
  return 1;
}

int audio_Shutdown()
{
  Record("audio_Shutdown");
  return 1;
}

// Not recorded, so repeated updates do not bury the calls a test looks for.
int audio_Update()
{
  return 1;
}

int audio_Call(int id, int volume, int pan, int channel, int priority)
{
  Record("audio_Call %d %d %d %d %d", id, volume, pan, channel, priority);
  return s_callResult;
}

int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds)
{
  Record("audio_CallEx %d %d %d %d %d %.2f", id, volume, pan, channel, priority, fadeInSeconds);
  return s_callResult;
}

// Answers from the knob alone. Starting, stopping or fading a sound does not change it.
int audio_IsIdPlaying(int id)
{
  return id == s_playingId;
}

// Answers 0 for any handle, even one just returned by audio_Call, so to the caller a sound looks
// finished at once.
int audio_IsHandlePlaying(int channel)
{
  Record("audio_IsHandlePlaying %d", channel);
  return 0;
}

int audio_StopId(int id)
{
  Record("audio_StopId %d", id);
  return 0;
}

int audio_StopHandle(int channel)
{
  Record("audio_StopHandle %d", channel);
  return 0;
}

int audio_SetHandleParamA(int channel, int pan)
{
  Record("audio_SetHandleParamA %d %d", channel, pan);
  return 0;
}

int audio_SetHandleParamB(int channel, int volume)
{
  Record("audio_SetHandleParamB %d %d", channel, volume);
  return 0;
}

int audio_SetIdParamA(int id, int pan)
{
  Record("audio_SetIdParamA %d %d", id, pan);
  return 0;
}

int audio_SetIdParamB(int id, int volume)
{
  Record("audio_SetIdParamB %d %d", id, volume);
  return 0;
}

// The time is logged with two decimals: a fade of 0.5 seconds on id 12 gives "audio_FadeOutId 12
// 0.50".
int audio_FadeOutId(int id, float seconds)
{
  Record("audio_FadeOutId %d %.2f", id, seconds);
  return 1;
}

int audio_FadeOutHandle(int channel, float seconds)
{
  Record("audio_FadeOutHandle %d %.2f", channel, seconds);
  return 1;
}

int audio_FadeId(int id, int target, float seconds)
{
  Record("audio_FadeId %d %d %.2f", id, target, seconds);
  return 1;
}

int audio_StopAll()
{
  Record("audio_StopAll");
  return 1;
}

int audio_StopAllVoices()
{
  Record("audio_StopAllVoices");
  return 1;
}

int audio_LoadBank(int bankIndex)
{
  Record("audio_LoadBank %d", bankIndex);
  // Looks the bank up with find, which adds no entry for a bank that was never set. After
  // SetBankResult(3, 0), bank 3 answers 0 and bank 4 still answers 1.
  const auto it = s_bankResults.find(bankIndex);
  return it == s_bankResults.end() ? 1 : it->second;
}

int audio_ClearBanks(int kind)
{
  Record("audio_ClearBanks %d", kind);
  return 1;
}

int audio_SetMasterVolume(int level)
{
  Record("audio_SetMasterVolume %d", level);
  return 1;
}

int audio_SetOutputLevels(float, float)
{
  return 1;
}

// ---- the simulation's sounds: speakers, hits, engines, announcer ------------------------------

uint32_t audio_AddSpeaker(const float*, int id, int mode, float volume, float range, float level)
{
  // A refusal is logged with the id alone and returns 0, the value that audio_FreeSpeaker ignores.
  if (s_speakersFree <= 0)
  {
    Record("audio_AddSpeaker %d refused", id);
    return 0;
  }
  --s_speakersFree;
  // Handles count up from 1 and are not used again. With one free speaker, the first add returns 1
  // and a second is refused; after freeing 1, the next add returns 2.
  ++s_speakersGiven;
  Record("audio_AddSpeaker %d %d %.1f %.0f %.2f = %u", id, mode, static_cast<double>(volume),
         static_cast<double>(range), static_cast<double>(level), s_speakersGiven);
  return s_speakersGiven;
}

void audio_FreeSpeaker(uint32_t handle)
{
  // A refused speaker has handle 0. Without this test, freeing it would raise the free count for a
  // speaker that was never given out.
  if (!handle)
    return;
  ++s_speakersFree;
  Record("audio_FreeSpeaker %u", handle);
}

void audio_PlayObjectHit(WorldOb*, int hitKind)
{
  Record("audio_PlayObjectHit %d", hitKind);
}

void audio_UpdateEngine(int channel, int volume, int pitch, int third)
{
  Record("audio_UpdateEngine %d %d %d %d", channel, volume, pitch, third);
}

// The ending "player" tells this overload's lines from those of the one without a player.
void audio_UpdateEngine(int channel, int volume, int pitch, int third, int player)
{
  Record("audio_UpdateEngine %d %d %d %d player %d", channel, volume, pitch, third, player);
}

void audio_SetEngineMode(int channel)
{
  Record("audio_SetEngineMode %d", channel);
}

void audio_StartCountdownPause()
{
  Record("audio_StartCountdownPause");
}

void audio_HullHit(const GameColl*, const GameColl*, float intensity)
{
  Record("audio_HullHit %.2f", static_cast<double>(intensity));
}

void audio_BoatHitBoat(const GameColl*, const GameColl*, float intensity)
{
  Record("audio_BoatHitBoat %.2f", static_cast<double>(intensity));
}

void audio_BoatHitObject(const GameColl*, int collisionClass, int softHit, float volume)
{
  // The volume has three decimals here, where the other hit sounds log two for their intensity.
  Record("audio_BoatHitObject %d %d %.3f", collisionClass, softHit, static_cast<double>(volume));
}

void audio_Announce(int line)
{
  Record("audio_Announce %d", line);
}

void audio_PickupSound()
{
  Record("audio_PickupSound");
}

// ---- sound driver ----------------------------------------------------------------------------

void audio_driver_Update() {}

// Recorded, while audio_driver_Update leaves no trace in the log.
void audio_driver_StopStreamVoice()
{
  Record("audio_driver_StopStreamVoice");
}
