// particledraw.cpp -- particles drawn as cards on the translucency bins or as meshes, the frame's
// card area against its budget, and the sprites (see particle.h).
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/particle.h"
#include "truck/engine/rand.h"
#include "truck/engine/view.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

// Turns particles and sprites into view-space cards for the translucency bins, or into mesh draws.
// A card takes its vertices with Take, gets corners and colours, and is projected and handed on by
// Queue, with Begin and End setting and clearing the shared xlucent_Context around it. Particle
// cards then charge their screen area to particle_FrameArea through Budget; sprites follow the
// same path from their own list but are not charged. Vertices stay lent until
// particle_FreeFrameSlots, even when a card is given up halfway.
List particle_Sprites;

namespace
{
constexpr float GREY = 0.75f;
// Distance from a quad's centre to its corners at half-size 1, used as the radius of the
// visibility sphere.
constexpr float SQRT2 = 1.4142129f;
constexpr float APEX = 1.1547005f;

// Shared by all cards and rewritten by each Begin, so it describes the latest card only.
Material s_material;
ParticleSprite s_sprites[PARTICLE_SPRITES];
List s_freeSprites;

enum class Shape
{
  Quad,
  Triangle
};

struct Card
{
  ClipVertex* v[4]; // (-,-), (+,-), then (-,+), (+,+) or the apex
  Shape shape;
};

// On failure the vertices already taken are not returned here; they remain on the frame's list and
// come back with the rest.
bool Take(Card& c)
{
  const int n = c.shape == Shape::Triangle ? 3 : 4;
  for (int i = 0; i < n; ++i)
    if ((c.v[i] = particle_AllocSlot()) == nullptr)
      return false;
  return true;
}

void Corner(ClipVertex* v, float x, float y, float z, float s, float t)
{
  v->x = x, v->y = y, v->z = z;
  v->s = s, v->t = t;
}

// Camera-facing corners about the view-space centre c at half-size s and angle a.
void FacingCorners(Card& card, const float* c, float s, uint16_t a)
{
  if (a == 0)
  {
    Corner(card.v[0], c[0] - s, c[1] - s, c[2], 0, 0);
    Corner(card.v[1], c[0] + s, c[1] - s, c[2], 255, 0);
    if (card.shape == Shape::Triangle)
      Corner(card.v[2], c[0], c[1] + APEX * s, c[2], 128, 255);
    else
    {
      Corner(card.v[2], c[0] - s, c[1] + s, c[2], 0, 255);
      Corner(card.v[3], c[0] + s, c[1] + s, c[2], 255, 255);
    }
    return;
  }
  // A full turn is 65536, so the quad's offsets 8192, 24576, 40960 and -8192 are 45, 135, 225 and
  // 315 degrees. All corners keep the centre's depth, which holds the card parallel to the view
  // plane.
  auto at = [&](ClipVertex* v, int32_t phi, float r, float ts, float tt)
  { Corner(v, c[0] + r * math_Cos(phi), c[1] + r * math_Sin(phi), c[2], ts, tt); };
  at(card.v[0], a + 40960, s, 0, 0);
  at(card.v[1], a - 8192, s, 255, 0);
  if (card.shape == Shape::Triangle)
    at(card.v[2], a, APEX * s, 128, 255);
  else
  {
    at(card.v[2], a + 24576, s, 0, 255);
    at(card.v[3], a + 8192, s, 255, 255);
  }
}

// Colours arrive as 0 to 1 and are scaled, while alpha is passed through because particles already
// keep it on the 255 scale.
void Colour(Card& card, const float* rgb, float alpha)
{
  const int n = card.shape == Shape::Triangle ? 3 : 4;
  for (int i = 0; i < n; ++i)
  {
    ClipVertex* v = card.v[i];
    v->r = rgb[0] * 255.0f, v->g = rgb[1] * 255.0f, v->b = rgb[2] * 255.0f;
    v->a = alpha;
  }
}

// Each corner lit by the lights about it, facing half up, half toward the camera.
void LitColour(Card& card, float alpha)
{
  const float* inv = mstack_View[0].invMtx;
  float n[3];
  // View depth grows away from the camera, so the third axis is subtracted to lean the normal
  // toward it; 0.7071 on each of two perpendicular unit axes keeps the length at 1.
  for (int i = 0; i < 3; ++i)
    n[i] = 0.70710677f * inv[3 + i] - 0.70710677f * inv[6 + i];
  const int count = card.shape == Shape::Triangle ? 3 : 4;
  for (int i = 0; i < count; ++i)
  {
    ClipVertex* v = card.v[i];
    const float view[3] = {v->x, v->y, v->z};
    float world[3], out[4];
    gfx_ViewToWorld(world, view);
    mesh3d_LightPointNormal(world, n, out, 1);
    // The light result is read in reverse: red from element 2 and blue from element 0.
    v->r = out[2] * 255.0f, v->g = out[1] * 255.0f, v->b = out[0] * 255.0f;
    v->a = alpha;
  }
}

// The translucent context of a particle's cards.
void Begin(const Particle* p, uint32_t recordFlags)
{
  TranslucentContext& x = xlucent_Context;
  x.queuing = 1;
  x.stateIndex = particle_StateIndex;
  s_material.mode = (p->flags & PF_ADDITIVE) ? 0x603 : 3;
  s_material.texture = particle_FrameTexture(p);
  x.mode = s_material.mode;
  x.colorSource = &s_material;
  x.texture = s_material.texture.get();
  x.recordFlags = recordFlags;
}

// The context is global, so each Begin needs its End before other drawing. Mode, texture and
// colour source are left as they were.
void End()
{
  xlucent_Context.recordFlags = 0;
  xlucent_Context.queuing = 0;
  xlucent_Context.stateIndex = -1;
}

float Clamp(float v, float most)
{
  return v < most ? v : most;
}

// Queues the card's triangles with the mask and adds their estimated screen areas.
float Queue(Card& card, int mask)
{
  const int n = card.shape == Shape::Triangle ? 3 : 4;
  // Projection has to come first: the areas below and the unclipped path of xlucent_AddTriangle
  // both read the screen vertices.
  for (int i = 0; i < n; ++i)
    xlucent_Project(card.v[i], 0.0f);
  float area = 0.0f;
  if (card.shape == Shape::Triangle)
  {
    ClipVertex* t[3] = {card.v[2], card.v[0], card.v[1]};
    if (xlucent_AddTriangle(t, mask))
    {
      const GrVertex &P = t[0]->screen, &Q = t[1]->screen, &R = t[2]->screen;
      area += 0.5f * std::fabs(P.x - Q.x) * std::fabs(Q.y - R.y);
    }
    return area;
  }
  // The quad is split along the diagonal from corner 0 to corner 3. Each half adds half of width
  // times height, so an upright 100 by 50 card counts 2500 twice, 5000 in all.
  ClipVertex* a[3] = {card.v[2], card.v[3], card.v[0]};
  ClipVertex* b[3] = {card.v[3], card.v[0], card.v[1]};
  if (xlucent_AddTriangle(a, mask))
  {
    const GrVertex &P = a[0]->screen, &Q = a[1]->screen, &R = a[2]->screen;
    // The caps keep a card close to the camera from using up the budget: one half counts at most
    // 0.5 * 512 * 400 = 102400.
    area += 0.5f * Clamp(std::fabs(P.x - Q.x), 512.0f) * Clamp(std::fabs(Q.y - R.y), 400.0f);
  }
  if (xlucent_AddTriangle(b, mask))
  {
    const GrVertex &P = b[0]->screen, &Q = b[1]->screen, &R = b[2]->screen;
    area += 0.5f * Clamp(std::fabs(Q.x - R.x), 512.0f) * Clamp(std::fabs(P.y - R.y), 400.0f);
  }
  return area;
}

// Holds the running total at the budget: 740000 plus a card of 30000 is 20000 over,
// particle_OverBudget returns that 20000, and the total falls back to 750000. The result 1 would
// kill the particle.
uint32_t Budget(Particle* p)
{
  particle_FrameArea += p->screenArea;
  if (particle_FrameArea > PARTICLE_AREA_BUDGET)
  {
    const int r =
        particle_OverBudget(static_cast<int>(particle_FrameArea - PARTICLE_AREA_BUDGET), p);
    if (r < 0)
      return 1;
    particle_FrameArea -= static_cast<float>(r);
  }
  return 0;
}

// Camera-facing cards: the sphere test, the centre in view space, the corners.
uint32_t Facing(Particle* p, bool dust)
{
  // Cleared first, so a card dropped by one of the early returns does not keep the area of its
  // last draw.
  p->screenArea = 0.0f;
  const float* world = p->xform.trans;
  const int mask = view_SphereVisible(world, SQRT2 * p->size);
  // The result 4 leaves bit 0 clear, so the driver keeps a particle that merely went undrawn.
  if (mask < 0)
    return 4;
  float c[3];
  gfx_WorldToView(c, world);
  if (c[2] < 0.0f)
    return 4;
  Card card{{}, !dust && (p->flags & PF_TRIANGLE) ? Shape::Triangle : Shape::Quad};
  if (!Take(card))
    return 4;
  // Dust skips the options: it is a quad with no turn, no lighting and no record flags, whatever
  // the particle's flags ask for.
  FacingCorners(card, c, p->size, dust ? 0 : p->angle);
  static const float grey[3] = {GREY, GREY, GREY};
  if (!dust && (p->flags & PF_LIT))
    LitColour(card, p->alpha);
  else
    Colour(card, (p->flags & PF_COLOR) ? p->color : grey, p->alpha);
  uint32_t flags = 0;
  if (!dust)
    flags = ((p->flags & PF_RECORD_BIT2) ? 4u : 0u) | ((p->flags & PF_RECORD_BIT1) ? 2u : 0u);
  Begin(p, flags);
  p->screenArea = Queue(card, mask);
  End();
  return Budget(p);
}

// Cards in the particle's own frame: (x, y) corners through its transform (and the turn
// toward the camera) into view space, then coloured and queued as the facing ones.
uint32_t Framed(Particle* p, const float corners[4][2], const float* rgb)
{
  p->screenArea = 0.0f;
  Card card{{}, Shape::Quad};
  // Vertices are taken before the matrix push, so this early return leaves the stack balanced.
  if (!Take(card))
    return 4;
  mstack_Push(&p->xform);
  int pushed = 1;
  if (p->flags & PF_FACE_CAMERA_Y)
  {
    Xform facing;
    mstack_Push(xform_FacingView(&facing));
    ++pushed;
  }
  // Refers to the stack's own top entry, so the corners must be computed before the pop.
  const Xform& top = *mstack_ViewTop;
  static const float ST[4][2] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}};
  for (int i = 0; i < 4; ++i)
  {
    const float x = corners[i][0], y = corners[i][1];
    const float* m = top.mtx;
    // Card corners have z 0, so the matrix's third axis drops out of the sums.
    Corner(card.v[i], m[0] * x + m[3] * y + top.trans[0], m[1] * x + m[4] * y + top.trans[1],
           m[2] * x + m[5] * y + top.trans[2], ST[i][0], ST[i][1]);
  }
  mstack_PopN(pushed);
  Colour(card, rgb, p->alpha);
  Begin(p, 0);
  // No sphere test was made here, so -1 has each triangle work out its own plane mask.
  p->screenArea = Queue(card, -1);
  End();
  return Budget(p);
}
} // namespace

uint32_t particle_DrawCard(Particle* p)
{
  return Facing(p, false);
}

uint32_t particle_DrawDustCard(Particle* p)
{
  return Facing(p, true);
}

// Draws a square of half-size p->size in the particle's own plane, in fixed grey; neither the
// particle's colour nor PF_LIT is looked at.
uint32_t particle_DrawRotatedCard(Particle* p)
{
  const float s = p->size;
  const float corners[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
  static const float grey[3] = {GREY, GREY, GREY};
  return Framed(p, corners, grey);
}

// The card stands on the particle's position instead of being centred on it: size 1 and scale 3
// give corners from (-1, 0) to (1, 3).
uint32_t particle_DrawStandingCard(Particle* p)
{
  const float s = p->size, h = p->scale;
  const float corners[4][2] = {{-s, 0}, {s, 0}, {-s, h}, {s, h}};
  static const float grey[3] = {GREY, GREY, GREY}, white[3] = {1, 1, 1};
  const bool lit = (p->flags & PF_LIT) != 0;
  return Framed(p, corners, !lit && (p->flags & PF_WHITE) ? white : grey);
}

// Meshes charge nothing to the card budget, and the result 0 means that drawing one never kills
// the particle.
uint32_t particle_DrawMesh(Particle* p)
{
  Mesh* mesh = particle_FrameMesh(p);
  if (mesh == nullptr)
    return 0;
  mstack_Push(&p->xform);
  int pushed = 1;
  const bool animates = (p->flags & PF_SIZE_FACTOR) ? p->scaleDelta != 1.0f : p->scaleDelta != 0.0f;
  if (animates)
  {
    Xform scale;
    // Pushed on top of the particle's transform and counted, so that the pop below removes both
    // entries.
    mstack_Push(xform_UniformScale(&scale, p->scale));
    ++pushed;
  }
  mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
  mstack_PopN(pushed);
  return 0;
}

// Bit n stays set when the triangle crosses side plane n. One vertex outside plane 2 alone gives
// 4, a triangle wholly inside gives 0, and all three vertices outside one plane give -1. A vertex
// exactly on a plane counts as inside.
int8_t xlucent_ClipMaskTriangle(const float pos[3][3])
{
  int mask = 15;
  for (int plane = 0; plane < 4; ++plane)
  {
    const float* n = gfx_Projection.cullNormals[plane];
    int outside = 0;
    for (int i = 0; i < 3; ++i)
      outside += n[0] * pos[i][0] + n[1] * pos[i][1] + n[2] * pos[i][2] < 0.0f;
    if (outside == 3)
      return -1;
    if (outside == 0)
      mask &= ~(1 << plane);
  }
  return static_cast<int8_t>(mask);
}

int xlucent_AddTriangle(ClipVertex* tri[3], int mask)
{
  if (mask == -1)
  {
    const float pos[3][3] = {{tri[0]->x, tri[0]->y, tri[0]->z},
                             {tri[1]->x, tri[1]->y, tri[1]->z},
                             {tri[2]->x, tri[2]->y, tri[2]->z}};
    mask = xlucent_ClipMaskTriangle(pos);
  }
  if (mask < 0)
    return 0;
  // A crossing triangle goes to the clipper and is reported as handed on, whatever the clipper
  // leaves of it.
  if (mask != 0)
  {
    xlucent_ClipTriangle(tri, mask);
    return 1;
  }
  // This is the overload for screen vertices, so the caller must have projected the three vertices
  // already.
  return xlucent_AddTriangle(&tri[0]->screen, &tri[1]->screen, &tri[2]->screen);
}

// ---- sprites ----

void particle_ResetSprites()
{
  list_Init(&particle_Sprites, offsetof(ParticleSprite, link));
  list_Init(&s_freeSprites, offsetof(ParticleSprite, link));
  for (ParticleSprite& s : s_sprites)
  {
    s = ParticleSprite{};
    // Bit 0 marks the record as pool-owned; without it particle_FreeSprite would unlink the sprite
    // but not return it to the free list.
    s.state = 1;
    list_AddTail(&s_freeSprites, &s);
  }
}

int particle_FreeSprite(ParticleSprite* s)
{
  list_Remove(&particle_Sprites, s);
  if (s->state & 1)
    list_AddTail(&s_freeSprites, s);
  return 0;
}

// Counts in updates and not in particle_FrameStep ticks, so sprites age by one however long the
// step was. Returns how many were passed to particle_DrawSprite, including those it declined to
// draw.
int particle_UpdateSprites()
{
  int drawn = 0;
  void* next = nullptr;
  for (void* q = list_First(&particle_Sprites); q != nullptr; q = next)
  {
    // Fetched before the sprite can be freed, because freeing moves its link to another list.
    next = list_Next(&particle_Sprites, q);
    auto* s = static_cast<ParticleSprite*>(q);
    if (--s->life < 0)
    {
      particle_FreeSprite(s);
      continue;
    }
    // The timer must pass below zero, so a frameDelay of 3 changes the frame every 4 updates.
    if (--s->frameTimer < 0)
    {
      s->frameTimer = s->frameDelay;
      const int count = s->type ? s->type->frameCount : 0;
      if (s->flags & 2)
      {
        const auto f = static_cast<int>(static_cast<float>(count) * rand_Float() - 1.0f);
        s->frame = static_cast<int16_t>(f < 0 ? 0 : f);
      }
      else if (++s->frame >= count)
        s->frame = 0;
    }
    s->alpha += s->alphaDelta;
    s->size += s->sizeDelta;
    // Tested after the step and before the draw, so a sprite is not drawn with an alpha or size of
    // zero or less.
    if (s->alpha <= 0.0f || s->size <= 0.0f)
    {
      particle_FreeSprite(s);
      continue;
    }
    particle_DrawSprite(s);
    ++drawn;
  }
  return drawn;
}

int particle_DrawSprite(ParticleSprite* s)
{
  const ParticleType* t = s->type.get();
  float c[3];
  gfx_WorldToView(c, s->position);
  if (c[2] < 0.0f || t == nullptr)
    return 0;
  Card card{{}, (t->defaultFlags & PF_TRIANGLE) ? Shape::Triangle : Shape::Quad};
  if (!Take(card))
    return 0;
  FacingCorners(card, c, s->size, 0);
  static const float grey[3] = {GREY, GREY, GREY};
  Colour(card, grey, s->alpha);
  // Begin expects a particle, so a temporary one carries the three fields it reads: type, frame
  // and the additive flag.
  Particle frame{};
  frame.type = s->type;
  frame.frame = s->frame;
  frame.flags = t->defaultFlags & PF_ADDITIVE;
  Begin(&frame, 0);
  // Without bit 18 the clipper draws cut triangles at once.
  xlucent_Context.queuing = (t->defaultFlags & PF_ADDITIVE) ? 1 : 0;
  // The returned area is dropped, which keeps sprites out of the frame's budget.
  Queue(card, -1);
  End();
  return 0;
}
