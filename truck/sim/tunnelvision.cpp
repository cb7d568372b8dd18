// tunnelvision.cpp -- the track's weather script (tunnelvision.h).
#include "truck/sim/tunnelvision.h"

#include <cstring>

#include "truck/engine/obsys.h"
#include "truck/engine/rand.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/weather.h"
#include "truck/sim/weatherfx.h"

// Runs a timed weather script and feeds the result to the weather setters every frame. A reset
// draws random times and builds the schedule; tunnelvision_Process then steps the channel values,
// applies them, starts events that have come due and spawns ambient sounds. Starting an event only
// sets targets, rates and the sound state, so its first ramp step comes one frame later.
// Everything works on the one shared tunnelvision_State, which has to be reset before the first
// frame.
TunnelVision tunnelvision_State;

namespace
{
TunnelVision& T = tunnelvision_State;

// Channels 0-12, then seven spare words.
constexpr float INITIAL[20] = {0.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                               1.0f, 1.0f, 1.0f, 0,    0,    0,    0,    0,    0,    0};

constexpr const char* LITTER[TV_LITTER] = {
    "GGT_LEAF_P0", "GGT_PALM_P0", "GGTCRIPAPP0", "GGTPAPER_P0", "GGTCHPBOXP0", "GGT_CUP0_P0",
    "GGT_CUP1_P0", "GGTDOGBN_P0", "GGT_CUP2_P0", "GGT_CUP3_P0", "GGTPRETZ_P0", "GGT_CAN0_P0",
    "GGT_CAN1_P0", "GGT_CAN2_P0", "GGT_HDOG_P0", "GGT_CAN3_P0", "GGT_CAN4_P0"};

// The channels each mask bit moves (the tint's bit all four; 0x040 none).
struct MaskBit
{
  uint32_t bit;
  int first, last;
};
// Local wind and channel 7 have no bit here, so no event can move them and they keep their INITIAL
// value of 0.
constexpr MaskBit MASK_BITS[] = {{0x001, TV_TINT, TV_TINT + 3}, {0x002, TV_WIND, TV_WIND},
                                 {0x004, TV_GUST, TV_GUST},     {0x008, TV_STORM, TV_STORM},
                                 {0x010, TV_RAIN, TV_RAIN},     {0x020, TV_FOG, TV_FOG},
                                 {0x080, TV_DEBRIS, TV_DEBRIS}, {0x100, TV_CLOUD, TV_CLOUD}};

template <typename F> void EachChannel(uint32_t mask, F f)
{
  for (const MaskBit& m : MASK_BITS)
    if (mask & m.bit)
      for (int c = m.first; c <= m.last; ++c)
        f(c);
}

// Colour stays white and only the fourth component varies; weather.cpp multiplies the world light
// by it, so 0.4 leaves 40 percent of the light.
void Tint(AmbienceEvent& e, float a)
{
  e.targets[TV_TINT] = e.targets[TV_TINT + 1] = e.targets[TV_TINT + 2] = 1.0f;
  e.targets[TV_TINT + 3] = a;
}

void* Spawn(uint32_t id)
{
  // The end callback is what empties the handle again; without it the slot would stay taken and no
  // further sound would start from it.
  void* s = sound_Spawn(id, 255, 128, 255, 1, nullptr);
  if (s != nullptr)
    sound_SetOwner(s, nullptr, &tunnelvision_OnSoundEvent);
  return s;
}

// Rewrites all the levels each frame, so a level set elsewhere lasts only until the next call.
void Apply()
{
  const float* v = T.value;
  weather_SetWind(v[TV_WIND]);
  weather_SetLocalWind(v[TV_LOCAL_WIND]);
  weather_SetRain(v[TV_RAIN]);
  weather_SetCloudCover(v[TV_CLOUD]);
  weather_SetDebrisLevel(v[TV_DEBRIS]);
  weather_Setup(v[TV_STORM]);
  weather_SetGust(v[TV_GUST]);
  weather_SetFog(v[TV_FOG]);
  for (uint32_t k = 0; k < 4; ++k)
    weather_SetTint(k, v[TV_TINT + static_cast<int>(k)]);
}
} // namespace

// Appends a copy of the event, so the caller may reuse its template. Returns 0 when the pool is
// empty; entries go back to the pool only when the schedule is rebuilt.
int tunnelvision_AddEvent(const AmbienceEvent* event, float start, float duration)
{
  AmbienceEvent* e = T.freeList.get();
  if (e == nullptr)
    return 0;
  T.freeList = e->next;
  std::memcpy(static_cast<void*>(e), event, sizeof(*e));
  // The copy brought the template's links and status along, so these must be set after it.
  e->next = nullptr, e->prev = T.scheduleTail;
  e->start = start, e->duration = duration;
  e->status = TV_WAITING;
  if (AmbienceEvent* tail = T.scheduleTail.get())
    tail->next = e;
  else
    T.schedule = e;
  T.scheduleTail = e;
  return 1;
}

void tunnelvision_BuildSchedule()
{
  T.schedule = nullptr, T.scheduleTail = nullptr, T.freeList = nullptr;
  // Filled from the back, so events[0] is at the head and is handed out first.
  for (int i = TV_EVENTS - 1; i >= 0; --i)
  {
    T.events[i] = AmbienceEvent{};
    T.events[i].next = T.freeList;
    T.freeList = &T.events[i];
  }
  float s[4];
  for (float& v : s)
    v = rand_SignedFloat();
  // Draws of 0 give 20, 35, 55 and 85 seconds.
  const float t1 = 20.0f + 5.0f * s[0], t2 = 35.0f + 5.0f * s[1], t3 = 55.0f + 5.0f * s[2],
              t4 = 85.0f + 5.0f * s[3];
  T.times[0] = t1, T.times[1] = t2, T.times[2] = t3, T.times[3] = t4;
  // One template for all eight: each keeps what the earlier ones set.
  AmbienceEvent e{};
  e.targets[TV_WIND] = 0.1f, e.targets[TV_CLOUD] = 0.4f, e.targets[TV_DEBRIS] = 0.1f;
  Tint(e, 0.4f);
  // The mask picks which targets count: 0x183 is tint, wind, debris and cloud. Values left in the
  // template for other channels have no effect.
  e.state = 0, e.mask = 0x183;
  tunnelvision_AddEvent(&e, t1, t2 - t1);
  e.targets[TV_WIND] = 0.25f, e.targets[TV_GUST] = 0.4f, e.targets[TV_DEBRIS] = 0.2f;
  e.state = 1, e.mask = 0x086;
  tunnelvision_AddEvent(&e, t2 - 10.0f, 10.0f);
  e.targets[TV_CLOUD] = 0.7f, e.targets[TV_FOG] = 0.5f, e.targets[TV_DEBRIS] = 0.5f;
  Tint(e, 0.2f);
  e.state = 2, e.mask = 0x1A1;
  tunnelvision_AddEvent(&e, t2, t3 - t2);
  e.targets[TV_STORM] = 0.2f;
  e.state = -1, e.mask = 0x008;
  tunnelvision_AddEvent(&e, t3 + (t3 - t2) / 2.0f, 0.1f);
  e.targets[TV_WIND] = 0.6f, e.targets[TV_GUST] = 0.6f, e.targets[TV_RAIN] = 0.45f;
  e.targets[TV_STORM] = 0.45f, e.targets[TV_FOG] = 0.5f, e.targets[TV_DEBRIS] = 0.4f;
  e.state = 3, e.mask = 0x0FE;
  tunnelvision_AddEvent(&e, t3 - 10.0f, 10.0f);
  e.targets[TV_STORM] = 0.2f;
  Tint(e, 0.15f);
  e.state = 4, e.mask = 0x009;
  tunnelvision_AddEvent(&e, t3 - 10.0f, 0.1f);
  e.targets[TV_WIND] = 1.0f, e.targets[TV_GUST] = 1.0f, e.targets[TV_RAIN] = 1.0f;
  e.targets[TV_STORM] = 1.0f, e.targets[TV_FOG] = 1.0f, e.targets[TV_DEBRIS] = 0.7f;
  Tint(e, 0.09f);
  e.state = 5, e.mask = 0x0BF;
  tunnelvision_AddEvent(&e, t3, t4 - t3);
  e.state = 6, e.mask = 0;
  tunnelvision_AddEvent(&e, t3, 200.0f);
}

void tunnelvision_ModuleReset()
{
  tunnelvision_BuildSchedule();
  T.timer = 0.0f;
  std::memcpy(T.value, INITIAL, sizeof(T.value));
  // Target equals value and the rates are zero, so each channel holds still until an event moves
  // it.
  std::memcpy(T.target, INITIAL, sizeof(T.target));
  std::memset(T.rate, 0, sizeof(T.rate));
  T.loadPending = 1;
  // State -1 matches no case in tunnelvision_Update, so nothing plays until an event sets a state.
  T.state = -1;
  T.soundA = T.soundB = T.soundC = nullptr;
  T.screen = nullptr;
}

int tunnelvision_ModuleInit()
{
  tunnelvision_ModuleReset();
  return 1;
}

void tunnelvision_Load()
{
  T.screen = obsys_Load("GGTSCREENH0");
  static const float NONE[3] = {};
  for (const char* name : LITTER)
    if (auto* mesh = static_cast<Mesh*>(obsys_Load(name)))
      weather_AddDebrisMesh(mesh, NONE);
}

// Ramps start from the current value, so an event may take over a channel in mid-ramp without a
// jump. The duration must be above 0, since it divides.
void tunnelvision_StartEvent(AmbienceEvent* e)
{
  T.state = e->state;
  // One over the number of frames at 30 a second: wind going from 0 to 0.1 in 15 seconds moves 0.1
  // / 450 a frame.
  const float k = 1.0f / (30.0f * e->duration);
  EachChannel(e->mask,
              [&](int c)
              {
                T.target[c] = e->targets[c];
                T.rate[c] = (T.target[c] - T.value[c]) * k;
              });
}

// The list is in order of adding, not of start time, so all of it is scanned. When several events
// come due in one frame, the last added decides the state and any channel they share. TV_DONE
// stops nothing: ramps end at their targets, and the state holds until another event starts.
void tunnelvision_RunEvents()
{
  for (AmbienceEvent* e = T.schedule.get(); e != nullptr; e = e->next.get())
    if (e->status == TV_WAITING && T.timer >= e->start)
    {
      e->status = TV_RUNNING;
      tunnelvision_StartEvent(e);
    }
    else if (e->status == TV_RUNNING && T.timer >= e->start + e->duration)
      e->status = TV_DONE;
}

void tunnelvision_Update()
{
  switch (T.state)
  {
  case 1:
    // An occupied handle skips the draw, so at most one sound per handle plays at a time.
    if (T.soundA == nullptr && rand_Float() < 0.1f)
      T.soundA = Spawn(TV_SOUND_GUST);
    break;
  case 2:
    if (T.soundB == nullptr && rand_Float() < 0.3f)
      T.soundB = Spawn(TV_SOUND_CREAK);
    break;
  case 4:
  case 5:
  case 6:
    if (T.soundB == nullptr && rand_Float() < 0.3f)
      T.soundB = Spawn(rand_Range(0, 1) == 1 ? TV_SOUND_CREAK : TV_SOUND_RATTLE);
    if (T.soundA == nullptr && rand_Float() < 0.3f)
      T.soundA = Spawn(rand_Range(0, 1) == 1 ? TV_SOUND_THUNDER : TV_SOUND_GUST);
    break;
  default:
    break;
  }
}

void tunnelvision_OnSoundEvent(void* sound)
{
  if (sound == nullptr)
    return;
  if (T.soundB == sound)
    T.soundB = nullptr;
  else if (T.soundA == sound)
    T.soundA = nullptr;
  else if (T.soundC == sound)
    T.soundC = nullptr;
}

void tunnelvision_Process()
{
  if (T.loadPending)
    tunnelvision_Load();
  T.timer += 0.033333335f;
  for (int c = 0; c < TV_CHANNELS; ++c)
  {
    T.value[c] += T.rate[c];
    // The sign of the rate tells which side is past the target. Clamping before Apply matters: a
    // value stepped beyond 1 would be refused by the weather setters.
    if (T.rate[c] > 0.0f ? T.value[c] > T.target[c] : T.value[c] < T.target[c])
    {
      T.value[c] = T.target[c];
      T.rate[c] = 0.0f;
    }
  }
  Apply();
  tunnelvision_RunEvents();
  tunnelvision_Update();
  // Cleared on each pass, so the meshes are loaded once per reset, in the first frame after it.
  T.loadPending = 0;
}
