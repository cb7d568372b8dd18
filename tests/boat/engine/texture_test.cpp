// texture_test.cpp -- the Glide-style layer, the texture-memory manager and the boat racer's
// build of the port texture manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/tmu.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2LinearLoad.h"
#include "port/texture.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
namespace gs = console::hw::gs;

// Builds one test texel from its position: the low byte is x * 8, the next byte y * 8, and the top
// byte is fixed at 0x80. Texel (3, 5) gives 0x80002818. Both ramps wrap every 32 texels because of
// the 0xFF masks. WriteTexture takes it as its pixel callback.
uint32_t Grey(uint32_t x, uint32_t y)
{
  return 0x80000000u | ((x * 8) & 0xFF) | ((y * 8) & 0xFF) << 8;
}

// The table fixes how the codes follow from the size. Large is 8 minus log2 of the longer side,
// small adds log2 of the shorter side, and aspect is 3 minus log2(w / h). So 128x32 gives large 1,
// small 1 + 5 = 6 and aspect 3 - 2 = 1. An even large LOD gives first mask 1, an odd one 2, and
// the second mask is the other of the two.
TEST(BoatTmu, LodAndAspectCodes)
{
  const struct
  {
    uint32_t w, h;
    int32_t aspect, small, large, first;
  } cases[] = {
      {64, 64, 3, 8, 2, 1},  {128, 32, 1, 6, 1, 2}, {32, 128, 5, 6, 1, 2},
      {256, 32, 0, 5, 0, 1}, {8, 64, 6, 5, 2, 1},   {1, 1, 3, 8, 8, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    int32_t aspect, small, large, first, second;
    tex_GetLodAndAspect(c.w, c.h, &aspect, &small, &large, &first, &second);
    EXPECT_EQ(aspect, c.aspect);
    EXPECT_EQ(small, c.small);
    EXPECT_EQ(large, c.large);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, 3 - c.first);
  }
}

TEST(BoatTmu, PlacementsAreEmptyAndTheBoundaryIsKept)
{
  backtest::Reset();
  for (int i = 0; i < 5; ++i)
  {
    // The last argument is -1 here instead of unit 0 or 1, so the placement is looked up under the
    // unitMode the record ended up with.
    TmuTexture* t =
        tex_DownloadKind2(("TSIZE" + std::to_string(i)).c_str(), 64, 32, 0, nullptr, nullptr, -1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->placement[t->unitMode].start, 0u) << "every texture at the unit's minimum";
  }
  EXPECT_EQ(tmu_BytesFree(0), 0x100000u);
  EXPECT_EQ(tmu_BytesFree(1), 0x100000u);
  // The size query answers with all ones here, not with a usable byte count, so callers must not
  // add it to an address.
  EXPECT_EQ(grTexTextureMemRequired(3, nullptr), 0xFFFFFFFFu);

  // A part that would straddle 2 MB moves to it with both warnings; from 2 MB exactly, none.
  tmu_SetUnitRange(0, 0x200000 - 256, 0x400000);
  tex_Init();
  TmuTexture* t = tex_NewEntry("TBIG", 0, 0, 3, 0, nullptr, nullptr, 256, 256);
  testing::internal::CaptureStdout();
  // The free range starts at 0x1FFF00, so 512 bytes would end at 0x200100 and cross the boundary.
  // The start is moved up to 0x200000, which skips the 256 bytes named in the warning.
  tmu_Place(t, 512, 0, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: 2MB texture boundary crossed in TMU 0.\n         256 bytes wasted.\n");
  EXPECT_EQ(t->placement[0].start, 0x200000u);
  tmu_SetUnitRange(0, 0x200000, 0x400000);
  tex_Init();
  t = tex_NewEntry("TBIG", 0, 0, 3, 0, nullptr, nullptr, 256, 256);
  testing::internal::CaptureStdout();
  tmu_Place(t, 512, 0, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Placing directly does use up space: the range holds 0x200000 bytes and 512 of them are gone.
  // The downloads at the top of this test left the free count at its full value.
  EXPECT_EQ(tmu_BytesFree(0), 0x200000u - 512);
  // The unit range is shared state, so it goes back to the 1 MB the first checks of this test
  // counted.
  tmu_SetUnitRange(0, 0, 0x100000);
}

TEST(BoatTmu, BindIssuesOnlyChangesAndSplitTexturesBlendByLod)
{
  // TA is asked for on unit 1, and tex_Bind returns that unit mode. TB comes from the other
  // download call and gets mode 3, the split kind whose LODs are divided between both units.
  backtest::Reset();
  TmuTexture* a = tex_DownloadKind2("TA", 64, 64, 0, nullptr, nullptr, 1);
  TmuTexture* b = tex_DownloadKind0("TB", 64, 64, 0, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->unitMode, 3);
  glide_LogOn(true);
  EXPECT_EQ(tex_Bind(a), 1);
  // A copy, since the log is cleared before the next bind. Clearing also means that the later copy
  // holds only the calls made for TB.
  const std::vector<std::string> first = glide_Log();
  EXPECT_NE(std::find(first.begin(), first.end(), "grTexCombine 0 3 8 3 8 0 0"), first.end())
      << "unit 0 passes unit 1's texel through";
  glide_Log().clear();
  EXPECT_EQ(tex_Bind(a), 1);
  EXPECT_TRUE(glide_Log().empty()) << "binding the bound texture issues nothing";
  EXPECT_EQ(tex_Bind(b), 3);
  const std::vector<std::string> split = glide_Log();
  // Largest LOD 2 is even: the first mask (1) sits on the chosen unit.
  const std::string combine =
      b->splitParity ? "grTexCombine 0 7 13 7 13 0 0" : "grTexCombine 0 7 5 7 5 0 0";
  EXPECT_NE(std::find(split.begin(), split.end(), combine), split.end());
  EXPECT_NE(std::find(split.begin(), split.end(), "grTexMipMapMode 0 1 1"), split.end());
  glide_LogOn(false);
  // Binding null is accepted and returns 0, the same value a texture on unit 0 would give.
  EXPECT_EQ(tex_Bind(nullptr), 0);
}

TEST(BoatTmu, ReleaseFreesPortSlotsAboveTheLastRealIndex)
{
  backtest::Reset();
  static char data[16] = {};
  // Three textures with data: each downloads by name into its own port slot (0, 1, 2).
  TmuTexture* t0 = tex_DownloadKind2("TKEEP", 8, 8, 0, data, nullptr, 0);
  TmuTexture* t1 = tex_DownloadKind2("TPEND", 8, 8, 0, data, nullptr, 0);
  TmuTexture* t2 = tex_DownloadKind2("TLATE", 8, 8, 0, data, nullptr, 0);
  ASSERT_TRUE(t0 && t1 && t2);
  EXPECT_EQ(t0->portIndex, 0);
  EXPECT_EQ(t2->portIndex, 2);
  // Overwriting the index cuts the record's tie to port slot 1. The record itself is kept by the
  // release below, yet its slot is freed, because a pending record cannot say which slot it holds.
  t1->portIndex = TEX_PENDING;
  // Keep two: the last kept record is pending, so slots go from the highest real index (0) + 1.
  tex_ReleaseTo(2, nullptr);
  EXPECT_EQ(tex_Count(), 2u);
  EXPECT_TRUE(texGetEntry(0)->loaded);
  EXPECT_FALSE(texGetEntry(1)->loaded);
  EXPECT_FALSE(texGetEntry(2)->loaded);
  tex_ReleaseTo(0, nullptr);
  EXPECT_FALSE(texGetEntry(0)->loaded) << "releasing to 0 frees every slot";
}

// The program's own pictures (the platform font, the pause overlay's) are port entries no record
// owns. Kept resident, no release of the records frees them, neither to a mark of pending
// records nor of none (as a race load releases), so the next loads cannot take their entries.
TEST(BoatTmu, ResidentPortTexturesOutliveReleasesOfTheRecords)
{
  backtest::Reset();
  static char data[16] = {};
  TmuTexture* early = tex_DownloadKind2("TEARLY", 8, 8, 0, data, nullptr, 0);
  ASSERT_NE(early, nullptr);
  const int font = texLoad("defaultfont");
  const int pause = texLoad("pausemenu");
  ASSERT_EQ(font, 1);
  ASSERT_EQ(pause, 2);
  // Marks the port entries that are loaded at this moment and belong to no record, here 1 and 2.
  // It has to run after the program's own pictures are loaded. Entry 0 belongs to TEARLY and is
  // left unmarked.
  tex_KeepPortTextures();
  EXPECT_FALSE(texGetEntry(0)->resident) << "a record's own entry stays the table's";
  EXPECT_TRUE(texGetEntry(font)->resident);
  TmuTexture* pending = tex_DownloadKind2("TPEND", 8, 8, 0, data, nullptr, 0);
  ASSERT_NE(pending, nullptr);
  pending->portIndex = TEX_PENDING;
  ASSERT_NE(tex_DownloadKind2("TRACE", 8, 8, 0, data, nullptr, 0), nullptr);
  EXPECT_EQ(texGetEntry(3)->loaded, 1) << "the race's picture in the next free entry";
  const struct
  {
    uint32_t keep;
    bool earlyKept;
  } releases[] = {{2, true}, {0, false}};
  // Keeping 2 leaves TEARLY and the pending record, so the highest real index is 0 and the sweep
  // starts at entry 1, passing over the resident 1 and 2. Keeping 0 starts the sweep at entry 0,
  // so TEARLY's picture goes too.
  for (const auto& r : releases)
  {
    tex_ReleaseTo(r.keep, nullptr);
    EXPECT_EQ(texGetEntry(0)->loaded != 0, r.earlyKept) << r.keep;
    EXPECT_TRUE(texGetEntry(font)->loaded) << r.keep;
    EXPECT_TRUE(texGetEntry(pause)->loaded) << r.keep;
    EXPECT_FALSE(texGetEntry(3)->loaded) << r.keep;
  }
  EXPECT_EQ(texLoad("TNEXT"), 0) << "the next load takes a freed entry, not the font's";
  // Freeing an entry by its own index clears the resident mark. The sweeps respect the mark and
  // never clear it here.
  texFree(font);
  EXPECT_FALSE(texGetEntry(font)->resident) << "freed by name, it is an ordinary entry again";
  texFreeFrom(0);
  EXPECT_TRUE(texGetEntry(pause)->loaded) << "the sweep leaves a resident entry alone";
  // The sweep just skipped this entry, so it needs a free of its own or it would stay loaded.
  texFree(pause);
}

TEST(BoatTmu, PendingWhileLinearLoadRecordsThenResolved)
{
  backtest::Reset();
  static char data[16] = {};
  // The linear loader's state is set by hand to look like a recording in progress. In that state a
  // download with data creates its record but gets no port slot yet, and TEX_PENDING marks the
  // gap.
  s_ll.mode = 1;
  s_ll._fd = 99;
  s_ll.suspended = 0;
  TmuTexture* t = tex_DownloadKind2("TPENDING", 8, 8, 0, data, nullptr, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->portIndex, TEX_PENDING);
  s_ll.mode = 0;
  s_ll._fd = -1;
  // Run once recording is off: the pending record is loaded under its own name and takes the first
  // port slot, 0.
  tex_ResolvePending();
  EXPECT_EQ(t->portIndex, 0);
  EXPECT_STREQ(texGetEntry(0)->name, "TPENDING");
}

TEST(BoatTmu, FullTableIsRefusedWithAMessage)
{
  backtest::Reset();
  // The same name is used for every record on purpose: tex_NewEntry does not look for duplicates,
  // so each call takes up a new record until all 512 are used.
  for (uint32_t i = 0; i < TEX_MAX_RECORDS; ++i)
    ASSERT_NE(tex_NewEntry("TFILL", 8, 8, 3, 0, nullptr, nullptr, 8, 8), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tex_DownloadKind2("TONEMORE", 8, 8, 0, nullptr, nullptr, -1), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("texture table full (512 records)"),
            std::string::npos);
  EXPECT_EQ(tex_Count(), TEX_MAX_RECORDS);
}

TEST(BoatGlide, MessagesOfUnsupportedFunctions)
{
  // The accepted codes differ from function to function: 4 is silent for colour but unknown for
  // alpha. An empty string means that nothing at all may be printed. The lambdas capture nothing,
  // which lets them convert to plain function pointers.
  const struct
  {
    void (*call)();
    const char* printed;
  } cases[] = {
      {[] { grColorCombine(2, 0, 0, 0, 0); }, "unknown color combine:2\n"},
      {[] { grColorCombine(4, 0, 0, 0, 0); }, ""},
      {[] { grAlphaCombine(0, 0, 0, 0, 0); }, ""},
      {[] { grAlphaCombine(4, 0, 0, 0, 0); }, "unknown alpha combine function:4\n"},
      {[] { grAlphaTestFunction(3); }, "unknown alphatest function:3\n"},
      {[] { grAlphaTestFunction(6); }, ""},
      {[] { grClipWindow(0, 0, 639, 447); }, "grClipWindow:0 0 639 447!\n"},
  };
  for (const auto& c : cases)
  {
    testing::internal::CaptureStdout();
    c.call();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  EXPECT_EQ(grTexMinAddress(0), 0u);
  EXPECT_EQ(grTexMaxAddress(1), 0x100000u);
}

TEST(BoatGlide, LockedPictureIsUploadedAndTheNextFrameKeepsIt)
{
  backtest::Reset();
  void* low = levelheap_GetEnd(0);
  GrLfbInfo info{};
  ASSERT_EQ(grLfbLock(1, 1, 5, 1, 1, &info), 1);
  // Write mode 5 gives four bytes a pixel and mode 2, used below, two. Only the reported stride
  // changes: both locks return the same memory, and the second one clears it.
  auto* px = static_cast<uint32_t*>(info.lfbPtr);
  EXPECT_EQ(info.strideInBytes, 640u * 4);
  px[5] = 0xFFu;
  GrLfbInfo again{};
  ASSERT_EQ(grLfbLock(1, 1, 2, 1, 1, &again), 1);
  EXPECT_EQ(again.lfbPtr, info.lfbPtr) << "the same buffer";
  EXPECT_EQ(again.strideInBytes, 640u * 2);
  EXPECT_EQ(px[5], 0u) << "cleared again";
  // Pixel (20, 10), written as 32 bits with 640 to a row. It is found at the same place in the
  // frame although the last lock reported a two-byte stride, so the upload reads the buffer as
  // 32-bit rows.
  px[640 * 10 + 20] = 0x00112233;
  grLfbUnlock(1, 1);
  // The count of kept frames is compared with its value here, not with zero, so frames kept
  // earlier do not matter.
  const uint32_t kept = boat_fakes::KeptFrames();
  grBufferSwap(1);
  EXPECT_EQ(boat_fakes::PictureUploads(), 1u);
  EXPECT_EQ(levelheap_GetEnd(0), low) << "the heap goes back to its mark";
  EXPECT_EQ(glide_StagingBuffer(), nullptr);
  EXPECT_EQ(boat_fakes::KeptFrames(), kept + 1) << "the next frame keeps the picture";
  uint32_t w, h;
  std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  ASSERT_EQ(w, 640u);
  EXPECT_EQ(frame[10 * w + 20] & 0xFFFFFF, 0x112233u);
  // The game flow clears the flag: the frame after draws normally.
  glide_PictureThisFrame = 0;
  grBufferSwap(1);
  EXPECT_EQ(boat_fakes::KeptFrames(), kept + 1);
  EXPECT_EQ(boat_fakes::PictureUploads(), 1u);
}

TEST(BoatGlide, LockFailsWhenTheLevelHeapCannotHoldThePicture)
{
  backtest::Reset();
  // Leaves about 1 KB, less than one 640-pixel row at four bytes each (2560 bytes), so the lock
  // must fail. It then returns 0 and leaves the caller with a null pointer.
  levelheap_Alloc(levelheap_BytesFree() - 1024, 0);
  GrLfbInfo info{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(grLfbLock(1, 1, 5, 1, 1, &info), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no room"), std::string::npos);
  EXPECT_EQ(info.lfbPtr, nullptr);
}

TEST(BoatPortTextures, NameFlags)
{
  const struct
  {
    const char* name;
    uint16_t flags;
  } cases[] = {
      {"TSKYBLUE", TEX_NO_DEPTH_WRITE | TEX_CLAMPED},
      {"xnoy", TEX_CLAMPED},
      {"yesterday", TEX_CLAMPED},
      {"bar2", TEX_CLAMPED | TEX_REVERSE_BLEND},
      {"M_GPXDNGY10", TEX_ALPHA},
      {"T_FGLOWCA00X", TEX_NO_DEPTH_WRITE},
      {"padid1", TEX_REVERSE_BLEND},
      {"TPLAIN", 0},
  };
  // The flags come from the name alone, so no texture has to exist yet. The comparison is exact: a
  // flag too many fails just like a missing one.
  for (const auto& c : cases)
    EXPECT_EQ(texNameFlags(c.name), c.flags) << c.name;

  // Translucent header words and the whole-name exceptions.
  backtest::Reset();
  // The last argument sets the translucent header word, and it is true only for the two
  // MCTFARMHY10 names. The exact name MCTFARMHY10 loses the flag despite its header, while the
  // longer one with X keeps it. M_XZELVBO11 gains the flag without the header.
  for (const char* name : {"MCTFARMHY10", "MCTFARMHY10X", "M_XZELVBO11", "TPLAIN"})
    backtest::WriteTexture(name, 8, 8, Grey,
                           std::string(name) != "M_XZELVBO11" && std::string(name) != "TPLAIN");
  EXPECT_FALSE(texGetEntry(texLoad("MCTFARMHY10"))->flags & TEX_TRANSLUCENT);
  EXPECT_TRUE(texGetEntry(texLoad("MCTFARMHY10X"))->flags & TEX_TRANSLUCENT);
  EXPECT_TRUE(texGetEntry(texLoad("M_XZELVBO11"))->flags & TEX_TRANSLUCENT);
  EXPECT_FALSE(texGetEntry(texLoad("TPLAIN"))->flags & TEX_TRANSLUCENT);
}

TEST(BoatPortTextures, SelectionWritesOnlyStateChanges)
{
  backtest::Reset();
  backtest::WriteTexture("M_GPXDNGY10", 64, 32, Grey);
  backtest::WriteTexture("MJTBUSHSM10", 8, 8, Grey);
  backtest::WriteTexture("TPLAIN", 128, 8, Grey);
  backtest::WriteTexture("TSKYTOP", 8, 8, Grey);
  TextureEntry* alpha1 = texGetEntry(texLoad("M_GPXDNGY10"));
  TextureEntry* alpha2 = texGetEntry(texLoad("MJTBUSHSM10"));
  TextureEntry* plain = texGetEntry(texLoad("TPLAIN"));
  TextureEntry* sky = texGetEntry(texLoad("TSKYTOP"));
  // Counts the writes to one register from a packet position up to the current end. Taking
  // dmaPktCount() just before a selection therefore isolates what that selection wrote.
  auto count = [](uint32_t from, uint32_t reg)
  {
    int n = 0;
    for (const auto& [r, v] : backtest::AdWrites(from))
      n += r == reg;
    return n;
  };
  uint32_t from = dmaPktCount();
  // The return value is log2 of the texture height: 32 is 2 to the power 5.
  EXPECT_EQ(texSelect(0, alpha1), 5) << "height code of 32";
  texSelect(0, alpha2);
  texSelect(0, plain);
  EXPECT_EQ(count(from, gs::GS_TEST_1), 2) << "on once for two alpha-tested, then off";
  for (const auto& [r, v] : backtest::AdWrites(from))
  {
    if (r == gs::GS_TEST_1)
    {
      // Bit 0 turns the alpha test on or off. The upper part, 0x50000, is the same in both values,
      // so switching the alpha test leaves the depth test bits alone.
      EXPECT_TRUE(v == 0x5064B || v == 0x50000);
    }
  }
  // TEX0: base, width 128 / 64 = 2, TCC off for an opaque selection of an untested texture.
  uint64_t tex0 = 0;
  // Later writes replace earlier ones, so this ends with the value for TPLAIN, the last texture
  // selected.
  for (const auto& [r, v] : backtest::AdWrites(from))
    if (r == gs::GS_TEX0_1)
      tex0 = v;
  EXPECT_EQ(tex0 & 0x3FFF, 0x2BC0u);
  EXPECT_EQ((tex0 >> 14) & 0x3F, 2u);
  EXPECT_EQ((tex0 >> 34) & 1, 0u);
  EXPECT_EQ((tex0 >> 61) & 1, 1u) << "palette loaded on every selection";
  // Sky: depth writes off and clamped; then plain: depth writes back on, clamp back to repeat.
  from = dmaPktCount();
  texSelect(0, sky);
  texSelect(1, plain);
  std::vector<std::pair<uint32_t, uint64_t>> w = backtest::AdWrites(from);
  std::vector<uint64_t> zbuf, clamp;
  for (const auto& [r, v] : w)
  {
    if (r == gs::GS_ZBUF_1)
      zbuf.push_back(v);
    if (r == gs::GS_CLAMP_1)
      clamp.push_back(v);
  }
  ASSERT_EQ(zbuf.size(), 2u);
  EXPECT_EQ(zbuf[0] >> 32 & 1, 1u);
  EXPECT_EQ(zbuf[1] >> 32 & 1, 0u);
  EXPECT_EQ(clamp, (std::vector<uint64_t>{0, 5 | 8ull << 14 | 8ull << 34, 0, 0}));
  // Forbidden depth writes hold for plain textures too.
  ps2draw_EnableDepthWrite(0);
  from = dmaPktCount();
  texSelect(0, plain);
  // The texture is the one already selected, but the permission has changed, so one depth register
  // write is due.
  EXPECT_EQ(count(from, gs::GS_ZBUF_1), 1);
  // The permission is global and would otherwise stay off for whatever draws next.
  ps2draw_EnableDepthWrite(1);
}

TEST(BoatPortTextures, RebindAfterTheOpaqueOnlySwitchSelectsAgain)
{
  backtest::Reset();
  backtest::WriteTexture("TGLASS", 8, 8, Grey, true);
  TextureEntry* glass = texGetEntry(texLoad("TGLASS"));
  uint32_t from = dmaPktCount();
  texBind(glass);
  // Bits 28 to 30 of a DMA tag hold its id, and 3 is the ref tag. The packet only points at the
  // image, so that memory must stay valid until the transfer is done.
  EXPECT_EQ(backtest::Quads(from)[0].first >> 28 & 7, 3u) << "the image goes by reference";
  from = dmaPktCount();
  texBind(glass);
  EXPECT_EQ(dmaPktCount(), from) << "the same texture again: nothing";
  texOpaqueOnly = 1;
  texBind(glass);
  // Starts with all bits set, so the TCC check below also fails if no TEX0 write comes at all.
  uint64_t tex0 = ~0ull, alpha = 0;
  // The position was taken before the second bind, which added nothing, so all writes found here
  // come from the bind after the switch. A changed texOpaqueOnly must defeat the same-texture
  // shortcut, or the old blending would stay in force.
  for (const auto& [r, v] : backtest::AdWrites(from))
  {
    if (r == gs::GS_TEX0_1)
      tex0 = v;
    if (r == gs::GS_ALPHA_1)
      alpha = v;
  }
  EXPECT_EQ(tex0 >> 34 & 1, 0u) << "TCC off under opaque-only";
  EXPECT_EQ(alpha, 0x44 | 0x7Full << 32);
  from = dmaPktCount();
  texBind(glass);
  EXPECT_EQ(dmaPktCount(), from);
  texOpaqueOnly = 0;
}

TEST(BoatPortTextures, LimitsAreRefusedAndOutsideIndicesDrawAsMissing)
{
  backtest::Reset();
  testing::internal::CaptureStdout();
  // Exactly 16 letters, the shortest name that is refused; 15 is the longest that gets past this
  // limit.
  EXPECT_EQ(texLoad("ABCDEFGHIJKLMNOP"), -1);
  // An index outside the table gives a non-null entry without image or palette, so callers can
  // bind the result without a null check. Only the first such lookup prints a warning, which is
  // why the output names 65530 and not -1.
  TextureEntry* e = texGetEntry(TEX_PENDING);
  TextureEntry* again = texGetEntry(-1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("16 characters or more"), std::string::npos);
  EXPECT_NE(out.find("texture index 65530 is outside"), std::string::npos);
  EXPECT_EQ(out.find("index -1"), std::string::npos) << "one warning";
  EXPECT_TRUE(e && again && !e->image && !e->palette);
  const uint32_t from = dmaPktCount();
  testing::internal::CaptureStdout();
  texBind(e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(dmaPktCount(), from) << "draws nothing";
  // Empty pictures and named loads share one table, so filling it this way makes texLoad fail as
  // well.
  for (int i = 0; i < TEX_ENTRIES; ++i)
    ASSERT_EQ(texCreateEmpty(8, 8), i);
  testing::internal::CaptureStdout();
  EXPECT_EQ(texCreateEmpty(8, 8), -1);
  EXPECT_EQ(texLoad("TMORE"), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("texture table full (512 entries)"),
            std::string::npos);
  texFreeFrom(0);
}

TEST(BoatPortTextures, StepThroughLoadedEntries)
{
  backtest::Reset();
  for (int i = 0; i < 4; ++i)
    texCreateEmpty(8, 8);
  texFree(0);
  texFree(2);
  // Loaded: 1 and 3; the cursor starts at 1.
  const struct
  {
    int step;
    int want; // -1: null
  } steps[] = {{0, 1}, {1, 3}, {1, 1}, {-1, -1}, {1, 3}, {-1, 1}};
  // From 1, a step of 1 finds 3, and the next one wraps round to 1. Stepping back from 1 gives
  // null instead of wrapping, and the cursor stays at 1, as the following step to 3 shows.
  for (const auto& s : steps)
  {
    TextureEntry* e = texNextLoaded(s.step);
    EXPECT_EQ(e, s.want < 0 ? nullptr : texGetEntry(s.want)) << s.step;
  }
  texFreeFrom(0);
}

TEST(BoatPortTextures, CreatedPictureAndTheViewerDrawIt)
{
  backtest::Reset();
  const int index = texCreateEmpty(64, 64);
  ASSERT_EQ(index, 0);
  TextureEntry* e = texGetEntry(index);
  EXPECT_EQ(e->flags, TEX_TRANSLUCENT);
  auto* px = reinterpret_cast<uint32_t*>(e->image + TEX_EMPTY_PIXELS_OFFSET);
  // Paints four quarters: red in the left half, green in the right, with blue added in the lower
  // rows. Texel (0, 0) is 0x800000FF and (0, 63) is 0x80FF00FF. As v runs upward on screen, the
  // top left shows red with blue and the bottom left plain red, so a flipped picture fails.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      px[y * 64 + x] = 0x80000000u | (x < 32 ? 0xFFu : 0xFF00u) | (y < 32 ? 0 : 0xFF0000u);
  texViewerOn = 1;
  texViewerStep = 0;
  grBufferSwap(1);
  grBufferSwap(1);
  texViewerOn = 0;
  uint32_t w, h;
  std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  // The quad from (10, 10) to (400, 400), texture v running upward.
  const uint32_t top_left = frame[20 * w + 20] & 0xFFFFFF,
                 bottom_left = frame[390 * w + 20] & 0xFFFFFF;
  // Red and blue at about full intensity (colour 127 of 128), no green.
  EXPECT_EQ(top_left & 0xF0F0F0, 0xF000F0u) << std::hex << top_left;
  EXPECT_EQ(bottom_left & 0xF0F0F0, 0x0000F0u) << std::hex << bottom_left;
  EXPECT_EQ(frame[5 * w + 5] & 0xFFFFFF, 0u) << "outside the quad";
  texFreeFrom(0);
}
} // namespace
