// obj_fakes.cpp -- recorders for the object sets, for the core's tests that look at what the
// resource sets ask of them (the program and the scene's tests link car_scene instead).
#include <string>

#include "car/core/services.h"
#include "tests/support/car/car_fakes.h"

namespace
{
void Log(const std::string& call)
{
  car_fakes::Calls().push_back(call);
}
} // namespace

int obj_LoadSet(int slot, const char* baseName, int /*fileIndex*/)
{
  Log("obj_LoadSet:" + std::to_string(slot) + ":" + baseName);
  return 1;
}
void obj_FreeSet(int slot)
{
  Log("obj_FreeSet:" + std::to_string(slot));
}
ObjectRecord* obj_Link(const char* name, void* owner)
{
  Log(std::string("obj_Link:") + name);
  if (car_fakes::MissingObjects().count(name))
    return nullptr;
  return static_cast<ObjectRecord*>(owner);
}
void obj_CheckLinked()
{
  Log("obj_CheckLinked");
}
void obj_ResolveMaterials()
{
  Log("obj_ResolveMaterials");
}
void obj_Inflate(ObjectRecord*)
{
  Log("obj_Inflate");
}
void obj_InflateRound(ObjectRecord*)
{
  Log("obj_InflateRound");
}
