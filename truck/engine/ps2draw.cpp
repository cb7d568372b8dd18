// ps2draw.cpp -- mesh draw batches and the vector-unit draw path (see ps2draw.h).
#include "truck/engine/ps2draw.h"

#include <cmath>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/ee/memory.h"
#include "engine/xform.h"
#include "port/dmaPkt.h"
#include "port/texture.h"
#include "truck/engine/flow.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/tmu.h"

// Queues mesh draws with the matrix and lights in force and turns each into a call placed in the
// frame's DMA chain. A context record captures that state; opaque requests join a linked list for
// their texture index, translucent ones a single list. A flush walks the texture lists first, then
// the translucent list, newest request first. Requests keep the address of their context, not a
// copy, so a record must stay unchanged until its draws are flushed. Opaque entries are written to
// the scratchpad but linked by their future main-memory addresses, so ps2draw_SwapBatch has to run
// before ps2draw_FlushBins.
Ps2Lighting ps2draw_Lighting{0, {}, 0, {}, 0.0f, -1, {}};
float ps2draw_WorldLight[3] = {1.0f, 1.0f, 1.0f};
Ps2Fog ps2draw_Fog{8000.0f, 100000.0f, -1.0f, -1.0f, 1.0f, 0, 0, 0, 0};
TmuTexture* ps2draw_WhiteTexture = nullptr;
TextureEntry* ps2draw_WhiteEntry = nullptr;

namespace
{
namespace ee = console::ee;

// A call tag that first sends the 28 quadwords behind it: with the tag itself, the 29 of
// PS2DRAW_UPLOAD_QWC.
constexpr uint32_t DMA_CALL_28 = 0x5000001C;
constexpr uint32_t VIF_FLUSHA = 0x13000000;
constexpr uint32_t VIF_UNPACK_CONTEXT = 0x6C1B0000; // V4-32, 27 quadwords to VU1 address 0
constexpr uint32_t VIF_MSCALF_0 = 0x15000000;
constexpr uint32_t VIF_BASE_157 = 0x0300009D;
constexpr uint32_t VIF_OFFSET_392 = 0x02000188;
// 512 entries of 16 bytes make 8,192 bytes, so the two halves fill the 16 KB scratchpad exactly.
constexpr uint32_t STAGING_BYTES = PS2DRAW_STAGING * sizeof(BatchEntry);

constexpr float LAMP_LEVELS[27] = {0,  0,  0,  0,  0,   0,   0,   5,   10,  15,  20,  25,  35, 45,
                                   55, 65, 80, 95, 110, 130, 150, 170, 190, 210, 230, 240, 250};
constexpr float FIXED_DIRS[3][3] = {
    {-0.5f, 0.5f, 0.5f}, {-0.5f, -1.5f, -1.0f}, {1.0f, -0.5f, 0.5f}};

struct Deferred
{
  uint32_t texture, word, context; // the payload
  float key;
  Deferred* next;
};

struct State
{
  // One record more than the limit, because ps2draw_NewContext steps the index before it writes:
  // it fills 1 to 600 and leaves 0 alone.
  DrawContext contexts[PS2DRAW_CONTEXTS + 1];
  DrawContext unlit;
  uint32_t current; // index of the current context
  uint32_t contextCount;
  BatchEntry committed[PS2DRAW_COMMITTED];
  // Counts the entries still in staging too, so commitPosition + stagingCount equals it between
  // requests.
  uint32_t committedCount;
  uint32_t commitPosition; // entry index the staging half is copied to
  int half;
  uint32_t stagingCount;
  // Address of each bin's newest entry, 0 for an empty bin.
  uint32_t bins[PS2DRAW_BINS];
  int lowestBin, highestBin;
  Deferred deferred[PS2DRAW_DEFERRED];
  Deferred* head;
  uint32_t deferredCount;
  float keyCounter;
  bool warnedContexts, warnedEntries, warnedBin, warnedDeferred;
};
State s;

BatchEntry* Staging(int half)
{
  return static_cast<BatchEntry*>(
      ee::Translate(ee::SPR_BASE + static_cast<uint32_t>(half) * STAGING_BYTES, STAGING_BYTES));
}

void Warn(bool& once, const char* what)
{
  if (!once)
    debug_Print("WARNING: %s; the queued draws were flushed early.\n", what);
  once = true;
}

// Leaves the bins and the deferred list as they are. The empty range (lowest 800, highest -1)
// makes a flush with nothing queued visit no bin. Context records keep their contents, so deferred
// draws can still use them until new contexts overwrite them.
void ResetState()
{
  s.committedCount = 0;
  s.current = 0;
  s.commitPosition = 0;
  s.highestBin = -1;
  s.lowestBin = PS2DRAW_BINS;
  s.contextCount = 0;
  s.stagingCount = 0;
  s.half = 0;
}

void Commit()
{
  std::memcpy(&s.committed[s.commitPosition], Staging(s.half), s.stagingCount * sizeof(BatchEntry));
  s.half ^= 1;
  // The count already includes the entries just copied, so it is where the other half will go:
  // after the first full half the position moves from 0 to 512.
  s.commitPosition = s.committedCount;
  s.stagingCount = 0;
}

uint32_t EntryAddr(uint32_t index)
{
  return ee::AddrOf(&s.committed[index]);
}

const BatchEntry* EntryAt(uint32_t addr)
{
  return reinterpret_cast<const BatchEntry*>(ee::HostPtr<BatchEntry>(addr));
}

// The port entry a request binds: the white entry for the white texture, else by port index.
TextureEntry* PortEntry(const TmuTexture* t)
{
  if (!t)
    return nullptr;
  if (t == ps2draw_WhiteTexture)
    return ps2draw_WhiteEntry;
  if (t->info.portIndex < 0 || t->info.portIndex >= TEX_ENTRIES)
    return nullptr;
  return texGetEntry(t->info.portIndex);
}

void Normalise3(float* v)
{
  // A zero vector stays zero instead of being divided by its length.
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f)
    for (int i = 0; i < 3; ++i)
      v[i] /= len;
}

void WriteQuad(uint32_t* q, const float* f)
{
  std::memcpy(q, f, 16);
}

// Writes one 29-quadword block: the call tag, the context for address 0 of vector unit 1, then the
// codes that start the microprogram. The chain continues into the mesh packet and comes back
// through the return tag at its head. When the chain has no room, the draw is left out.
FUZZ_NO_HOOKS void Upload(uint32_t word, const DrawContext* c, bool late)
{
  auto* q = static_cast<uint32_t*>(dmaPktAlloc(PS2DRAW_UPLOAD_QWC));
  if (!q || !c)
    return;
  q[0] = DMA_CALL_28;
  q[1] = ee::DmaAddr(ps2draw_PacketAddress(word));
  // Waits for the running microprogram and its output, since the unpack overwrites the context at
  // address 0 that it may still be reading.
  q[2] = VIF_FLUSHA;
  q[3] = VIF_UNPACK_CONTEXT;
  std::memcpy(q + 4, c->model, 64);
  const bool part = (word & PS2MESH_PART_BIT) != 0;
  q[20] = 1;
  // The second word is 0 only for a late draw of a packet without the part bit; the other three
  // combinations send 1.
  q[21] = late ? (part ? 1u : 0u) : 1u;
  q[22] = part ? 3u : 4u;
  q[23] = 0;
  const float d = ps2draw_FogDistance();
  const float fog[4] = {0.0f, 0.0f, d, d};
  WriteQuad(q + 24, fog);
  // The normal-light matrix: the directions negated, normalised and transposed.
  float dirs[3][3];
  for (int l = 0; l < 3; ++l)
  {
    for (int i = 0; i < 3; ++i)
      dirs[l][i] = -c->lightDir[l][i];
    Normalise3(dirs[l]);
  }
  // Transposed, each row written holds one component of all three directions, so multiplying by a
  // normal yields the three dot products together.
  for (int col = 0; col < 4; ++col)
  {
    const float m[4] = {col < 3 ? dirs[0][col] : 0.0f, col < 3 ? dirs[1][col] : 0.0f,
                        col < 3 ? dirs[2][col] : 0.0f, col == 3 ? 1.0f : 0.0f};
    WriteQuad(q + 28 + 4 * col, m);
  }
  // The light-colour matrix: the three colours and the ambient colour as its columns.
  for (int l = 0; l < 3; ++l)
    WriteQuad(q + 44 + 4 * l, c->lightColour[l]);
  WriteQuad(q + 56, c->ambient);
  // The arrays have room for four points, so a larger count is cut to 4.
  const uint32_t points = c->pointCount[0] > 4 ? 4 : c->pointCount[0];
  q[60] = points;
  q[61] = q[62] = q[63] = 0;
  if (points)
  {
    std::memcpy(q + 64, c->pointPos, 64);
    std::memcpy(q + 80, c->pointColour, 64);
    std::memcpy(q + 96, c->pointFalloff, 64);
  }
  else
    std::memset(q + 64, 0, 192);
  // The program starts only after its context is in place. BASE has to precede OFFSET, because
  // OFFSET also resets the double buffer to its first half, at the base just set; the packet's
  // relative unpacks then begin at 157.
  q[112] = VIF_MSCALF_0;
  q[113] = VIF_BASE_157;
  q[114] = VIF_OFFSET_392;
  q[115] = 0;
}

void Draw(uint32_t word, uint32_t context, bool late)
{
  Upload(word, ee::HostPtr<DrawContext>(context), late);
}

// Runs every queued draw now, so a limit reached mid-frame costs an early flush, not a draw.
void FlushAll()
{
  ps2draw_SwapBatch();
  ps2draw_FlushBins();
  ps2draw_FlushDeferred();
}
} // namespace

uint32_t ps2draw_PacketAddress(uint32_t word)
{
  // Bits 0-27 are the packet's place in main memory (bit 28 the negative-mode mark, bit 29 the
  // mesh-part mark).
  return ee::RAM_BASE | (word & 0x0FFFFFFF);
}

float ps2draw_FogDistance()
{
  Ps2Fog& f = ps2draw_Fog;
  // Fog going off: the distance grows from the near value with the ramp, so near 8000 and ramp 0.5
  // give 12000.
  if (f.offRamp > 0.0f && !f.on)
    return f.nearD + f.nearD * f.offRamp;
  if (f.on || f.previous || f.secondPrevious)
  {
    // Fog is on but was off in both earlier states, so the ramp starts at a fiftieth of the range:
    // 8000 and 100000 give 1840 and a distance of 98160. Further uploads in this state set the
    // same value again, so they agree.
    if (!f.previous && !f.secondPrevious)
    {
      f.offRamp = -1.0f;
      f.onRamp = (f.farD - f.nearD) / 50.0f;
    }
    if (f.onRamp > 0.0f)
      return f.farD - f.onRamp;
    return f.nearD + f.nearD * f.k;
  }
  return f.farD;
}

// Captures the top of the view stack and the current lighting in a fresh record. Later changes to
// either don't reach it, so a new context is needed after each change that draws should see.
void ps2draw_NewContext()
{
  if (s.contextCount >= PS2DRAW_CONTEXTS)
  {
    Warn(s.warnedContexts, "600 draw contexts in one flush");
    // Draws everything that refers to the old records before their slots are used again from 1.
    FlushAll();
  }
  ++s.current;
  ++s.contextCount;
  DrawContext& c = s.contexts[s.current];
  std::memset(&c, 0, sizeof(c));
  const Xform* top = mstack_ViewTop;
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 3; ++i)
      c.model[row][i] = top ? top->mtx[3 * row + i] : (row == i ? 1.0f : 0.0f);
  for (int i = 0; i < 3; ++i)
    c.model[3][i] = top ? top->trans[i] : 0.0f;
  c.model[3][3] = 1.0f;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 3; ++i)
      c.lightDir[l][i] = FIXED_DIRS[l][i];
  for (int i = 0; i < 3; ++i)
    c.ambient[i] = ps2draw_WorldLight[i];
  c.ambient[3] = 1.0f;
  const Ps2Lighting& lit = ps2draw_Lighting;
  // The special light replaces the third fixed direction. The first two keep the zero colours of
  // the cleared record and so add no light.
  if (lit.specialActive)
  {
    for (int i = 0; i < 3; ++i)
    {
      c.lightDir[2][i] = lit.specialDir[i];
      c.lightColour[2][i] = lit.specialColour;
    }
    c.lightColour[2][3] = 0.0f;
  }
  // The renderer may list up to eight lights; the first four are taken.
  uint32_t count = lit.count > 4 ? 4 : lit.count;
  for (uint32_t p = 0; p < count; ++p)
  {
    const Ps2Light& l = lit.lights[p];
    for (int i = 0; i < 3; ++i)
    {
      c.pointPos[p][i] = l.pos[i];
      // Component order is reversed and scaled to 255: {0.2, 0.4, 1.0} is stored as 255, 102, 51.
      c.pointColour[p][i] = l.colour[2 - i] * 255.0f;
      c.pointFalloff[p][i] = l.falloff[i];
    }
  }
  // A lamp in force overrides the lights set above: directions and colours become 1, and every
  // point gets the lamp's level at position zero. With no dynamic lights three points are used,
  // otherwise their count is kept.
  if (lit.lampRecord >= 0 && lit.lampRecord < 12)
  {
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < 4; ++i)
        c.lightDir[l][i] = c.lightColour[l][i] = 1.0f;
    for (int i = 0; i < 3; ++i)
      c.ambient[i] = ps2draw_WorldLight[i];
    c.ambient[3] = 1.0f;
    if (count == 0)
      count = 3;
    const uint8_t state = lit.lampState[lit.lampRecord];
    // States past the table take its last level: state 7 gives 5, state 40 gives 250.
    const float level = LAMP_LEVELS[state < 27 ? state : 26];
    for (uint32_t p = 0; p < count; ++p)
    {
      std::memset(c.pointPos[p], 0, 16);
      c.pointColour[p][0] = c.pointColour[p][1] = c.pointColour[p][2] = level;
      c.pointColour[p][3] = 0.0f;
      c.pointFalloff[p][0] = 40000.0f;
      c.pointFalloff[p][1] = 1.0f;
      c.pointFalloff[p][2] = 0.000025f;
    }
  }
  c.pointCount[0] = count;
}

DrawContext* ps2draw_CurrentContext()
{
  return &s.contexts[s.current];
}

// One shared record outside the 600, rewritten on every call. A request queued with it draws with
// the matrix of the latest call before the flush.
DrawContext* ps2draw_UnlitContext()
{
  DrawContext& c = s.unlit;
  // Its packets hold world positions (the shadows laid on the world's triangles) and the
  // microprogram's model matrix maps to the camera: the view's world-to-camera entry, not the
  // identity, which would draw them as if the camera stood at the world's origin.
  const Xform* view = mstack_Depth > 0 ? &mstack_View[0] : nullptr;
  std::memset(c.model, 0, sizeof(c.model));
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 3; ++i)
      c.model[row][i] = view ? view->mtx[3 * row + i] : (row == i ? 1.0f : 0.0f);
  for (int i = 0; i < 3; ++i)
    c.model[3][i] = view ? view->trans[i] : 0.0f;
  c.model[3][3] = 1.0f;
  std::memset(c.ambient, 0, sizeof(c.ambient));
  c.pointCount[0] = 0;
  return &c;
}

// Returns 1 when the part was queued or uploaded and 0 when it has no packet. The reference index
// sits in the upper half of the part's first word: 0x0007000C is reference 7 with 12 triangles.
int ps2draw_SubmitPart(const void* part, const void* material)
{
  if (!part)
    return 0;
  const uint32_t index = *static_cast<const uint32_t*>(part) >> 16;
  const PacketRef* ref = pktref_At(index);
  const uint32_t word = ref ? ref->word : 0;
  if (word == 0)
    return 0;
  const auto* mat = static_cast<const uint32_t*>(material);
  auto* texture = mat ? ee::HostPtr<TmuTexture>(mat[5]) : nullptr;
  if (!texture)
  {
    // Untextured parts skip the queues, so they enter the chain ahead of requests still waiting
    // there.
    ps2draw_DrawPacket(word, ps2draw_CurrentContext());
    return 1;
  }
  const TextureEntry* e = PortEntry(texture);
  // Only translucent textures without the alpha flag are deferred, and only outside the opaque
  // pass.
  if (!texOpaquePass && e && (e->flags & TEX_TRANSLUCENT) && !(e->flags & TEX_ALPHA))
    ps2draw_DeferAdd(ps2draw_CurrentContext(), texture, word, 1);
  else
    ps2draw_BatchAdd(ps2draw_CurrentContext(), texture, word, 1);
  return 1;
}

void ps2draw_BatchAdd(DrawContext* context, TmuTexture* texture, uint32_t word, int mode)
{
  const int bin = texture ? texture->info.portIndex : -1;
  if (bin < 0 || bin >= static_cast<int>(PS2DRAW_BINS))
  {
    if (!s.warnedBin)
      debug_Print("WARNING: texture index %d outside the 800 bins; the draw is dropped.\n", bin);
    s.warnedBin = true;
    return;
  }
  if (s.committedCount >= PS2DRAW_COMMITTED)
  {
    Warn(s.warnedEntries, "9000 batch entries in one flush");
    // The context lives on: the flush resets the count, not the records.
    const DrawContext keep = *context;
    FlushAll();
    // Called for its slot: what it fills in is replaced by the saved copy, needed because the slot
    // may be the very record passed in.
    ps2draw_NewContext();
    *ps2draw_CurrentContext() = keep;
    context = ps2draw_CurrentContext();
  }
  BatchEntry& e = Staging(s.half)[s.stagingCount];
  e.texture = ee::AddrOf(texture);
  e.word = mode < 0 ? word | PS2DRAW_NEGATIVE_BIT : word;
  e.context = ee::AddrOf(context);
  if (bin < s.lowestBin)
    s.lowestBin = bin;
  if (bin > s.highestBin)
    s.highestBin = bin;
  e.next = s.bins[bin];
  // Links to the place the entry will have once committed, not to the scratchpad. Entry 600 sits
  // in slot 88 of the second half, yet its bin points to committed[600].
  s.bins[bin] = EntryAddr(s.committedCount);
  ++s.committedCount;
  if (++s.stagingCount == PS2DRAW_STAGING)
    Commit();
}

void ps2draw_DeferAdd(DrawContext* context, TmuTexture* texture, uint32_t word, int mode)
{
  if (s.deferredCount >= PS2DRAW_DEFERRED)
  {
    Warn(s.warnedDeferred, "1000 deferred draws in one flush");
    const DrawContext keep = *context;
    FlushAll();
    ps2draw_NewContext();
    *ps2draw_CurrentContext() = keep;
    context = ps2draw_CurrentContext();
  }
  Deferred& d = s.deferred[s.deferredCount++];
  d.texture = texture ? ee::AddrOf(texture) : 0;
  d.word = mode < 0 ? word | PS2DRAW_NEGATIVE_BIT : word;
  d.context = ee::AddrOf(context);
  s.keyCounter += 1.0f;
  d.key = s.keyCounter;
  // The newest has the largest key: it leads the list kept in decreasing key order.
  d.next = s.head;
  s.head = &d;
}

// An empty half is not committed, so a repeated call does not switch halves.
void ps2draw_SwapBatch()
{
  if (s.stagingCount != 0)
    Commit();
}

void ps2draw_FlushBins()
{
  texOpaquePass = 1;
  for (int bin = s.lowestBin; bin <= s.highestBin; ++bin)
  {
    uint32_t at = s.bins[bin];
    if (at == 0)
      continue;
    // One bind serves the whole bin, since its entries share a port index.
    texBind(PortEntry(ee::HostPtr<TmuTexture>(EntryAt(at)->texture)));
    for (; at != 0; at = EntryAt(at)->next)
      Draw(EntryAt(at)->word, EntryAt(at)->context, false);
    s.bins[bin] = 0;
  }
  // Comes after the loop, which needs the bin range; the bins outside that range are already 0.
  ResetState();
  texOpaquePass = 0;
}

// Must follow ps2draw_FlushBins before any new context is made, because the context slots are
// already free for reuse.
void ps2draw_FlushDeferred()
{
  texOpaquePass = 0;
  for (const Deferred* d = s.head; d; d = d->next)
  {
    // A request queued without a texture is dropped here.
    if (!d->texture)
      continue;
    texBind(PortEntry(ee::HostPtr<TmuTexture>(d->texture)));
    Draw(d->word, d->context, true);
  }
  ps2draw_ResetDeferred();
}

// Forgets queued opaque draws without drawing them. All 800 bins are cleared, whatever the
// recorded range.
void ps2draw_ResetBatches()
{
  ResetState();
  std::memset(s.bins, 0, sizeof(s.bins));
}

void ps2draw_ResetDeferred()
{
  s.deferredCount = 0;
  s.head = nullptr;
  s.keyCounter = 0.0f;
}

// Discards whatever is still queued; draws that should appear need ps2draw_Flush first.
void ps2draw_EndScene()
{
  ps2draw_SwapBatch();
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
}

void ps2draw_Flush()
{
  ps2draw_SwapBatch();
  ps2draw_FlushBins();
  ps2draw_FlushDeferred();
}

// Uploads at once with the texture already bound. The context is copied into the chain, so the
// caller may change it afterwards.
void ps2draw_DrawPacket(uint32_t word, const DrawContext* context)
{
  Upload(word, context, false);
}

void ps2draw_DrawPacketLate(uint32_t word, const DrawContext* context)
{
  Upload(word, context, true);
}

int ps2draw_StagingHalf()
{
  return s.half;
}
uint32_t ps2draw_StagingCount()
{
  return s.stagingCount;
}
uint32_t ps2draw_CommittedCount()
{
  return s.committedCount;
}
uint32_t ps2draw_ContextCount()
{
  return s.contextCount;
}
uint32_t ps2draw_DeferredCount()
{
  return s.deferredCount;
}
