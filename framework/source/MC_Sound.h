// MC_Sound.h -- the sound-call interpreter: per-game tables of sound-call records that start,
// stop, fade, queue, chain and re-pitch recorded samples, one channel per call number.
#pragma once

#include "framework/source/MC_CSound.h"

#include <cstdint>

namespace MC
{
constexpr int SOUND_CALLS = 512;
constexpr uint32_t SOUND_TABLE_END = 0xFFFFFFFFu;

// What a sound call does (SoundCallRecord::action). Several codes share one behaviour: those
// carry the behaviour's name with a suffix. Codes 1 to 12 are preloaded when the table is set.
enum SoundCallAction
{
  SC_NONE = 0,
  SC_NONE_1 = 1,        // nothing, but preloaded
  SC_PLAY_ONCE_RAW = 2, // SC_PLAY_ONCE, preloaded as raw 16-bit mono PCM
  SC_PLAY_ONCE_WAV = 3, // SC_PLAY_ONCE, preloaded as WAV
  SC_PLAY_ONCE = 4,
  SC_PLAY_LOOP = 5,
  SC_PLAY_ONCE_LEFT = 6,
  SC_PLAY_ONCE_RIGHT = 7,
  SC_PLAY_LOOP_LEFT = 8,
  SC_PLAY_LOOP_RIGHT = 9,
  SC_TALK = 10,
  SC_KILL_AND_PLAY = 11,
  SC_NONE_12 = 12, // nothing, but preloaded
  SC_STREAM_ONCE = 13,
  SC_MUSIC_LOOP = 14,
  SC_KILL = 15,
  SC_KILL_TWO = 16,
  SC_ALIAS = 17,
  SC_FADE = 18,
  SC_MUSIC_ONCE = 19,
  SC_MUSIC_FADE = 20,
  SC_MUSIC_STOP = 21,
  SC_MUSIC_LEVEL = 22,
  SC_TALK_STOP = 23,
  SC_SET_PRIORITY = 24,
  SC_CLEAR_PRIORITY = 25,
  SC_HIGH_PRIORITY = 26,
  SC_RESET = 27,
  SC_STOP_ALL_BUT_TALK = 28,
  SC_SLOT_LOOP = 29,
  SC_SLOT_ONCE = 30,
  SC_SLOT_FADE = 31,
  SC_CHAIN_PRELOAD = 32,
  SC_CHAIN = 33,
  SC_RANDOM = 34,
  SC_FADE_DELAY = 35,
  SC_KILL_LIST = 36,
  SC_SHIFT_OFF = 37,
  SC_SHIFT_ON = 38,
  SC_ACTION_COUNT = 39, // this and above: SC_NONE
};

// Actions 37 and 38 slide the pitch of these calls (slide 0 and 1).
constexpr int SHIFT_CALL_BASE = 192;

struct SoundCallRecord
{
  uint32_t call;
  uintptr_t file; // file name, second call number or kill list, by action
  uint32_t action;
  int32_t param;
  int32_t priority;
};

struct FadeSlot
{
  CSound* pChannel = nullptr;
  int nLevel = 0;
  int nCountdown = 0;
  int nFinal = 80;
  int nStep = 1;
  int nDelay = 0;
  uint32_t nGeneration = 0;
};

class Sound65
{
public:
  Sound65();
  virtual void Update();
  virtual void DoSoundCall(int n, const SoundCallRecord* record, int action);
  virtual const char* GetSoundDirectory() { return "Sound\\"; }
  virtual ~Sound65() = default;
  virtual void LoadSoundTable();
  virtual void Reset();

  void SetSoundTable(const SoundCallRecord* table);
  void SoundCall(int n);
  const SoundCallRecord* FindSoundCall(int n);
  void StopAllSounds();
  void SetVolume(int n, int volume);
  void SetFrequency(int n, int hertz);
  void PauseAll();
  void ResumeAll();
  void EnableSound(bool on) { SetSoundEnabled(on); }
  static void ReleaseAllSamples();
  static CSound& Channel(int n) { return s_channels[n]; }
  static void OnMixDone(int);

  FadeSlot m_fades[5];
  int32_t m_nTalkCall = 0;
  int32_t m_nSystemPriority = 0;
  int32_t m_nMusicLevel = 15;
  int32_t m_bMusicLevelApplies = 0;
  CSound* m_pMusic = nullptr;
  int32_t m_nShiftCurrent[2] = {-1, -1};
  int32_t m_nShiftTarget[2] = {-1, -1};

private:
  static bool Valid(int n) { return n >= 0 && n < SOUND_CALLS; }
  void PreloadSample(int n, bool raw);
  bool IsPriorityAllowed(const SoundCallRecord* record) const;
  void StopCall(int n);
  void StartFade(CSound* channel, int delay);
  void CancelFade(int n);
  void StopMusic();
  void PlayMusic(int n, const SoundCallRecord* record, bool looped);
  void UpdateShiftFrequency(int slide);
  void UpdateFade(FadeSlot& slot);
  void Chain(int n, const SoundCallRecord* record, int action);
  void OnCallEnded(int n, uint32_t generation);
  void TalkPush(int n);

  static const SoundCallRecord* s_soundCallIndex[SOUND_CALLS];
  static CSound s_channels[SOUND_CALLS];
  static int s_talkQueue[16];
  static int s_talkHead, s_talkTail;
  static int s_exclusiveSlots[4];
  static Sound65* s_pInstance;
  static bool s_bPaused;
  int m_depth = 0; // nested calls of this instance, bounded against table cycles
};
} // namespace MC
