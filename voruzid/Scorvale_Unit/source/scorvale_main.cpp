// scorvale_main.cpp -- the top-down racer program: the framework's entry point runs it;
// CreateGame is the board's (GameScorvale.cpp). This file only anchors the executable.
