// The PNG decoder itself, compiled into the PNG target: the shared system copy carries no
// coverage hooks or sanitiser checks, so the fuzzer would see it only as a black box. Symbols
// defined in the executable take precedence over the shared library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
