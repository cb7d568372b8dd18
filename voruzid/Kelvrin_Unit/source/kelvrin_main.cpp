// kelvrin_main.cpp -- the off-road program: the framework's entry point runs it; CreateGame is
// the board's (GameKelvrin.cpp). This file only anchors the executable.
