// loadcore.cpp -- the module table, the built-in module registry and the cross-processor wait.
#include "console/iop/loadcore.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "console/base/scheduler.h"
#include "console/iop/iop_local.h"
#include "console/iop/loadcore_local.h"

namespace console::iop
{
namespace
{
struct Table
{
  std::mutex mutex;
  std::vector<ModuleInfo> modules;
  int next_id = 1;
  std::map<std::string, BuiltinModule> builtins; // by upper-case name
  bool defaults_added = false;
};

std::string Upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The console maker's modules with the memory their code holds on a console. Their services
// live in the libraries that register over these entries.
void AddDefaultsLocked(Table& t)
{
  if (t.defaults_added)
    return;
  t.defaults_added = true;
  static const BuiltinModule defaults[] = {
      {"SIO2MAN", nullptr, nullptr, 0x2800}, {"PADMAN", nullptr, nullptr, 0x8C00},
      {"MTAPMAN", nullptr, nullptr, 0x2000}, {"LIBSD", nullptr, nullptr, 0x5400},
      {"SDRDRV", nullptr, nullptr, 0x6C00},  {"MCMAN", nullptr, nullptr, 0xA400},
      {"MCSERV", nullptr, nullptr, 0x2800},  {"CDVDSTM", nullptr, nullptr, 0x3000},
  };
  for (const BuiltinModule& m : defaults)
    t.builtins.emplace(m.name, m);
}

Table& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Table& t = *new Table;
  std::lock_guard lock(t.mutex);
  AddDefaultsLocked(t);
  return t;
}
} // namespace

std::string ModuleNameOfPath(const std::string& path)
{
  size_t start = path.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  std::string name = path.substr(start);
  const size_t version = name.find(';');
  if (version != std::string::npos)
    name.resize(version);
  const size_t dot = name.find('.');
  if (dot != std::string::npos)
    name.resize(dot);
  return Upper(name);
}

std::vector<ModuleInfo> ListModules()
{
  Table& t = State();
  std::lock_guard lock(t.mutex);
  return t.modules;
}

bool IsModuleLoaded(const char* name)
{
  const std::string key = ModuleNameOfPath(name ? name : "");
  Table& t = State();
  std::lock_guard lock(t.mutex);
  return std::any_of(t.modules.begin(), t.modules.end(),
                     [&](const ModuleInfo& m) { return m.name == key; });
}

void RegisterBuiltinModule(const BuiltinModule& module)
{
  Table& t = State();
  std::lock_guard lock(t.mutex);
  t.builtins[ModuleNameOfPath(module.name)] = module;
}

bool FindBuiltinModule(const char* name, BuiltinModule* out)
{
  Table& t = State();
  std::lock_guard lock(t.mutex);
  const auto it = t.builtins.find(ModuleNameOfPath(name ? name : ""));
  if (it == t.builtins.end())
    return false;
  if (out)
    *out = it->second;
  return true;
}

int AddModuleRecord(ModuleInfo info)
{
  Table& t = State();
  std::lock_guard lock(t.mutex);
  info.id = t.next_id++;
  t.modules.push_back(std::move(info));
  return t.modules.back().id;
}

void ResetModules()
{
  std::vector<void (*)()> resets;
  {
    Table& t = State();
    std::lock_guard lock(t.mutex);
    t.modules.clear();
    for (const auto& [name, b] : t.builtins)
      if (b.reset)
        resets.push_back(b.reset);
  }
  for (auto reset : resets)
    reset();
}

CrossWait::CrossWait()
{
  for (sched::Cpu* cpu : {&sched::Ee(), &sched::Iop()})
  {
    if (cpu->CurrentThread() != 0 && !sched::Clock::InInterrupt())
    {
      const int sema = cpu->CreateSema(0, 1);
      if (sema > 0)
      {
        m_cpu = cpu;
        m_sema = sema;
      }
      break;
    }
  }
}

CrossWait::~CrossWait()
{
  if (m_cpu)
    m_cpu->DeleteSema(m_sema);
}

// The waiter may destroy this object as soon as it can see the signal, so Signal touches
// nothing of it afterwards: the condition variable is notified under the lock, and on a
// processor the waiter returns only once the semaphore itself has been signalled.
void CrossWait::Signal()
{
  sched::Cpu* const cpu = m_cpu;
  const int sema = m_sema;
  if (!cpu)
  {
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_cv.notify_all();
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_done = true;
  }
  cpu->SignalSema(sema);
}

void CrossWait::Wait()
{
  if (m_cpu)
  {
    // A failed wait means the semaphore went with a reboot of its processor.
    while (m_cpu->WaitSema(m_sema) >= 0)
      if (Done())
        return;
    return;
  }
  std::unique_lock lock(m_mutex);
  m_cv.wait(lock, [this] { return m_done; });
}

bool CrossWait::Done()
{
  std::lock_guard lock(m_mutex);
  return m_done;
}
} // namespace console::iop
