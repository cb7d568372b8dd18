// vec3.h -- the engine's vector normaliser.
#pragma once

// Divides v by its length; a vector of length exactly 0 becomes (1, 0, 0). Returns v.
float* vec3_Normalize(float* v);
