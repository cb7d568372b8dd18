// lifecycle.cpp -- the shutdown hook list.
#include "console/base/lifecycle.h"

#include <mutex>
#include <vector>

namespace console
{
namespace
{
std::mutex s_mutex;
std::vector<ShutdownHook>& Hooks()
{
  static auto* hooks = new std::vector<ShutdownHook>;
  return *hooks;
}
} // namespace

void AddShutdownHook(ShutdownHook hook)
{
  std::lock_guard lock(s_mutex);
  Hooks().push_back(hook);
}

void RunShutdownHooks()
{
  std::vector<ShutdownHook> hooks;
  {
    std::lock_guard lock(s_mutex);
    hooks.swap(Hooks());
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    (*it)();
}
} // namespace console
