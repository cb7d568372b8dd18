// ui_test.cpp -- sprite groups and pop-up boxes over the renderer's 2D element table: building
// from descriptor rows, callbacks that end their nodes, custom-drawn nodes, frames of strip
// pictures, the pool's limit, and the boxes' geometry, colours and limits.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/inst.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/draw2d.h"
#include "car/visuals/popup.h"
#include "car/visuals/sprite.h"
#include "console/ee/memory.h"

namespace
{
// Fills a descriptor row positionally, so the values must stay in the member order of SpriteDesc.
// Callers choose only the name and the offset here and then overwrite the fields their test is
// about. The casts are needed because braces do not allow an int variable to narrow to int16_t.
SpriteDesc Row(const char* name, int dx = 0, int dy = 0)
{
  return {name,
          static_cast<int16_t>(dx),
          static_cast<int16_t>(dy),
          -1,
          -1,
          -1,
          -1,
          -1,
          -1,
          0,
          0,
          255,
          nullptr,
          0,
          nullptr};
}

// The nodes handed to RecordDraw, in call order. It lives outside the fixture because a row's draw
// field takes a plain function, which cannot reach a test's members. SetUp empties it.
std::vector<SpriteNode*> s_drawn;
void RecordDraw(SpriteNode* node)
{
  s_drawn.push_back(node);
}

int s_calls = 0;
// Returning 1 keeps the node. The count covers calls made while a group is built as well as those
// from ui_RunCallbacks, so a test has to allow for both.
int CountingCallback(SpriteNode*)
{
  s_calls++;
  return 1;
}
// Returning 0 ends the node. In a descriptor row this already happens at the call made during
// creation.
int Refuse(SpriteNode*)
{
  return 0;
}
// Keeps its node for as many calls as its callbackArg says.
int Expire(SpriteNode* node)
{
  // The old value is tested before the decrement: an argument of 2 gives 1, 1 and then 0, so the
  // node ends on the third call.
  return node->callbackArg-- > 0 ? 1 : 0;
}

class Ui : public ::testing::Test
{
protected:
  // The sprite nodes and boxes are globals shared by all tests, and several tests compare
  // g_spriteNodeCount with exact numbers, so each test has to start from empty tables. The
  // argument 1 frees kept boxes too.
  void SetUp() override
  {
    console::ee::InitMemory();
    inst_ResetTables();
    ui_ResetSprites();
    popup_FreeAll(1);
    s_drawn.clear();
    s_calls = 0;
  }
  // Follows the node's index into the renderer's table, so a test can check what is handed to the
  // renderer separately from the node's own fields.
  static const Sprite2D& Element(const SpriteNode* node) { return g_sprites[node->element]; }
};

TEST_F(Ui, ACustomDrawnRowIsDrawnByTheRendererAndNeverCalledPerFrame)
{
  SpriteDesc row = Row(UI_CUSTOM_DRAWN);
  row.draw = RecordDraw;
  row.callback = CountingCallback; // not a per-frame callback on a custom-drawn row
  SpriteNode* node = ui_CreateGroup(10, 20, &row, 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->drawData, node);
  EXPECT_TRUE(Element(node).flags & 0x80);
  // Two frames tell one draw per frame apart from a single draw at creation.
  for (int frame = 0; frame < 2; frame++)
  {
    ui_RunCallbacks();
    rend_Draw2DElements();
  }
  EXPECT_EQ(s_drawn, (std::vector<SpriteNode*>{node, node}));
  // Zero also rules out the call at creation that other rows with a callback get.
  EXPECT_EQ(s_calls, 0);
}

TEST_F(Ui, ARowWhoseCallbackRefusesEndsTheGroupThere)
{
  SpriteDesc rows[3] = {Row(nullptr), Row(nullptr, 4), Row(nullptr, 8)};
  rows[0].callback = Refuse;
  EXPECT_EQ(ui_CreateGroup(0, 0, rows, 3), nullptr);
  EXPECT_EQ(g_spriteNodeCount, 0) << "no node stays active";

  rows[0].callback = nullptr;
  rows[1].callback = Refuse;
  SpriteNode* first = ui_CreateGroup(0, 0, rows, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->next, nullptr) << "the refused node is not linked";
  EXPECT_EQ(g_spriteNodeCount, 1) << "the third row is not built";
  // A row count of 0 gives no group, even though the table still has room.
  EXPECT_EQ(ui_CreateGroup(0, 0, rows, 0), nullptr);
}

TEST_F(Ui, PositionsAndSizesFromTheRows)
{
  SpriteDesc rows[2] = {Row(nullptr, -4, 2), Row(nullptr, 3, 20)};
  // One word carries both the unit switch and the callback's argument, 7. The switch belongs to
  // the row: the second row leaves it out and is placed in layout units.
  rows[0].flags = UI_DESC_SCREEN_PIXELS | 7;
  rows[0].callback = CountingCallback;
  rows[1].width = 12;
  rows[1].height = 0;
  rows[1].alpha = 128;
  rows[1].depthLayer = 65428;
  SpriteNode* group = ui_CreateGroup(1, 3, rows, 2);
  ASSERT_NE(group, nullptr);
  // (1 - 4, 3 + 2) = (-3, 5) in screen pixels, halved toward zero.
  EXPECT_EQ(group->x, -1);
  EXPECT_EQ(group->y, 2);
  EXPECT_EQ(group->callbackArg, 7u) << "bit 31 is not passed on";
  EXPECT_EQ(s_calls, 1) << "called once at creation";
  // A fill: no size of its own, the built-in fill colour, drawn only once filling is enabled.
  EXPECT_EQ(group->width, 0);
  EXPECT_EQ(group->drawData, g_draw2dFillColor);
  EXPECT_EQ(Element(group).palette, console::ee::AddrOf(g_draw2dFillColor));
  EXPECT_FALSE(Element(group).flags & 0x10);
  const SpriteNode* second = group->next;
  ASSERT_NE(second, nullptr);
  // 1 + 3 = 4, not halved, because this row does not ask for screen pixels.
  EXPECT_EQ(second->x, 4);
  EXPECT_EQ(second->userWord, UI_NO_WORD);
  EXPECT_EQ(second->callbackArg, UI_NO_WORD) << "no callback, no argument";
  const Sprite2D& e = Element(second);
  EXPECT_EQ(e.width, 12);
  // A height of 0 is a real size and is kept, unlike the -1 that Row puts in by default.
  EXPECT_EQ(e.height, 0);
  EXPECT_EQ(e.alpha, 128);
  EXPECT_EQ(e.blend, 65428) << "the depth layer";
  // Source edges are inclusive, so a width of 12 ends at 11.
  EXPECT_EQ(e.srcRight, 11) << "-1 is the picture's edge";
}

TEST_F(Ui, FramesOfAStripPicture)
{
  static PictureRecord strip; // elements keep 32-bit addresses
  strip = {};
  strip.width = 100;
  strip.height = 64;
  struct Case
  {
    int flipX, frame, w, h;
    int top, bottom, left, right;
  };
  // Columns are the picture's width divided by the frame's, rounded down: 100 / 30 = 3, and frame
  // 4 is row 4 / 3 = 1, column 4 % 3 = 1. Mirroring counts columns from the right edge, so the 10
  // left-over pixels come first. In the last case 100 / 200 would be 0 columns; one is used, so
  // frame 2 is row 2 and its top is 2 x 8 = 16.
  const Case cases[] = {
      {0, 4, 30, 16, 16, 31, 30, 59}, // 3 columns: row 1, column 1
      {1, 4, 30, 16, 16, 31, 40, 69}, // mirrored: 10 + (3 - 1 - 1) x 30
      {0, 2, 200, 8, 16, 23, 0, 199}, // wider than the picture: one column
  };
  for (const Case& c : cases)
  {
    SpriteNode* node = ui_NewSprite(nullptr, 0, 0, 0);
    ASSERT_NE(node, nullptr);
    node->picture = &strip;
    node->flipX = static_cast<uint8_t>(c.flipX);
    // A fixed box width shows that choosing a frame changes only the source rectangle, even when
    // the frame is 200 wide.
    node->width = 30;
    ui_SetSpriteFrame(node, c.frame, c.w, c.h);
    EXPECT_EQ(node->srcTop, c.top);
    EXPECT_EQ(node->srcBottom, c.bottom);
    EXPECT_EQ(node->srcLeft, c.left);
    EXPECT_EQ(node->srcRight, c.right);
    EXPECT_EQ(node->width, 30) << "the box stays";
    EXPECT_EQ(Element(node).srcLeft, c.left);
  }
  // A frame size of 0 or a picture without width changes nothing.
  SpriteNode* node = ui_NewSprite(nullptr, 0, 0, 0);
  node->picture = &strip;
  ui_SetSpriteFrame(node, 1, 0, 16);
  ui_SetSpriteFrame(node, 1, 30, 0);
  strip.width = 0;
  ui_SetSpriteFrame(node, 1, 30, 16);
  // Still the value a new node starts with, so none of the three calls wrote a source edge.
  EXPECT_EQ(node->srcLeft, -1);
  ui_SetSpriteFrame(nullptr, 1, 30, 16);
}

TEST_F(Ui, APoolThatRunsOutPartWayGivesNoGroup)
{
  // Leaves exactly two free nodes, so a group of three fails on its last row, after two have been
  // taken.
  for (int i = 0; i < UI_NODE_MAX - 2; i++)
    ASSERT_NE(ui_NewSprite(nullptr, 0, 0, 0), nullptr);
  const SpriteDesc rows[3] = {Row(nullptr), Row(nullptr), Row(nullptr)};
  EXPECT_EQ(ui_CreateGroup(0, 0, rows, 3), nullptr);
  EXPECT_EQ(g_spriteNodeCount, UI_NODE_MAX - 2) << "the two taken are given back";
  // The count alone could be right while the nodes stayed lost; building a group of two shows they
  // can be used again.
  EXPECT_NE(ui_CreateGroup(0, 0, rows, 2), nullptr);
  EXPECT_EQ(ui_NewSprite(nullptr, 0, 0, 0), nullptr);
}

TEST_F(Ui, ACallbackThatEndsALaterNodeUnlinksItFromTheOneBefore)
{
  SpriteDesc rows[3] = {Row(nullptr), Row(nullptr), Row(nullptr)};
  for (SpriteDesc& r : rows)
    r.callback = Expire;
  rows[0].flags = 5;
  rows[1].flags = 2; // one call at creation, one per-frame pass, then 0
  rows[2].flags = 5;
  SpriteNode* first = ui_CreateGroup(0, 0, rows, 3);
  ASSERT_NE(first, nullptr);
  // Creation has already used one call, so the arguments are now 4, 1 and 4. This pass still gets
  // 1 from the second node; the next finds 0 there.
  ui_RunCallbacks();
  EXPECT_EQ(g_spriteNodeCount, 3);
  ui_RunCallbacks();
  EXPECT_EQ(g_spriteNodeCount, 1) << "the second node and the one after it";
  EXPECT_EQ(first->next, nullptr);
  // The owner can still destroy its group from the first node, and only that node goes.
  SpriteNode* other = ui_NewSprite(nullptr, 0, 0, 0);
  // The new node may sit in a slot the ended nodes gave up. If first still linked to that slot,
  // destroying the group would take this node with it.
  ui_DestroyGroup(first);
  EXPECT_EQ(g_spriteNodeCount, 1);
  EXPECT_EQ(g_spriteNodeList[0], other);
}

TEST_F(Ui, SetRectOrdersTheCornersAndPlacesTheFiveNodes)
{
  PopupBox* box = popup_Create(0, 0, 5, 5, 176, nullptr, 0, 0);
  ASSERT_NE(box, nullptr);
  popup_SetRect(box, 40, 30, 10, 10);
  struct Want
  {
    int x, y, w, h;
  };
  // The corners give a box from 10 to 40 across and 10 to 30 down, 30 x 20. The order is top,
  // left, interior, right, bottom. The top and bottom borders take the full width, so the other
  // three are 20 - 2 = 18 high, and the right side starts at 40 - 1 = 39.
  const Want want[5] = {
      {10, 10, 30, 1}, {10, 11, 1, 18}, {11, 11, 28, 18}, {39, 11, 1, 18}, {10, 29, 30, 1}};
  for (int n = 0; n < 5; n++)
  {
    const Sprite2D& e = Element(box->nodes[n]);
    EXPECT_EQ(e.x, want[n].x) << n;
    EXPECT_EQ(e.y, want[n].y) << n;
    EXPECT_EQ(e.width, want[n].w) << n;
    EXPECT_EQ(e.height, want[n].h) << n;
    EXPECT_TRUE(e.flags & 0x10) << "filled";
    EXPECT_EQ(e.alpha, 176);
  }
  EXPECT_EQ(box->nodes[0]->box, box) << "the top border finds its box";
  EXPECT_EQ(box->nodes[0]->userWord, 0u);
  // One unit wide: the interior and the sides get negative widths and draw nothing.
  popup_SetRect(box, 10, 10, 11, 20);
  EXPECT_EQ(Element(box->nodes[2]).width, -1);
}

TEST_F(Ui, ColoursLiveInTheBoxAndNodesPointAtThem)
{
  PopupBox* box = popup_Create(10, 10, 40, 30, 192, nullptr, 0, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->fillColor[2], 16);
  EXPECT_EQ(box->borderColor[2], 192);
  EXPECT_EQ(box->fillColor[3], 192);
  const uint8_t fill[4] = {1, 2, 3, 40}, border[4] = {5, 6, 7, 80};
  SpriteNode* interior = box->nodes[2];
  popup_SetColors(box, fill, border);
  EXPECT_EQ(box->nodes[2], interior) << "no new nodes";
  EXPECT_EQ(Element(interior).palette, console::ee::AddrOf(box->fillColor));
  // The fourth byte of each colour becomes the element's alpha, so new colours also replace the
  // 192 given at creation.
  EXPECT_EQ(Element(interior).alpha, 40);
  EXPECT_EQ(Element(box->nodes[4]).palette, console::ee::AddrOf(box->borderColor));
  EXPECT_EQ(Element(box->nodes[4]).alpha, 80);
  // The caller's values are copied into the box. Nodes point at that copy, so the caller's arrays
  // need not outlive the call.
  EXPECT_EQ(box->fillColor[0], 1);
}

TEST_F(Ui, KeptBoxesOutliveTheBulkFree)
{
  PopupBox* kept = popup_Create(0, 0, 10, 10, 128, nullptr, 0, 1);
  PopupBox* plain = popup_Create(0, 0, 10, 10, 128, nullptr, 0, 0);
  popup_FreeAll(0);
  EXPECT_TRUE(kept->inUse);
  EXPECT_FALSE(plain->inUse);
  EXPECT_EQ(g_spriteNodeCount, 5);
  popup_FreeAll(1);
  EXPECT_FALSE(kept->inUse);
  EXPECT_EQ(g_spriteNodeCount, 0);
  // Null and a box that is already free are both accepted.
  popup_Free(nullptr);
  popup_Free(plain);
}

TEST_F(Ui, NoBoxWhenTheTableOrTheNodesAreFull)
{
  for (int i = 0; i < POPUP_MAX; i++)
    ASSERT_NE(popup_Create(0, 0, 10, 10, 128, nullptr, 0, 0), nullptr);
  EXPECT_EQ(popup_Create(0, 0, 10, 10, 128, nullptr, 0, 0), nullptr);
  popup_FreeAll(1);
  // A box needs five nodes, so with three left the creation fails part way. The box table was
  // emptied first, so only the nodes can be the reason.
  while (g_spriteNodeCount < UI_NODE_MAX - 3)
    ui_NewSprite(nullptr, 0, 0, 0);
  EXPECT_EQ(popup_Create(0, 0, 10, 10, 128, nullptr, 0, 0), nullptr);
  EXPECT_EQ(g_spriteNodeCount, UI_NODE_MAX - 3) << "the nodes it took are given back";
  for (const PopupBox& b : g_popups)
    EXPECT_FALSE(b.inUse);
}

TEST_F(Ui, TheBoxCallbackRunsOnEveryNode)
{
  popup_Create(0, 0, 20, 20, 128, CountingCallback, 3, 0);
  ui_RunCallbacks();
  // One call for each of the five nodes in one pass. Unlike a descriptor row's callback, this one
  // is not called at creation, or the count would be higher.
  EXPECT_EQ(s_calls, 5);
}
} // namespace
