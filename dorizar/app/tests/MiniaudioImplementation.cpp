// The one translation unit of this test program that compiles miniaudio itself.
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
