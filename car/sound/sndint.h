// sndint.h -- the records the sound system's parts share: instances and commands, the priority
// tree, listeners and emitters, voice records and operations, sequences and master volumes.
// Inside car/sound and its tests only.
#pragma once

#include <array>
#include <cstdint>

#include "car/sound/cues.h"
#include "car/sound/sound.h"

namespace sndint
{
// Doubly linked list over records that begin with next and prev; new records at the head.
template <typename T> struct DList
{
  T* head = nullptr;
  T* tail = nullptr;
  int count = 0;
  void Clear() { head = tail = nullptr, count = 0; }
  void PushHead(T* r)
  {
    r->prev = nullptr;
    r->next = head;
    (head ? head->prev : tail) = r;
    head = r;
    ++count;
  }
  void Remove(T* r)
  {
    (r->prev ? r->prev->next : head) = r->next;
    (r->next ? r->next->prev : tail) = r->prev;
    r->next = r->prev = nullptr;
    --count;
  }
};

constexpr int MAX_INSTANCES = 256;
constexpr int COMMAND_SLOTS = 128;
constexpr int SEQUENCES = 6;
constexpr int MAX_LISTENERS = 8; // the mix's per-listener arrays
constexpr int MAX_EMITTERS = 256;
constexpr int MAX_VOICES = 256; // the voice handle keeps the index in 8 bits
constexpr int VOICE_RETRIES = 20;
constexpr uint32_t GENERATION_LIMIT = 0xFFFFFF;

enum InstanceState : int32_t
{
  INST_RELEASED = 0,
  INST_POSTED = 1,
  INST_VOICED = 2,
  INST_WAITING = 3,
};
enum InstanceList : int32_t
{
  LIST_FREE = 0,
  LIST_VOICED = 1,
  LIST_WAITING = 2,
};
enum CommandType : int8_t
{
  CMD_PLAY_MUSIC = 0,
  CMD_STOP_MUSIC = 1,
  CMD_START = 2,
  CMD_VOICE_START = 3,
  CMD_SET_PARAMS = 4,
  CMD_VOICE_LOST = 5,
  CMD_STOP = 6,
  CMD_STOP_ALL = 7,
  CMD_PAUSE_ALL = 8,
  CMD_RESUME_ALL = 9,
  CMD_VOLUME_FADE = 10,
  CMD_MONO = 11,
};

struct SoundEmitter;
struct SoundSequence;

struct SoundInstance
{
  SoundInstance* next;
  SoundInstance* prev;
  int32_t list;
  SoundHandle handle;
  int32_t state;
  int32_t kind; // 0 plain, 1 positioned
  uint8_t paused;
  uint8_t looping;
  uint8_t pending;
  uint8_t priority;
  int32_t key;
  float timer;
  float volume, pan, elevation, pitch;
  int32_t cue;
  int32_t tag;
  uint32_t voice;
  SoundEmitter* emitter;   // owner of a positioned sound
  SoundSequence* sequence; // owner of a sequence's cue
};

struct SoundCommand
{
  int8_t type;
  uint8_t inUse;
  int32_t a;     // integer argument
  float fa;      // float argument A
  float b, c, d; // B, C and D as floats
  SoundInstance* instance;
};

struct SndTreeNode
{
  SndTreeNode* left;
  SndTreeNode* right;
  SoundInstance* item;
};
struct SndTree
{
  int32_t (*compare)(const SndTreeNode*, const SndTreeNode*);
  uint64_t count;
  SndTreeNode* root;
};
void sndtree_Init(SndTree* tree, int32_t (*compare)(const SndTreeNode*, const SndTreeNode*));
void sndtree_Clear(SndTree* tree);
void sndtree_Insert(SndTree* tree, SndTreeNode* node);
void sndtree_Walk(SndTree* tree, void (*callback)(SndTreeNode*, int));

struct SoundListener
{
  SoundListener* next;
  SoundListener* prev;
  uint8_t free, linked;
  float position[3], first[3], second[3], third[3];
};
struct SoundEmitter
{
  SoundEmitter* next;
  SoundEmitter* prev;
  uint8_t free, linked;
  float position[3];
  float maxDistance, nearVolume, farVolume, pitch;
  SoundHandle handle;
};

struct VoiceRecord
{
  uint8_t inUse, started, stopping, stopRequested, blocked, changed;
  uint32_t handle;
  int32_t cue;
  int32_t hardware; // 0-47, -1 none
  uint32_t basePitch;
  float startTime, length;
  float volume, pan, elevation;
  float pitchTarget, pitchCurrent;
};
enum VoiceOpType : int8_t
{
  VOP_START = 0,
  VOP_STOP = 2,
  VOP_PARAMS = 3,
  VOP_MONO = 4,
};
struct VoiceOp
{
  VoiceOp* next;
  VoiceOp* prev;
  int8_t type;
  int8_t retries;
  VoiceRecord* record;
  float arg[4];
};

struct SoundSequence
{
  SoundSequence* next;
  SoundSequence* prev;
  int32_t handle;
  uint8_t free, linked, cancelled;
  float start, timeout;
  uint8_t step;
  int32_t cues[4];
  int32_t tag, mode;
  uint8_t priority;
  SoundHandle current;
};

struct MasterVolume
{
  float level, fadeStart, fadeDuration, fadeOrigin, fadeTarget;
  uint8_t changed;
};

struct SoundBankRecord
{
  char name[20];
  int32_t firstCue, lastCue;
  uint8_t loaded, keep, bank;
};

// ---- sound.cpp: instances, commands and handles
struct SoundState
{
  uint8_t initialised;
  int32_t voiceCount;
  int32_t config;
  float distanceUnit, maxDistance;
  int32_t flag;
  int32_t musicStream; // -1 none
  int instanceCount;
  int bits;
  uint32_t mask;
  uint32_t generation;
  SoundInstance instance[MAX_INSTANCES];
  DList<SoundInstance> freeList, voiced, waiting;
  SoundCommand command[COMMAND_SLOTS];
};
extern SoundState g_snd;

SoundInstance* FindInstance(SoundHandle handle); // null for -1 or a stale handle
SoundCommand* AllocCommand();                    // null when every slot is in use
void ExecCommand(SoundCommand* cmd);
void ReleaseInstance(SoundInstance* inst);
void MoveToList(SoundInstance* inst, int32_t list);
// The next generation of a counter that starts at 1 and wraps before `limit`.
uint32_t NextGeneration(uint32_t* counter, uint32_t limit);
// The positioned start: a silent start of kind 1 owned by the emitter.
SoundHandle Play3DStart(SoundEmitter* emitter, int cue, int tag, int mode, int priority);

// ---- sndtree.cpp: the priority pass
constexpr float THRESHOLD_SHARE = 0.75f;
void sound_AssignVoices();
int32_t OrderKey(const SoundInstance* inst);

// ---- sound3d.cpp
struct Sound3DState
{
  int listenerCount, emitterCount;
  SoundListener listener[MAX_LISTENERS];
  SoundEmitter emitter[MAX_EMITTERS];
  DList<SoundListener> freeListeners, activeListeners;
  DList<SoundEmitter> freeEmitters, activeEmitters;
  float distanceUnit, maxDistance;
  int32_t flag;
};
extern Sound3DState g_snd3d;
void sound_InitPools(int listeners, int emitters, float unit, float maxDistance, int flag);
void sound_UpdateEmitters();
void sound_CalcEmitterMix(const SoundEmitter* m, float* volume, float* pan, float* elevation,
                          float* pitch);
void GiveBackEmitter(SoundEmitter* m);

// ---- voice.cpp
struct VoiceState
{
  uint8_t ready;
  int count;
  int budget;
  int freed;
  uint8_t stopAll;
  uint32_t generation;
  VoiceRecord record[MAX_VOICES];
  VoiceOp op[3 * MAX_VOICES];
  DList<VoiceOp> freeOps, pending;
};
extern VoiceState g_voice;
void voice_Init(int count);
bool voice_Alloc(VoiceRecord** result);
uint32_t voice_QueueStart(int32_t cue, float volume, float pan);
void voice_QueueStop(uint32_t handle);
void voice_QueueSetVolume(uint32_t handle, float value);
void voice_QueueSetPan(uint32_t handle, float value);
void voice_QueueSetElevation(uint32_t handle, float value);
void voice_QueueSetPitch(uint32_t handle, float value);
void voice_QueueMonoFlag(int flag);
void voice_StopAll();
bool voice_IsPlaying(uint32_t handle);
void voice_ClearSlot(VoiceRecord* r);
void voice_Update();

// ---- voicerpc.cpp
inline constexpr const std::array<int32_t, SOUND_CUES>& SoundCueTable = cues::CUE_TABLE;
inline constexpr const std::array<uint8_t, SOUND_CUES>& CueLoopFlags = cues::LOOP_FLAGS;
extern SoundBankRecord SoundBankTable[9];
bool voicerpc_StartVoice(VoiceRecord* r, float volume, float pan);
void voicerpc_UpdateVoice(VoiceRecord* r);
bool voicerpc_StopVoice(VoiceRecord* r);
bool voicerpc_IsPlaying(VoiceRecord* r);
void voicerpc_SetVolume(VoiceRecord* r, float v);
void voicerpc_SetPan(VoiceRecord* r, float v);
void voicerpc_SetElevation(VoiceRecord* r, float v);
void voicerpc_SetPitch(VoiceRecord* r, float v);
void voicerpc_SetMonoFlag(int flag);
int voicerpc_GetMonoFlag();
void voicerpc_LoadBank(SoundBankRecord* bank, int keep);
void voicerpc_Reset(); // banks marked not loaded, mono off (start-up and tests)
uint32_t voicerpc_BasePitch(uint32_t rate);
// The port layer's seconds; a test may read another clock.
using SecondsReader = float (*)();
void voicerpc_SetSecondsSource(SecondsReader reader);
float voicerpc_Seconds();
int voicerpc_LoadedCount();
int32_t voicerpc_KeepMark();

// ---- sndseq.cpp
struct SeqState
{
  float clock, lastReading;
  MasterVolume music, effects;
  SoundSequence seq[SEQUENCES];
  DList<SoundSequence> freeSeqs, activeSeqs;
  uint32_t generation;
};
extern SeqState g_seq;
void sndseq_Init(); // clock, volumes and the sequence pool
void sound_StartVolumeFade(uint32_t ms, float level, int music, int effects);
void sound_UpdateVolumes();
void sound_UpdateSequences();
void CancelSequences();
} // namespace sndint
