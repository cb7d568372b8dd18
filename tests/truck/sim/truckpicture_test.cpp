// truckpicture_test.cpp -- trucks of the demo world drawn whole through the back end, the vector
// unit and the GS against a golden picture: three roster trucks side by side, posed at full
// compression, at rest and at full drop, steered, their tyres faded and swapped by spin, mud
// thrown at their fronts and the first one's flames lit.
#include <cmath>
#include <cstring>

#include "engine/orient.h"
#include "tests/truck/engine/picture_fixture.h"
#include "truck/engine/mstack.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
using namespace truck_test;

template <typename T> T* Placed()
{
  return static_cast<T*>(level_AllocClear(sizeof(T)));
}

struct Pose
{
  int truck, scheme;
  float x, suspension, spin;
  int32_t steer;
};

class TruckPosedPicture : public TruckPicture
{
};

TEST_F(TruckPosedPicture, ThreeTrucksPosedMuddyWithSpinningTyresAndFlames)
{
  truckanim_ModuleReset();
  trucks_ModuleReset();
  truck_support::LookAt(&m_view, 0, 12, 2, 0, 1, 32);
  // Compressed and steered left with the first tyre fading into the second; at rest with the
  // second tyre; dropped fully and steered right at exactly the fade's end.
  const Pose poses[3] = {{0, 0, -14, -1.0f, 30.0f, -0x800},
                         {12, 2, 0, 0.0f, 80.0f, 0},
                         {5, 0, 14, 1.0f, 60.0f, 0x800}};
  for (const Pose& p : poses)
  {
    WorldOb* ob = Placed<WorldOb>();
    ASSERT_EQ(truckanim_LoadTruckMesh(p.truck, p.scheme, ob, 0), ob);
    auto* mesh = static_cast<Mesh*>(ob->mesh.get());
    ASSERT_NE(mesh, nullptr) << p.truck;
    auto* records = Placed<Ptr32<TruckAnimRecord>>();
    truckanim_LoadTextures(p.truck, records, mesh);
    TruckAnimRecord* r = records->get();
    ASSERT_NE(r, nullptr) << p.truck;
    // Turned a little toward the eye, 32 ft ahead.
    const float a = -0.35f * p.x / 14.0f, c = std::cos(a), s = std::sin(a);
    const float rot[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    ob->orient.pos[0] = p.x, ob->orient.pos[1] = 0, ob->orient.pos[2] = 32;
    // Mud thrown from ahead back at the body, three times over.
    const float point[3] = {p.x + 20.0f * s, 1.0f, 32.0f + 20.0f * c};
    const float direction[3] = {-30.0f * s, 0.5f, -30.0f * c};
    for (int i = 0; i < 3; ++i)
      truckanim_AddMud(ob, r, point, direction, 1.0f, 0.8f, 0.0f);
    Ptr32<TruckAnimChannel>* channels = Placed<Ptr32<TruckAnimChannel>>();
    TruckAnimChannel* ch = nullptr;
    if (p.truck == 0)
    {
      ASSERT_EQ(trucks_LoadAssets(0, 0, channels), 0);
      ch = channels->get();
      ASSERT_NE(ch, nullptr);
      for (int k = 2; k <= 4; ++k)
        ch[k].active = 1, ch[k].current = static_cast<float>(3 * k - 2);
    }
    Xform placed;
    orient_ToXform(&placed, &ob->orient);
    mstack_Push(&placed);
    uint32_t n = 0;
    Mesh* level = mesh3d_SelectLOD(mesh, &n);
    EXPECT_EQ(n, 0u) << "the first level at 32 ft";
    truckanim_ResetPartSlots(level);
    float centres[4][3], m[16];
    const float spin[4] = {p.spin, p.spin, p.spin, p.spin};
    for (int k = 0; k < 4; ++k)
      truckanim_PoseWheel(r, k, k < 2 ? p.steer : 0, 0x1000 * k, level, centres[k], m,
                          p.suspension);
    truckanim_PoseAxles(r, centres[0], centres[1], centres[2], centres[3], level);
    truckanim_DrawTruck(r, ob, nullptr, 1, spin, ch);
    mstack_Pop();
  }
  EXPECT_EQ(Shot("trucks_posed", "tests/truck/sim/golden"), "");
  EXPECT_EQ(truck_support::TakeDebugLog().find("TruckAnim"), std::string::npos);
}

// Mud thrown from ahead at the height of the body's floor reaches it too, yet the floor's
// triangles, marked without mud, are never in the mud pass; every other triangle with mud at a
// corner is, once. A wheel spun past the fade has its second tyre for the draw only.
TEST_F(TruckPosedPicture, TheMudPassLeavesOutMarkedTrianglesAndTheTyreSwapLastsTheDraw)
{
  truckanim_ModuleReset();
  WorldOb* ob = Placed<WorldOb>();
  ASSERT_EQ(truckanim_LoadTruckMesh(0, 0, ob, 0), ob);
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  auto* records = Placed<Ptr32<TruckAnimRecord>>();
  truckanim_LoadTextures(0, records, mesh);
  TruckAnimRecord* r = records->get();
  ASSERT_NE(r, nullptr);
  ob->orient.rot[0] = ob->orient.rot[4] = ob->orient.rot[8] = 1.0f;
  ob->orient.pos[2] = 40.0f, ob->orient.pos[1] = -3.0f;
  const float ahead[3] = {0, -1.8f, 60.0f}, back[3] = {0, 0, -30.0f};
  truckanim_AddMud(ob, r, ahead, back, 2.0f, 1.0f, 0.0f);
  int muddy = 0, floorMuddy = 0;
  for (uint32_t t = 0; t < r->mudTriangles; ++t)
  {
    const float* a = r->mudAmounts.get() + 3 * t;
    const bool any = a[0] > 0 || a[1] > 0 || a[2] > 0;
    if (r->mudCoords.get()[6 * t] == TRUCKANIM_NO_MUD)
      floorMuddy += any;
    else
      muddy += any;
  }
  ASSERT_GT(floorMuddy, 0) << "the throw reaches the floor";
  ASSERT_GT(muddy, 0);
  Xform placed;
  orient_ToXform(&placed, &ob->orient);
  mstack_Push(&placed);
  truckanim_ResetPartSlots(mesh);
  const float spin[4] = {80, 80, 80, 80};
  xlucent_Reset();
  truckanim_DrawTruck(r, ob, nullptr, 1, spin, nullptr);
  mstack_Pop();
  int mudRecords = 0;
  for (int i = 0; i < xlucent_RecordCount(); ++i)
    mudRecords += xlucent_Record(i)->texture.get() == r->mudTexture.get();
  EXPECT_EQ(mudRecords, muddy) << "one record a muddy triangle, none of the floor's";
  // The wheels' materials took the first tyre at load and hold it again.
  for (int k = 0; k < 4; ++k)
  {
    const MeshPart& wheel = mesh->parts[r->wheelParts[k]];
    for (uint32_t g = 0; g < wheel.groupCount; ++g)
    {
      ASSERT_NE(r->tyres[0].get(), nullptr);
      EXPECT_EQ(wheel.groups[g].material->texture.get(), r->tyres[0].get()) << k;
    }
  }
}
} // namespace
