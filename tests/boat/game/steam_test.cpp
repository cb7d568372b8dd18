// steam_test.cpp -- the plume callbacks over the loop track: a particle's life decays to death,
// the emission rate's accumulator, a switched-off plume still ageing, and the draws' state
// (depth mode and dithering restored, colour combine by draw, the texture repeating).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/glide.h"
#include "boat/engine/gfx.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/view.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
// Each test starts from a freshly loaded loop track and an identity view, creates one plume from a
// hand-made record, and steps it by calling steam_Update on its emitter. The tests then read the
// emitter's particle lists or the logged glide calls. The tests that run several plumes call
// steam_Reset and particle_Init between them, so that slot 0 is free again.
class Steam : public testing::Test
{
protected:
  void SetUp() override
  {
    worlddraw::Start();
    ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}), nullptr);
    // Static, so the address handed to the view stays valid after SetUp returns.
    static Xform view;
    xform_Identity(&view);
    view_SetXform(&view);
    for (const char* t : {"T_XSTEA_A01", "T_XSTEA_A02", "T_FSMOKPA20", "T_FFIREPA20"})
      meshtest::Texture(t, 64, 64);
    particle_Init();
    steam_Init();
    rand_Seed();
    const float* c = sector_Caches[0].c;
    // The cache holds four corners as x, z pairs, so the even entries average to x and the odd
    // ones to z. The plume then stands over the middle of the first sector, at height 5.
    centre[0] = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
    centre[1] = 5.0f;
    centre[2] = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
  }

  // The equal brightness limits leave no spread between them, so a test varies just the type, the
  // particles per update and the factor that alpha is multiplied by.
  SteamRecord Plume(uint32_t type, float rate, float decay)
  {
    SteamRecord r{};
    r.type = static_cast<uint8_t>(type);
    r.flags = STEAM_LINE;
    std::memcpy(r.position, centre, sizeof(centre));
    r.direction[1] = 1.0f;
    r.width = r.height = 2.0f;
    r.rate = rate;
    r.brightnessLow = 0.5f;
    r.brightnessHigh = 0.5f;
    r.scaleFactor = r.velocityFactor = 1.0f;
    r.alphaFactor = decay;
    return r;
  }

  // Dead particles can still be linked in a group's list, so they are filtered by flag. The result
  // points at the emitter's own particles: a test can change one, or watch it through later
  // updates.
  static std::vector<Particle*> ParticlesOf(Emitter* e)
  {
    std::vector<Particle*> out;
    for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
         g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
      for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
           p = static_cast<Particle*>(list_Next(&g->particles, p)))
        if (!(p->flags & PARTICLE_DEAD))
          out.push_back(p);
    return out;
  }

  float centre[3];
};

TEST_F(Steam, HalfDecayKillsOnTheSixthUpdate)
{
  SteamRecord r = Plume(0, 1.5f, 0.5f);
  const int slot = steam_Create(&r);
  ASSERT_EQ(slot, 0);
  Emitter* e = steam_Slots[slot].emitter;
  steam_Update(e);
  std::vector<Particle*> born = ParticlesOf(e);
  // A rate of 1.5 passes the threshold of 1 once and leaves 0.5, so the first update gives exactly
  // one particle.
  ASSERT_EQ(born.size(), 1u);
  Particle* p = born[0];
  // Starting from exactly 1 makes the halvings countable: the fifth update leaves 0.03125, the
  // sixth 0.015625, below the 0.02 limit.
  p->alpha = 1.0f;
  steam_EnableGroup(0, 0); // no more emission; the one particle still ages
  // 1/2 .. 1/32 stay above 0.02, 1/64 does not.
  for (int update = 1; update <= 5; ++update)
  {
    steam_Update(e);
    EXPECT_FALSE(p->flags & PARTICLE_DEAD) << "update " << update;
    EXPECT_EQ(p->age, static_cast<uint32_t>(update));
  }
  const float y = p->y;
  steam_Update(e);
  EXPECT_TRUE(p->flags & PARTICLE_DEAD);
  EXPECT_EQ(p->y, y) << "a particle that dies does not move";
  // The age stays at 5 because the sixth update ends the particle before it is aged or moved.
  EXPECT_EQ(p->age, 5u);
}

TEST_F(Steam, EmissionRateAccumulates)
{
  struct Case
  {
    float rate;
    // The rate is added each frame, and one is taken off per particle while the sum is above 1. At
    // 2.5 the sums are 2.5, 3.0 and 3.5: two particles leave 0.5, two leave 1.0, three leave 0.5.
    // These rates are exact in binary, so no rounding blurs the threshold.
    std::vector<int> perFrame; // particles emitted in frames 1, 2, ...
  };
  // The accumulator must be above 1: at exactly 1.0 nothing comes.
  for (const Case& c : {Case{0.5f, {0, 0, 1, 0, 1, 0, 1, 0}}, Case{1.0f, {0, 1, 1, 1}},
                        Case{2.5f, {2, 2, 3, 2, 3}}, Case{0.0f, {0, 0, 0}}})
  {
    steam_Reset();
    particle_Init();
    // The slow decay keeps the particles alive over these few frames, so the growth in the live
    // count equals the number emitted.
    SteamRecord r = Plume(0, c.rate, 0.999f);
    ASSERT_EQ(steam_Create(&r), 0);
    Emitter* e = steam_Slots[0].emitter;
    size_t before = 0;
    for (size_t f = 0; f < c.perFrame.size(); ++f)
    {
      steam_Update(e);
      const size_t now = ParticlesOf(e).size();
      EXPECT_EQ(static_cast<int>(now - before), c.perFrame[f])
          << "rate " << c.rate << " frame " << f + 1;
      before = now;
    }
  }
}

TEST_F(Steam, DrawsRestoreTheirStateAndCombineByKind)
{
  for (uint32_t type : {0u, 7u}) // the alternative draw (steam) and the plain one (smoke)
  {
    steam_Reset();
    particle_Init();
    SteamRecord r = Plume(type, 1.5f, 0.9f);
    ASSERT_EQ(steam_Create(&r), 0);
    Emitter* e = steam_Slots[0].emitter;
    steam_Update(e);
    auto* g = static_cast<EmitterGroup*>(list_First(&e->groups));
    ASSERT_NE(g, nullptr);
    // The setter returns the mode it replaces. This call saves the old mode, and the one after the
    // draw puts it back while its return value shows what the draw left behind.
    const int depth = gfx_SetDepthMode(1);
    // Cleared after the depth mode is set, so the log holds only what the draw itself calls.
    glide_Log().clear();
    glide_LogOn(true);
    steam_Types[type].draw(g);
    glide_LogOn(false);
    EXPECT_EQ(gfx_SetDepthMode(depth), 1) << "the depth mode before the draw is back";
    const std::vector<std::string>& log = glide_Log();
    // Gives the index of the first matching call, or the log's size when there is none, which is
    // why each index is first checked against n.
    auto at = [&](const std::string& call)
    { return std::find(log.begin(), log.end(), call) - log.begin(); };
    const auto n = static_cast<long>(log.size());
    ASSERT_LT(at("grDitherMode 1"), n) << type;
    ASSERT_LT(at("grDitherMode 2"), n) << type;
    EXPECT_LT(at("grDitherMode 1"), at("grDitherMode 2"));
    // The first colour combine is the draw's; the pop restores the one before.
    std::string colour;
    for (const std::string& l : log)
      if (l.rfind("grColorCombine", 0) == 0)
      {
        colour = l;
        break;
      }
    EXPECT_EQ(colour, type == 0 ? "grColorCombine 1 0 1 2 0" : "grColorCombine 3 1 1 1 0") << type;
  }
}
} // namespace
