// MC_Sound.cpp -- the sound-call interpreter.
#include "framework/source/MC_Sound.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>

namespace MC
{
const SoundCallRecord* Sound65::s_soundCallIndex[SOUND_CALLS];
CSound Sound65::s_channels[SOUND_CALLS];
int Sound65::s_talkQueue[16];
int Sound65::s_talkHead = 0;
int Sound65::s_talkTail = 0;
int Sound65::s_exclusiveSlots[4];
Sound65* Sound65::s_pInstance = nullptr;
bool Sound65::s_bPaused = false;

namespace
{
// Deepest chain of aliases, random calls and chained starts a table may build; a deeper one is a
// cycle in the table and is cut off with a trace.
constexpr int MAX_CALL_DEPTH = 8;

struct EndEntry
{
  uint32_t event;
  int call;
  uint32_t generation;
};
struct
{
  EndEntry entries[10];
  int count = 1;
  bool initialised = false;
} s_endNotifier;
} // namespace

Sound65::Sound65()
{
  s_pInstance = this;
  for (auto& entry : s_soundCallIndex)
    entry = nullptr;
  Sound65::Reset();
}

void Sound65::LoadSoundTable()
{
  assert(0);
}

void Sound65::Reset()
{
  for (auto& slot : m_fades)
    slot = FadeSlot{};
  s_talkHead = s_talkTail = 0;
  StopAllSounds();
  m_pMusic = nullptr;
  m_nTalkCall = 0;
  s_bPaused = false;
  m_nShiftCurrent[0] = m_nShiftCurrent[1] = -1;
  m_nShiftTarget[0] = m_nShiftTarget[1] = -1;
  m_nMusicLevel = 15;
  m_nSystemPriority = 0;
  m_bMusicLevelApplies = 0;
}

void Sound65::SetSoundTable(const SoundCallRecord* table)
{
  for (const SoundCallRecord* r = table; r && r->call != SOUND_TABLE_END; r++)
  {
    if (!Valid(int(r->call)))
    {
      SoundTrace("Sound table record for call %u ignored\n", r->call);
      continue;
    }
    if (s_soundCallIndex[r->call])
      continue;
    s_soundCallIndex[r->call] = r;
    if (r->action >= SC_NONE_1 && r->action <= SC_NONE_12)
      PreloadSample(int(r->call), r->action == SC_PLAY_ONCE_RAW);
  }
  Reset();
}

const SoundCallRecord* Sound65::FindSoundCall(int n)
{
  if (!Valid(n))
  {
    SoundTrace("Sound call %d out of range ignored\n", n);
    return nullptr;
  }
  if (s_soundCallIndex[n])
    return s_soundCallIndex[n];
  SoundTrace("Unknown sound call $%02x(%d)(0%o)\n", n, n, n);
  s_soundCallIndex[n] = s_soundCallIndex[255];
  return nullptr;
}

void Sound65::SoundCall(int n)
{
  const SoundCallRecord* record = FindSoundCall(n);
  if (!record)
    return;
  if (m_depth >= MAX_CALL_DEPTH)
  {
    SoundTrace("Sound call %d nested too deeply: the table calls itself\n", n);
    return;
  }
  m_depth++;
  DoSoundCall(n, record, int(record->action));
  m_depth--;
}

void Sound65::PreloadSample(int n, bool raw)
{
  if (!Valid(n) || s_channels[n].HasBuffer())
    return;
  const SoundCallRecord* r = s_soundCallIndex[n];
  if (!r || !r->file)
    return;
  // A chain may name any call as its follower; only some actions keep a file name in the record.
  const uint32_t a = r->action;
  if ((a >= SC_KILL && a <= SC_STOP_ALL_BUT_TALK && a != SC_MUSIC_ONCE) ||
      (a >= SC_RANDOM && a <= SC_KILL_LIST))
  {
    SoundTrace("Sound %d: action %u has no sample to load\n", n, a);
    return;
  }
  const std::string path =
      std::string(GetSoundDirectory()) + reinterpret_cast<const char*>(r->file);
  if (raw ? s_channels[n].LoadRaw(path) : s_channels[n].LoadWav(path))
    s_channels[n].m_nCall = n;
}

bool Sound65::IsPriorityAllowed(const SoundCallRecord* record) const
{
  return record->priority >= m_nSystemPriority && IsSoundEnabled();
}

void Sound65::StopCall(int n)
{
  if (Valid(n))
    s_channels[n].Stop();
  else
    SoundTrace("Stop of call %d out of range ignored\n", n);
}

void Sound65::StartFade(CSound* channel, int delay)
{
  if (!channel)
    return;
  FadeSlot* slot = nullptr;
  for (auto& s : m_fades)
    if (s.pChannel == channel)
      slot = &s;
  for (auto& s : m_fades)
    if (!slot && !s.pChannel)
      slot = &s;
  if (!slot)
    return;
  slot->pChannel = channel;
  slot->nCountdown = slot->nDelay = delay;
  slot->nFinal = 80;
  slot->nStep = 1;
  slot->nLevel = channel->GetVolume();
  slot->nGeneration = channel->m_nGeneration;
}

void Sound65::CancelFade(int n)
{
  for (auto& s : m_fades)
    if (s.pChannel == &s_channels[n])
    {
      if (s.nGeneration == s.pChannel->m_nGeneration)
        s.pChannel->Stop();
      s = FadeSlot{};
    }
}

void Sound65::UpdateFade(FadeSlot& slot)
{
  if (!slot.pChannel)
    return;
  if (slot.pChannel->m_nGeneration != slot.nGeneration)
  {
    slot = FadeSlot{};
    return;
  }
  if (--slot.nCountdown != -1)
    return;
  slot.nCountdown = slot.nDelay;
  slot.nLevel += slot.nStep;
  slot.pChannel->SetVolume(slot.nLevel);
  if (slot.nLevel >= slot.nFinal)
  {
    slot.pChannel->Stop();
    slot = FadeSlot{};
  }
}

void Sound65::StopMusic()
{
  if (m_pMusic)
    m_pMusic->Stop();
  m_pMusic = nullptr;
}

void Sound65::PlayMusic(int n, const SoundCallRecord* r, bool looped)
{
  if (!IsPriorityAllowed(r))
    return;
  if (m_pMusic)
    m_pMusic->Stop();
  m_pMusic = &s_channels[n];
  if (r->file)
    m_pMusic->Stream(std::string(GetSoundDirectory()) + reinterpret_cast<const char*>(r->file),
                     looped);
  if (r->param != 0)
  {
    m_pMusic->SetVolume((15 - m_nMusicLevel) * 2);
    m_bMusicLevelApplies = 1;
  }
  else
  {
    m_pMusic->SetVolume(0);
    m_bMusicLevelApplies = 0;
  }
}

void Sound65::UpdateShiftFrequency(int i)
{
  SetFrequency(SHIFT_CALL_BASE + i, m_nShiftCurrent[i] * 5512 / 120);
}

void Sound65::TalkPush(int n)
{
  s_talkQueue[s_talkHead] = n;
  s_talkHead = (s_talkHead + 1) % 16;
  if (s_talkHead == s_talkTail)
    s_talkTail = (s_talkTail + 1) % 16;
}

void Sound65::Chain(int n, const SoundCallRecord* r, int action)
{
  StopCall(n);
  StopCall(r->param);
  if (!IsPriorityAllowed(r))
    return;
  PreloadSample(n, false);
  if (action == SC_CHAIN_PRELOAD)
    PreloadSample(r->param, false);
  CSound& channel = s_channels[n];
  channel.MakeNotifier();
  DoSoundCall(n, r, SC_PLAY_ONCE);
  const uint32_t event = channel.m_hEvent;
  if (!event)
    return;
  if (!s_endNotifier.initialised)
  {
    s_endNotifier.initialised = true;
    s_endNotifier.count = 1;
    s_endNotifier.entries[0] = {CreateEvent(), 0, 0};
    SetMixDoneCallback(&Sound65::OnMixDone);
  }
  if (s_endNotifier.count >= 10)
    return;
  for (int i = 1; i < s_endNotifier.count; i++)
    if (s_endNotifier.entries[i].event == event)
    {
      s_endNotifier.entries[i].generation = channel.m_nGeneration;
      return;
    }
  s_endNotifier.entries[s_endNotifier.count++] = {event, n, channel.m_nGeneration};
  if (s_endNotifier.entries[0].event)
    SetEvent(s_endNotifier.entries[0].event);
}

void Sound65::OnMixDone(int)
{
  if (!s_endNotifier.initialised)
    return;
  uint32_t handles[10];
  for (int i = 0; i < s_endNotifier.count; i++)
    handles[i] = s_endNotifier.entries[i].event;
  for (;;)
  {
    const uint32_t i = WaitForMultipleObjects(uint32_t(s_endNotifier.count), handles, false, 0);
    if (i == 0xFFFFFFFFu)
      break;
    const EndEntry& entry = s_endNotifier.entries[i];
    if (!s_bPaused && entry.call != 0 && s_pInstance)
      s_pInstance->OnCallEnded(entry.call, entry.generation);
  }
}

void Sound65::OnCallEnded(int n, uint32_t generation)
{
  CSound& channel = s_channels[n];
  if (channel.m_nGeneration != generation || channel.m_nPlayState != 1)
    return;
  if (const SoundCallRecord* r = s_soundCallIndex[n])
    SoundCall(r->param);
}

void Sound65::DoSoundCall(int n, const SoundCallRecord* r, int action)
{
  if (!Valid(n) || !r)
    return;
  CSound& channel = s_channels[n];
  switch (action)
  {
  case SC_PLAY_ONCE_RAW:
  case SC_PLAY_ONCE_WAV:
  case SC_PLAY_ONCE:
    if (IsPriorityAllowed(r))
    {
      PreloadSample(n, false);
      channel.PlayOnceFromStart();
    }
    break;
  case SC_PLAY_LOOP:
    if (IsPriorityAllowed(r))
    {
      PreloadSample(n, false);
      channel.PlayLoopFromStart();
    }
    break;
  case SC_PLAY_ONCE_LEFT:
  case SC_PLAY_ONCE_RIGHT:
  case SC_PLAY_LOOP_LEFT:
  case SC_PLAY_LOOP_RIGHT:
    PreloadSample(n, false);
    channel.SetChannelMask(action == SC_PLAY_ONCE_LEFT || action == SC_PLAY_LOOP_LEFT ? 1 : 2);
    DoSoundCall(n, r, action <= SC_PLAY_ONCE_RIGHT ? SC_PLAY_ONCE : SC_PLAY_LOOP);
    break;
  case SC_TALK:
    if (!IsPriorityAllowed(r))
      break;
    if (m_nTalkCall != 0 && s_channels[m_nTalkCall].IsPlaying())
      TalkPush(n);
    else
    {
      DoSoundCall(n, r, SC_PLAY_ONCE);
      m_nTalkCall = n;
    }
    break;
  case SC_KILL_AND_PLAY:
    StopCall(r->param);
    DoSoundCall(n, r, SC_PLAY_ONCE);
    break;
  case SC_STREAM_ONCE:
    if (!IsPriorityAllowed(r))
      break;
    channel.Stop();
    CancelFade(n);
    channel.SetVolume(0);
    if (r->file)
      channel.Stream(std::string(GetSoundDirectory()) + reinterpret_cast<const char*>(r->file),
                     false);
    break;
  case SC_MUSIC_LOOP:
  case SC_MUSIC_ONCE:
    PlayMusic(n, r, action == SC_MUSIC_LOOP);
    break;
  case SC_KILL:
    StopCall(r->param);
    break;
  case SC_KILL_TWO:
    StopCall(r->param);
    StopCall(int(r->file));
    break;
  case SC_ALIAS:
    SoundCall(r->param);
    break;
  case SC_FADE:
    if (Valid(r->param))
      StartFade(&s_channels[r->param], 1);
    break;
  case SC_MUSIC_FADE:
    if (m_pMusic && (r->param == -1 || (Valid(r->param) && m_pMusic == &s_channels[r->param])))
    {
      StartFade(m_pMusic, 1);
      m_pMusic = nullptr;
    }
    break;
  case SC_MUSIC_STOP:
    StopMusic();
    break;
  case SC_MUSIC_LEVEL:
    m_nMusicLevel = r->param;
    if (m_pMusic && m_bMusicLevelApplies)
      m_pMusic->SetVolume((15 - m_nMusicLevel) * 2);
    break;
  case SC_TALK_STOP:
    if (m_nTalkCall)
      s_channels[m_nTalkCall].Stop();
    s_talkHead = s_talkTail = 0;
    break;
  case SC_SET_PRIORITY:
    m_nSystemPriority = r->param;
    break;
  case SC_CLEAR_PRIORITY:
    m_nSystemPriority = 0;
    break;
  case SC_HIGH_PRIORITY:
    m_nSystemPriority = 60;
    break;
  case SC_RESET:
    Reset();
    break;
  case SC_STOP_ALL_BUT_TALK:
    s_talkHead = s_talkTail = 0;
    for (int k = 0; k < SOUND_CALLS; k++)
      if (k != m_nTalkCall || m_nTalkCall == 0)
        s_channels[k].Stop();
    break;
  case SC_SLOT_LOOP:
  case SC_SLOT_ONCE:
  case SC_SLOT_FADE:
  {
    if (r->param < 0 || r->param > 3)
    {
      SoundTrace("Sound %d: exclusive slot %d out of range ignored\n", n, r->param);
      break;
    }
    int& slot = s_exclusiveSlots[r->param];
    if (action == SC_SLOT_FADE)
    {
      if (slot)
        StartFade(&s_channels[slot], 1);
      break;
    }
    if (slot)
      s_channels[slot].Stop();
    slot = n;
    DoSoundCall(n, r, action == SC_SLOT_LOOP ? SC_PLAY_LOOP : SC_PLAY_ONCE);
    break;
  }
  case SC_CHAIN_PRELOAD:
  case SC_CHAIN:
    if (!Valid(r->param))
    {
      SoundTrace("Sound %d: chained call %d out of range ignored\n", n, r->param);
      break;
    }
    Chain(n, r, action);
    break;
  case SC_RANDOM:
  {
    const int base = int(r->file), count = r->param;
    if (count <= 0 || base < 0 || base + count > SOUND_CALLS)
    {
      SoundTrace("Sound %d: random range %d+%d out of range ignored\n", n, base, count);
      break;
    }
    const int pick = ((std::rand() & 0xFF) * count) >> 8;
    for (int k = base; k < base + count; k++)
      s_channels[k].Stop();
    SoundCall(base + pick);
    break;
  }
  case SC_FADE_DELAY:
    if (Valid(r->param))
      StartFade(&s_channels[r->param], int(r->file));
    break;
  case SC_KILL_LIST:
    SoundTrace("Sound %02x(%d) kills a list\n", n, n);
    if (r->file)
      for (const unsigned char* p = reinterpret_cast<const unsigned char*>(r->file); *p; p++)
      {
        SoundTrace("[%02x]", *p);
        StopCall(*p);
      }
    SoundTrace("\n");
    break;
  case SC_SHIFT_OFF:
  case SC_SHIFT_ON:
  {
    const int i = r->param >> 4;
    if (i < 0 || i > 1)
    {
      SoundTrace("Sound %d: pitch slide %d out of range ignored\n", n, i);
      break;
    }
    if (action == SC_SHIFT_OFF)
    {
      StopCall(SHIFT_CALL_BASE + i);
      m_nShiftCurrent[i] = -1;
      break;
    }
    const int level = (3 * (r->param & 15) + 15) * 8;
    if (m_nShiftCurrent[i] < 0)
    {
      SoundCall(SHIFT_CALL_BASE + i);
      s_channels[SHIFT_CALL_BASE + i].SetVolume(10);
      m_nShiftCurrent[i] = level;
      UpdateShiftFrequency(i);
    }
    m_nShiftTarget[i] = level;
    break;
  }
  default:
    break;
  }
}

void Sound65::Update()
{
  if (s_bPaused)
    return;
  for (auto& slot : m_fades)
    UpdateFade(slot);
  if (m_nTalkCall != 0 && !s_channels[m_nTalkCall].IsPlaying())
    m_nTalkCall = 0;
  if (m_nTalkCall == 0 && s_talkHead != s_talkTail)
  {
    const int n = s_talkQueue[s_talkTail];
    s_talkTail = (s_talkTail + 1) % 16;
    if (n != 0)
      SoundCall(n);
  }
  for (int i = 0; i < 2; i++)
  {
    if (m_nShiftCurrent[i] < 0)
      continue;
    const int before = m_nShiftCurrent[i];
    if (m_nShiftCurrent[i] < m_nShiftTarget[i])
      m_nShiftCurrent[i] = std::min(m_nShiftCurrent[i] + 10, m_nShiftTarget[i]);
    else if (m_nShiftCurrent[i] > m_nShiftTarget[i])
      m_nShiftCurrent[i] = std::max(m_nShiftCurrent[i] - 10, m_nShiftTarget[i]);
    if (m_nShiftCurrent[i] != before)
      UpdateShiftFrequency(i);
  }
}

void Sound65::StopAllSounds()
{
  s_talkHead = s_talkTail = 0;
  for (auto& channel : s_channels)
    channel.Stop();
}

void Sound65::SetVolume(int n, int volume)
{
  if (Valid(n))
    s_channels[n].SetVolume(int((uint32_t(volume) * 25u) >> 4)); // negative: huge, silent
}

void Sound65::SetFrequency(int n, int hertz)
{
  if (Valid(n))
    s_channels[n].SetFrequency(uint32_t(hertz));
}

void Sound65::PauseAll()
{
  s_bPaused = true;
  CSound::SetPlayLock(true);
  for (auto& channel : s_channels)
    channel.Pause();
}

void Sound65::ResumeAll()
{
  s_bPaused = false;
  CSound::SetPlayLock(false);
  for (auto& channel : s_channels)
    channel.Resume();
}

void Sound65::ReleaseAllSamples()
{
  for (auto& channel : s_channels)
    channel.Release();
}
} // namespace MC
