// main.cpp -- the entry point every classic program links: framework, start-up, the program's
// game, the run loop (which ends by starting the launcher).
#include "framework/source/fwassert.h"
#include "framework/source/ps2/PS2Framework.h"

int main(int argc, char** argv)
{
  auto* framework = new PS2Framework();
  gFramework = framework;
  FwInstallMachineReports();
  gCreateGame = CreateGame;
  framework->Init(argc, argv);
  CreateGame(framework->m_pGameName);
  gFramework->Run();
  return 0;
}
