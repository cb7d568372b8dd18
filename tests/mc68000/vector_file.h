// vector_file.h -- the per-instruction state vectors of ../shared/testdata/m68000: one file per
// instruction and size, each vector a processor state before and after one instruction.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace m68k_vectors
{
// Loads a vector file whole into memory and decodes it through one forward cursor into a list of
// before and after states with a bus summary. File, vector and state blocks are checked by a magic
// number, and a wrong magic or a read past the end throws instead of returning a partial list.
// Vector, name and state blocks give their own length, so the cursor jumps to each block's end
// whatever was left unread inside it.
struct CpuImage
{
  uint32_t d[8];
  uint32_t a[7];
  // pc runs 4 bytes ahead of the opcode: an instruction at 0x1000 has pc 0x1004 before it
  // executes. A7 is ssp or usp, chosen by sr bit 0x2000.
  uint32_t usp, ssp, sr, pc;
  uint32_t prefetch[2];
  // Pairs of address and word; the word's high byte belongs to the even address.
  std::vector<std::pair<uint32_t, uint16_t>> ram;
};

// What the recorded processor did on its bus, as the cost table reads it.
struct BusTally
{
  int writes = 0;    // word or byte writes, 4 cycles each
  uint32_t idle = 0; // cycles with no access: the processor's internal work
};

struct Vector
{
  std::string name;
  CpuImage before, after;
  bool addressError = false;
  // Stays 0 in hand-made vectors, which ExpectedCost then leaves unjudged.
  uint32_t cycles = 0; // the recorded processor's count
  BusTally bus;
};

// Keeps a reference, so the byte vector must outlive the reader.
class Reader
{
public:
  explicit Reader(const std::vector<uint8_t>& b) : m_b(b) {}
  uint32_t U32()
  {
    if (m_at + 4 > m_b.size())
      throw std::runtime_error("truncated vector file");
    uint32_t v;
    // Copying allows any alignment and takes the bytes in the host's order.
    std::memcpy(&v, &m_b[m_at], 4);
    m_at += 4;
    return v;
  }
  uint16_t U16()
  {
    if (m_at + 2 > m_b.size())
      throw std::runtime_error("truncated vector file");
    uint16_t v;
    std::memcpy(&v, &m_b[m_at], 2);
    m_at += 2;
    return v;
  }
  uint8_t U8()
  {
    if (m_at >= m_b.size())
      throw std::runtime_error("truncated vector file");
    return m_b[m_at++];
  }
  size_t At() const { return m_at; }
  // Not checked here: an offset past the end throws at the next read.
  void Seek(size_t at) { m_at = at; }

private:
  const std::vector<uint8_t>& m_b;
  size_t m_at = 0;
};

inline CpuImage ReadImage(Reader& r)
{
  const size_t start = r.At();
  const uint32_t length = r.U32();
  if (r.U32() != 0x01234567)
    throw std::runtime_error("bad state magic");
  CpuImage s;
  for (uint32_t& v : s.d)
    v = r.U32();
  for (uint32_t& v : s.a)
    v = r.U32();
  s.usp = r.U32();
  s.ssp = r.U32();
  s.sr = r.U32();
  s.pc = r.U32();
  s.prefetch[0] = r.U32();
  s.prefetch[1] = r.U32();
  const uint32_t count = r.U32();
  for (uint32_t i = 0; i < count; i++)
  {
    const uint32_t address = r.U32();
    const uint16_t word = r.U16();
    s.ram.emplace_back(address, word);
  }
  // The length counts from its own field, hence start and not the current position.
  r.Seek(start + length);
  return s;
}

inline std::vector<Vector> ReadVectors(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  Reader r(bytes);
  if (r.U32() != 0x1A3F5D71)
    throw std::runtime_error("bad file magic");
  const uint32_t count = r.U32();
  std::vector<Vector> out(count);
  for (Vector& v : out)
  {
    const size_t start = r.At();
    const uint32_t length = r.U32();
    if (r.U32() != 0xABC12367)
      throw std::runtime_error("bad test magic");
    const size_t nameStart = r.At();
    const uint32_t nameLength = r.U32();
    r.U32();
    const uint32_t chars = r.U32();
    for (uint32_t i = 0; i < chars; i++)
      v.name.push_back(static_cast<char>(r.U8()));
    r.Seek(nameStart + nameLength);
    v.before = ReadImage(r);
    v.after = ReadImage(r);
    r.U32();
    if (r.U32() != 0x456789AB)
      throw std::runtime_error("bad transaction magic");
    v.cycles = r.U32();
    const uint32_t transactions = r.U32();
    for (uint32_t i = 0; i < transactions; i++)
    {
      const uint8_t kind = r.U8();
      const uint32_t cycles = r.U32();
      // An idle entry ends after its cycle count; the others carry five more 32-bit fields, which
      // must be consumed to reach the next entry.
      if (kind != 0)
        for (int k = 0; k < 5; k++)
          r.U32();
      if (kind == 4 || kind == 5)
        v.addressError = true;
      // ExpectedCost takes 4 cycles off per write: 12 recorded cycles with one write leave 8
      // before the row's difference.
      if (kind == 0)
        v.bus.idle += cycles;
      else if (kind == 1)
        v.bus.writes++;
    }
    r.Seek(start + length);
  }
  return out;
}
} // namespace m68k_vectors
