// mmio.cpp -- register tables: lookup, and the traced accesses in the wrong direction.
#include "board/bus/mmio.h"

#include <algorithm>

#include "board/bus/board.h"

namespace board
{
// Keeps a device's registers in one vector sorted by address and answers bus accesses from it. The
// Add calls build entries out of closures, Find looks one up by binary search, and Read and Write
// run the closure found. Their result tells whether the address is decoded; an access in a
// direction the register lacks still counts as decoded.
void RegisterTable::Add(Register reg)
{
  const auto at = std::lower_bound(m_regs.begin(), m_regs.end(), reg.addr,
                                   [](const Register& r, uint32_t a) { return r.addr < a; });
  m_regs.insert(at, std::move(reg));
}

// The closures keep the pointer, so `word` has to outlive the table. With 0x11223344 stored,
// writing 0xAABBCCDD with lanes 0x0000FFFF and `writable` 0xFF leaves 0x112233DD.
void RegisterTable::AddStorage(uint32_t addr, const char* name, uint32_t* word, uint32_t writable)
{
  Add({addr, name, [word] { return *word; },
       [word, writable](uint32_t v, uint32_t lanes)
       { *word = MergeLanes(*word, v, lanes & writable); }});
}

void RegisterTable::AddReadOnly(uint32_t addr, const char* name, std::function<uint32_t()> read)
{
  Add({addr, name, std::move(read), nullptr});
}

void RegisterTable::AddWriteOnly(uint32_t addr, const char* name,
                                 std::function<void(uint32_t, uint32_t)> write)
{
  Add({addr, name, nullptr, std::move(write)});
}

// The pointer holds until the next Add, which may move the vector. Of two registers at one address
// the later added is found, since Add inserts ahead of an equal.
const Register* RegisterTable::Find(uint32_t addr) const
{
  const auto at = std::lower_bound(m_regs.begin(), m_regs.end(), addr,
                                   [](const Register& r, uint32_t a) { return r.addr < a; });
  return at != m_regs.end() && at->addr == addr ? &*at : nullptr;
}

bool RegisterTable::Read(uint32_t addr, uint32_t& value)
{
  const Register* reg = Find(addr);
  if (!reg)
    return false;
  if (!reg->read)
  {
    m_board.Trace(TRACE_REGS, "%s: read of write-only %s (0x%08x) gives 0", m_device, reg->name,
                  addr);
    value = 0;
    return true;
  }
  value = reg->read();
  return true;
}

bool RegisterTable::Write(uint32_t addr, uint32_t value, uint32_t lanes)
{
  const Register* reg = Find(addr);
  if (!reg)
    return false;
  if (!reg->write)
  {
    m_board.Trace(TRACE_REGS, "%s: write of 0x%08x to read-only %s (0x%08x) ignored", m_device,
                  value & lanes, reg->name, addr);
    return true;
  }
  reg->write(value, lanes);
  return true;
}
} // namespace board
