// standins_audio.cpp -- STAND-IN of the audio manager and the sound driver: calls recorded,
// nothing played.
#include "boat/game/standins_audio.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace
{
// One line per recorded call, in call order, so a test can check sequence as well as content.
std::vector<std::string> s_log;
int s_callResult = 1;
// Holds only the banks given an answer by SetBankResult.
std::map<int, int> s_bankResults;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
__attribute__((format(printf, 1, 2))) void Record(const char* format, ...)
{
  // vsnprintf cuts a longer line at 127 characters and always ends it with a zero.
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  s_log.emplace_back(line);
}
} // namespace

namespace standin_audio
{
void Reset()
{
  s_log.clear();
  s_callResult = 1;
  s_bankResults.clear();
}

// Hands out the log itself, not a copy, so the caller may also clear it between steps.
std::vector<std::string>& Log()
{
  return s_log;
}

// With 0, audio_BoatHitObject leaves scrapePlaying at 0 and so calls the scrape again at every
// report it accepts.
void SetCallResult(int result)
{
  s_callResult = result;
}

void SetBankResult(int bankIndex, int result)
{
  s_bankResults[bankIndex] = result;
}
} // namespace standin_audio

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

// Not recorded, so a call in every frame does not bury the other lines.
int audio_Update()
{
  return 1;
}

// An impact of strength 0.5 on material 0 arrives here as "audio_Call 6 127 200 4 119", right
// after "audio_StopId 6".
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

// With nothing ever playing, the repeat checks in audio_PlayObjectHit and audio_HullHit never hold
// a sound back.
int audio_IsIdPlaying(int)
{
  return 0;
}

int audio_IsHandlePlaying(int)
{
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
  const auto it = s_bankResults.find(bankIndex);
  // Uses find instead of the index operator, which would add the missing bank with the answer 0.
  // After SetBankResult(22, 0) bank 22 gives 0 and the banks not set give 1.
  return it == s_bankResults.end() ? 1 : it->second;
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

void audio_driver_Update() {}

void audio_driver_StopStreamVoice()
{
  Record("audio_driver_StopStreamVoice");
}
