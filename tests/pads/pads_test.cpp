// pads_test.cpp -- the simulated pads and multitaps through the pad and multitap libraries:
// a scripted run, the read layout, modes, actuators and bad calls.
#include "console/ee/mtap.h"
#include "console/ee/pad.h"
#include "console/host/input_queue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace console;

// Transfer areas in the program's static data, as programs keep them.
alignas(64) uint8_t g_areas[8][ee::PAD_AREA_SIZE];

struct Rig
{
  hw::Pads pads;
  uint64_t field = 0;
  host::InputQueue input;
  ee::PadLibrary pad{pads, [this] { Step(); }};
  ee::MtapLibrary mtap{pads};

  Rig()
  {
    pad.Init(0);
    mtap.Init();
  }
  void Step() { pads.Update(field, input.Apply(field)), field++; }
  void Push(const char* line)
  {
    host::InputEvent e;
    std::string error;
    ASSERT_EQ(host::ParseInputLine(line, e, error), host::ParseResult::Event) << error;
    input.Push(e);
  }
};

uint16_t Buttons(const uint8_t* d)
{
  return static_cast<uint16_t>(~((d[2] << 8) | d[3]));
}

// A port watcher as the programs' pad managers work: reads stable pads, puts a digital pad
// into locked analog mode, and writes a line whenever what it sees changes.
TEST(Pads, ScriptedRunShowsButtonsSticksAndPlugStatesInOrder)
{
  Rig rig;
  rig.Push("2 0 press cross");
  rig.Push("4 0 stick left 0 255");
  rig.Push("5 0 release cross");
  rig.Push("6 0 unplug");
  rig.Push("9 0 plug");
  rig.Push("14 0 multitap on");
  rig.Push("14 0.1 plug");
  rig.Push("20 0.1 press start");
  rig.Push("20 0.1 stick left 200 10");
  rig.Push("23 0 multitap off");

  const int ports[][2] = {{0, 0}, {0, 1}, {1, 0}};
  ASSERT_EQ(rig.mtap.PortOpen(0), 1);
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(rig.pad.PortOpen(ports[i][0], ports[i][1], g_areas[i]), 1);

  std::string last[3], transcript;
  for (int f = 0; f < 26; f++)
  {
    const uint64_t field = rig.field;
    rig.Step();
    for (int i = 0; i < 3; i++)
    {
      const int port = ports[i][0], slot = ports[i][1];
      // Look without polling, so the watcher sees each busy field.
      const int state = rig.pads.State(port, slot);
      char line[96];
      std::snprintf(line, sizeof line, "%d.%d state %d", port, slot, state);
      if (state == ee::PAD_STATE_STABLE)
      {
        uint8_t d[ee::PAD_DATA_SIZE];
        ASSERT_EQ(rig.pad.Read(port, slot, d), ee::PAD_DATA_SIZE);
        const int id = rig.pad.CurrentId(port, slot);
        std::snprintf(line, sizeof line, "%d.%d state 6 id %d buttons %04x lx %d ly %d", port, slot,
                      id, Buttons(d), d[6], d[7]);
        if (id == ee::PAD_ID_DIGITAL)
        {
          EXPECT_EQ(rig.pad.SetMainMode(port, slot, 1, 3), 1);
        }
      }
      if (line != last[i])
      {
        transcript += std::to_string(field) + ": " + line + "\n";
        last[i] = line;
      }
    }
  }
  EXPECT_EQ(transcript, "0: 0.0 state 1\n"
                        "0: 0.1 state 0\n"
                        "0: 1.0 state 0\n"
                        "2: 0.0 state 6 id 4 buttons 0040 lx 128 ly 128\n"
                        "3: 0.0 state 5\n"
                        "4: 0.0 state 6 id 7 buttons 0040 lx 0 ly 255\n"
                        "5: 0.0 state 6 id 7 buttons 0000 lx 0 ly 255\n"
                        "6: 0.0 state 0\n"
                        "9: 0.0 state 1\n"
                        "11: 0.0 state 6 id 4 buttons 0000 lx 128 ly 128\n"
                        "12: 0.0 state 5\n"
                        "13: 0.0 state 6 id 7 buttons 0000 lx 128 ly 128\n"
                        "14: 0.0 state 1\n"
                        "14: 0.1 state 1\n"
                        "16: 0.0 state 6 id 4 buttons 0000 lx 128 ly 128\n"
                        "16: 0.1 state 6 id 4 buttons 0000 lx 128 ly 128\n"
                        "17: 0.0 state 5\n"
                        "17: 0.1 state 5\n"
                        "18: 0.0 state 6 id 7 buttons 0000 lx 128 ly 128\n"
                        "18: 0.1 state 6 id 7 buttons 0000 lx 128 ly 128\n"
                        "20: 0.1 state 6 id 7 buttons 0800 lx 200 ly 10\n"
                        "23: 0.0 state 1\n"
                        "23: 0.1 state 0\n"
                        "25: 0.0 state 6 id 4 buttons 0000 lx 128 ly 128\n");
  EXPECT_EQ(rig.mtap.GetConnection(0), 0);
}

TEST(Pads, ReadDataLayoutByMode)
{
  Rig rig;
  rig.Push("0 0 buttons 0x8041"); // LEFT, CROSS, L2
  rig.Push("0 0 stick left 10 20");
  rig.Push("0 0 stick right 30 40");
  ASSERT_EQ(rig.pad.PortOpen(0, 0, g_areas[0]), 1);
  for (int i = 0; i < 3; i++)
    rig.Step();
  ASSERT_EQ(rig.pad.GetState(0, 0), ee::PAD_STATE_STABLE);

  struct Case
  {
    const char* what;
    uint8_t terminal;
    uint8_t rx, ry, lx, ly;
    uint8_t cross_pressure;
  };
  const Case cases[] = {
      {"digital", 0x41, 0x80, 0x80, 0x80, 0x80, 0},
      {"analog", 0x73, 30, 40, 10, 20, 0},
      {"pressure", 0x79, 30, 40, 10, 20, 0xFF},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (c.terminal == 0x73)
    {
      ASSERT_EQ(rig.pad.SetMainMode(0, 0, 1, 3), 1);
    }
    if (c.terminal == 0x79)
    {
      ASSERT_EQ(rig.pad.EnterPressMode(0, 0), 1);
    }
    // A command keeps the pad busy; a caller looping on the state lets the fields pass.
    while (rig.pad.GetState(0, 0) != ee::PAD_STATE_STABLE)
      ASSERT_LT(rig.field, 20u);
    rig.Step();
    uint8_t d[ee::PAD_DATA_SIZE];
    ASSERT_EQ(rig.pad.Read(0, 0, d), 32);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], c.terminal);
    EXPECT_EQ(d[2], 0x7F); // active low: LEFT held
    EXPECT_EQ(d[3], 0xBE); // CROSS and L2 held
    EXPECT_EQ(d[4], c.rx);
    EXPECT_EQ(d[5], c.ry);
    EXPECT_EQ(d[6], c.lx);
    EXPECT_EQ(d[7], c.ly);
    EXPECT_EQ(d[8 + 6], c.cross_pressure); // pressure bytes follow host::PRESSURE_BUTTONS
    EXPECT_EQ(d[8 + 0], 0);                // RIGHT not held
  }
}

TEST(Pads, UserModeButtonRespectsTheLock)
{
  Rig rig;
  ASSERT_EQ(rig.pad.PortOpen(0, 0, g_areas[0]), 1);
  for (int i = 0; i < 3; i++)
    rig.Step();
  ASSERT_EQ(rig.pad.SetMainMode(0, 0, 1, 2), 1); // analog, unlocked
  rig.Step();
  rig.Step();
  rig.pads.PressModeButton(0, 0);
  EXPECT_EQ(rig.pad.CurrentId(0, 0), ee::PAD_ID_DIGITAL);
  EXPECT_EQ(rig.pads.State(0, 0), ee::PAD_STATE_EXECCMD); // not ready after the mode change
  rig.Step();
  rig.Step();
  ASSERT_EQ(rig.pad.SetMainMode(0, 0, 1, 3), 1); // back to analog, locked
  rig.Step();
  rig.Step();
  rig.pads.PressModeButton(0, 0);
  EXPECT_EQ(rig.pad.CurrentId(0, 0), ee::PAD_ID_ANALOG);
  EXPECT_EQ(rig.pads.State(0, 0), ee::PAD_STATE_STABLE);
  // Pressure mode needs analog mode.
  rig.Push("10 0 unplug");
  rig.Push("11 0 plug");
  while (rig.field < 14)
    rig.Step();
  EXPECT_EQ(rig.pad.CurrentId(0, 0), ee::PAD_ID_DIGITAL); // a re-plugged pad starts digital
  EXPECT_EQ(rig.pad.EnterPressMode(0, 0), 0);
}

TEST(Pads, ActuatorsFollowAlignmentAndDirectValues)
{
  Rig rig;
  ASSERT_EQ(rig.pad.PortOpen(1, 0, g_areas[1]), 1);
  rig.Push("0 1 plug");
  const uint8_t align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t values[6] = {1, 200, 0, 0, 0, 0};
  EXPECT_EQ(rig.pad.SetActAlign(1, 0, align), 0); // nothing there yet
  for (int i = 0; i < 3; i++)
    rig.Step();
  ASSERT_EQ(rig.pad.SetActAlign(1, 0, align), 1);
  ASSERT_EQ(rig.pad.SetActDirect(1, 0, values), 1);
  EXPECT_EQ(rig.pads.Motors(1, 0), (hw::PadMotors{true, 200}));
  uint8_t recorded[6];
  rig.pads.LastDirect(1, 0, recorded);
  EXPECT_EQ(std::vector<uint8_t>(recorded, recorded + 6), std::vector<uint8_t>(values, values + 6));

  // Swapped alignment: byte 0 drives the large motor, byte 1 the small one.
  const uint8_t swapped[6] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  rig.Step();
  rig.Step();
  ASSERT_EQ(rig.pad.SetActAlign(1, 0, swapped), 1);
  EXPECT_EQ(rig.pads.Motors(1, 0), (hw::PadMotors{true, 1}));

  rig.Push("10 1 unplug");
  while (rig.field <= 10)
    rig.Step();
  EXPECT_EQ(rig.pads.Motors(1, 0), hw::PadMotors{}); // a pulled pad drives nothing
  EXPECT_EQ(rig.pad.SetActDirect(1, 0, values), 0);
}

TEST(Pads, BadCallsAreRefusedWithClearResults)
{
  hw::Pads pads;
  ee::PadLibrary pad(pads, nullptr);
  ee::MtapLibrary mtap(pads);
  EXPECT_EQ(pad.PortOpen(0, 0, g_areas[0]), 0); // before init
  EXPECT_EQ(mtap.PortOpen(0), 0);
  pad.Init(0);
  mtap.Init();

  alignas(64) uint8_t on_stack[ee::PAD_AREA_SIZE];
  EXPECT_EQ(pad.PortOpen(0, 0, on_stack), 0);        // outside main memory
  EXPECT_EQ(pad.PortOpen(0, 0, g_areas[0] + 16), 0); // not 64-byte aligned
  EXPECT_EQ(pad.PortOpen(0, 0, nullptr), 0);
  EXPECT_EQ(pad.PortOpen(2, 0, g_areas[0]), 0); // invalid port
  EXPECT_EQ(pad.PortOpen(0, 4, g_areas[0]), 0); // invalid slot
  EXPECT_EQ(pad.PortOpen(-1, 0, g_areas[0]), 0);
  EXPECT_EQ(pad.PortOpen(0, 0, g_areas[0]), 1);
  EXPECT_EQ(pad.PortOpen(0, 0, g_areas[1]), 0); // already open
  EXPECT_EQ(pad.GetState(5, 0), ee::PAD_STATE_DISCONN);
  uint8_t d[ee::PAD_DATA_SIZE];
  EXPECT_EQ(pad.Read(0, 0, d), 0); // no Update yet: no controller seen
  EXPECT_EQ(pad.SetMainMode(0, 0, 1, 3), 0);
  EXPECT_EQ(pad.PortClose(1, 0), 0); // not open
  EXPECT_EQ(pad.PortClose(0, 0), 1);
  EXPECT_EQ(mtap.PortOpen(2), 0);
  EXPECT_EQ(mtap.PortClose(1), 0);
  EXPECT_EQ(mtap.GetConnection(7), 0);

  // Slots 1-3 answer only through an open multitap port with a multitap attached.
  host::InputState in;
  in.multitap[1] = true;
  in.pads[1][2].connected = true;
  ASSERT_EQ(pad.PortOpen(1, 2, g_areas[2]), 1);
  for (uint64_t f = 0; f < 4; f++)
    pads.Update(f, in);
  EXPECT_EQ(pad.GetState(1, 2), ee::PAD_STATE_DISCONN);
  EXPECT_EQ(mtap.GetConnection(1), 1);
  ASSERT_EQ(mtap.PortOpen(1), 1);
  for (uint64_t f = 4; f < 7; f++)
    pads.Update(f, in);
  EXPECT_EQ(pad.GetState(1, 2), ee::PAD_STATE_STABLE);
  EXPECT_EQ(pad.End(), 1);
  EXPECT_FALSE(pads.IsOpen(1, 2));
  EXPECT_FALSE(pads.IsMultitapOpen(1));
  EXPECT_EQ(pad.PortOpen(0, 0, g_areas[0]), 0); // ended: init again first
}
} // namespace
