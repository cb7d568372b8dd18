// racesound_fixture.h -- the race sounds over the real audio manager and a recording sound
// driver: every game id is in the index (ids of ambient sounds loop), every call word plays a
// port sound, the driver's voices sound until the test ends them; engine, bank and flush calls
// are logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/gamecoll.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/audiomgr.h"
#include "boat/game/racesound.h"
#include "boat/game/speakers.h"
#include "boat/sim/racer.h"

namespace rs_test
{
// The driver's engine, bank and flush calls ("main 1310722 1310724 1310723", "drone 2162688",
// "bank 33", "frame", "stop all", "engine 0 0 127 127").
std::vector<std::string>& Log();
// Ids whose index length is -1.
bool Loops(int id);
// The game ids of the manager's active voices on a channel, in voice order.
std::vector<int> On(int channel);
// The volume of the first active voice on a channel (-1 none).
int VolumeOn(int channel);
// Where the driver was told to place the first active voice on a channel (0.5 unless a
// speaker placed it; -1 none).
float PlaceOn(int channel);
// Whether a voice of the channel is fading out.
bool FadingOut(int channel);
// Ends every voice of a channel as its length running out would (the driver's voice silent).
void End(int channel);
// Steps gameloop_FrameCounter and runs one race sound update.
void Frame();

// A boat with its world object, collision records and racer.
struct Boat
{
  WorldOb ob;
  WorldColl coll;
  GameColl game;
  RacerRecord* racer;
};
// Boat i (0..3) on racer slot i; local marks this machine's player.
Boat& MakeBoat(int i, bool local);
// A world object (no racer) with its collision records, of a collision identifier.
struct Thing
{
  WorldOb ob;
  WorldColl coll;
  GameColl game;
};
Thing& MakeThing(int i, uint32_t identifier);

// Listener at position, looking along direction (x, z).
void Listen(float x, float y, float z, float dx, float dz);

class RaceSound : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;
};
} // namespace rs_test
