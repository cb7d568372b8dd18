// car_fakes.cpp -- the port glue's preload, recorded and passed on to the port server.
#include "tests/support/car/car_fakes.h"

#include "car/core/services.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"

namespace car_fakes
{
std::vector<std::string>& Preloads()
{
  static std::vector<std::string> paths;
  return paths;
}

void Reset()
{
  Preloads().clear();
}
} // namespace car_fakes

void diPreloadFile(const char* path)
{
  car_fakes::Preloads().push_back(path);
  eeRpcSendCommand(DI_CMD_CACHE_FILE, path);
}
