// world_fixture.h -- a truck world on a disc served by klvrn, the engine started over it as
// main starts it, and "gd3.r2" opened.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/sys.h"

namespace truck_test
{
using truckworld::Entry;

// The demo textures' pictures ("ps2data\textures\NAME.tps").
inline std::vector<mkgdf::Input> DemoPictures()
{
  std::vector<mkgdf::Input> pictures;
  truckworld::DemoWorld(&pictures);
  return pictures;
}

// The archive of these entries (plus extra files and the demo textures' pictures), the engine
// started and the world file opened; the log and the calls taken.
inline void OpenWorld(const std::string& disc, const std::vector<Entry>& entries,
                      std::vector<mkgdf::Input> extra = {})
{
  std::string error;
  std::vector<mkgdf::Input> files = std::move(extra);
  for (mkgdf::Input& p : DemoPictures())
    files.push_back(std::move(p));
  ASSERT_TRUE(truckworld::Files(entries, &files, &error)) << error;
  ASSERT_TRUE(truck_support::BootArchive(disc, files));
  sys_Shutdown();
  ASSERT_EQ(truck_support::StartEngine(), 1);
  ASSERT_EQ(r2_Open("gd3.r2"), 0) << truck_support::TakeDebugLog();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
}

inline std::vector<Entry> Demo()
{
  return truckworld::DemoWorld(nullptr);
}

// The calls whose text starts with prefix, in order.
inline std::vector<std::string> Calls(const std::string& prefix)
{
  std::vector<std::string> out;
  for (const std::string& c : truck_support::TakeCalls())
    if (c.rfind(prefix, 0) == 0)
      out.push_back(c);
  return out;
}
} // namespace truck_test
