// fn32.h -- a function pointer kept in a 32-bit word, as the engine's fixed-size records hold
// their callbacks (the program's code lies below 4 GiB).
#pragma once

#include <cstdint>

template <typename F> class Fn32
{
public:
  Fn32() = default;
  Fn32(std::nullptr_t) {}
  Fn32(F f) : m_addr(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f))) {}
  F get() const { return reinterpret_cast<F>(static_cast<uintptr_t>(m_addr)); }
  explicit operator bool() const { return m_addr != 0; }
  uint32_t addr() const { return m_addr; }

private:
  uint32_t m_addr = 0;
};
static_assert(sizeof(Fn32<void (*)()>) == 4);
