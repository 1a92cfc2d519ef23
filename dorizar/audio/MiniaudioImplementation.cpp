// The audio library's one implementation in the program; every other file includes only
// its declarations. Kept out of unity batches: its file-local names are many and generic.
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
