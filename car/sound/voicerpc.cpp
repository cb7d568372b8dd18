// voicerpc.cpp -- voice records onto the port server's voices: the cue and bank tables, the
// left/right split, the base pitch and its ramp, the end test and the bank loads.
#include <algorithm>
#include <cstring>

#include "car/sound/cues.h"
#include "car/sound/sndint.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

namespace sndint
{
namespace
{
// Turns voice records into batched commands for the port's sound voices. voicerpc_StartVoice
// resolves the cue to a sample, asks for a hardware voice and sends the play command; the volume,
// pan and pitch setters then just store values and mark the record, and voicerpc_UpdateVoice sends
// them as one change. voicerpc_IsPlaying decides when a sound has ended. The mono flag,
// loaded-bank list and clock are shared in s_out, and voicerpc_Reset must fill the bank table
// before banks are loaded.
struct OutputState
{
  uint8_t mono = 0;
  SoundBankRecord* loaded[cues::BANKS] = {};
  int loadedCount = 0;
  int32_t keepMark = -1;
  SecondsReader seconds = ps2GetSeconds;
};
OutputState s_out;

// Hardware voices are numbered across two cores, 24 to the first: 30 is core 1, voice 6.
uint32_t Core(int hw)
{
  return hw >= 24 ? 1u : 0u;
}

uint32_t VoiceOf(int hw)
{
  return static_cast<uint32_t>(hw >= 24 ? hw - 24 : hw);
}

// Pan runs from 0 to 1 here, and neither side's share drops below a tenth: at volume and effects
// level 1, pan 0 gives 16383 left and 1638 right, pan 0.5 gives 8191 on both.
void Volumes(const VoiceRecord* r, uint32_t* left, uint32_t* right)
{
  const float v = r->volume * g_seq.effects.level;
  const float p = s_out.mono ? 0.5f : r->pan;
  *left = static_cast<uint32_t>(16383.0f * v * std::max(1.0f - p, 0.1f));
  *right = static_cast<uint32_t>(16383.0f * v * std::max(p, 0.1f));
}

void KeyOff(VoiceRecord* r)
{
  const SndVoiceKeyOff off{Core(r->hardware), VoiceOf(r->hardware)};
  eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &off);
  sndVoiceSetState(r->hardware, 2);
  // Marks the record as having no hardware voice, so later steps send it no more commands.
  r->hardware = -1;
}

bool Loops(const VoiceRecord* r)
{
  return r->cue >= 0 && r->cue < SOUND_CUES && CueLoopFlags[static_cast<size_t>(r->cue)];
}
} // namespace

SoundBankRecord SoundBankTable[9];

void voicerpc_Reset()
{
  for (int i = 0; i < cues::BANKS; ++i)
  {
    SoundBankRecord& b = SoundBankTable[i];
    b = {};
    std::strncpy(b.name, cues::BANK_TABLE[i].name, sizeof(b.name));
    b.firstCue = cues::BANK_TABLE[i].firstCue;
    b.lastCue = cues::BANK_TABLE[i].lastCue;
    b.bank = static_cast<uint8_t>(i);
  }
  s_out.mono = 0;
  s_out.loadedCount = 0;
  s_out.keepMark = -1;
}

// The integer steps truncate: 44100 gives 3763, 22050 gives 2048 and then 1881. The rate has to
// stay below 1048576 or the first product overflows 32 bits.
uint32_t voicerpc_BasePitch(uint32_t rate)
{
  return (((rate * 4096) / 44100) * 3763) >> 12;
}

void voicerpc_SetSecondsSource(SecondsReader reader)
{
  s_out.seconds = reader ? reader : ps2GetSeconds;
}

float voicerpc_Seconds()
{
  return s_out.seconds();
}

bool voicerpc_StartVoice(VoiceRecord* r, float volume, float pan)
{
  int32_t id =
      r->cue >= 0 && r->cue < SOUND_CUES ? SoundCueTable[static_cast<size_t>(r->cue)] : cues::NONE;
  if (id == cues::NONE)
    id = cues::Id(0, Loops(r) ? cues::FALLBACK_LOOP : cues::FALLBACK_ONE_SHOT);
  SoundBankSlot* slot = nullptr;
  const SoundEntry* entry = sndGetSound(static_cast<uint32_t>(id), &slot);
  r->startTime = voicerpc_Seconds();
  // A sample no bank holds plays silently and ends by its (zero) length.
  r->length = entry ? static_cast<float>(entry->word[3]) / 1000.0f : 0.0f;
  r->basePitch = entry ? voicerpc_BasePitch(entry->word[2]) : 0;
  // With -1 the record still starts, but silent, and is timed by its length.
  r->hardware = entry ? sndAllocVoice(1) : -1;
  // Callers give pan from -1 to 1; it is kept as 0 to 1, so -1 becomes 0 and 0 becomes 0.5.
  const double p = 0.5 + static_cast<double>(pan) / 2.0;
  r->volume = volume;
  r->pan = static_cast<float>(p);
  if (r->hardware >= 0)
  {
    uint32_t left, right;
    Volumes(r, &left, &right);
    const SndVoicePlay play{Core(r->hardware),
                            VoiceOf(r->hardware),
                            slot->spuAddress + entry->word[6],
                            r->basePitch,
                            left,
                            right,
                            1};
    eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &play);
  }
  r->pitchTarget = r->pitchCurrent = 1.0f;
  r->changed = 0;
  r->started = 1;
  return true;
}

void voicerpc_UpdateVoice(VoiceRecord* r)
{
  if (r->pitchTarget != r->pitchCurrent)
  {
    // Pitch moves by at most 0.1 per update: going from 1.0 to 1.25 takes three, at about 1.1, 1.2
    // and 1.25.
    r->pitchCurrent += std::clamp(r->pitchTarget - r->pitchCurrent, -0.1f, 0.1f);
    r->changed = 1;
  }
  // The effects level is part of the computed volume, so a fade has to resend voices whose own
  // values did not change.
  if (g_seq.effects.changed)
    r->changed = 1;
  if (!r->changed)
    return;
  if (r->hardware >= 0)
  {
    uint32_t left, right;
    Volumes(r, &left, &right);
    const SndVoiceChange change{
        Core(r->hardware), VoiceOf(r->hardware),
        static_cast<uint32_t>(static_cast<float>(r->basePitch) * r->pitchCurrent), left, right};
    eeRpcSendCommand(SND_CMD_CHANGE | RPC_CMD_BATCH, &change);
  }
  r->changed = 0;
}

bool voicerpc_StopVoice(VoiceRecord* r)
{
  if (r->hardware >= 0)
    KeyOff(r);
  voice_ClearSlot(r);
  return true;
}

// Looping cues last until stopped. Others count as playing for their length plus 0.02 seconds,
// then until their hardware voice's end flag is set; without a hardware voice, time alone decides.
// The call that sees the flag also keys the voice off, and later calls still answer false.
bool voicerpc_IsPlaying(VoiceRecord* r)
{
  if (Loops(r))
    return true;
  if (voicerpc_Seconds() - r->startTime <= r->length + 0.02f)
    return true;
  if (r->hardware < 0)
    return false;
  const uint32_t ended = eeRpcGetStatus().endFlags[Core(r->hardware)];
  if (((ended >> VoiceOf(r->hardware)) & 1) == 0)
    return true;
  KeyOff(r);
  return false;
}

void voicerpc_SetVolume(VoiceRecord* r, float v)
{
  r->volume = v;
  r->changed = 1;
}

void voicerpc_SetPan(VoiceRecord* r, float v)
{
  r->pan = 0.5f + v / 2.0f;
  r->changed = 1;
}

void voicerpc_SetElevation(VoiceRecord* r, float v)
{
  r->elevation = v;
  r->changed = 1;
}

void voicerpc_SetPitch(VoiceRecord* r, float v)
{
  r->pitchTarget = v;
  r->changed = 1;
}

void voicerpc_SetMonoFlag(int flag)
{
  s_out.mono = static_cast<uint8_t>(flag);
}

int voicerpc_GetMonoFlag()
{
  return s_out.mono;
}

// The loaded flag keeps a bank from being loaded or listed twice. A kept load moves keepMark to
// the bank count reached after it.
void voicerpc_LoadBank(SoundBankRecord* bank, int keep)
{
  if (g_soundOff || bank->loaded)
    return;
  sndLoadBank(bank->bank, 0, 0);
  bank->loaded = 1;
  bank->keep = static_cast<uint8_t>(keep);
  if (s_out.loadedCount < cues::BANKS)
    s_out.loaded[s_out.loadedCount++] = bank;
  if (keep)
    s_out.keepMark = sndGetBankCount();
}

int voicerpc_LoadedCount()
{
  return s_out.loadedCount;
}

int32_t voicerpc_KeepMark()
{
  return s_out.keepMark;
}
} // namespace sndint

void sound_ReleaseModeBanks() {}

void sound_LoadModeBank(sndint::SoundBankRecord*, int) {}
