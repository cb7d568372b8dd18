// sim_env.cpp -- the suites run under the board's floating-point mode, as the image does:
// rounding toward zero, denormals flushed.
#include <gtest/gtest.h>

namespace
{
class BoardFloat : public ::testing::Environment
{
public:
  void SetUp() override
  {
#if defined(__x86_64__)
    __builtin_ia32_ldmxcsr(0xFFC0);
#endif
  }
};

const auto* const s_env = ::testing::AddGlobalTestEnvironment(new BoardFloat);
} // namespace
