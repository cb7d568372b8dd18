// voice.cpp -- voice records named by 8-bit-index handles and the queue of voice operations,
// applied once per update with a start budget, merged parameters and retries.
#include "car/sound/sndint.h"

namespace sndint
{
// Carries voice requests from the sound code to the output. The voice_Queue functions put starts,
// stops and parameter changes on a pending list, and voice_Update works it off oldest first
// through the voicerpc functions. Records, operations and the start budget are shared in g_voice,
// which voice_Init has to set up first. A stop that arrives before its start was sent cancels
// both, and nothing reaches the output.
VoiceState g_voice;

namespace
{
// The low 8 bits pick the slot and the rest is a generation: slot 5 in generation 2 is 0x205. A
// cleared or reused slot no longer matches, so an old handle gives null instead of another sound's
// voice.
VoiceRecord* RecordOf(uint32_t handle)
{
  if (handle == 0)
    return nullptr;
  VoiceRecord& r = g_voice.record[handle & 0xFF];
  if (static_cast<int>(handle & 0xFF) >= g_voice.count || r.handle != handle)
    return nullptr;
  return &r;
}

// The free list hands out from its tail; an empty pool refuses the operation.
VoiceOp* TakeOp(int8_t type, VoiceRecord* r)
{
  VoiceOp* op = g_voice.freeOps.tail;
  if (!op)
    return nullptr;
  g_voice.freeOps.Remove(op);
  op->type = type;
  op->retries = 0;
  op->record = r;
  // Apply skips fields left at SOUND_KEEP, so one operation can change a single parameter.
  op->arg[0] = op->arg[1] = op->arg[2] = op->arg[3] = SOUND_KEEP;
  return op;
}

void ReturnOp(VoiceOp* op)
{
  g_voice.pending.Remove(op);
  g_voice.freeOps.PushHead(op);
}

void DropOpsOf(VoiceRecord* r)
{
  for (VoiceOp* op = g_voice.pending.head; op;)
  {
    VoiceOp* next = op->next;
    if (op->record == r)
      ReturnOp(op);
    op = next;
  }
}

void Enqueue(VoiceOp* op)
{
  VoiceRecord* r = op->record;
  if (op->type == VOP_STOP && r && !r->started)
  {
    // The start never reached the output: nothing of this voice is sent.
    DropOpsOf(r);
    voice_ClearSlot(r);
    // This stop was not yet pending, so it bypasses ReturnOp, which removes from that list.
    g_voice.freeOps.PushHead(op);
    return;
  }
  g_voice.pending.PushHead(op);
}

// Merges into the voice's waiting parameter operation, so repeated changes between updates use one
// operation and the latest value wins.
void QueueParam(uint32_t handle, int field, float value)
{
  VoiceRecord* r = RecordOf(handle);
  if (!r)
    return;
  for (VoiceOp* op = g_voice.pending.tail; op; op = op->prev)
    if (op->record == r && op->type == VOP_PARAMS)
    {
      op->arg[field] = value;
      return;
    }
  VoiceOp* op = TakeOp(VOP_PARAMS, r);
  if (!op)
    return;
  op->arg[field] = value;
  Enqueue(op);
}

// True when done, false when it failed and should be retried.
bool Apply(VoiceOp* op)
{
  VoiceRecord* r = op->record;
  switch (op->type)
  {
  case VOP_START:
    // A start spends one unit of budget; a stopped or ended voice refunds one through freed, which
    // voice_Update adds in on its next run. Without budget the start stays pending and counts a
    // retry.
    if (g_voice.budget <= 0)
      return false;
    if (!voicerpc_StartVoice(r, op->arg[0], op->arg[1]))
      return false;
    --g_voice.budget;
    return true;
  case VOP_STOP:
    voicerpc_StopVoice(r);
    ++g_voice.freed;
    return true;
  case VOP_PARAMS:
    if (op->arg[0] != SOUND_KEEP)
      voicerpc_SetVolume(r, op->arg[0]);
    if (op->arg[1] != SOUND_KEEP)
      voicerpc_SetPan(r, op->arg[1]);
    if (op->arg[2] != SOUND_KEEP)
      voicerpc_SetElevation(r, op->arg[2]);
    if (op->arg[3] != SOUND_KEEP)
      voicerpc_SetPitch(r, op->arg[3]);
    return true;
  case VOP_MONO:
    voicerpc_SetMonoFlag(static_cast<int>(op->arg[0]));
    return true;
  default:
    return true;
  }
}
} // namespace

void voice_Init(int count)
{
  g_voice.count = count;
  g_voice.pending.Clear();
  g_voice.freeOps.Clear();
  for (int i = 0; i < MAX_VOICES; ++i)
    g_voice.record[i] = {};
  for (int i = 0; i < 3 * count; ++i)
  {
    g_voice.op[i] = {};
    g_voice.freeOps.PushHead(&g_voice.op[i]);
  }
  g_voice.budget = count;
  g_voice.freed = 0;
  g_voice.stopAll = 0;
  g_voice.generation = 1;
  g_voice.ready = 1;
}

bool voice_Alloc(VoiceRecord** result)
{
  for (int i = 0; i < g_voice.count; ++i)
  {
    VoiceRecord& r = g_voice.record[i];
    if (r.inUse)
      continue;
    r.hardware = 0;
    r.inUse = 1;
    r.started = r.stopping = r.stopRequested = r.blocked = r.changed = 0;
    r.handle =
        (NextGeneration(&g_voice.generation, GENERATION_LIMIT) << 8) | static_cast<uint32_t>(i);
    *result = &r;
    return true;
  }
  return false;
}

uint32_t voice_QueueStart(int32_t cue, float volume, float pan)
{
  // Testing the pool first means TakeOp below has an operation to give, and no record is claimed
  // without its start.
  if (cue == -1 || g_voice.freeOps.count == 0)
    return 0;
  VoiceRecord* r = nullptr;
  if (!voice_Alloc(&r))
    return 0;
  r->cue = cue;
  VoiceOp* op = TakeOp(VOP_START, r);
  op->arg[0] = volume;
  op->arg[1] = pan;
  Enqueue(op);
  return r->handle;
}

void voice_QueueStop(uint32_t handle)
{
  VoiceRecord* r = RecordOf(handle);
  if (!r)
    return;
  r->stopping = 1;
  // Later calls with this handle now find nothing, though the slot stays in use until the stop is
  // carried out.
  r->handle = 0;
  VoiceOp* op = TakeOp(VOP_STOP, r);
  if (op)
    Enqueue(op);
  else if (!r->started)
  {
    // No operation to carry the stop: a start not sent yet is cancelled all the same.
    DropOpsOf(r);
    voice_ClearSlot(r);
  }
}

void voice_QueueSetVolume(uint32_t handle, float value)
{
  QueueParam(handle, 0, value);
}

void voice_QueueSetPan(uint32_t handle, float value)
{
  QueueParam(handle, 1, value);
}

void voice_QueueSetElevation(uint32_t handle, float value)
{
  QueueParam(handle, 2, value);
}

void voice_QueueSetPitch(uint32_t handle, float value)
{
  QueueParam(handle, 3, value);
}

void voice_QueueMonoFlag(int flag)
{
  VoiceOp* op = TakeOp(VOP_MONO, nullptr);
  if (!op)
    return;
  op->arg[0] = static_cast<float>(flag);
  g_voice.pending.PushHead(op);
}

void voice_StopAll()
{
  // Marks the voices in use now; one allocated before the next update has its mark cleared by
  // voice_Alloc and survives.
  for (int i = 0; i < g_voice.count; ++i)
    if (g_voice.record[i].inUse)
      g_voice.record[i].stopRequested = 1;
  g_voice.stopAll = 1;
}

bool voice_IsPlaying(uint32_t handle)
{
  VoiceRecord* r = RecordOf(handle);
  if (!r)
    return false;
  if (!r->started)
    return true;
  return voicerpc_IsPlaying(r);
}

void voice_ClearSlot(VoiceRecord* r)
{
  r->inUse = 0;
  r->handle = 0;
}

void voice_Update()
{
  if (!g_voice.ready)
    return;
  g_voice.budget += g_voice.freed;
  g_voice.freed = 0;
  if (g_voice.stopAll)
  {
    for (int i = 0; i < g_voice.count; ++i)
    {
      VoiceRecord& r = g_voice.record[i];
      if (r.inUse && r.stopRequested && !r.stopping && RecordOf(r.handle) == &r)
        voice_QueueStop(r.handle);
    }
    g_voice.stopAll = 0;
  }
  for (int i = 0; i < g_voice.count; ++i)
  {
    VoiceRecord& r = g_voice.record[i];
    if (!r.inUse || !r.started)
      continue;
    if (!voicerpc_IsPlaying(&r))
    {
      // Waiting operations go before the slot is freed; otherwise they would act on the next sound
      // to take it.
      DropOpsOf(&r);
      ++g_voice.freed;
      voice_ClearSlot(&r);
    }
    else
      voicerpc_UpdateVoice(&r);
  }
  // New operations are pushed at the head, so walking from the tail applies them in order of
  // arrival.
  for (VoiceOp* op = g_voice.pending.tail; op;)
  {
    VoiceOp* prev = op->prev;
    VoiceRecord* r = op->record;
    // Other operations of a voice being stopped are discarded. After a failure, blocked holds back
    // the voice's later operations for this update, so a parameter cannot overtake its start.
    if (r && op->type != VOP_STOP && r->stopping)
      ReturnOp(op);
    else if (r && r->blocked)
    {
    }
    else if (Apply(op))
      ReturnOp(op);
    else if (++op->retries >= VOICE_RETRIES)
      ReturnOp(op);
    else if (r)
      r->blocked = 1;
    op = prev;
  }
  for (int i = 0; i < g_voice.count; ++i)
    g_voice.record[i].blocked = 0;
}
} // namespace sndint
