// tex_test.cpp -- texture sets and UI pictures from the files the set tools write: loading and
// sharing, refusals, the upload by reference word for word, the remembered GS states, the
// special names, and frees that wait for the frame that refers to them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/pkt.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs_regs.h"
#include "port/ps2LoadEffect.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;
namespace fs = std::filesystem;

// Writes texture files under the host root, loads them with the tex functions and reads back what
// those add to the open frame's packet. Most checks note g_pktUsed before a call and then decode
// the quadwords added since, either as DMA tags or as the last value written to a GS register.
// Loaded sets are counted per slot, and freed memory returns to the heap only after the frame that
// may refer to it was sent. Tests therefore present frames before they compare the heap.
void Write(const std::string& path, const carset::Bytes& bytes)
{
  std::ofstream(fs::path(cartest::HostRoot()) / path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A failed assertion leaves only this helper, not the calling test, which then goes on without the
// files.
void WriteSet(const std::string& base, const std::vector<carset::Texture>& textures)
{
  const carset::TexturePair pair = carset::BuildTextures(textures);
  ASSERT_FALSE(pair.tdd.empty());
  Write("ps2all/" + base + ".tdd", pair.tdd);
  Write("ps2all/" + base + ".tdi", pair.tdi);
}

void WritePicture(const carset::Texture& t)
{
  Write("PS2TEX/pm/" + t.name + ".tps", carset::BuildPicture(t));
}

// The record starts zeroed and at most 15 characters are copied, so the name always ends in a
// zero.
TexRecord Named(const char* name)
{
  TexRecord r{};
  std::strncpy(r.name, name, 15);
  return r;
}

// A picture record in main memory, where the game's records lie (textures point back at it).
PictureRecord& Picture(const char* name, uint32_t flags = 0)
{
  auto* p = static_cast<PictureRecord*>(heap_Alloc(nullptr, sizeof(PictureRecord)));
  *p = {};
  std::strncpy(p->name, name, 15);
  p->pictureFlags = flags;
  return *p;
}

// The chain a call added, with the texture data's addresses as offsets from `base`.
std::string DumpRelative(uint64_t from, const TexRecord& t)
{
  std::string text;
  for (const auto& [lo, hi] : cartest::Quads(from))
  {
    uint64_t l = lo;
    // Bits 28-30 of a DMA tag hold its kind and 3 is ref, data sent from another address. That
    // address is in the upper 32 bits.
    if (((lo >> 28) & 7) == 3)
    {
      const uint32_t addr = static_cast<uint32_t>(lo >> 32);
      // The palette is taken to lie before the image in memory, so an address from the palette's
      // start up to the image's belongs to the palette.
      const bool palette = t.palette && addr >= t.palette.addr() && addr < t.image.addr();
      const uint32_t base = palette ? t.palette.addr() : t.image.addr();
      // The lower half is kept and the address becomes a distance, so the text is the same
      // wherever the heap put the texture.
      l = (lo & 0xFFFFFFFF) | uint64_t{addr - base} << 32;
      text += palette ? "palette+ " : "image+ ";
    }
    char line[48];
    std::snprintf(line, sizeof line, "%016llx %016llx\n", static_cast<unsigned long long>(l),
                  static_cast<unsigned long long>(hi));
    text += line;
  }
  return text;
}

class CarTex : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cartest::StartFrame();
    // Track and game type steer the rules for special names, so a value left by one test would
    // change another's flags.
    g_trackIndex = 0;
    g_gameType = 0;
  }
  void TearDown() override
  {
    // A set loaded several times needs as many frees, hence the loop down to zero.
    for (int s = 0; s < TEX_FILE_SETS; ++s)
      while (g_texFileSets[s].refCount)
        tex_FreeSet(s);
    // The first frame sends what may still refer to the freed textures; with the second their
    // memory goes back.
    cartest::PresentFrame();
    cartest::PresentFrame();
  }
};

TEST_F(CarTex, SetsAreSharedPerSlotAndSwappedRecordsTurnBack)
{
  // TALL is stored turned and PAL8 has a palette, so the three records cover the three ways a
  // texture is kept.
  WriteSet("shared", {{"ROAD", 64, 32}, {"TALL", 32, 128, 0, true}, {"PAL8", 32, 32, 27}});
  const uint32_t free = heap_LargestFree(nullptr);
  tex_LoadSet(3, "shared");
  // The second load of the same set into the slot only raises the count; a single copy stays in
  // memory.
  tex_LoadSet(3, "shared");
  ASSERT_EQ(g_texFileSets[3].refCount, 2);
  const TexSet& set = *g_texFileSets[3].set;
  ASSERT_EQ(set.count, 3);
  EXPECT_EQ(set.entries[1].width, 32);
  EXPECT_EQ(set.entries[1].height, 128) << "stored turned, loaded back";
  EXPECT_TRUE(set.entries[1].drawFlags & TEXD_SWAPPED);
  EXPECT_TRUE(set.entries[2].palette);
  EXPECT_FALSE(set.entries[0].palette);
  EXPECT_NE(set.entries[0].slot, set.entries[1].slot);
  EXPECT_EQ(tex_FindByName(0, "TALL"), &set.entries[1]);
  EXPECT_EQ(tex_FindByName(0, "NONE"), nullptr);
  tex_FreeSet(3);
  EXPECT_EQ(g_texFileSets[3].refCount, 1) << "the first free keeps it";
  tex_FreeSet(3);
  EXPECT_EQ(g_texFileSets[3].refCount, 0);
  cartest::PresentFrame(); // the frees waited for the open frame
  cartest::PresentFrame();
  EXPECT_EQ(heap_LargestFree(nullptr), free);
}

TEST_F(CarTex, HostileFilesAreRefusedWithNothingLoaded)
{
  const carset::TexturePair good = carset::BuildTextures({{"A", 16, 16}, {"B", 16, 16, 27}});
  struct Case
  {
    const char* name;
    void (*spoil)(carset::Bytes& tdd, carset::Bytes& tdi);
  };
  // Both files start with a 4-byte count, so offsets are written as 4 plus the place in the first
  // record or block. The index record has the width at 16 and the image size at 48. The first case
  // claims three textures where the pair has two.
  const Case cases[] = {
      {"counts", [](carset::Bytes& d, carset::Bytes&) { d[0] = 3; }},
      {"short index", [](carset::Bytes&, carset::Bytes& i) { i.resize(i.size() - 1); }},
      {"short data", [](carset::Bytes& d, carset::Bytes&) { d.resize(d.size() - 16); }},
      {"image size", [](carset::Bytes&, carset::Bytes& i) { i[4 + 48] += 16; }},
      {"width 0", [](carset::Bytes&, carset::Bytes& i) { i[4 + 16] = 0; }},
      {"no image", [](carset::Bytes&, carset::Bytes& i) { std::memset(&i[4 + 48], 0, 4); }},
      // The first block's second part claims more quadwords than the block holds.
      {"part count",
       [](carset::Bytes& d, carset::Bytes&)
       {
         // The count in the DMA tag and the one in its VIF code both become 240, so comparing the
         // two with each other finds nothing wrong. The block's real size has to be checked as
         // well.
         d[4 + 96] = 0xF0;
         d[4 + 96 + 12] = 0xF0;
       }},
      {"part code", [](carset::Bytes& d, carset::Bytes&) { d[4 + 15] = 0x60; }},
      // Packets the GS would wait on for ever: a tag's loops past its part, an image packet
      // left open.
      {"tag loops", [](carset::Bytes& d, carset::Bytes&) { d[4 + 16] = 5; }},
      {"open packet", [](carset::Bytes& d, carset::Bytes&) { d[4 + 112 + 1] &= 0x7F; }},
  };
  for (const Case& c : cases)
  {
    carset::Bytes tdd = good.tdd, tdi = good.tdi;
    c.spoil(tdd, tdi);
    Write("ps2all/bad.tdd", tdd);
    Write("ps2all/bad.tdi", tdi);
    const uint32_t free = heap_LargestFree(nullptr);
    testing::internal::CaptureStdout();
    tex_LoadSet(4, "bad");
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so nothing may be printed
    // before the refusal.
    EXPECT_EQ(out.rfind(">>> tex: bad refused: ", 0), 0u) << c.name << ": " << out;
    EXPECT_EQ(g_texFileSets[4].refCount, 0) << c.name;
    // No frame is presented in between, so a refusal must give its memory back at once and not
    // through the delayed frees.
    EXPECT_EQ(heap_LargestFree(nullptr), free) << c.name;
  }
  // A missing pair loads nothing and says nothing.
  testing::internal::CaptureStdout();
  tex_LoadSet(4, "missing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(CarTex, PicturesBlendReversedExceptTheNamedOnes)
{
  struct Case
  {
    const char* name;
    bool reversed;
  };
  // The last name resembles SELECTED but is not that name, so it must be treated like any ordinary
  // picture.
  for (const Case& c : {Case{"plainpic", true}, Case{"myopback2", false}, Case{"SELECTED", false},
                        Case{"pressstart", false}, Case{"defaultfont", false},
                        Case{"kesh7316_2d", false}, Case{"selected_x", true}})
  {
    WritePicture({c.name, 32, 16, 0, false, true});
    TexRecord r = Named(c.name);
    tex_LoadPicture(&r);
    ASSERT_TRUE(r.image) << c.name;
    EXPECT_EQ((r.flags & TEXF_REVERSED) != 0, c.reversed) << c.name;
    // The picture was written as translucent, which sets this flag whether or not its blend is
    // reversed.
    EXPECT_EQ(r.drawFlags, TEXD_TRANSLUCENT) << c.name;
    EXPECT_EQ(r.width, 32);
    tex_FreePicture(&r);
    EXPECT_FALSE(r.image);
  }
  WritePicture({"turned", 16, 64, 27, true});
  TexRecord t = Named("turned");
  tex_LoadPicture(&t);
  EXPECT_EQ(t.width, 16);
  EXPECT_EQ(t.height, 64);
  EXPECT_EQ(t.drawFlags, TEXD_SWAPPED);
  // Format 27 is the GS's PSMT8H, 8-bit indices kept in the top byte of 32-bit pixels.
  EXPECT_EQ(t.format, TEX_FORMAT_T8H);
  tex_FreePicture(&t);
}

TEST_F(CarTex, AFailedPictureLoadFreesNothingLater)
{
  const uint32_t free = heap_LargestFree(nullptr);
  TexRecord r = Named("absent");
  // The pointer leads to the live packet buffer. The failed load has to clear it, or the frees
  // below would release memory that is still in use.
  r.image = ee::Ptr32<uint8_t>(ee::AddrOf(g_pktBase.get())); // a stale pointer
  testing::internal::CaptureStdout();
  tex_LoadPicture(&r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot load texture:absent\n");
  tex_FreePicture(&r);
  // Freeing a picture that has no image is allowed, so cleaning up twice does no harm.
  tex_FreePicture(&r);
  EXPECT_EQ(heap_LargestFree(nullptr), free);
  EXPECT_TRUE(g_pktBuffers[0]) << "the packet buffer was not freed through the stale pointer";
}

TEST_F(CarTex, UseSendsByReferenceOnceAndFormat27ImagesStayResident)
{
  WriteSet("use", {{"CT32", 64, 64}, {"IDX", 32, 32, 27}, {"OTHER", 16, 16}});
  tex_LoadSet(5, "use");
  TexRecord* ct = tex_FindByName(0, "CT32");
  TexRecord* idx = tex_FindByName(0, "IDX");
  TexRecord* other = tex_FindByName(0, "OTHER");
  ASSERT_TRUE(ct && idx && other);

  uint64_t from = g_pktUsed;
  tex_Use(ct);
  // The added chain is compared with a stored text, so a change in any word or in the order of the
  // transfers shows.
  EXPECT_EQ(cartest::MatchText("tex_use_ct32.txt", DumpRelative(from, *ct)), "");
  from = g_pktUsed;
  tex_Use(ct);
  EXPECT_EQ(g_pktUsed, from) << "the same texture again writes nothing";
  // Null stands for the last texture used, and passing it skips the check for an unchanged one.
  tex_Use(nullptr);
  EXPECT_GT(g_pktUsed, from) << "a null record sends the last one again";

  from = g_pktUsed;
  tex_Use(idx);
  EXPECT_EQ(cartest::MatchText("tex_use_t8h.txt", DumpRelative(from, *idx)), "");
  EXPECT_TRUE(idx->flags & TEXF_RESIDENT);
  // Counts the ref tags added since a position, which tells how many transfers of palette or image
  // data a call made.
  const auto refs = [](uint64_t start)
  {
    int n = 0;
    for (const auto& q : cartest::Quads(start))
      n += ((q.first >> 28) & 7) == 3;
    return n;
  };
  from = g_pktUsed;
  tex_Use(nullptr);
  // The palette takes two transfers and the image another two, so 2 means that only the palette
  // went and 4, further down, means both.
  EXPECT_EQ(refs(from), 2) << "a resident image is not sent again, its palette is";
  // Every image lands at 0x2BC0: another one ends the residence.
  tex_Use(other);
  EXPECT_FALSE(idx->flags & TEXF_RESIDENT);
  from = g_pktUsed;
  tex_Use(idx);
  EXPECT_EQ(refs(from), 4);
  tex_FreeSet(5);
  // The pointer must be cleared along with the set, as using a null record would otherwise send
  // from freed memory.
  EXPECT_EQ(g_texLast, nullptr) << "a freed set's record is no longer the last used";
}

TEST_F(CarTex, TheLoadingThreadsDrawingMakesTheNextFrameSendAgain)
{
  WriteSet("loading", {{"IDX", 32, 32, 27}});
  tex_LoadSet(7, "loading");
  TexRecord* idx = tex_FindByName(0, "IDX");
  ASSERT_TRUE(idx);
  tex_Use(idx);
  cartest::PresentFrame();
  uint64_t from = g_pktUsed;
  tex_Use(idx);
  EXPECT_NE(cartest::LastWrite(gs::GS_TEX0_1, from), -1)
      << "the frame's screen copy drew with its own texture: the next frame sets it up again";
  int sent = 0;
  // The top byte 0x50 is the VIF code DIRECT. Asking for it as well keeps out register data whose
  // bits 28-30 happen to be 3.
  for (const auto& q : cartest::Quads(from))
    sent += ((q.first >> 28) & 7) == 3 && (q.second >> 56) == 0x50;
  EXPECT_EQ(sent, 2) << "the palette only: the image is still resident";

  // A loading screen between two frames may have drawn over graphics memory.
  cartest::PresentFrame();
  // Starting and stopping the effect is enough to mark graphics memory as changed. The next frame
  // then forgets the last texture and the resident image, which the checks below confirm.
  loadEffectStart();
  loadEffectStop();
  cartest::PresentFrame();
  EXPECT_EQ(g_texLast, nullptr);
  EXPECT_FALSE(idx->flags & TEXF_RESIDENT);
  from = g_pktUsed;
  tex_Use(idx);
  int refs = 0;
  for (const auto& q : cartest::Quads(from))
    refs += ((q.first >> 28) & 7) == 3 && (q.second >> 56) == 0x50; // ref tag, DIRECT
  EXPECT_EQ(refs, 4) << "the palette and the image are sent again";
  EXPECT_TRUE(idx->flags & TEXF_RESIDENT);
  tex_FreeSet(7);
}

TEST_F(CarTex, StatePacketsWriteOnlyChangesAndComposeTheTests)
{
  WriteSet("states", {{"PLAIN", 16, 16}, {"CUT", 16, 16}, {"SKY", 64, 32}, {"NOZ", 16, 16}});
  tex_LoadSet(6, "states");
  TexRecord* plain = tex_FindByName(0, "PLAIN");
  TexRecord* cut = tex_FindByName(0, "CUT");
  TexRecord* sky = tex_FindByName(0, "SKY");
  TexRecord* noz = tex_FindByName(0, "NOZ");
  // The flags are set by hand on the loaded records, so the states do not depend on the rules for
  // special names.
  cut->drawFlags |= TEXD_ALPHA_TEST | TEXD_NO_ZWRITE;
  sky->drawFlags |= TEXD_CLAMP_BOTH | TEXD_CLAMP_ONE;
  noz->flags |= TEXF_NO_ZTEST;
  noz->drawFlags |= TEXD_ALPHA_TEST;

  uint64_t from = g_pktUsed;
  tex_SetDrawState(0, plain);
  // 0x50000 switches the depth test on with greater-or-equal and leaves the alpha test off.
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x50000);
  from = g_pktUsed;
  tex_SetDrawState(0, plain);
  // LastWrite answers -1 when the register was not written at all after the given position.
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), -1) << "unchanged: not written";
  EXPECT_EQ(cartest::LastWrite(gs::GS_ZBUF_1, from), -1);
  // Unlike the test and depth registers, the blend is written on each call. 0x44 selects (source -
  // destination) * source alpha + destination, and the fixed alpha is 0x7F.
  EXPECT_EQ(cartest::LastWrite(gs::GS_ALPHA_1, from), 0x7F00000044);
  from = g_pktUsed;
  tex_SetDrawState(0, cut);
  // The low part 0x3FB enables the alpha test with greater-or-equal against 63; the depth bits
  // stay as before.
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x503FB);
  // Bit 32 is the mask that stops depth writes; the lower fields give the buffer's place and its
  // 24-bit format.
  EXPECT_EQ(cartest::LastWrite(gs::GS_ZBUF_1, from), int64_t(210 | 0x31ll << 24 | 1ll << 32));
  from = g_pktUsed;
  tex_SetDrawState(0, noz);
  // 0x20000 clears the depth enable bit and sets the comparison to always, while 0x3FB is kept
  // from the alpha test.
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x203FB) << "depth off keeps the alpha test";
  from = g_pktUsed;
  tex_SetDrawState(0, sky);
  // The 5 clamps both axes, though the record carries the one-axis flag too. The 64 and 32 are the
  // texture's width and height in the upper-limit fields.
  EXPECT_EQ(cartest::LastWrite(gs::GS_CLAMP_1, from), int64_t(64ll << 14 | 5 | 32ll << 34));
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x50000);
  // A set-up rewrote TEST_1, ZBUF_1 and CLAMP_1 behind the states: all are written again.
  gs_WriteFrameSetup();
  // The texture is the same as in the last call, so a comparison with the remembered values alone
  // would write nothing here. The set-up must make those values invalid.
  from = g_pktUsed;
  tex_SetDrawState(0, sky);
  EXPECT_EQ(cartest::LastWrite(gs::GS_CLAMP_1, from), int64_t(64ll << 14 | 5 | 32ll << 34));
  EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x50000);
  EXPECT_NE(cartest::LastWrite(gs::GS_ZBUF_1, from), -1);
}

TEST_F(CarTex, FreesWaitForTheFrameThatRefersToThem)
{
  WriteSet("late", {{"LATE", 64, 64}});
  tex_LoadSet(7, "late");
  TexRecord* t = tex_FindByName(0, "LATE");
  tex_Use(t);
  // Address and size are noted now, because the record goes away with the set. A changed block
  // size is then the sign that the memory was freed.
  const uint8_t* image = t->image.get();
  const uint32_t size = heap_GetSize(image);
  tex_FreeSet(7);
  EXPECT_EQ(heap_GetSize(image), size) << "the open frame still refers to the image";
  pkt_Close();
  pkt_Kick();
  EXPECT_EQ(heap_GetSize(image), size) << "sent, maybe still read";
  // Waiting for the DMA channel is not what frees the block: it goes when the following frame is
  // closed and kicked.
  ee::DmaWait(ee::DMA_VIF1);
  gs_StartFrame();
  pkt_Close();
  pkt_Kick();
  EXPECT_NE(heap_GetSize(image), size) << "freed once that frame was sent";
  gs_StartFrame();
}

TEST_F(CarTex, SpecialNamesGetTheirFlags)
{
  struct Case
  {
    const char* name;
    int track;
    uint32_t pictureFlags;
    uint16_t drawFlags; // of the texture after linking
    uint32_t flags;
  };
  // Rows differ in name, track and picture flags to show which of them a rule looks at. DARK1, for
  // example, gets TEXD_EYE on track 5 but nothing on track 4.
  const Case cases[] = {
      {"PINE_01", 0, 0, TEXD_ALPHA_TEST | TEXD_TRANSLUCENT, 0},
      {"CABLE2", 0, 1, TEXD_ALPHA_TEST, 0}, // list D takes the blend back
      {"SPLASH03", 0, 0, TEXD_NO_ZWRITE, 0},
      {"GREENFLAME2", 0, 0, TEXD_CLAMP_ONE, 0},
      {"TREE_WALL2B", 0, 0, TEXD_ALPHA_TEST | TEXD_CLAMP_ONE, 0},
      {"GOLDCOIN_M", 3, 0, TEXD_ALPHA_TEST | TEXD_EYE, 0},
      {"DARK1", 5, 0, TEXD_EYE, 0},
      {"DARK1", 4, 0, 0, 0},
      {"FRONTLIGHT", 0, 0, TEXD_LIGHT | TEXD_NO_ZWRITE | TEXD_TRANSLUCENT, 0},
      {"HEADLIGHT_GLOW", 3, 0, TEXD_NO_ZWRITE | TEXD_TRANSLUCENT | TEXD_EYE, 0},
      {"XBLUSKY", 0, 0, TEXD_CLAMP_BOTH, 0},
      {"AL_STRTORNG_2", 0, 0, TEXD_TRANSLUCENT, TEXF_ALPHA_TEST},
      {"CARSHEEN", 0, 0, TEXD_NO_ZWRITE, 0},
      {"MHOLELITE", 4, 0, TEXD_NO_ZWRITE | TEXD_EYE, TEXF_SORT1},
      {"PLEXIROAD2B", 0, 0, TEXD_EYE, TEXF_SORT20},
      {"CNTDWN2", 0, 0, TEXD_ALPHA_TEST, 0},
      {"HOLLIS_TREE1", 0, 0, TEXD_ALPHA_TEST | TEXD_CLAMP_ONE, 0},
  };
  int slot = 10;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.name) + " on track " + std::to_string(c.track));
    // The same file is rewritten for each case. The previous set was freed, so the load reads the
    // new contents and does not share the old ones.
    WriteSet("rules", {{c.name, 16, 16}});
    tex_LoadSet(slot, "rules");
    // The track has to be set before binding, since the rules are applied there and not while
    // loading.
    g_trackIndex = c.track;
    PictureRecord& p = Picture(c.name, c.pictureFlags);
    tex_BindTrackSpecials("rules", &p);
    TexRecord* t = tex_FindByName(0, c.name);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->drawFlags, c.drawFlags);
    EXPECT_EQ(t->flags, c.flags);
    // Binding links both ways: the picture points to its texture and the texture back to its
    // picture as owner.
    EXPECT_EQ(p.texture.get(), t);
    EXPECT_EQ(t->owner.get(), &p);
    tex_FreeSet(slot++);
  }
  // ARROW: the battle game ignores the depth test; every game type blends the picture.
  WriteSet("arrow", {{"ARROW", 16, 16}, {"B2", 32, 64}, {"CONTROLS_SM", 16, 64}});
  tex_LoadSet(slot, "arrow");
  g_gameType = 6;
  PictureRecord& arrow = Picture("ARROW");
  tex_BindTrackSpecials("arrow", &arrow);
  EXPECT_EQ(arrow.pictureFlags, 1u);
  EXPECT_EQ(tex_FindByName(0, "ARROW")->flags, TEXF_NO_ZTEST);
  PictureRecord& b2 = Picture("B2");
  tex_BindTrackSpecials("arrow", &b2);
  EXPECT_EQ(b2.width, 32);
  EXPECT_EQ(b2.height, 64);
  PictureRecord& controls = Picture("CONTROLS_SM");
  tex_BindTrackSpecials("arrow", &controls);
  // The picture takes its size from the texture, but this name gets the sides exchanged: 16 by 64
  // becomes 64 by 16. B2 above keeps 32 by 64.
  EXPECT_EQ(controls.width, 64);
  EXPECT_EQ(controls.height, 16);
  // An owned texture links in the second pass, to the first record of that name.
  PictureRecord& again = Picture("ARROW");
  tex_BindTrackSpecials("arrow", &again);
  EXPECT_EQ(again.texture.get(), tex_FindByName(0, "ARROW"));
  testing::internal::CaptureStdout();
  PictureRecord& none = Picture("NOWHERE");
  // The picture starts with a non-null texture, so the check below proves that a failed search
  // clears the pointer and does not merely leave it alone.
  none.texture = ee::Ptr32<void>(ee::AddrOf(&again));
  tex_BindTrackSpecials("arrow", &none);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "&&&&&&&&&&&&&&&&&&&&&&&&arrow\\NOWHERE not found!\n");
  EXPECT_FALSE(none.texture);
  tex_FreeSet(slot);
}

TEST(CarTexSizeCode, PowersOfTwoFrom16To1024AndOneForAnyOtherSide)
{
  // The code is the exponent, so 16 = 2^4 gives 4 and 1024 gives 10. Powers of two outside that
  // range, such as 8 and 2048, get 1 just like 100, zero and negative sides.
  const int cases[][2] = {{16, 4},    {32, 5},  {64, 6}, {128, 7},  {256, 8}, {512, 9},
                          {1024, 10}, {100, 1}, {8, 1},  {2048, 1}, {0, 1},   {-256, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(tex_SizeCode(c[0]), c[1]) << c[0];
}

} // namespace
