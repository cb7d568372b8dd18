// link_fuzz_messages.cpp -- link messages off the wire (any class, length, sim id, pair count
// and values) through the packet filter, the queues and the class dispatch, with handlers for
// every class that read the whole of what they are given: after both polls every buffer is
// back in the pool, and no handler sees a message longer than its class's limit or an event
// whose length is not that of its pairs.
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/net/net_chip.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/net/net.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace game;

alignas(8) uint8_t g_area[0x7800];
volatile uint32_t g_sum;

int32_t Read(const uint8_t* m, uint32_t length)
{
  if (length > 180 || length < 16)
    __builtin_trap();
  if (m[1] == LINK_EVENT || m[1] == LINK_RACE_EVENT)
  {
    uint32_t count;
    std::memcpy(&count, m + 28, 4);
    if (count > LINK_MAX_PAIRS || length != LINK_EVENT_BASE + 8 * count)
      __builtin_trap();
  }
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; i++)
    sum += m[i];
  g_sum = sum;
  return 0;
}

std::vector<uint8_t> Frame(const uint8_t* message, size_t n)
{
  std::vector<uint8_t> f(16, 0xFF);
  const uint8_t source[6] = {0x02, 0x4B, 0x56, 0x80, 0x00, 0x03};
  std::memcpy(f.data() + 6, source, 6);
  f[12] = 0x55;
  f[13] = 0x8F;
  f[14] = f[15] = 0;
  f.insert(f.end(), message, message + n);
  return f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Length-prefixed messages: an event of two pairs, an acknowledgement, a car state.
        std::vector<uint8_t> in;
        auto add = [&in](std::vector<uint8_t> m)
        {
          in.push_back(uint8_t(m.size()));
          in.insert(in.end(), m.begin(), m.end());
        };
        std::vector<uint8_t> event = {
            0x18, 21,   56, 0, 0, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
            0xFF, 0x45, 0,  3, 0, 1, 1, 0, 0,    2, 0, 0, 0, 0, 0, 0, 0,    1,    0,
            0,    0,    3,  0, 0, 0, 2, 0, 0,    0, 1, 0, 0, 0, 0, 0, 0,    0};
        add(event);
        std::vector<uint8_t> ack = {0x18, 15, 36, 0, 0,    0, 0, 0, 0x30, 0, 0, 0,
                                    0,    0,  0,  0, 0x45, 0, 2, 0, 0x45, 0, 3, 0,
                                    3,    0,  0,  0, 1,    0, 0, 0, 0x20, 0, 0, 0};
        add(ack);
        std::vector<uint8_t> car(180, 0);
        car[0] = 0x18;
        car[1] = 1;
        car[2] = 180;
        car[8] = 0x30;
        car[18] = 3;
        add(car);
        fuzz_seeds::Write("messages", in);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool s_started = []
  {
    CabFuzzBoard();
    CabKernelInit();
    CabIntLevelSet(CAB_LEVEL_ON);
    return true;
  }();
  (void)s_started;
  if (net_init(g_area, sizeof g_area, nullptr, 0) != 2)
    __builtin_trap();
  const uint32_t pool = net_free_buffers();
  link_start(2);
  // Bit 1 of the first byte keeps the game's own event handling, in a state and round phases
  // its bits 2-7 choose, with every slot in the game.
  const bool events = size && data[0] & 2;
  for (uint8_t cls = 0; cls < LINK_CLASSES; cls++)
    if (cls != LINK_ACK && cls != LINK_OBJECT &&
        !(events && (cls == LINK_EVENT || cls == LINK_RACE_EVENT)))
      link_set_handler(cls, Read);
  if (size)
    link_set_sim_id(data[0] % 2 ? 100 + data[0] % 16 : 0);
  if (events)
  {
    static const int32_t STATES[4] = {ATTRACT, TRKSEL, CARSEL, COUNTDOWN};
    g_state = STATES[data[0] >> 2 & 3];
    g_select = Select{};
    g_select.track_phase = uint8_t(data[0] >> 4 & 3);
    g_select.car_phase = uint8_t(data[0] >> 6 & 3);
    g_link.game_mask = 0xFF;
    g_link.race_phase = uint8_t(data[0] >> 4 & 3);
  }
  board::NetChip& chip = board::Current().net();
  size_t at = 1;
  for (int frames = 0; frames < 16 && at < size; frames++)
  {
    const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
    std::vector<uint8_t> f = Frame(data + at + 1, n);
    if (f.size() < 60)
      f.resize(60);
    chip.Receive(f.data(), f.size());
    at += n + 1;
    CabFuzzRunUs(300);
    if (frames % 4 == 3)
    {
      link_poll(false);
      link_poll(true);
    }
  }
  CabFuzzRunUs(2000);
  link_poll(false);
  link_poll(true);
  if (net_free_buffers() != pool)
    __builtin_trap();
  if (g_link.game_mask & ~0xFFu || g_link_race.cars > 8)
    __builtin_trap();
  link_reset();
  g_link_race = LinkRace{};
  g_state = ATTRACT;
  net_stop();
  return 0;
}
