// klvrn_client_test.cpp -- the truck racer's build of the driver (klvrn) serving its own
// archive to the client: files read back identical, and the queue-slot command of the other
// build is not answered (the reply word stays as the previous command left it).
#include <gtest/gtest.h>

#include "port/bgm_rpc_ee.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace
{
using namespace musicdrv_test;

TEST(KlvrnClient, ReadsItsOwnArchiveAndHasNoSlotCommand)
{
  InitEe();
  const Bytes big = Noise(100000, 3);
  const Bytes small = Noise(77, 4);
  MakeDriverDisc("klvrn", KLVRN_IRX, "KLVRN", "VXGDF/KELVRIN.GDF",
                 mkgdf::Build({{"race\\track.dat", big}, {"sound.cfg", small}}));
  ASSERT_TRUE(BootDriver("KLVRN"));
  ASSERT_EQ(eeGdfInit(64, 64), 1);
  for (const auto& [name, bytes] :
       {std::pair{"cdrom0:RACE/TRACK.DAT", &big}, std::pair{"host0:sound.cfg", &small}})
  {
    const int32_t h = eeGdfOpen(name, 1);
    ASSERT_GT(h, 0) << name;
    const int32_t size = eeGdfSeek(h, 0, 2);
    ASSERT_EQ(size, static_cast<int32_t>(bytes->size()));
    eeGdfSeek(h, 0, 0);
    Bytes got(bytes->size());
    EXPECT_EQ(eeGdfRead(h, got.data(), size, 0x20), size);
    EXPECT_EQ(got, *bytes);
    EXPECT_EQ(eeGdfTell(h), size);
    musicdrv::BgmPacket p{};
    p.w[0] = 0;
    EXPECT_EQ(eeBgmCall(musicdrv::GDF_CMD_SLOT_FREE, &p), size) << "0x509 answered in klvrn";
    eeGdfClose(h);
  }
}
} // namespace
