// module_test.cpp -- the port server as the loadable module on a disc: HUB_D.IRX loads and
// registers its service, serves the init and status commands, and, being the debug build,
// stops the run with its assertion message on a command its program must not send.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/iop/iop_fixture.h"

namespace
{
namespace fs = std::filesystem;

// Loads the module, checks two commands, then sends one the build does not serve and waits.
void ServeThenSendAnUnservedCommand()
{
  iop_test::InitConsole();
  console::ee::InitHeap();
  const fs::path disc = iop_test::MakeDisc("portserver_module");
  fs::copy_file(HUB_D_IRX, disc / "MODULES2" / "HUB_D.IRX", fs::copy_options::overwrite_existing);
  iop_test::InsertDisc(disc);
  iop_test::RebootWithImage();
  ASSERT_GT(sceSifLoadModule("cdrom0:\\MODULES2\\HUB_D.IRX;1", 0, nullptr), 0);
  sceSifInitRpc(0);
  sceSifClientData client;
  ASSERT_EQ(sceSifBindRpc(&client, RPC_IOP_SID, 0), 0);
  ASSERT_NE(client.server, nullptr);
  auto* send = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 64));
  auto* recv = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 64));
  send[0] = 0; // from the host
  ASSERT_EQ(sceSifCallRpc(&client, static_cast<int>(RPC_CMD_INIT), 0, send, 16, nullptr, 0, nullptr,
                          nullptr),
            0);
  ASSERT_EQ(sceSifCallRpc(&client, static_cast<int>(RPC_CMD_STATUS), 0, nullptr, 0, recv, 64,
                          nullptr, nullptr),
            0);
  ASSERT_GT(recv[1], 0u);
  ASSERT_LE(recv[2], recv[1]);

  // The voice stream is not in this build: the debug server stops there, and with it the run
  // (the main processor would wait for its answer for ever).
  ASSERT_EQ(
      sceSifCallRpc(&client, 0x80030020, SIF_RPC_M_NOWAIT, send, 16, nullptr, 0, nullptr, nullptr),
      0);
  // The server runs on its own host thread: wait a while of host time, not a number of polls
  // a loaded host may get through before the server even runs.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up)
    sceSifCheckStatRpc(&client);
}

TEST(PortServerModule, TheDebugModuleServesAndStopsTheRunOnAFailedCheck)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ServeThenSendAnUnservedCommand(), ::testing::ExitedWithCode(3),
              "stopped: the I/O processor's port server stopped: iopAssert failed: player_iop\\[");
}
} // namespace
