// padq_state.cpp -- the pad queries' switch and the removed screen's shared flags, apart from
// the queries so that a reader of the flags (the boat racer's controls) links nothing more.
#include "car/portglue/padq.h"

int32_t padq_enabled = 1;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
int32_t card_busy = 0;
int32_t ctrl_removed = 0;
int32_t ctrl_pausedByRemoval = 0;
#endif
