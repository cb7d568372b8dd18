// input_script_fuzz.cpp -- any script text parses without a crash and leaves a sane state.
#include "console/host/input_queue.h"
#include "tests/support/fuzz_target.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace console::host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Line by line through the parser, as LoadScript does, without its log of bad lines.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  InputQueue queue;
  size_t pos = 0;
  while (pos <= text.size())
  {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    InputEvent event;
    std::string error;
    const ParseResult result = ParseInputLine(text.substr(pos, end - pos), event, error);
    if (result == ParseResult::Event)
    {
      if (event.port >= MAX_PORTS || event.slot >= MAX_SLOTS)
        std::abort();
      queue.Push(event);
    }
    else if (result == ParseResult::Error && error.empty())
      std::abort();
    pos = end + 1;
  }
  for (uint64_t field : {uint64_t(0), uint64_t(100), UINT64_MAX})
  {
    const InputState& s = queue.Apply(field);
    for (int port = 0; port < MAX_PORTS; ++port)
      for (int slot = 0; slot < MAX_SLOTS; ++slot)
        for (int i = 0; i < PRESSURE_COUNT; ++i)
        {
          const bool held = s.pads[port][slot].buttons & PRESSURE_BUTTONS[i];
          if (s.pads[port][slot].pressure[i] != (held ? 255 : 0))
            std::abort();
        }
  }
  if (queue.Pending() != 0)
    std::abort();
  return 0;
}
