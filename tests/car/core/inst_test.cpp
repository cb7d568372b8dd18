// inst_test.cpp -- the display-object tables and the model and picture lookups as tables of
// cases: allocation and free rules, tree links, visibility, labels, ids and name searches.
#include <gtest/gtest.h>

#include <cstring>

#include "car/core/inst.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "tests/support/car/car_fakes.h"

namespace
{
class CarInst : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The call log is emptied before the tables are reset, so it begins with the calls that the
    // reset itself makes; the first test relies on that.
    car_fakes::Reset();
    inst_ResetTables();
  }
};

// Walks a list from its head.
std::vector<int> List(int16_t head)
{
  std::vector<int> out;
  // The limit of 700 is above the 600 instances there can be: a list linked into a ring ends in a
  // failed comparison instead of an endless loop.
  for (int16_t i = head; i >= 0 && out.size() < 700; i = g_instances[i].nextSibling)
    out.push_back(i);
  return out;
}

TEST_F(CarInst, AllocationTakesTheLowestFreeRecordUpToTheLimits)
{
  EXPECT_EQ(car_fakes::Calls().front(), "game_FreePadPrompt");
  for (int i = 0; i < INST_MAX; ++i)
    ASSERT_EQ(inst_Add(0, nullptr, -1, 0), i);
  testing::internal::CaptureStdout();
  EXPECT_EQ(inst_Add(0, nullptr, -1, 0), -1) << "the 601st is refused";
  EXPECT_EQ(inst_Add(0, nullptr, -1, 0), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "inst: all 600 instances are in use\n") << "one warning";
  // The hole is filled before anything else, so an index can come back for a different object.
  // Code that keeps an index past inst_Destroy may find another instance there.
  inst_Destroy(5);
  EXPECT_EQ(inst_Add(7, nullptr, -1, 0), 5);

  Transform* first = inst_AllocTransform();
  EXPECT_EQ(first, &g_transformPool[1]) << "record 0 is never handed out";
  // Element 4 is the middle of the 3 by 3 matrix: a new transform starts with 1 there, not 0.
  EXPECT_FLOAT_EQ(first->orientation.m[4], 1.0f);
  for (int i = 2; i < TRANSFORM_MAX; ++i)
    ASSERT_EQ(inst_AllocTransform(), &g_transformPool[i]);
  testing::internal::CaptureStdout();
  EXPECT_EQ(inst_AllocTransform(), nullptr) << "299 between resets";
  testing::internal::GetCapturedStdout();

  for (int i = 0; i < SPRITE_MAX; ++i)
    ASSERT_EQ(sprite_Create(0, nullptr, 0, 0, 0, 8, 8), i);
  EXPECT_EQ(sprite_Create(0, nullptr, 0, 0, 0, 8, 8), -1) << "the 201st";
  sprite_Free(5);
  EXPECT_EQ(sprite_Create(0, nullptr, 0, 0, 0, 8, 8), 5);
  // The source edges are inclusive: a height of 8 from row 0 ends at row 7.
  EXPECT_EQ(g_sprites[5].srcBottom, 7);
  EXPECT_EQ(g_sprites[5].alpha, 255);
}

TEST_F(CarInst, DestroyingAndMovingKeepTheListsWhole)
{
  // Parent -1 puts an instance in the root list. New entries go to the end of a list, so the lists
  // read in order of creation.
  const int16_t a = inst_Add(1, nullptr, -1, 0), b = inst_Add(2, nullptr, -1, 0),
                c = inst_Add(3, nullptr, -1, 0);
  const int16_t a1 = inst_Add(4, nullptr, a, 0), a2 = inst_Add(5, nullptr, a, 0);
  const int16_t a11 = inst_Add(6, nullptr, a1, 0);
  EXPECT_EQ(List(g_rootInstance), (std::vector<int>{a, b, c}));
  EXPECT_EQ(List(g_instances[a].firstChild), (std::vector<int>{a1, a2}));
  EXPECT_EQ(inst_FindParent(a2), a);
  EXPECT_EQ(inst_FindParent(a11), a1);
  EXPECT_EQ(inst_FindParent(b), -1);

  inst_Destroy(b); // not first: its predecessor is relinked
  EXPECT_EQ(List(g_rootInstance), (std::vector<int>{a, c}));
  inst_SetParent(a1, a); // already a's first child: nothing changes
  EXPECT_EQ(List(g_instances[a].firstChild), (std::vector<int>{a1, a2}));
  // Moving takes a2 out of a's list before it joins c's; left in both, its single nextSibling
  // would tie the two lists together.
  inst_SetParent(a2, c);
  EXPECT_EQ(List(g_instances[c].firstChild), (std::vector<int>{a2}));
  EXPECT_EQ(List(g_instances[a].firstChild), (std::vector<int>{a1}));
  inst_SetParent(a2, -1);
  EXPECT_EQ(List(g_rootInstance), (std::vector<int>{a, c, a2}));

  // Alone: the children stay allocated and unreachable.
  inst_Destroy(a1);
  EXPECT_NE(g_instances[a11].modelId, MODEL_FREE);
  EXPECT_EQ(g_instances[a].firstChild, -1);
  inst_Destroy(a); // the first one: the root moves on
  EXPECT_EQ(g_rootInstance, c);

  // p has child q and grandchild r, while s follows p in the root list. This tells going down the
  // tree from going along the siblings.
  const int16_t p = inst_Add(9, nullptr, -1, 0), q = inst_Add(9, nullptr, p, 0),
                r = inst_Add(9, nullptr, q, 0), s = inst_Add(9, nullptr, -1, 0);
  inst_DestroyWithChildren(p, 1);
  EXPECT_EQ(g_instances[q].modelId, MODEL_FREE);
  EXPECT_EQ(g_instances[r].modelId, MODEL_FREE);
  EXPECT_NE(g_instances[s].modelId, MODEL_FREE) << "the following sibling stays";
  // The root list is now c, a2 and s, so emptying it means going on to the siblings that follow c.
  inst_DestroyTree(c, 1, 1);
  EXPECT_EQ(List(g_rootInstance), (std::vector<int>{}));
  // a11 lost its parent when a1 was destroyed, so no walk from the root reaches it and it has to
  // be destroyed by index.
  inst_Destroy(a11);
  inst_Destroy(s);
  // The count is one past the highest record in use, not the number of live instances.
  EXPECT_EQ(g_instanceCount, 0) << "the count drops past every trailing free record";
}

TEST_F(CarInst, VisibilityModesAndWorldPositions)
{
  Transform* tp = inst_AllocTransform();
  Transform* tc = inst_AllocTransform();
  tp->position = {1, 2, 3};
  tp->orientation = {{0, 1, 0, -1, 0, 0, 0, 0, 1}}; // rotated: not applied
  tc->position = {10, 20, 30};
  // Mask 0x5 names views 0 and 2 as the ones that show it. The hidden bits start at bit 8, one per
  // view: 0x200 for view 1 and 0x800 for view 3 give 0xA00.
  const int16_t p = inst_CreateInViews(0x0C05, tp, 0x5, -1, 0);
  EXPECT_EQ(inst_GetFlags(p), 0xA00u) << "hidden in views 1 and 3";
  const int16_t c = inst_Create(0, tc, p, 0);
  const int16_t c2 = inst_Create(0, nullptr, p, 0);
  const int16_t sib = inst_Create(0, nullptr, -1, 0);
  Vec3 w;
  inst_GetWorldPos(&w, c);
  // The parent's and the child's positions are simply added: 1 + 10 and 3 + 30.
  EXPECT_FLOAT_EQ(w.x, 11);
  EXPECT_FLOAT_EQ(w.z, 33);

  inst_HideInViews(p, 0, 0xF);
  EXPECT_EQ(inst_GetFlags(p), 0x80000A00u) << "mode 0 sets bit 31 only";
  // Mask 0x5 clears the bits of views 0 and 2, which were not set, so the word returns to 0xA00.
  inst_ShowInViews(p, 0, 0x5);
  EXPECT_EQ(inst_GetFlags(p), 0xA00u) << "bit 31 and the views' bits cleared";
  inst_HideInViews(p, 3, 15);
  for (int16_t i : {p, c, c2, sib})
    EXPECT_EQ(inst_GetFlags(i) & 0xF00, 0xF00u) << i << ": siblings and subtrees";
  // Mask 0x3 clears 0x100 and 0x200 from 0xF00 and leaves 0xC00, on the children too.
  inst_ShowInViews(p, 1, 0x3);
  EXPECT_EQ(inst_GetFlags(c) & 0xF00, 0xC00u);
  EXPECT_EQ(inst_GetFlags(sib) & 0xF00, 0xF00u) << "mode 1 leaves the siblings";
  // Unlike mode 1, mode 2 reaches the sibling, whose word drops from 0xF00 to 0.
  inst_ShowInViews(p, 2, 0xF);
  EXPECT_EQ(inst_GetFlags(sib), 0u);
}

TEST_F(CarInst, LabelsKeepTheirCountAndMirrorTheirCorners)
{
  // Three floats a corner, so four corners at most can be read from it.
  const float pos[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const uint8_t colour[4] = {10, 20, 30, 40};
  Label* a = label_Create(4, pos, 0x0401, colour, 0x80, 1);
  Label* b = label_Create(3, pos, 0, colour, 0, 0);
  Label* c = label_Create(2, pos, 0, nullptr, 0x4000, 0);
  ASSERT_TRUE(a && b && c);
  // Created with 0x80 but holding 0x480: label_Create added a bit, whereas label_Update below
  // stores the word as passed.
  EXPECT_EQ(a->flags, 0x480);
  EXPECT_FLOAT_EQ(a->vertices[0].u, 0.99f);
  // The third byte, 30, comes first, while the fourth, 40, keeps its place.
  EXPECT_EQ(a->vertices[0].c[0], 30) << "the bytes reversed";
  EXPECT_EQ(a->vertices[0].c[3], 40);
  // The second corner's depth in pos is 6, but it is not taken for this label.
  EXPECT_FLOAT_EQ(c->vertices[1].z, 0) << "a screen rectangle keeps its depth";
  g_mirrorTrack = 1;
  label_Update(a, 0, nullptr, 0, nullptr, 0x10, 0);
  g_mirrorTrack = 0;
  EXPECT_EQ(a->vertexCount, 4) << "count 0 keeps the count";
  EXPECT_EQ(a->flags, 0x10) << "new flags replace the word";
  label_Update(a, 0, nullptr, 0, nullptr, 0, 1);
  g_mirrorTrack = 1;
  label_SetFlags(a, 0x80);
  // The mirror is applied when the corners are written, not when they are read: the flag is
  // already back to 0 at the check, and u still holds 0.01 instead of 0.99.
  label_Update(a, 0, nullptr, 0, nullptr, 0, 0);
  g_mirrorTrack = 0;
  EXPECT_FLOAT_EQ(a->vertices[0].u, 0.01f) << "row 4 while mirrored";
  label_Free(b);
  EXPECT_EQ(g_labelCount, 3) << "a middle free keeps the count";
  // Records 1 and 2 are both free now, so the count drops past the two of them to the one label
  // left.
  label_Free(c);
  EXPECT_EQ(g_labelCount, 1);
  for (int i = 1; i < LABEL_MAX; ++i)
    ASSERT_TRUE(label_Create(1, nullptr, 0, nullptr, 0, 0));
  EXPECT_EQ(label_Create(1, nullptr, 0, nullptr, 0, 0), nullptr);
}

// Model and picture sets laid out as the linker leaves them, sorted by name.
struct Sets
{
  ModelRecord models[3][3] = {};
  PictureRecord pictures[2] = {};
  Sets()
  {
    // Names ascend within each set, as a binary search requires; a name added out of order could
    // be missed. CAR is in all three sets at different places, so an id shows which slot answered.
    const char* names[3][3] = {{"AAANULLOBJ", "CAR", "TREE"},
                               {"ABCDEFGHIJKLMNOP", "CAR", "ZEBRA"},
                               {"CAR", "HOUSE", "ROCK"}};
    for (int s = 0; s < 3; ++s)
      for (int i = 0; i < 3; ++i)
      {
        // At most 16 bytes are copied, without a terminator. The records start zeroed, so shorter
        // names are followed by zeros.
        std::memcpy(models[s][i].name, names[s][i],
                    std::strlen(names[s][i]) > 16 ? 16 : std::strlen(names[s][i]));
        // The radius differs for every record, so a size tells which one was read: set 1, index 2
        // gives 12.
        models[s][i].radius = float(10 * s + i);
        models[s][i].lodCount = 3;
      }
    std::strcpy(pictures[0].name, "defaultfont");
    std::strcpy(pictures[1].name, "selected");
  }
};

TEST(CarModel, IdsAndBinarySearches)
{
  static Sets sets;
  static uint8_t buf[64];
  // Slots 0, 2 and 4 are left without models, so the searches have to step over gaps.
  for (int s : {1, 3, 5})
  {
    g_dataSetSlots[s] = {};
    g_dataSetSlots[s].linked = 1;
    g_dataSetSlots[s].hasDisplayData = 1;
    g_dataSetSlots[s].data = buf;
    g_dataSetSlots[s].size = 64;
  }
  g_modelSets[1] = {sets.models[0], 3};
  g_modelSets[3] = {sets.models[1], 3};
  g_modelSets[5] = {sets.models[2], 3};
  g_pictureSets[3] = {sets.pictures, 2};
  // The limit is exclusive: 6 still includes slot 5.
  g_displaySetLimit = 6;
  ASSERT_TRUE(res_IsReady(3));

  // An id is the slot shifted left by 10 plus the index in its set, so 0x0C02 is slot 3, index 2.
  // No name, or an empty one, gives the first model of the first ready slot.
  EXPECT_EQ(model_FindByName(nullptr, 0, -1), 1 << 10 | 0);
  EXPECT_EQ(model_FindByName("", 0, -1), 1 << 10 | 0);
  EXPECT_EQ(model_FindByName("CAR", 0, -1), 1 << 10 | 1) << "the lower slot wins";
  EXPECT_EQ(model_FindByName("CAR", 2, 5), 3 << 10 | 1);
  // The sixteenth character differs, P against x, and the name still matches. A negative start
  // counts as slot 0, and an end of -1 means up to the limit.
  EXPECT_EQ(model_FindByName("ABCDEFGHIJKLMNOx", -4, -1), 3 << 10 | 0) << "15 characters";
  EXPECT_EQ(model_FindByName("ZEBRA", 0, -1), 0x0C02);
  EXPECT_EQ(model_FindByName("ROCK", 0, 4), -1) << "slot 5 lies past the range";
  EXPECT_EQ(model_FindByName("ROCK", 0, 9), 5 << 10 | 2) << "past the limit: up to the limit";
  EXPECT_EQ(model_FindByName("NONE", 0, -1), -1);
  g_dataSetSlots[1].linked = 0; // no longer ready: skipped
  EXPECT_EQ(model_FindByName("CAR", 0, -1), 3 << 10 | 1);
  EXPECT_FLOAT_EQ(model_GetSize(0x0C05), 0.0f) << "index past the count";
  EXPECT_FLOAT_EQ(model_GetSize(0x0C02), 12.0f);
  EXPECT_FLOAT_EQ(model_GetSize(63 << 10), 0.0f);
  EXPECT_FLOAT_EQ(model_GetSize(-1), 0.0f);

  // Level -1 sets all three levels of detail at once. Single levels run from 0 to 2, so 3 is
  // refused below.
  EXPECT_EQ(model_SetLodPicture(0x0C01, -1, 0x0C01), 1);
  for (int l = 0; l < 3; ++l)
    EXPECT_EQ(sets.models[1][1].lods[l].lodFlags, 0x8000) << l;
  EXPECT_EQ(model_SetLodPicture(0x0C01, 3, 7), 0) << "past the count";

  // Starts at a value that no lookup here gives, so the checks prove that the id is written on a
  // hit and set to 0 on a miss.
  uint16_t id = 99;
  EXPECT_EQ(model_FindPicture("selected", &id, 0, -1), &sets.pictures[1]);
  EXPECT_EQ(id, 0x0C01);
  EXPECT_EQ(model_FindPicture("opback", &id, 0, -1), nullptr);
  EXPECT_EQ(id, 0);

  inst_ResetTables();
  const int16_t i = inst_Create(0x0C02, nullptr, -1, 0);
  inst_Create(0x0C02, nullptr, -1, 0);
  // Two instances share the model; the lower index is returned. The name must match in full, so
  // the shorter ZEBR finds nothing.
  EXPECT_EQ(inst_FindByModelName("ZEBRA"), i);
  EXPECT_EQ(inst_FindByModelName("ZEBR"), -1);
  // These tables are global and point into this test's own sets, so they are emptied for the tests
  // that follow.
  for (int s : {1, 3, 5})
    g_dataSetSlots[s] = {};
  g_modelSets[1] = g_modelSets[3] = g_modelSets[5] = {};
  g_pictureSets[3] = {};
  g_displaySetLimit = 0;
}
} // namespace
