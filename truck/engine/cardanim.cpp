// cardanim.cpp -- card animations (see cardanim.h).
#include "truck/engine/cardanim.h"

#include <cstring>

#include "truck/engine/actsys.h"
#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"

namespace
{
// Animates cards by changing the material of their mesh around the draw call. cardanim_ModuleInit
// makes the record pools and empties the groups, so it has to run before a card is created.
// cardanim_LoadTextures then builds a texture set per usable card mesh, which cardanim_Create
// finds again by the object's mesh before decoding the instance's value word into a pooled record.
// The draw callbacks step that record, or its whole group, and then draw with the resulting
// texture or alpha. Pools, sets, group lists and stamps are shared through s_card.
constexpr const char* FRAME_LETTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* PLACEHOLDER = "tdummyTex10";

struct State
{
  BlockPool* frames = nullptr;
  BlockPool* fades = nullptr;
  float levels[32] = {};
  List frameGroups[CARDANIM_GROUPS];
  List fadeGroups[CARDANIM_GROUPS];
  // The frame counter at which each group last stepped, so that its later members drawn in the
  // same frame do not step it again.
  int32_t frameStamp[CARDANIM_GROUPS];
  int32_t fadeStamp[CARDANIM_GROUPS];
  CardTextureSet* sets = nullptr;
  int setCount = 0;
  bool warnedFrames = false, warnedFades = false;
};
State s_card;

TmuTexture* Placeholder()
{
  return static_cast<TmuTexture*>(obsys_Load(PLACEHOLDER));
}

// Takes count bits of the word, starting at bit from. A 7-bit field gives 0 to 127, which keeps a
// group number inside the CARDANIM_GROUPS arrays.
int16_t Bits(uint32_t word, int from, int count)
{
  return static_cast<int16_t>((word >> from) & ((1u << count) - 1));
}

// The group's stamp differs from this frame: every member steps, and the stamp is set.
template <typename Anim, typename Step>
void StepGroupOnce(List* lists, int32_t* stamps, Anim* a, Step step)
{
  // An ungrouped record has no stamp to compare and steps on each call.
  if (a->group < 0)
  {
    step(a);
    return;
  }
  const auto frame = static_cast<int32_t>(frame_GetCounter());
  if (stamps[a->group] == frame)
    return;
  // The first member drawn in a frame steps the entire list, including members that are not drawn,
  // so the group stays in phase.
  stamps[a->group] = frame;
  List* members = &lists[a->group];
  for (void* n = list_First(members); n != nullptr; n = list_Next(members, n))
    step(static_cast<Anim*>(n));
}
} // namespace

// The character names the last frame, so the count is one more: '3' gives 4 frames and 'A' gives
// 11. The highest result is 36, the length of FRAME_LETTERS, which keeps the name loop in
// cardanim_LoadTextures inside that string.
uint32_t cardanim_FrameCount(char c)
{
  if (c >= '0' && c <= '9')
    return static_cast<uint32_t>(c - '0') + 1;
  if (c >= 'A' && c <= 'Z')
    return static_cast<uint32_t>(c - 'A') + 11;
  if (c >= 'a' && c <= 'z')
    return static_cast<uint32_t>(c - 'a') + 11;
  return 0;
}

float cardanim_FadeLevel(int k)
{
  return s_card.levels[k & 31];
}

int cardanim_ModuleInit()
{
  s_card.frames = blockpool_Create(sizeof(CardFrameAnim), CARDANIM_POOL, 0);
  s_card.fades = blockpool_Create(sizeof(CardFadeAnim), CARDANIM_POOL, 0);
  // Spreads 32 levels evenly from 0 to 254, about 8.19 apart. The top one stays below the 255 at
  // which a fade counts as finished.
  for (int k = 0; k < 32; ++k)
    s_card.levels[k] = static_cast<float>(k) * 254.0f / 31.0f;
  for (int g = 0; g < CARDANIM_GROUPS; ++g)
  {
    // Groups link through groupLink because the first 8 bytes of a record belong to the pool's
    // free list.
    list_Init(&s_card.frameGroups[g], offsetof(CardFrameAnim, groupLink));
    list_Init(&s_card.fadeGroups[g], offsetof(CardFadeAnim, groupLink));
    s_card.frameStamp[g] = -1;
    s_card.fadeStamp[g] = -1;
  }
  s_card.sets = nullptr;
  s_card.setCount = 0;
  s_card.warnedFrames = s_card.warnedFades = false;
  return 1;
}

void cardanim_LoadTextures()
{
  const int names = obsys_CardNameCount();
  s_card.setCount = 0;
  s_card.sets = names > 0 ? static_cast<CardTextureSet*>(level_AllocClear(
                                static_cast<uint32_t>(names) * sizeof(CardTextureSet)))
                          : nullptr;
  if (s_card.sets == nullptr)
    return;
  for (int i = 0; i < names; ++i)
  {
    // Zero-filled and given at most 11 characters, so it stays terminated; the character at index
    // 10 gives the frame count.
    char card[12] = {};
    std::memcpy(card, obsys_CardName(i), 11);
    auto* mesh = static_cast<Mesh*>(obsys_FindLoaded(card));
    // A name the table took from a reference that is not a mesh has nothing to animate.
    if (mesh == nullptr || !mesh3d_IsPrepared(mesh) || mesh->materialCount == 0)
      continue;
    const uint32_t count = cardanim_FrameCount(card[10]);
    auto* textures = count ? static_cast<Ptr32<TmuTexture>*>(level_AllocClear(count * 4)) : nullptr;
    if (textures == nullptr)
      continue;
    // The set is counted only once its texture array exists, so cardanim_FindSet sees no
    // half-filled entry.
    CardTextureSet& set = s_card.sets[s_card.setCount++];
    set.count = count;
    set.textures = textures;
    set.mesh = mesh;
    Material* material = mesh->materials.get();
    // The texture's name is the base of the frame names below, so a missing texture is replaced
    // first.
    if (material->texture.get() == nullptr)
    {
      debug_Print("\nTexture %s not found - Using basic blah...", card);
      material->texture = Placeholder();
    }
    char name[12] = {};
    std::memcpy(name, material->texture->name, 11);
    for (uint32_t k = 0; k < count; ++k)
    {
      // Only the eleventh character changes: a count of 4 looks up names ending in 0, 1, 2 and 3.
      name[10] = FRAME_LETTERS[k];
      obsys_Load(name);
      TmuTexture* t = tex_Find(name);
      if (t == nullptr)
      {
        debug_Print("\nTexture %s not found - Using basic blah...", card);
        t = Placeholder();
      }
      textures[k] = t;
    }
  }
}

const CardTextureSet* cardanim_FindSet(const Mesh* mesh)
{
  for (int i = 0; i < s_card.setCount; ++i)
    if (s_card.sets[i].mesh.get() == mesh)
      return &s_card.sets[i];
  return nullptr;
}

void cardanim_Create(WorldOb* ob, R2Instance* instance)
{
  ob->record = nullptr;
  auto* set = const_cast<CardTextureSet*>(cardanim_FindSet(static_cast<Mesh*>(ob->mesh.get())));
  if (set != nullptr)
    cardanim_CreateWithSet(ob, instance, set);
}

void cardanim_CreateWithSet(WorldOb* ob, R2Instance* instance, CardTextureSet* set)
{
  // Cleared first, so that a card finding its pool empty keeps a null record and
  // cardanim_DrawFrames shows it as a plain mesh.
  ob->record = nullptr;
  const uint32_t word = instance->value;
  const int16_t group = (word & CARD_GROUPED) ? Bits(word, 22, 7) : int16_t{-1};
  const auto extra = static_cast<int16_t>(instance->argument & 0x7F);
  if (word & CARD_FADE)
  {
    auto* a = static_cast<CardFadeAnim*>(blockpool_Alloc(s_card.fades));
    if (a == nullptr)
    {
      if (!s_card.warnedFades)
        debug_Print(">>> Cardanim: all %u fade cards taken; the rest stay plain.\n", CARDANIM_POOL);
      s_card.warnedFades = true;
      return;
    }
    a->set = set;
    a->unused = 0;
    a->value = s_card.levels[Bits(word, 0, 4)];
    a->delay = Bits(word, 6, 3);
    a->low = s_card.levels[Bits(word, 9, 4)];
    // Turns the 7-bit field into an even step from 2 to 256; a field of 9 gives 20.
    a->step = static_cast<float>((Bits(word, 13, 7) + 1) * 2);
    a->once = Bits(word, 20, 1);
    a->backAndForth = Bits(word, 21, 1);
    a->group = group;
    a->extraDelay = extra;
    // At least 1, so even a card without delay holds its starting value for one step before
    // changing.
    a->counter = a->delay ? a->delay : int16_t{1};
    a->firstRun = 1;
    a->alpha = a->value * 0.003921569f;
    if (group >= 0)
      list_AddTail(&s_card.fadeGroups[group], a);
    ob->record = a;
    // Replaces the object's draw callback, because the record is now a CardFadeAnim and
    // cardanim_DrawFrames would read it as a CardFrameAnim.
    ob->draw = reinterpret_cast<void*>(&cardanim_DrawFades);
    return;
  }
  auto* a = static_cast<CardFrameAnim*>(blockpool_Alloc(s_card.frames));
  if (a == nullptr)
  {
    if (!s_card.warnedFrames)
      debug_Print(">>> Cardanim: all %u frame cards taken; the rest stay plain.\n", CARDANIM_POOL);
    s_card.warnedFrames = true;
    return;
  }
  const auto count = static_cast<int16_t>(set->count);
  a->set = set;
  a->first = Bits(word, 0, 5);
  // Held inside the set because a looping card jumps back to this frame.
  if (a->first >= count)
    a->first = static_cast<int16_t>(count > 0 ? count - 1 : 0);
  a->once = Bits(word, 5, 1);
  a->current = Bits(word, 6, 5);
  a->delay = Bits(word, 11, 5);
  a->counter = a->delay ? a->delay : int16_t{1};
  // Going back and forth needs two frames, since the turn at the end steps back by two.
  a->step = ((word >> 16) & 1) && count >= 2 ? int16_t{1} : int16_t{0};
  a->group = group;
  a->extraDelay = extra;
  a->firstRun = 1;
  a->pad = 0;
  if (group >= 0)
    list_AddTail(&s_card.frameGroups[group], a);
  ob->record = a;
}

// Advances the frame when the counter runs out. Four frames with first 0 and step 1 show 0 1 2 3 2
// 1 0 1; with step 0 they show 0 1 2 3 0 1.
int cardanim_StepFrame(CardFrameAnim* a)
{
  const auto count = static_cast<int16_t>(a->set->count);
  // A finished once-only card stays past its last frame, which cardanim_DrawFrames takes as the
  // sign to show the mesh's own texture.
  if (a->current >= count && a->once)
    return 0;
  // A delay of 3 is counted through 2, 1 and 0 before going negative, so the frame lasts four
  // steps.
  if (--a->counter >= 0)
    return 1;
  a->current = static_cast<int16_t>(a->current + (a->step ? a->step : 1));
  if (a->current < count)
  {
    // During the first run a card may start below first and play up to it without being turned
    // round.
    if (a->current < a->first && !a->firstRun)
    {
      a->current = static_cast<int16_t>(a->first + 1);
      a->step = static_cast<int16_t>(-a->step);
      a->counter = static_cast<int16_t>(a->delay + a->extraDelay);
    }
    else
      a->counter = a->delay;
    return 1;
  }
  if (a->once)
    return 0;
  if (a->step != 0)
  {
    // Current has just passed the end: with 4 frames it goes from 4 to 2, so the last frame is not
    // shown twice.
    a->current = static_cast<int16_t>(a->current - 2);
    a->step = static_cast<int16_t>(-a->step);
  }
  else
    a->current = a->first;
  a->counter = a->delay;
  a->firstRun = 0;
  return 1;
}

// Moves the value by step when the counter runs out. From 0 with step 20 it climbs to 240; the
// next sum, 260, ends a once-only fade, turns a back-and-forth one down from 240, or restarts at
// low.
int cardanim_StepFade(CardFadeAnim* a)
{
  if (a->value >= 255.0f && a->once)
    return 0;
  if (--a->counter >= 0)
    return 1;
  a->value += a->step;
  if (a->value <= 255.0f)
  {
    if (a->value < a->low && !a->firstRun)
    {
      a->value = a->low;
      a->step = -a->step;
      a->counter = static_cast<int16_t>(a->extraDelay + a->delay);
    }
    else
      a->counter = a->delay;
  }
  else
  {
    // Returns before alpha is recomputed, so the card keeps its last alpha, while the value above
    // 255 marks it finished for later calls.
    if (a->once)
      return 0;
    if (a->backAndForth)
    {
      a->step = -a->step;
      a->value += a->step;
    }
    else
      a->value = a->low;
    a->counter = a->delay;
    a->firstRun = 0;
  }
  a->alpha = a->value * 0.003921569f;
  return 1;
}

void cardanim_DrawFrames(WorldOb* ob)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (mesh == nullptr)
    return;
  // The packet-build pass only prepares the mesh and must not advance the animation.
  if (camera_BuildPass)
  {
    mesh3d_BuildMeshPackets(mesh, 15, nullptr);
    return;
  }
  uint32_t level = 0;
  Mesh* drawn = mesh3d_SelectLOD(mesh, &level);
  auto* a = static_cast<CardFrameAnim*>(ob->record.get());
  if (drawn == nullptr)
    return;
  if (a == nullptr || drawn->materialCount == 0)
  {
    mesh3d_DrawMeshCulled(drawn, 15, nullptr);
    return;
  }
  StepGroupOnce(s_card.frameGroups, s_card.frameStamp, a, cardanim_StepFrame);
  // A card that has finished (or a member whose group stepped earlier this frame and is past
  // its end) shows the mesh's own texture; a running one its current frame.
  const CardTextureSet* set = a->set.get();
  if (a->current < 0 || static_cast<uint32_t>(a->current) >= set->count)
  {
    mesh3d_DrawMeshCulled(drawn, 15, nullptr);
    return;
  }
  Material* material = drawn->materials.get();
  // The material belongs to the mesh, which other objects may share, so its own texture is put
  // back after the draw. Otherwise a finished card would show a leftover frame.
  const Ptr32<TmuTexture> own = material->texture;
  material->texture = set->textures.get()[a->current];
  mesh3d_DrawMeshCulled(drawn, 15, nullptr);
  material->texture = own;
}

void cardanim_DrawFades(WorldOb* ob)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (mesh == nullptr)
    return;
  uint32_t level = 0;
  Mesh* drawn = mesh3d_SelectLOD(mesh, &level);
  auto* a = static_cast<CardFadeAnim*>(ob->record.get());
  if (drawn == nullptr || a == nullptr || drawn->materialCount == 0)
    return;
  StepGroupOnce(s_card.fadeGroups, s_card.fadeStamp, a, cardanim_StepFade);
  Material* material = drawn->materials.get();
  mesh3d_SetSecondColor(material->color[2], material->color[1], material->color[0], a->alpha);
  const uint16_t mode = material->mode;
  material->mode = static_cast<uint16_t>(mode | MAT_SHADED);
  mesh3d_DrawMeshCulled(drawn, 15, nullptr);
  // The flag is cleared only if this draw set it, so a material that was already shaded stays so.
  if (!(mode & MAT_SHADED))
    material->mode = static_cast<uint16_t>(material->mode & ~MAT_SHADED);
}
