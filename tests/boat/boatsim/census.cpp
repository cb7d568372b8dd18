// census.cpp -- the harness's reports of the ambient craft and other movers.
#include "tests/boat/boatsim/census.h"

#include <cmath>
#include <cstdio>

#include "boat/sim/circling.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/racectl.h"

namespace boatsim
{
namespace
{
// Reports the craft in the running world as text lines and as a count, reading that state and
// changing none of it. CraftLines goes through the race control's craft slots first, then through
// the active objects that ObjectsUpdatedBy picks out for the circling update. CraftEscorting goes
// over the same slots under the same bounds, so its count agrees with the lines that say
// "escorting".
constexpr char kKinds[] = "PVGRCYAJ";
const char* const kStates[] = {"waiting", "escorting", "finished"};
} // namespace

std::vector<WorldOb*> ObjectsUpdatedBy(WorldObCallback update)
{
  std::vector<WorldOb*> out;
  for (ListLink* l = worldob_Active.head.get(); l; l = l->next.get())
  {
    // The link is embedded in its object, so stepping back by the list's offset gives the object's
    // start: with an offset of 16, a link at 0x1010 belongs to the object at 0x1000.
    auto* ob = reinterpret_cast<WorldOb*>(reinterpret_cast<uint8_t*>(l) - worldob_Active.offset);
    if (ob->update.get() == update)
      out.push_back(ob);
  }
  return out;
}

std::vector<std::string> CraftLines()
{
  std::vector<std::string> out;
  char line[160];
  for (uint32_t i = 0; i < racectl_State.craftCount && i < RACECTL_CRAFT_MAX; ++i)
  {
    WorldOb* ob = racectl_State.craft[i].get();
    const Physicscraft* c = ob ? physcraft_Get(ob) : nullptr;
    if (!c)
      continue;
    const float* v = c->body.LinearVelocity_WS;
    // A kind or state outside its table prints as '-' or "?" instead of indexing past it: kind 2
    // gives G, kind 8 gives '-'. The number is the slot index, so a skipped slot leaves a gap,
    // while circlers are numbered without gaps.
    std::snprintf(line, sizeof line, "craft %u kind %c subtype %u %s at %.1f %.1f %.1f speed %.1f",
                  i, c->kind >= 0 && c->kind < 8 ? kKinds[c->kind] : '-', ob->obSubtype,
                  c->chaseState < 3 ? kStates[c->chaseState] : "?",
                  static_cast<double>(ob->orient.pos[0]), static_cast<double>(ob->orient.pos[1]),
                  static_cast<double>(ob->orient.pos[2]),
                  static_cast<double>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    out.push_back(line);
  }
  uint32_t k = 0;
  for (WorldOb* ob : ObjectsUpdatedBy(circling_Update))
  {
    const CirclingCraft* c = circling_Get(ob);
    if (!c)
      continue;
    std::snprintf(line, sizeof line, "circler %u subtype %u at %.1f %.1f %.1f point %u", k++,
                  ob->obSubtype, static_cast<double>(ob->orient.pos[0]),
                  static_cast<double>(ob->orient.pos[1]), static_cast<double>(ob->orient.pos[2]),
                  c->pointIndex);
    out.push_back(line);
  }
  return out;
}

uint32_t CraftEscorting()
{
  uint32_t n = 0;
  for (uint32_t i = 0; i < racectl_State.craftCount && i < RACECTL_CRAFT_MAX; ++i)
    if (const Physicscraft* c =
            racectl_State.craft[i] ? physcraft_Get(racectl_State.craft[i].get()) : nullptr)
      n += c->chaseState == PHYSCRAFT_ESCORTING;
  return n;
}
} // namespace boatsim
