// kesh_image_test.cpp -- the generated KESH.IMG through the car racer's real port server in
// process: every row of the game file table reads whole and links, and the heap comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "car/core/file.h"
#include "car/core/heap.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/support/car/car_fakes.h"
#include "tests/support/car/heap_check.h"
#include "tools/mkkeshdata/kesh_content.h"

int rpcIopStart(int argc, char** argv);

namespace
{
TEST(CarKeshImage, EverySetReadsWholeAndLinksThroughThePortServer)
{
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("car_core_kesh_image");
  console::SetSetting("CONSOLE_HOST_ROOT", KESH_DATA_DIR);
  iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  ASSERT_EQ(eeRpcIsBound(), 1);
  diInit();
  ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  heap_Init(500, 250);
  const uint32_t largest = heap_LargestFree(nullptr);

  int linkedSets = 0, textureSets = 0;
  const auto texture = [](const char* name) { return tex_FindByName(0, name); };
  testing::internal::CaptureStdout();
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    const int track = i - RES_FIRST_TRACK;
    const bool isTrack = track >= 0 && track < RES_TRACK_COUNT;
    g_trackIndex = isTrack ? track : 0; // the race set-up picks the track before its sets
    const int s = res_Load(i, 0, 0, 0, nullptr);
    ASSERT_GE(s, 0) << g_gameFileTable.name[i];
    ASSERT_EQ(res_IsLoaded(s), 1) << g_gameFileTable.name[i];
    const kesh_content::Bytes want = kesh_content::FileBytes(i);
    if (!g_gameFileTable.hasDisplayData[i])
      EXPECT_EQ(std::memcmp(res_Buffer(s), want.data(), want.size()), 0) << i;
    else
      linkedSets += res_IsReady(s);
    textureSets += g_texFileSets[s].refCount;
    if (isTrack)
    {
      // Every track's own list makes eye textures; the rules' names take their flags.
      const TexRecord* head = texture("GOLDCOIN_M");
      ASSERT_NE(head, nullptr) << track;
      EXPECT_TRUE(head->drawFlags & TEXD_EYE) << track;
      EXPECT_FALSE(head->drawFlags & TEXD_TRANSLUCENT) << "list D, track " << track;
      uint16_t id = 0;
      const PictureRecord* sky = model_FindPicture("sky", &id, s, s);
      ASSERT_NE(sky, nullptr);
      EXPECT_NE(sky->texture.get(), nullptr);
    }
    if (track == 0)
    {
      EXPECT_TRUE(texture("PLEXIROAD2B")->flags & TEXF_SORT20);
      EXPECT_EQ(texture("FRONTLIGHT")->drawFlags & 0x49, 0x49);
      EXPECT_TRUE(texture("ARROW")->drawFlags & TEXD_ALPHA_TEST) << "list A";
      uint16_t id = 0;
      EXPECT_EQ(model_FindPicture("B2", &id, s, s)->width, 16) << "the texture's size";
    }
    if (track == 1)
    {
      EXPECT_TRUE(texture("SUNSET_1")->drawFlags & TEXD_CLAMP_BOTH);
    }
    if (track == 4)
    {
      EXPECT_TRUE(texture("MHOLELITE")->flags & TEXF_SORT1);
    }
    if (i == RES_FIRST_CAR)
    {
      EXPECT_TRUE(texture("HOODSHEEN")->drawFlags & TEXD_NO_ZWRITE);
    }
    res_Unload(s, 0);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("&&&&"), std::string::npos) << printed.substr(0, 2000);
  EXPECT_EQ(printed.find(">>> "), std::string::npos) << printed.substr(0, 2000);
  EXPECT_EQ(linkedSets, 16 + 212);
  EXPECT_EQ(textureSets, 16 + 212) << "every set has its texture pair";

  // The UI pictures: the named ones keep normal blending, the others blend reversed.
  for (const carset::Texture& t : kesh_content::UiPictures())
  {
    TexRecord record{};
    std::strncpy(record.name, t.name.c_str(), sizeof record.name - 1);
    tex_LoadPicture(&record);
    ASSERT_TRUE(record.image) << t.name;
    EXPECT_EQ(record.width, t.width) << t.name;
    EXPECT_EQ(record.height, t.height) << t.name;
    const bool reversed = t.name == "cursor" || t.name == "sidebar" || t.name == "glow" ||
                          t.name == "pgtex" || t.name == "opbar" ||
                          t.name.rfind("padkesh", 0) == 0 || t.name.rfind("op\\back", 0) == 0;
    EXPECT_EQ((record.flags & TEXF_REVERSED) != 0, reversed) << t.name;
    tex_FreePicture(&record);
  }
  EXPECT_EQ(heap_LargestFree(nullptr), largest);
  EXPECT_EQ(car_test::CheckHeapChain(g_mainHeap), "");

  // The small message file goes to the server's cache first, the large track set does not.
  car_fakes::Reset();
  uint32_t size = 0;
  void* small = file_Read("texte.lzs", nullptr, &size, 1);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(car_fakes::Preloads().empty()) << "11,000 bytes are past the preload limit";
  heap_Free(small);
  void* path = file_Read("obstacle1path.lzs", nullptr, &size, 1);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(size, 1190u) << "the obstacle course's route block";
  EXPECT_EQ(car_fakes::Preloads(), (std::vector<std::string>{"ps2all\\obstacle1path.lzs"}));
  heap_Free(path);

  // The loading pages' pictures and a stream for every name of the music table, found by the
  // names the readers ask for; a stream's first record holds its one stereo channel.
  std::vector<std::string> names = {"ps2data\\kesh_launch.x16", "ps2data\\vxlogo00.x16",
                                    "ps2data\\pressstart.x16"};
  for (const char* stream : MusicStreamTable)
    names.push_back(std::string("ps2sound\\") + stream + ".mtt");
  for (const std::string& name : names)
  {
    const int channel = diStreamOpen(name.c_str());
    ASSERT_GE(channel, 0) << name;
    EXPECT_GT(diStreamGetSize(channel), 64) << name;
    uint16_t head[2] = {};
    ASSERT_EQ(diStreamRead(channel, head, sizeof head), 4) << name;
    if (name.find(".mtt") != std::string::npos)
    {
      EXPECT_EQ(head[0], 1) << name;
    }
    diStreamClose(channel);
  }
}
} // namespace
