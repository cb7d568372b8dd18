// sound_fuzz.cpp -- the car racer's sound system driven by the input: starts plain and
// positioned, stops (of live, stale and made-up handles), parameter changes, stop all, resume,
// sequences, fades, mono, listeners and updates with the clock moved on. After every operation
// the lists hold every record exactly once: each instance on the one list it names, no command
// pending between operations, the emitter, listener, sequence and voice-operation pools whole,
// every active emitter owned by a live positioned instance.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "car/core/heap.h"
#include "car/sound/sndint.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/sound_banks.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

namespace
{
using namespace sndint;
// Seconds on the sound clock. It carries over from one input to the next, and the update operation
// adds at most 255/256 to it, so it never runs backwards.
float g_now = 0.0f;

float Now()
{
  return g_now;
}

// Aborting is what makes the fuzzer keep the input; the text on stderr names the broken rule.
void Check(bool ok, const char* what)
{
  if (!ok)
  {
    std::fprintf(stderr, "sound_fuzz: %s\n", what);
    std::abort();
  }
}

// Follows next from the head and compares nothing, so a list that loops back on itself shows up as
// a hang and not as a message.
template <typename T> int Walk(const DList<T>& list)
{
  int n = 0;
  for (const T* r = list.head; r; r = r->next)
    ++n;
  return n;
}

// Runs after each operation, so the first operation to break a rule is the one that aborts.
void CheckModel()
{
  Check(Walk(g_snd.freeList) == g_snd.freeList.count && Walk(g_snd.voiced) == g_snd.voiced.count &&
            Walk(g_snd.waiting) == g_snd.waiting.count,
        "a list's count is not its length");
  // A record on two lists raises this sum and a lost one lowers it. One of each would cancel out,
  // which is why the walks below also compare the list each record names.
  Check(g_snd.freeList.count + g_snd.voiced.count + g_snd.waiting.count == g_snd.instanceCount,
        "an instance is on no list or on two");
  for (int i = 0; i < g_snd.instanceCount; ++i)
  {
    const SoundInstance& inst = g_snd.instance[i];
    Check(inst.pending == 0, "a command still pending between operations");
    // Holds in both directions, while the next two checks run one way only: a record on the list
    // must have the state.
    Check((inst.list == LIST_FREE) == (inst.state == INST_RELEASED), "list and state disagree");
    Check(inst.list != LIST_VOICED || inst.state == INST_VOICED, "a voiced-list record not voiced");
    Check(inst.list != LIST_WAITING || inst.state == INST_WAITING, "a waiting record not waiting");
  }
  for (const SoundInstance* i = g_snd.voiced.head; i; i = i->next)
    Check(i->list == LIST_VOICED, "a record on the voiced list names another");
  for (const SoundInstance* i = g_snd.waiting.head; i; i = i->next)
    Check(i->list == LIST_WAITING, "a record on the waiting list names another");
  for (const SoundInstance* i = g_snd.freeList.head; i; i = i->next)
    Check(i->list == LIST_FREE, "a record on the free list names another");
  Check(g_snd3d.freeEmitters.count + g_snd3d.activeEmitters.count == g_snd3d.emitterCount,
        "an emitter lost");
  for (const SoundEmitter* m = g_snd3d.activeEmitters.head; m; m = m->next)
  {
    // The handle has to find a live instance that points back at this same emitter; a null result
    // fails before anything is read through it.
    const SoundInstance* inst = FindInstance(m->handle);
    Check(inst && inst->kind == 1 && inst->emitter == m, "an active emitter without its sound");
  }
  Check(g_snd3d.freeListeners.count + g_snd3d.activeListeners.count == g_snd3d.listenerCount,
        "a listener lost");
  Check(g_seq.freeSeqs.count + g_seq.activeSeqs.count == SEQUENCES, "a sequence lost");
  // The pool holds three operations for each voice, either free or pending.
  Check(g_voice.freeOps.count + g_voice.pending.count == 3 * g_voice.count,
        "a voice operation lost");
  for (const SoundCommand& c : g_snd.command)
    Check(!c.inUse, "a command slot left in use");
}

void Start()
{
  fake_server::Start();
  heap_Init(500, 250);
  eeRpcInit(0);
  diInit();
  diOpenImage("host0:KESH.IMG");
  sound_banks::Serve();
  ps2FileInit();
  sndInit();
  voicerpc_SetSecondsSource(Now);
}
} // namespace

// libFuzzer calls this once before the first input, so the server, heap and banks stay up for the
// whole process.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The count alternates a sound_Init argument between 2 and 1, so two inputs in a row never pass
  // the same value and each gets a fresh system.
  static int s_config = 0;
  for (int v = 4; v < SND_VOICES; ++v)
    sndVoiceSetState(v, 0);
  sound_Init(64, 1 + (++s_config & 1), 5, 64, 1.0f, 200.0f, 1);
  fuzz_bytes::Reader in{data, size};
  std::vector<SoundHandle> handles;
  std::vector<int> listeners;
  // Stopped handles stay in the vector, which is how stale ones get picked. A byte of 0xF0 or
  // more, 16 in 256, makes a handle up; 0x11 with five handles picks 17 % 5 = 2.
  auto Pick = [&]() -> SoundHandle
  {
    const uint8_t b = in.Byte();
    if (handles.empty() || b >= 0xF0)
      return static_cast<SoundHandle>(in.Word32()); // made up
    return handles[b % handles.size()];
  };
  const float zero[3] = {0, 0, 0}, up[3] = {0, 1, 0}, back[3] = {0, 0, -1};
  // The cap bounds the time one long input can take.
  for (int step = 0; step < 400 && in.at < in.size; ++step)
  {
    // Gives -4 to 315, so some cues are negative and must be refused.
    const int cue = static_cast<int>(in.Word16() % 320) - 4;
    switch (in.Byte() % 14)
    {
    // Two of the fourteen values start a plain sound. The result is kept even if the start failed,
    // so later operations also meet the no-sound handle.
    case 0:
    case 1:
      handles.push_back(sound_Play(cue, in.Byte() % 4, in.Byte() % 3, in.Byte()));
      break;
    case 2:
    {
      const float at[3] = {in.Signed(4.0f), in.Signed(4.0f), in.Signed(4.0f)};
      handles.push_back(sound_Play3D(at, zero, in.Signed(4.0f), 0.0f, in.Signed(0.01f),
                                     in.Signed(0.01f), cue, in.Byte() % 4, in.Byte() % 3,
                                     in.Byte()));
      break;
    }
    case 3:
      sound_Stop(Pick());
      break;
    case 4:
      sound_SetParams(Pick(), in.Signed(0.01f), in.Signed(0.01f), in.Signed(0.01f),
                      in.Byte() & 1 ? SOUND_KEEP : in.Signed(0.02f));
      break;
    case 5:
    {
      const float at[3] = {in.Signed(4.0f), 0, 0};
      sound_SetEmitter(Pick(), at, in.Signed(0.01f), in.Byte() & 1 ? SOUND_KEEP : 1.5f);
      break;
    }
    case 6:
      sound_IsPlaying(Pick());
      break;
    case 7:
      // Stop all gets one chance in four, so that sounds live long enough to interact.
      if (in.Byte() % 4 == 0)
        sound_StopAll();
      else
        sound_ResumeAll();
      break;
    case 8:
      // Four slots follow the count: the second is empty, and the last is empty or cue 0.
      sound_PlaySequence(in.Byte(), in.Signed(0.05f), in.Byte() % 3, 0, 4, cue, -1, cue + 1,
                         in.Byte() & 1 ? -1 : 0);
      break;
    case 9:
      if (in.Byte() & 1)
        sound_SetMusicVolume(in.Signed(0.01f), in.Signed(0.05f));
      else
        sound_SetEffectsVolume(in.Signed(0.01f), in.Signed(0.05f));
      break;
    case 10:
      sound_SetMonoMode(in.Byte() & 1);
      break;
    case 11:
    {
      const float at[3] = {in.Signed(4.0f), 0, 0};
      // The pool answers -1 when it runs out, and that must not be stored as a listener.
      const int l = sound_AddListener(at, zero, up, back);
      if (l >= 0)
        listeners.push_back(l);
      break;
    }
    case 12:
      if (!listeners.empty())
      {
        sound_FreeListener(listeners.back());
        listeners.pop_back();
      }
      break;
    default:
      // A byte of 0 gives an update in which no time passes.
      g_now += static_cast<float>(in.Byte()) / 256.0f;
      sound_Update();
      break;
    }
    CheckModel();
  }
  // Stop all ends sequences at the next update, hence the update before the last check.
  sound_StopAll();
  sound_Update();
  CheckModel();
  // The log would otherwise grow from input to input.
  fake_server::ClearLog();
  return 0;
}
