// target_main_host.cpp -- the cases natively, on the host's standard output.
#include <cstdio>

#include "tests/arcade/target/target_cases.h"

int main()
{
  return RunTargetCases([](const char* text, size_t n) { std::fwrite(text, 1, n, stdout); }) ? 1
                                                                                             : 0;
}
