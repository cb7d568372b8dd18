// location.h -- each racing car found on the route network once a frame (its path, node and
// main-path node, near its last place first and wider when it has jumped) and its progress along
// the main path since the start of the race.
#pragma once

void race_LocateCars();
