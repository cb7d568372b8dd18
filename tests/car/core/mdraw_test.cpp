// mdraw_test.cpp -- the model drawer and its deferred lists, read back from the frame packet as
// the order of the mesh calls: buckets low to high (last queued first within one), the two
// depth-sorted lists and their keys, second layers, overrides, untextured meshes sent at once,
// and the limits refused and counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "tests/car/core/frame_fixture.h"

namespace
{
namespace ee = console::ee;

// Records in main memory, where the game's records lie.
template <typename T> T* InRam(size_t n = 1)
{
  auto* p = static_cast<T*>(heap_Alloc(nullptr, static_cast<int>(sizeof(T) * n)));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

struct Fixture
{
  std::vector<void*> blocks;
  template <typename T> T* Take(size_t n = 1)
  {
    T* p = InRam<T>(n);
    blocks.push_back(p);
    return p;
  }
  ~Fixture()
  {
    for (void* b : blocks)
      heap_Free(b);
  }
  // A texture in bucket `bucket` with its picture (draw flags 9: transparent).
  PictureRecord* Picture(int bucket, uint16_t drawFlags = 0, uint32_t flags = 0)
  {
    auto* t = Take<TexRecord>();
    auto* p = Take<PictureRecord>();
    t->slot = static_cast<int16_t>(bucket);
    t->drawFlags = drawFlags;
    t->flags = flags;
    t->owner = p;
    t->width = t->height = 16;
    t->image = Take<uint8_t>(256); // empty upload blocks: the frame is never sent
    p->texture = t;
    return p;
  }
  // An object of one mesh per material (null: untextured); mesh i's packet word is `id`+i
  // quadwords, an address nothing reads (the frame is not sent).
  ObjectRecord* Object(std::vector<PictureRecord*> materials, uint32_t id)
  {
    auto* o = Take<ObjectRecord>();
    const size_t n = materials.size();
    auto* m = Take<ee::Ptr32<void>>(n);
    auto* w = Take<uint32_t>(3 * n);
    o->meshCount = static_cast<int32_t>(n);
    o->materials = m;
    o->meshes = w;
    for (size_t i = 0; i < n; ++i)
    {
      m[i] = materials[i];
      w[i] = id + 16 * uint32_t(i);
    }
    return o;
  }
};

// Mode word of the nth call from `from`.
uint32_t ModeOf(uint64_t from, size_t nth)
{
  size_t k = 0;
  for (uint64_t q = from; q < g_pktUsed;)
  {
    const auto* w = reinterpret_cast<const uint32_t*>(g_pktBase.get() + 16 * q);
    const uint32_t qwc = w[0] & 0xFFFF, id = (w[0] >> 28) & 7;
    if (id == 5 && k++ == nth)
      return w[4 * 5];
    q += 1 + qwc;
  }
  return ~0u;
}

class CarMdraw : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cartest::StartFrame();
    rend_Init();
    rend_SetDrawTint(0);
    g_trackSetDraw = 0;
    g_trackBackward = 0;
  }
  void TearDown() override
  {
    rend_ResetDrawLists();
    rend_DrawBucketList();
    // The calls name addresses nothing holds: the frame is dropped, not sent.
    pkt_Close();
    g_pktState[g_pktCurrent] = PKT_SENT;
    pkt_Kick();
  }
  // Draws the queues, returning the calls they made.
  std::vector<uint32_t> Drain()
  {
    rend_FlushBucketStage();
    const uint64_t from = g_pktUsed;
    rend_DrawBucketList();
    rend_DrawTrackList();
    rend_DrawObjectList();
    rend_ResetDrawLists();
    return CallsSkippingUploads(from);
  }
  static std::vector<uint32_t> CallsSkippingUploads(uint64_t from)
  {
    std::vector<uint32_t> out;
    for (uint64_t q = from; q < g_pktUsed; ++q)
    {
      const auto* w = reinterpret_cast<const uint32_t*>(g_pktBase.get() + 16 * q);
      if ((w[0] & 0xFFFF0000) == 0x50000000 && (w[0] & 0xFFFF) == 16 && w[3] == 0x6C0F0000)
      {
        out.push_back(w[1] & PKT_ADDR_MASK);
        q += 16;
      }
    }
    return out;
  }
  Fixture f;
};

TEST_F(CarMdraw, BucketsAreDrawnLowToHighAndNewestFirstWithinOne)
{
  PictureRecord* twelve = f.Picture(12);
  PictureRecord* five = f.Picture(5);
  rend_DrawModel(f.Object({twelve}, 0x1000), nullptr, 0);
  rend_DrawModel(f.Object({five}, 0x2000), nullptr, 0);
  rend_DrawModel(f.Object({twelve}, 0x3000), nullptr, -1);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x2000, 0x3000, 0x1000}));
}

TEST_F(CarMdraw, TransparentListsKeepFarthestFirstAndTheirKeyRules)
{
  PictureRecord* glass = f.Picture(3, TEXD_TRANSLUCENT);
  struct Entry
  {
    float key;
    uint32_t id;
  };
  // Keys 300, 100, 300: drawn 300 (first), 300 (second), 100.
  for (const Entry& e : {Entry{300, 0x1000}, Entry{100, 0x2000}, Entry{300, 0x3000}})
  {
    rend_SetSortKey(e.key);
    rend_DrawModel(f.Object({glass}, e.id), nullptr, 0);
  }
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x1000, 0x3000, 0x2000}));
  // The nearest-surface flag sorts 99000 nearer, 0x40 100000 farther, bit 5 500 farther.
  PictureRecord* nearest = f.Picture(4, TEXD_TRANSLUCENT, TEXF_SORT1);
  PictureRecord* light = f.Picture(6, TEXD_TRANSLUCENT | TEXD_LIGHT);
  PictureRecord* behind = f.Picture(7, TEXD_NO_ZWRITE, TEXF_SORT20);
  rend_SetSortKey(1000);
  rend_DrawModel(f.Object({nearest}, 0x4000), nullptr, 0);
  rend_SetSortKey(10);
  rend_DrawModel(f.Object({glass}, 0x5000), nullptr, 0);
  rend_SetSortKey(700);
  rend_DrawModel(f.Object({behind}, 0x6000), nullptr, 0);
  rend_SetSortKey(600);
  rend_DrawModel(f.Object({light}, 0x7000), nullptr, 0);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x7000, 0x6000, 0x5000, 0x4000}));
}

// Each entry goes in by a walk from the head past every key at least its own; a NaN key ends
// every later walk at once, so what comes after it sorts in front of it on its own.
TEST_F(CarMdraw, ANanKeyStartsANewRunAtTheFront)
{
  PictureRecord* glass = f.Picture(3, TEXD_TRANSLUCENT);
  const float nan = std::nanf("");
  const float keys[] = {5, nan, 7, 5, 9, nan, 1, 7};
  for (uint32_t i = 0; i < 8; ++i)
  {
    rend_SetSortKey(keys[i]);
    rend_DrawModel(f.Object({glass}, 0x1000 * (i + 1)), nullptr, 0);
  }
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x8000, 0x7000, 0x6000, 0x5000, 0x3000, 0x4000, 0x2000,
                                            0x1000}));
}

TEST_F(CarMdraw, TheTrackListComesBeforeTheObjectList)
{
  PictureRecord* glass = f.Picture(3, TEXD_TRANSLUCENT);
  rend_SetSortKey(100);
  rend_DrawModel(f.Object({glass}, 0x1000), nullptr, 0); // object list
  g_trackSetDraw = 1;
  rend_SetSortKey(50);
  rend_DrawModel(f.Object({glass}, 0x2000), nullptr, 0); // track list, though nearer
  g_trackSetDraw = 0;
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x2000, 0x1000}));
}

TEST_F(CarMdraw, SecondLayersOverridesAndUntexturedMeshes)
{
  PictureRecord* road = f.Picture(10);
  PictureRecord* glass = f.Picture(3, TEXD_TRANSLUCENT);
  PictureRecord* paint = f.Picture(20);
  // Two base meshes (road, glass) with forward and backward layers.
  ObjectRecord* o = f.Object({road, glass}, 0x1000);
  auto* forward = f.Take<uint32_t>(2);
  auto* backward = f.Take<uint32_t>(2);
  forward[0] = 0xA000, forward[1] = 0xA010;
  backward[0] = 0xB000, backward[1] = 0;
  o->forwardLayer = forward;
  o->backwardLayer = backward;
  // The transparent second-layer mesh goes to the track list even with g_trackSetDraw clear;
  // the base glass to the object list.
  rend_SetSortKey(100);
  rend_DrawModel(o, nullptr, 0);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0xA000, 0x1000, 0xA010, 0x1010}));
  g_trackBackward = 1;
  rend_DrawModel(o, nullptr, 0);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0xB000, 0x1000, 0x1010}));
  g_trackBackward = 0;

  // An override textures every mesh, the untextured one too, all in its bucket.
  ObjectRecord* mixed = f.Object({nullptr, road}, 0x3000);
  rend_DrawModel(mixed, paint, 0);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x3010, 0x3000}));
  // Without one the untextured mesh is sent at once, clipped.
  const uint64_t from = g_pktUsed;
  rend_DrawModel(mixed, nullptr, 0);
  EXPECT_EQ(CallsSkippingUploads(from), (std::vector<uint32_t>{0x3000}));
  EXPECT_EQ(ModeOf(from, 0), uint32_t(VU1_MODE_CLIP));
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{0x3010}));
}

TEST_F(CarMdraw, TheLimitsRefuseAndCountWithOneWarningAView)
{
  PictureRecord* road = f.Picture(10);
  PictureRecord* outside = f.Picture(900);
  testing::internal::CaptureStdout();
  ObjectRecord* o = f.Object({road}, 0x1000);
  for (int i = 0; i < MDRAW_MATRICES + 5; ++i)
    rend_DrawModel(o, nullptr, 0);
  rend_DrawModel(f.Object({outside}, 0x2000), nullptr, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_mdrawRefused.matrices, 6) << "700 draws, then refused";
  EXPECT_EQ(Drain().size(), size_t(MDRAW_MATRICES));
  EXPECT_EQ(g_mdrawRefused.buckets, 0) << "the 701st draw never reached the queue";
  EXPECT_NE(out.find("700 model matrices"), std::string::npos) << out;
  EXPECT_EQ(out.find("700 model matrices"), out.rfind("700 model matrices")) << "once a view";
  rend_DrawModel(f.Object({outside}, 0x2000), nullptr, 0);
  EXPECT_EQ(g_mdrawRefused.buckets, 1) << "a bucket past 899";
  EXPECT_TRUE(Drain().empty());
}
} // namespace
