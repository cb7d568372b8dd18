// module_test.cpp -- the port server as the loadable module on a disc: HUB_D.IRX loads and
// registers its service, serves the init and status commands, and, being the debug build,
// stops with its assertion message on a command its program must not send.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/iop/stdio.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/iop/iop_fixture.h"

namespace
{
namespace fs = std::filesystem;

TEST(PortServerModule, TheDebugModuleServesAndStopsOnAFailedCheck)
{
  iop_test::InitConsole();
  console::ee::InitHeap();
  const fs::path disc = iop_test::MakeDisc("portserver_module");
  fs::copy_file(HUB_D_IRX, disc / "MODULES2" / "HUB_D.IRX");
  iop_test::InsertDisc(disc);
  iop_test::RebootWithImage();
  console::iop::CaptureOutput(true);
  ASSERT_GT(sceSifLoadModule("cdrom0:\\MODULES2\\HUB_D.IRX;1", 0, nullptr), 0);
  sceSifInitRpc(0);
  sceSifClientData client;
  ASSERT_EQ(sceSifBindRpc(&client, RPC_IOP_SID, 0), 0);
  ASSERT_NE(client.server, nullptr);
  auto* send = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 64));
  auto* recv = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 64));
  send[0] = 0; // from the host
  ASSERT_EQ(sceSifCallRpc(&client, static_cast<int>(RPC_CMD_INIT), 0, send, 16, nullptr, 0, nullptr, nullptr), 0);
  ASSERT_EQ(sceSifCallRpc(&client, static_cast<int>(RPC_CMD_STATUS), 0, nullptr, 0, recv, 64, nullptr, nullptr), 0);
  EXPECT_GT(recv[1], 0u);
  EXPECT_LE(recv[2], recv[1]);

  // The voice stream is not in this build: the debug server stops there.
  ASSERT_EQ(sceSifCallRpc(&client, 0x80030020, SIF_RPC_M_NOWAIT, send, 16, nullptr, 0, nullptr, nullptr), 0);
  // The server runs on its own host thread: wait for its line for a while of host time, not
  // for a number of polls a loaded host may get through before the server even runs.
  bool stopped = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!stopped && std::chrono::steady_clock::now() < give_up)
  {
    sceSifCheckStatRpc(&client);
    for (const std::string& line : console::iop::TakeCapturedLines())
      stopped = stopped || line.rfind("iopAssert failed: player_iop[", 0) == 0;
  }
  console::iop::CaptureOutput(false);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(sceSifCheckStatRpc(&client), 1) << "a stopped server answers nothing";
}
} // namespace
