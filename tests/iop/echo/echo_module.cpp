// echo_module.cpp -- the echo server as a loadable module (ECHO.IRX).
#include "console/iop/module.h"
#include "tests/iop/echo/echo_server.h"

CONSOLE_IOP_MODULE(echo::EchoStart)
