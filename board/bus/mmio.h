// mmio.h -- a device's register table: every register it decodes, with what a read gives and
// what a write does; and the bus window a device answers in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace board
{
class Board;

// Something on the bus. Addresses are physical and word aligned; a narrow write passes its
// bytes in their lanes of `value` with `lanes` marking them (0xFF for byte 0 ...). False: the
// address is not decoded (the bus error is the caller's).
class Device
{
public:
  virtual ~Device() = default;
  virtual bool Read(uint32_t addr, uint32_t& value) = 0;
  // A read of the `lanes` bytes only, for devices whose byte registers share a word and act
  // on being read.
  virtual bool ReadLanes(uint32_t addr, uint32_t lanes, uint32_t& value)
  {
    (void)lanes;
    return Read(addr, value);
  }
  virtual bool Write(uint32_t addr, uint32_t value, uint32_t lanes) = 0;
};

// One register. Without `read` it is write-only, without `write` read-only: the access still
// completes, is traced, gives 0 or changes nothing.
struct Register
{
  uint32_t addr = 0; // physical
  const char* name = "";
  std::function<uint32_t()> read;
  std::function<void(uint32_t value, uint32_t lanes)> write;
};

// A device's registers, looked up by address.
class RegisterTable final : public Device
{
public:
  RegisterTable(Board& board, const char* device) : m_board(board), m_device(device) {}
  void Add(Register reg);
  // A plain word: reads give it, writes replace the `writable` bits of the written lanes.
  void AddStorage(uint32_t addr, const char* name, uint32_t* word, uint32_t writable = ~0u);
  void AddReadOnly(uint32_t addr, const char* name, std::function<uint32_t()> read);
  void AddWriteOnly(uint32_t addr, const char* name,
                    std::function<void(uint32_t value, uint32_t lanes)> write);
  const Register* Find(uint32_t addr) const;

  bool Read(uint32_t addr, uint32_t& value) override;
  bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override;

private:
  Board& m_board;
  const char* m_device;
  std::vector<Register> m_regs; // sorted by address
};

// The bits of `value` in the written lanes, merged into `old`.
constexpr uint32_t MergeLanes(uint32_t old, uint32_t value, uint32_t lanes)
{
  return (old & ~lanes) | (value & lanes);
}
} // namespace board
