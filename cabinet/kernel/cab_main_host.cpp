// cab_main_host.cpp -- the host build's start: joins the board, then boots.
#include "cabinet/kernel/cab_boot.h"

int main(int argc, char** argv)
{
  cab_board_start(argc, argv);
  CabBoot();
}
