// hand_made_vectors.h -- vectors for cases the recorded files lack, each with the recorded
// processor's state after, so both 68000 harnesses judge them against their own tables.
#pragma once

#include <vector>

#include "tests/mc68000/vector_judge.h"

namespace m68k_vectors
{
inline std::vector<HandMade> HandMadeVectors()
{
  constexpr uint32_t X = X_, N = N_, V = V_, C = C_, Z = Z_;
  return {
      Make(
          "NEG.b", "NEG.B D0 of 0x80", {0x4400}, [](CpuImage& s) { s.d[0] = 0x12345680; },
          [](CpuImage& s) { SetCcr(s, X | N | V | C); }),
      Make(
          "NEG.w", "NEG.W D3 of 0x8000", {0x4443}, [](CpuImage& s) { s.d[3] = 0xABCD8000; },
          [](CpuImage& s) { SetCcr(s, X | N | V | C); }),
      Make(
          "NEG.b", "NEG.B (A1) of 0x80", {0x4411}, [](CpuImage& s) { SetByte(s, 0x3100, 0x80); },
          [](CpuImage& s) { SetCcr(s, X | N | V | C); }),
      Make(
          "NEG.w", "NEG.W -(A2) of 0x8000", {0x4462},
          [](CpuImage& s)
          {
            SetByte(s, 0x31FE, 0x80);
            SetByte(s, 0x31FF, 0x00);
          },
          [](CpuImage& s)
          {
            s.a[2] -= 2;
            SetCcr(s, X | N | V | C);
          }),
      Make(
          "ADDX.b", "ADDX.B D1,D0 to zero with Z clear", {0xD101},
          [](CpuImage& s) { s.d[0] = 0x123456FF; },
          [](CpuImage& s)
          {
            s.d[0] = 0x12345600;
            SetCcr(s, X | C);
          }), // the processor keeps Z
      Make(
          "ROL.w", "ROL.W D1,D0 by a count of 0", {0xE378},
          [](CpuImage& s)
          {
            s.d[0] = 0x00000001;
            s.d[1] = 0;
          },
          [](CpuImage& s) { SetCcr(s, 0); }), // the processor clears C
      Make(
          "TAS", "TAS D0 with reset vectors", {0x4AC0},
          [](CpuImage& s)
          {
            s.d[0] = 0;
            for (uint32_t k = 0; k < 8; k++) // A7 0x00009800, pc 0x00001400
              SetByte(s, k, static_cast<uint8_t>((k & 3) == 2 ? (k < 4 ? 0x98 : 0x14) : 0));
          },
          [](CpuImage& s)
          {
            s.d[0] = 0x80;
            SetCcr(s, (s.sr & X) | Z);
          }),
      Make(
          "CMP.b", "CMPM.B (A7)+,(A7)+ supervisor", {0xBF0F},
          [](CpuImage& s)
          {
            s.sr |= X;
            SetByte(s, 0x9000, 0x10);
            SetByte(s, 0x9001, 0x10);
            SetByte(s, 0x9002, 0x20);
          },
          [](CpuImage& s) { s.ssp += 4; }), // 0x20 - 0x10: no flag set, X kept
      Make(
          "CMP.b", "CMPM.B (A7)+,(A7)+ user", {0xBF0F},
          [](CpuImage& s)
          {
            s.sr = 0x0000;
            SetByte(s, 0x8000, 0x30);
            SetByte(s, 0x8001, 0x20);
            SetByte(s, 0x8002, 0x30);
          },
          [](CpuImage& s)
          {
            s.usp += 4;
            SetCcr(s, Z);
          }),
      Make(
          "DIVU", "DIVU #0,D1 of 0xF", {0x82FC, 0x0000},
          [](CpuImage& s)
          {
            s.d[1] = 0xF;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1004); }),
      Make(
          "DIVU", "DIVU #0,D1 of 0x10 overflows", {0x82FC, 0x0000},
          [](CpuImage& s)
          {
            s.d[1] = 0x10;
            s.sr |= X | C;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1004); }),
      Make(
          "DIVU", "DIVU (A0)+,D5 by a zero word", {0x8AD8},
          [](CpuImage& s)
          {
            s.d[5] = 0x00000003;
            SetByte(s, 0x3000, 0);
            SetByte(s, 0x3001, 0);
            WithTrapVector(s);
          },
          [](CpuImage& s)
          {
            s.a[0] += 2;
            ZeroDivideTrap(s, 0x1002);
          }),
      Make(
          "DIVS", "DIVS D3,D2 of -1 by 0", {0x85C3},
          [](CpuImage& s)
          {
            s.d[2] = 0xFFFFFFFF;
            s.d[3] = 0x12340000;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1002); }),
      Make(
          "DIVS", "DIVS #0,D4 of 0x80000 wraps negative", {0x89FC, 0x0000},
          [](CpuImage& s)
          {
            s.d[4] = 0x00080000;
            WithTrapVector(s);
          },
          [](CpuImage& s) { ZeroDivideTrap(s, 0x1004); }),
      Make(
          "DIVS", "DIVS -(A3),D6 by zero overflows", {0x8DE3},
          [](CpuImage& s)
          {
            s.d[6] = 0x00100000;
            SetByte(s, 0x32FE, 0);
            SetByte(s, 0x32FF, 0);
            WithTrapVector(s);
          },
          [](CpuImage& s)
          {
            s.a[3] -= 2;
            ZeroDivideTrap(s, 0x1002);
          }),
      Make(
          "DIVS", "DIVS #-1,D0 of 0x80000000 wraps", {0x81FC, 0xFFFF},
          [](CpuImage& s) { s.d[0] = 0x80000000; },
          [](CpuImage& s) { SetCcr(s, V); }), // the recorded processor overflows
  };
}

} // namespace m68k_vectors
