// attach_test.cpp -- the effect attachment pool: taking and freeing order, a full pool, callbacks
// that release their own record during the walk, records without callback, race end, and a
// second release of a free record.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/flow.h"
#include "car/core/inst.h"
#include "car/visuals/attach.h"

// The skid marks are not built: the pool's calls into them, counted.
namespace
{
int s_trailUpdates = 0, s_trailInits = 0;
// Pool indices in the order their callbacks ran. Tests compare the whole vector, so one that
// checks two walks separately clears it in between.
std::vector<int> s_ran;

int Index(const EffectAttachment* r)
{
  // Pointer difference within the pool array: a record's index, valid only for a pointer into
  // g_attachmentPool, so a null from a full pool must not come here.
  return static_cast<int>(r - g_attachmentPool);
}

int Count(const EffectAttachment* head)
{
  int n = 0;
  // The bound ends the count at ATTACHMENT_POOL_SIZE + 1 on a cyclic list, so a record linked
  // twice fails the comparison instead of hanging the test.
  for (; head && n <= ATTACHMENT_POOL_SIZE; head = head->next)
    ++n;
  return n;
}

void Record(EffectAttachment* r, int16_t mode)
{
  // A failed ASSERT returns from this helper only: the walk goes on, and the record is simply
  // absent from s_ran.
  ASSERT_EQ(mode, 1);
  s_ran.push_back(Index(r));
}

void ReleaseSelf(EffectAttachment* r, int16_t mode)
{
  Record(r, mode);
  // The release links r into the free list through r->next, so the walk cannot rely on r->next
  // after the callback to find the next active record.
  fx_ReleaseAttachment(r, 1);
}

// Takes a record, sets its callback and puts it at the head of the active list; null when the pool
// is empty. The record started last therefore runs first.
EffectAttachment* Start(AttachmentUpdateFn fn)
{
  EffectAttachment* r = fx_AllocAttachment();
  if (r)
  {
    r->update = fn;
    fx_ActivateAttachment(r);
  }
  return r;
}

class AttachTest : public ::testing::Test
{
protected:
  // The pool is global and outlives a test. Starting over puts the free list back in array order,
  // which lets the tests name records by the order they were taken: 0, 1, 2.
  void SetUp() override
  {
    inst_ResetTables();
    fx_InitAttachments();
    s_trailUpdates = s_trailInits = 0;
    s_ran.clear();
  }
};
} // namespace

// Defined outside the unnamed namespace, since the pool's own calls must link to these two.
void trail_Update()
{
  ++s_trailUpdates;
}
void trail_Init()
{
  ++s_trailInits;
}

TEST_F(AttachTest, RecordsComeInArrayOrderThenLastReleasedFirstTakenCleared)
{
  EffectAttachment* a = fx_AllocAttachment();
  EffectAttachment* b = fx_AllocAttachment();
  ASSERT_EQ(Index(a), 0);
  ASSERT_EQ(Index(b), 1);
  // The fields are dirtied first, so that the zeros found after the record is taken again come
  // from clearing and not from the first set-up.
  a->state = 7;
  a->ownerIndex = 3;
  a->owner.angle = 2.5f;
  a->timer = 0.25f;
  a->update = Record;
  fx_ActivateAttachment(a);
  fx_ActivateAttachment(b);
  fx_ReleaseAttachment(a, 1);
  fx_ReleaseAttachment(b, 1);
  EffectAttachment* again = fx_AllocAttachment();
  EXPECT_EQ(again, b);
  EXPECT_EQ(fx_AllocAttachment(), a);
  EXPECT_EQ(a->state, 0);
  EXPECT_EQ(a->inst, -1);
  EXPECT_EQ(a->ownerIndex, 0);
  EXPECT_EQ(a->owner.object, nullptr);
  EXPECT_EQ(a->timer, 0.0f);
  EXPECT_EQ(a->update, nullptr);
  EXPECT_EQ(a->next, nullptr);
}

TEST_F(AttachTest, AFullPoolAnswersNoneAndChangesNothing)
{
  for (int k = 0; k < ATTACHMENT_POOL_SIZE; ++k)
    ASSERT_NE(Start(Record), nullptr) << k;
  EffectAttachment* head = g_attachmentActive;
  EXPECT_EQ(fx_AllocAttachment(), nullptr);
  EXPECT_EQ(g_attachmentFree, nullptr);
  EXPECT_EQ(g_attachmentActive, head);
  EXPECT_EQ(Count(g_attachmentActive), ATTACHMENT_POOL_SIZE);
  fx_RunAttachments();
  EXPECT_EQ(s_ran.size(), size_t(ATTACHMENT_POOL_SIZE));
  EXPECT_EQ(s_ran.front(), ATTACHMENT_POOL_SIZE - 1) << "newest first";
}

TEST_F(AttachTest, ACallbackReleasingItsOwnRecordKeepsTheWalkGoing)
{
  // Active list, newest first: 3 (self-release), 2, 1 (self-release), 0.
  Start(Record);
  Start(ReleaseSelf);
  Start(Record);
  Start(ReleaseSelf);
  fx_RunAttachments();
  EXPECT_EQ(s_ran, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(s_trailUpdates, 1);
  EXPECT_EQ(Count(g_attachmentActive), 2);
  EXPECT_EQ(Count(g_attachmentFree), ATTACHMENT_POOL_SIZE - 2);
  s_ran.clear();
  fx_RunAttachments();
  EXPECT_EQ(s_ran, (std::vector<int>{2, 0}));
}

TEST_F(AttachTest, ARecordActivatedDuringTheWalkFirstRunsNextFrame)
{
  // Static because a lambda that captures cannot become a plain function pointer; being static, it
  // keeps its content and needs the clear.
  static std::vector<EffectAttachment*> started;
  started.clear();
  Start(
      [](EffectAttachment* r, int16_t mode)
      {
        Record(r, mode);
        // Starts one record only. The new one goes in at the head, behind the point the walk has
        // reached, so it first runs in the second walk, ahead of record 0.
        if (started.empty())
          started.push_back(Start(Record));
      });
  fx_RunAttachments();
  EXPECT_EQ(s_ran, (std::vector<int>{0}));
  s_ran.clear();
  fx_RunAttachments();
  EXPECT_EQ(s_ran, (std::vector<int>{1, 0}));
}

TEST_F(AttachTest, ARecordWithoutCallbackStaysUntilRaceEnd)
{
  EffectAttachment* idle = Start(nullptr);
  Start(Record);
  fx_RunAttachments();
  fx_RunAttachments();
  EXPECT_EQ(Count(g_attachmentActive), 2);
  EXPECT_EQ(g_attachmentActive->next, idle);
  fx_ReleaseAllAttachments();
  EXPECT_EQ(g_attachmentActive, nullptr);
  EXPECT_EQ(Count(g_attachmentFree), ATTACHMENT_POOL_SIZE);
  EXPECT_EQ(s_trailInits, 1);
}

TEST_F(AttachTest, RaceEndOnAnEmptyListOnlyResetsTheTrails)
{
  EffectAttachment* freeHead = g_attachmentFree;
  fx_ReleaseAllAttachments();
  EXPECT_EQ(s_trailInits, 1);
  EXPECT_EQ(g_attachmentFree, freeHead);
  EXPECT_EQ(Count(g_attachmentFree), ATTACHMENT_POOL_SIZE);
}

TEST_F(AttachTest, ReleaseHidesTheInstanceInAllViewsAndUnlinksFromTheMiddle)
{
  Transform* t = inst_AllocTransform();
  const int16_t shown = inst_Add(0, t, -1, 0);
  ASSERT_GE(shown, 0);
  EffectAttachment* a = Start(Record);
  EffectAttachment* b = Start(Record);
  EffectAttachment* c = Start(Record);
  b->inst = shown;
  fx_ReleaseAttachment(b, 1);
  // One bit per view, 0x100 to 0x800; all four together are 0xf00.
  EXPECT_EQ(inst_GetFlags(shown) & 0xf00u, 0xf00u) << "hidden in all four views";
  EXPECT_NE(g_instances[shown].modelId, MODEL_FREE) << "hidden, not destroyed";
  EXPECT_EQ(b->inst, -1);
  EXPECT_EQ(b->update, nullptr);
  EXPECT_EQ(g_attachmentActive, c);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(g_attachmentFree, b);
}

TEST_F(AttachTest, ATakenRecordNeverActivatedGoesBackAndTheListStays)
{
  EffectAttachment* active = Start(Record);
  EffectAttachment* taken = fx_AllocAttachment();
  // This record was never linked into the active list, so the release has to cope with not finding
  // it there.
  fx_ReleaseAttachment(taken, 1);
  EXPECT_EQ(g_attachmentActive, active);
  EXPECT_EQ(active->next, nullptr);
  EXPECT_EQ(g_attachmentFree, taken);
}

// Releasing a free record again would link it into the free list twice: a cycle, and two owners
// for one record.
TEST_F(AttachTest, ASecondReleaseIsIgnored)
{
  EffectAttachment* a = Start(ReleaseSelf);
  fx_RunAttachments();
  ASSERT_EQ(g_attachmentFree, a);
  fx_ReleaseAttachment(a, 1);
  fx_ReleaseAttachment(a, 1);
  EXPECT_EQ(Count(g_attachmentFree), ATTACHMENT_POOL_SIZE);
  EXPECT_EQ(fx_AllocAttachment(), a);
  // With a linked to itself, the second take would return a again.
  EXPECT_NE(fx_AllocAttachment(), a);
}
