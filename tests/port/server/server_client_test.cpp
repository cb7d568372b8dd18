// server_client_test.cpp -- the main-processor clients driving the real port server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mkmtt/mtt_builder.h"
#include "tools/mksndbank/sndbank_builder.h"
#include "tests/support/scratch.h"

// The server module's start (its header shares the command names with the client's).
int rpcIopStart(int argc, char** argv);

namespace
{
namespace fs = std::filesystem;
namespace sd = console::iop::sd;
using Bytes = std::vector<uint8_t>;
constexpr double PI = 3.14159265358979323846;

console::hw::spu2::Spu2* g_spu = nullptr;
Bytes* g_big = nullptr;

mksndbank::Pcm Sine(uint32_t rate, double hz, double seconds, int channels)
{
  mksndbank::Pcm p;
  p.rate = rate;
  p.channels = channels;
  for (size_t i = 0; i < static_cast<size_t>(rate * seconds); ++i)
    for (int c = 0; c < channels; ++c)
      p.samples.push_back(
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * PI * hz * i / rate))));
  return p;
}

Bytes Mixed(size_t size)
{
  std::mt19937 rng(5);
  Bytes out;
  while (out.size() < size)
  {
    const bool noise = rng() % 3 == 0;
    for (int i = 0, n = static_cast<int>(rng() % 300); i < n; ++i)
      out.push_back(noise ? static_cast<uint8_t>(rng())
                          : static_cast<uint8_t>("wavetrack "[i % 10]));
  }
  out.resize(size);
  return out;
}

class ServerClientTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    const fs::path host = scratch::Folder("port_server_client");
    setenv("CONSOLE_HOST_ROOT", host.c_str(), 1);
    iop_test::InitConsole();
    console::ee::InitHeap();
    iop_test::MakeDisc("port_server_client");
    g_spu = new console::hw::spu2::Spu2;
    sd::Attach(g_spu);
    iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
    sceSifInitRpc(0);

    g_big = new Bytes(Mixed(3 * 1024 * 1024 + 999));
    const mksndbank::Bank bank = mksndbank::BuildBank(5, {{Sine(22050, 1000, 0.5, 1), 0}}, {});
    const mksndbank::Pcm music = Sine(44100, 440, 2.0, 2);
    const Bytes mtt = mkmtt::BuildMttFromPcm(music.samples.data(), music.samples.size() / 2, 2048);
    std::vector<mkimg::Input> inputs = {{"data/big.bin", false, "", *g_big},
                                        {"loader/bnk_05.sh", false, "", bank.sh},
                                        {"loader/bnk_05.sb", false, "", bank.sb},
                                        {"loader/noon.mtt", false, "", mtt}};
    std::stringstream packedImage;
    std::string error;
    mkimg::Options pack;
    pack.pack = true;
    // A second image with everything packed (bank data and music must be stored plain).
    std::vector<mkimg::Input> packed = {inputs[0], inputs[1]};
    ASSERT_TRUE(mkimg::BuildImage(inputs, {}, packedImage, &error)) << error;
    {
      std::ofstream out(host / "LOADER.IMG", std::ios::binary);
      out << packedImage.str();
    }
    std::stringstream packedOnly;
    ASSERT_TRUE(mkimg::BuildImage(packed, pack, packedOnly, &error)) << error;
    {
      std::ofstream out(host / "PACKED.IMG", std::ios::binary);
      out << packedOnly.str();
    }

    eeRpcInit(0);
    ASSERT_EQ(eeRpcIsBound(), 1);
    // The server keys every voice off at its start; let the sound processor take that before
    // the first key-on, as a running console would long have.
    std::vector<int16_t> settle(2 * 480);
    g_spu->Mix(settle.data(), 480);
    diInit();
    ps2FileInit();
    sndInit();
    musicInit();
    eeRpcSendCommand(RPC_CMD_TICK_ON);
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
  }
};

TEST_F(ServerClientTest, PackedFileStreamsByteIdentical)
{
  ASSERT_GE(diOpenImage("host:PACKED.IMG"), 0);
  const int slot = ps2FileOpen("data\\big.bin", 1);
  ASSERT_GE(slot, 0);
  ASSERT_EQ(ps2FileGetSize(slot), static_cast<int32_t>(g_big->size()));
  Bytes got(g_big->size() + 10000);
  size_t at = 0;
  const int32_t pieces[] = {16384, 5, 40000, 16379, 1};
  for (int i = 0;; ++i)
  {
    const int32_t want = pieces[i % 5];
    const int32_t n = ps2FileRead(slot, got.data() + at, want);
    at += static_cast<size_t>(n);
    if (n < want)
      break;
  }
  got.resize(at);
  EXPECT_TRUE(got == *g_big);
  ps2FileClose(slot);
  eeRpcSendCommand(DI_CMD_CLOSE_IMAGE);
}

TEST_F(ServerClientTest, BankSamplePlaysAtItsPitchAndMenuMusicFades)
{
  ASSERT_GE(diOpenImage("host:LOADER.IMG"), 0);
  ASSERT_EQ(sndLoadBank(5, -1, 0), 1);
  sndUnmute();
  sndPlay(5 << 16, 1, 0, 1.0f);
  sndFrame();
  const uint32_t pitch = sndPitchOf(22050);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 4, sd::PITCH)), pitch);
  // The sample data reached sound memory at the bank's address, and the voice starts there.
  uint8_t first[16] = {};
  g_spu->ReadMemory(SND_SPU_BASE, first, 16);
  const mksndbank::Bank bank = mksndbank::BuildBank(5, {{Sine(22050, 1000, 0.5, 1), 0}}, {});
  EXPECT_EQ(std::memcmp(first, bank.sb.data(), 16), 0);
  EXPECT_EQ(sd::GetAddr(sd::VoiceEntry(0, 4, sd::SSA)), SND_SPU_BASE);
  // Heard: the 1 kHz tone at 1,000 * (pitch / 4,096 * 48,000) / 22,050 Hz.
  std::vector<int16_t> stereo(2 * 14400);
  g_spu->Mix(stereo.data(), 14400);
  std::vector<size_t> rising;
  for (size_t i = 2401; i < 14400; ++i)
    if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0)
      rising.push_back(i);
  ASSERT_GT(rising.size(), 100u) << "the voice is silent";
  const double measured = 48000.0 * static_cast<double>(rising.size() - 1) /
                          static_cast<double>(rising.back() - rising.front());
  EXPECT_NEAR(measured, 1000.0 * (pitch / 4096.0 * 48000.0) / 22050.0, 2.0);
  sndStopCurrent();

  musicPlay(1, 1);
  for (int i = 0; i < 120 && musicGetState().state != MUSIC_PLAYING; ++i)
  {
    console::ee::WaitVBlankStart();
    musicUpdate();
  }
  ASSERT_EQ(musicGetState().state, MUSIC_PLAYING) << "the server's stream became ready";
  for (int i = 0; i < 240; ++i)
  {
    console::ee::WaitVBlankStart();
    musicUpdate();
  }
  EXPECT_EQ(musicGetState().state, MUSIC_PLAYING) << "a looping track plays on past its end";
  const float before = ps2GetSeconds();
  musicStopAndWait();
  EXPECT_TRUE(musicIsIdle());
  EXPECT_NEAR(ps2GetSeconds() - before, 1.0f, 0.06f);
  EXPECT_EQ(sndStreamAtEnd(), 1) << "the server's stream is stopped";
}
} // namespace
