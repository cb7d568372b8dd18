// multitap_kesh_test.cpp -- the car racer's build of the pad manager polls all four records: on
// a multitap the third and fourth controllers (slots 2 and 3 of port 1) are opened and read,
// come and go, and have their own release edges, as the four-player controller check needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "tests/support/scripted_pads.h"

namespace
{
namespace ee = console::ee;

struct Field
{
  uint64_t field;
  int missing[PAD_RECORDS];
  uint32_t released3;
};

TEST(KeshMultitap, TheThirdAndFourthControllersAreRead)
{
  // A multitap on port 1 with four controllers; the fourth is pulled at 80, put back at 100 and
  // its CROSS let go at 125.
  const test_support::ScriptedPads pads("multitap-kesh", "0 0 unplug\n"
                                                         "5 0 multitap on\n"
                                                         "6 0 plug\n6 0.1 plug\n"
                                                         "6 0.2 plug\n6 0.3 plug\n"
                                                         "80 0.3 unplug\n100 0.3 plug\n"
                                                         "120 0.3 press cross\n"
                                                         "125 0.3 release cross\n");
  padInit();
  std::vector<Field> fields;
  for (int i = 0; i < 150; ++i)
  {
    ee::WaitVBlankStart();
    padRead();
    Field f{ee::VBlankCount(), {}, padGetReleaseMask(3)};
    for (int k = 0; k < PAD_RECORDS; ++k)
      f.missing[k] = padIsMissing(k);
    fields.push_back(f);
  }
  const auto at = [&](uint64_t field) -> const Field&
  {
    for (const Field& f : fields)
      if (f.field >= field)
        return f;
    return fields.back();
  };
  EXPECT_EQ(g_padMultitapMode, 1);
  for (int k = 0; k < PAD_RECORDS; ++k)
  {
    EXPECT_EQ(at(60).missing[k], 0) << "record " << k << " at 60";
    EXPECT_EQ(g_padPorts[k].port, 0);
    EXPECT_EQ(g_padPorts[k].slot, k);
  }
  EXPECT_EQ(at(90).missing[3], 1) << "the fourth pulled";
  EXPECT_EQ(at(90).missing[2], 0);
  EXPECT_EQ(at(115).missing[3], 0) << "and back";
  int releases = 0;
  for (const Field& f : fields)
    if (f.released3 & PS2_BUTTON_CROSS)
    {
      ++releases;
      EXPECT_GE(f.field, 125u);
      EXPECT_LE(f.field, 128u);
    }
  EXPECT_EQ(releases, 1) << "one release edge on the fourth controller";
}
} // namespace
