// sound.cpp -- instances, command slots and handles; the start-up and the per-update driver.
#include <algorithm>

#include "car/sound/sndint.h"
#include "port/audio_music.h"
#include "port/sound_rpc_ee.h"

// Turns sound requests into commands that run at once on pooled instances, and drives the update
// passes. A start leaves its instance waiting; the voice comes later, when sound_Update reaches
// sound_AssignVoices. Instances move between the free, voiced and waiting lists, and a handle
// joins the instance's index with a generation, so that one kept too long finds nothing. Handles
// resolve only after sound_Init has finished. With g_soundOff set, sound_Play and sound_PlayEx
// return 1 without touching the pool.
uint8_t g_soundOff = 0;

namespace sndint
{
SoundState g_snd;

namespace
{
ReverbReader s_reverbSource = nullptr;

float Clamp(float v, float lo, float hi)
{
  return std::min(std::max(v, lo), hi);
}

DList<SoundInstance>& ListOf(int32_t list)
{
  return list == LIST_VOICED ? g_snd.voiced : list == LIST_WAITING ? g_snd.waiting : g_snd.freeList;
}

SoundInstance* AllocInstance()
{
  SoundInstance* inst = g_snd.freeList.head;
  if (!inst)
    return nullptr;
  // The limit keeps the sign bit of the handle clear, so no handle can equal -1. With 6 index bits
  // it is 0x1FFFFFF, and the largest handle base is 0x1FFFFFE shifted by 6, or 0x7FFFFF80.
  const uint32_t gen = NextGeneration(&g_snd.generation, (~g_snd.mask) >> (g_snd.bits + 1));
  // The low bits keep the pool index: generation 3 and index 5 with 6 bits make 3 * 64 + 5 = 197.
  inst->handle = static_cast<SoundHandle>((gen << g_snd.bits) |
                                          (static_cast<uint32_t>(inst->handle) & g_snd.mask));
  // Negative means not voiced yet. sound_AssignVoices counts it down for waiting one-shots, and
  // VoiceStart replaces it with the start time.
  inst->timer = -1.0f;
  inst->emitter = nullptr;
  inst->sequence = nullptr;
  inst->volume = inst->pan = inst->elevation = 0.0f;
  inst->pitch = 1.0f;
  inst->voice = 0;
  MoveToList(inst, LIST_WAITING);
  return inst;
}

// A start posted and run: the handle the instance had when the command began, or -1 when no
// instance or command slot is free. A cue past the tables plays nothing.
SoundHandle PostStart(int cue, int tag, int mode, int priority, float volume, float pan,
                      float elevation, int kind, SoundEmitter* emitter)
{
  if (cue < 0 || cue >= SOUND_CUES)
    return SOUND_NONE;
  SoundCommand* cmd = AllocCommand();
  if (!cmd)
    return SOUND_NONE;
  SoundInstance* inst = AllocInstance();
  if (!inst)
  {
    // The command was never run, so clearing the mark is enough to return the slot.
    cmd->inUse = 0;
    return SOUND_NONE;
  }
  inst->kind = kind;
  inst->cue = cue;
  inst->tag = tag;
  inst->priority = static_cast<uint8_t>(priority);
  inst->state = INST_POSTED;
  inst->paused = 0;
  // Stands for the CMD_START below; ExecCommand takes it off again.
  inst->pending = 1;
  inst->looping = CueLoopFlags[static_cast<size_t>(cue)];
  inst->emitter = emitter;
  // Must come before the command runs: mode 2 can release the instance there and give the emitter
  // back.
  if (emitter)
    emitter->handle = inst->handle;
  // Copied now because a release during the command strips the generation. The caller then holds a
  // handle that finds nothing.
  const SoundHandle handle = inst->handle;
  cmd->type = CMD_START;
  cmd->instance = inst;
  cmd->a = mode;
  cmd->b = volume;
  cmd->c = pan;
  cmd->d = elevation;
  ExecCommand(cmd);
  return handle;
}

void Post(int8_t type, SoundInstance* inst, int32_t a, float fa, float b, float c, float d)
{
  SoundCommand* cmd = AllocCommand();
  // When all slots are taken the request is dropped and the instance stays unchanged.
  if (!cmd)
    return;
  if (inst)
    ++inst->pending;
  cmd->type = type;
  cmd->instance = inst;
  cmd->a = a;
  cmd->fa = fa;
  cmd->b = b;
  cmd->c = c;
  cmd->d = d;
  ExecCommand(cmd);
}

void Start(SoundCommand* cmd, SoundInstance* inst)
{
  inst->volume = cmd->b;
  inst->pan = cmd->c;
  inst->elevation = 0.0f;
  inst->pitch = 1.0f;
  // Mode 0 lets copies overlap. Otherwise a voiced sound with the same cue, tag and kind counts as
  // a copy: mode 2 keeps it and drops the new sound, other modes replace it. Copies still waiting
  // for a voice are not looked at.
  if (cmd->a != 0)
  {
    for (SoundInstance* old = g_snd.voiced.head; old; old = old->next)
    {
      if (old == inst || old->state == INST_RELEASED || old->cue != inst->cue ||
          old->tag != inst->tag || old->kind != inst->kind)
        continue;
      if (cmd->a == 2)
      {
        ReleaseInstance(inst);
        return;
      }
      voice_QueueStop(old->voice);
      ReleaseInstance(old);
      // The search has to end here, since releasing old can move it to the free list, where its
      // next link leads away from the voiced sounds.
      break;
    }
  }
  if (cmd->d != SOUND_KEEP)
    inst->elevation = cmd->d;
  inst->state = INST_WAITING;
}

void VoiceStart(SoundInstance* inst)
{
  const uint32_t voice = voice_QueueStart(inst->cue, inst->volume, inst->pan);
  // Without a voice the instance stays on the waiting list, and a later pass can try again.
  if (voice == 0)
    return;
  inst->voice = voice;
  MoveToList(inst, LIST_VOICED);
  // The queued start carries only volume and pan, so elevation and pitch follow separately when
  // they differ from their defaults.
  if (inst->elevation != 0.0f)
    voice_QueueSetElevation(voice, inst->elevation);
  if (inst->pitch != 1.0f)
    voice_QueueSetPitch(voice, inst->pitch);
  inst->state = INST_VOICED;
  // From here on the timer is the moment the voice began, which OrderKey and RankCallback measure
  // age from.
  inst->timer = sound_Now();
}

void SetParams(SoundCommand* cmd, SoundInstance* inst)
{
  // Values are stored in either case; a sound without a voice has them applied by VoiceStart
  // later.
  const bool voiced = inst->state == INST_VOICED;
  if (cmd->fa != SOUND_KEEP)
  {
    if (voiced)
      voice_QueueSetVolume(inst->voice, cmd->fa);
    inst->volume = cmd->fa;
  }
  if (cmd->b != SOUND_KEEP)
  {
    if (voiced)
      voice_QueueSetPan(inst->voice, cmd->b);
    inst->pan = cmd->b;
  }
  if (cmd->c != SOUND_KEEP)
  {
    if (voiced)
      voice_QueueSetElevation(inst->voice, cmd->c);
    inst->elevation = cmd->c;
  }
  if (cmd->d != SOUND_KEEP)
  {
    // A paused voice is held at pitch 0, so a new pitch is only stored here and CMD_RESUME_ALL
    // sends it.
    if (voiced && !inst->paused)
      voice_QueueSetPitch(inst->voice, cmd->d);
    inst->pitch = cmd->d;
  }
}

void ReleaseList(DList<SoundInstance>& list)
{
  for (SoundInstance* inst = list.head; inst;)
  {
    // Read first, as the release may put inst on the free list.
    SoundInstance* next = inst->next;
    ReleaseInstance(inst);
    inst = next;
  }
}
} // namespace

// Returns the current value and moves the counter on, skipping 0 at the wrap: a limit of 4 gives
// 1, 2, 3, 1. Generation 0 is left to released instances, whose handle is the bare index.
uint32_t NextGeneration(uint32_t* counter, uint32_t limit)
{
  const uint32_t used = *counter;
  *counter = used + 1 >= limit ? 1 : used + 1;
  return used;
}

void MoveToList(SoundInstance* inst, int32_t list)
{
  // Unlinking needs the old list number, so it comes before the field is overwritten.
  ListOf(inst->list).Remove(inst);
  inst->list = list;
  ListOf(list).PushHead(inst);
}

SoundInstance* FindInstance(SoundHandle handle)
{
  if (handle == SOUND_NONE || !g_snd.initialised)
    return nullptr;
  SoundInstance& inst = g_snd.instance[static_cast<uint32_t>(handle) & g_snd.mask];
  // The mask can reach past the pool: 96 instances need 7 bits, so indices 96 to 127 are refused
  // here. The list test is needed because a free instance's handle is its bare index, which a
  // small number such as 5 would match.
  if (&inst - g_snd.instance >= g_snd.instanceCount || inst.handle != handle ||
      inst.list == LIST_FREE)
    return nullptr;
  return &inst;
}

SoundCommand* AllocCommand()
{
  for (SoundCommand& c : g_snd.command)
    if (!c.inUse)
    {
      c = {};
      c.inUse = 1;
      return &c;
    }
  return nullptr;
}

void ReleaseInstance(SoundInstance* inst)
{
  // Makes handles held outside stale at once, even if the instance must linger for pending
  // commands.
  inst->handle = static_cast<SoundHandle>(static_cast<uint32_t>(inst->handle) & g_snd.mask);
  inst->state = INST_RELEASED;
  if (inst->kind == 1 && inst->emitter)
    GiveBackEmitter(inst->emitter);
  inst->emitter = nullptr;
  inst->sequence = nullptr;
  // With commands still pointing at it, the instance stays on its list in the released state;
  // ExecCommand completes the move when the last of them has run.
  if (inst->pending == 0)
    MoveToList(inst, LIST_FREE);
}

void ExecCommand(SoundCommand* cmd)
{
  SoundInstance* inst = cmd->instance;
  if (inst)
  {
    // Counted off before the release test below, so the last pending command finds 0 and can free
    // the instance.
    if (inst->pending > 0)
      --inst->pending;
    if (inst->state == INST_RELEASED)
    {
      // The command is dropped. Releasing a second time does no harm, as the emitter is already
      // cleared, and it moves the instance to the free list once nothing is pending.
      ReleaseInstance(inst);
      cmd->inUse = 0;
      return;
    }
  }
  switch (cmd->type)
  {
  case CMD_PLAY_MUSIC:
    // A stream starts only while none is set, so changing the music takes CMD_STOP_MUSIC first.
    if (cmd->a != g_snd.musicStream && g_snd.musicStream < 0)
    {
      g_snd.musicStream = cmd->a;
      musicPlay(cmd->a, static_cast<int>(cmd->b));
    }
    break;
  case CMD_STOP_MUSIC:
    if (g_snd.musicStream >= 0)
      musicRequestStop();
    g_snd.musicStream = -1;
    break;
  case CMD_START:
    Start(cmd, inst);
    break;
  case CMD_VOICE_START:
    VoiceStart(inst);
    break;
  case CMD_SET_PARAMS:
    SetParams(cmd, inst);
    break;
  case CMD_VOICE_LOST:
    voice_QueueStop(inst->voice);
    // A loop goes back to waiting and may be voiced again; a one-shot ends here.
    if (inst->looping)
    {
      inst->state = INST_WAITING;
      MoveToList(inst, LIST_WAITING);
    }
    else
      ReleaseInstance(inst);
    break;
  case CMD_STOP:
    if (inst->state == INST_VOICED)
      voice_QueueStop(inst->voice);
    ReleaseInstance(inst);
    break;
  case CMD_STOP_ALL:
    // Sequences are marked first, so that the next update ends them and does not start their next
    // cue.
    CancelSequences();
    voice_StopAll();
    ReleaseList(g_snd.voiced);
    ReleaseList(g_snd.waiting);
    break;
  case CMD_PAUSE_ALL:
    for (SoundInstance* i = g_snd.voiced.head; i; i = i->next)
    {
      // Pausing sets the voice's pitch to 0 and leaves the instance's own pitch alone, which is
      // the value to resume with.
      voice_QueueSetPitch(i->voice, 0.0f);
      i->paused = 1;
    }
    for (SoundInstance* i = g_snd.waiting.head; i; i = i->next)
      i->paused = 1;
    break;
  case CMD_RESUME_ALL:
    for (SoundInstance* i = g_snd.voiced.head; i; i = i->next)
      if (i->paused)
      {
        i->paused = 0;
        // Also brings in a pitch that was set during the pause.
        voice_QueueSetPitch(i->voice, i->pitch);
      }
    for (SoundInstance* i = g_snd.waiting.head; i; i = i->next)
      i->paused = 0;
    break;
  case CMD_VOLUME_FADE:
    // B holds seconds and becomes milliseconds, so 0.5 turns into 500. C and D select the music
    // and the effects volume.
    sound_StartVolumeFade(static_cast<uint32_t>(1000.0f * cmd->b), cmd->fa,
                          static_cast<uint8_t>(cmd->c), static_cast<uint8_t>(cmd->d));
    break;
  case CMD_MONO:
    voice_QueueMonoFlag(cmd->a);
    break;
  default:
    break;
  }
  cmd->inUse = 0;
}

SoundHandle Play3DStart(SoundEmitter* emitter, int cue, int tag, int mode, int priority)
{
  return PostStart(cue, tag, mode, priority, 0.0f, 0.0f, 0.0f, 1, emitter);
}
} // namespace sndint

using namespace sndint;

void sound_SetReverbSource(ReverbReader reader)
{
  s_reverbSource = reader;
}

void sound_Init(int voices, int config, int listeners, int emitters, float unit, float maxDistance,
                int flag)
{
  if (g_snd.initialised)
  {
    // A repeated call with the same voice count and config leaves everything running; the
    // remaining arguments are not compared.
    if (voices == g_snd.voiceCount && config == g_snd.config)
      return;
    if (!g_soundOff)
      sound_Shutdown();
  }
  voices = std::clamp(voices, 1, MAX_VOICES);
  g_snd.voiceCount = voices;
  g_snd.config = config;
  g_snd.distanceUnit = unit * 1100.0f;
  g_snd.maxDistance = maxDistance;
  g_snd.flag = flag;
  g_snd.musicStream = -1;
  for (SoundCommand& c : g_snd.command)
    c = {};
  voice_Init(voices);
  musicInit();
  sndseq_Init();

  // Room for twice the voices up to 64, or for the voices plus the emitters if that is more. 20
  // voices and 10 emitters give 40, while 64 and 32 give 96.
  const int n =
      std::min(std::max(std::min(2 * voices, 64), voices + std::max(emitters, 0)), MAX_INSTANCES);
  g_snd.instanceCount = n;
  g_snd.freeList.Clear();
  g_snd.voiced.Clear();
  g_snd.waiting.Clear();
  for (int i = 0; i < n; ++i)
  {
    SoundInstance& inst = g_snd.instance[i];
    inst = {};
    inst.handle = i;
    inst.list = LIST_FREE;
    g_snd.freeList.PushHead(&inst);
  }
  int bits = 0;
  while ((n >> (bits + 1)) != 0)
    ++bits;
  // The loop finds the highest set bit, and this rounds up when n is not a power of two: 96 gives
  // 6 and then 7 bits, while 64 stays at 6.
  if ((1 << bits) < n)
    ++bits;
  g_snd.bits = bits;
  g_snd.mask = (1u << bits) - 1;
  g_snd.generation = 1;
  g_seq.generation = 1;

  if (!g_soundOff)
  {
    sound_InitPools(listeners, emitters, unit, maxDistance, flag);
    // Marks the banks as not loaded, so it has to run before the loads.
    voicerpc_Reset();
    for (SoundBankRecord& bank : SoundBankTable)
      voicerpc_LoadBank(&bank, 0);
  }
  else
    sound_InitPools(0, 0, unit, maxDistance, flag);
  // Set last: until then FindInstance finds nothing and sound_Update skips the instance passes.
  g_snd.initialised = 1;
}

void sound_Shutdown() {}

void sound_Update()
{
  if (g_snd.initialised)
  {
    sound_UpdateEmitters();
    // Runs before the voice pass, so that a cue started by a sequence can be ranked in the same
    // update.
    sound_UpdateSequences();
    sound_AssignVoices();
  }
  // Comes after the passes because it calls voice_Update, which then sees the voice operations
  // they queued. The clock, the fades and the music are updated here too.
  sound_UpdateVolumes();
  sndSetReverb(s_reverbSource ? s_reverbSource() : 0);
}

SoundHandle sound_Play(int cue, int tag, int mode, int priority)
{
  if (g_soundOff)
    return 1;
  return PostStart(cue, tag, mode, priority, 1.0f, 0.0f, 0.0f, 0, nullptr);
}

SoundHandle sound_PlayEx(int cue, int tag, int mode, int priority, float volume, float pan,
                         float elevation)
{
  if (g_soundOff)
    return 1;
  return PostStart(cue, tag, mode, priority, Clamp(volume, 0.0f, 1.0f), Clamp(pan, -1.0f, 1.0f),
                   Clamp(elevation, -1.0f, 1.0f), 0, nullptr);
}

void sound_Stop(SoundHandle handle)
{
  if (g_soundOff)
    return;
  if (SoundInstance* inst = FindInstance(handle))
    Post(CMD_STOP, inst, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void sound_Stop3D(SoundHandle handle)
{
  sound_Stop(handle);
}

void sound_SetParams(SoundHandle handle, float volume, float pan, float elevation, float pitch)
{
  SoundInstance* inst = FindInstance(handle);
  if (!inst)
    return;
  // Values the instance already has are turned into SOUND_KEEP, so setting the same volume every
  // frame uses no command slot.
  auto changed = [](float v, float current) { return v != SOUND_KEEP && v != current; };
  const float v = changed(volume, inst->volume) ? volume : SOUND_KEEP;
  const float p = changed(pan, inst->pan) ? pan : SOUND_KEEP;
  const float e = changed(elevation, inst->elevation) ? elevation : SOUND_KEEP;
  const float f = changed(pitch, inst->pitch) ? pitch : SOUND_KEEP;
  if (v == SOUND_KEEP && p == SOUND_KEEP && e == SOUND_KEEP && f == SOUND_KEEP)
    return;
  // The order has to match SetParams: volume in fa, then pan, elevation and pitch in b, c and d.
  Post(CMD_SET_PARAMS, inst, 0, v, p, e, f);
}

void sound_SetVolume(SoundHandle handle, float volume)
{
  if (g_soundOff)
    return;
  sound_SetParams(handle, Clamp(volume, 0.0f, 1.0f), SOUND_KEEP, SOUND_KEEP, SOUND_KEEP);
}

void sound_SetPitch(SoundHandle handle, float pitch)
{
  if (g_soundOff)
    return;
  sound_SetParams(handle, SOUND_KEEP, SOUND_KEEP, SOUND_KEEP, pitch);
}

bool sound_IsPlaying(SoundHandle handle)
{
  if (g_soundOff)
    return true;
  const SoundInstance* inst = FindInstance(handle);
  if (!inst)
    return false;
  switch (inst->state)
  {
  // A sound without a voice still counts as playing, for instance a loop waiting to get one back.
  case INST_POSTED:
  case INST_WAITING:
    return true;
  case INST_VOICED:
    return voice_IsPlaying(inst->voice);
  default:
    return false;
  }
}

void sound_StopAll()
{
  if (!g_soundOff)
    Post(CMD_STOP_ALL, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void sound_StopAllSounds()
{
  sound_StopAll();
}

void sound_ResumeAll()
{
  if (!g_soundOff)
    Post(CMD_RESUME_ALL, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void sound_PlayMusic(int stream, int loop)
{
  // The loop flag travels as a float in B, and ExecCommand turns it back into an integer for
  // musicPlay.
  if (!g_soundOff)
    Post(CMD_PLAY_MUSIC, nullptr, stream, 0.0f, static_cast<float>(static_cast<uint8_t>(loop)),
         0.0f, 0.0f);
}

void sound_StopMusic()
{
  if (!g_soundOff)
    Post(CMD_STOP_MUSIC, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void sound_SetMusicVolume(float level, float seconds)
{
  // The 1 and 0 at the end select the music and leave the effects alone.
  if (!g_soundOff)
    Post(CMD_VOLUME_FADE, nullptr, 0, Clamp(level, 0.0f, 1.0f), std::max(seconds, 0.0f), 1.0f,
         0.0f);
}

void sound_SetEffectsVolume(float level, float seconds)
{
  // Same command with the two selectors swapped, so only the effects fade.
  if (!g_soundOff)
    Post(CMD_VOLUME_FADE, nullptr, 0, Clamp(level, 0.0f, 1.0f), std::max(seconds, 0.0f), 0.0f,
         1.0f);
}

void sound_SetMonoMode(int mono)
{
  if (!g_soundOff)
    Post(CMD_MONO, nullptr, static_cast<uint8_t>(mono), 0.0f, 0.0f, 0.0f, 0.0f);
}
