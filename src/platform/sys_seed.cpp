// The game seeds its random source with the clock's second at every hole it
// generates, and nothing else of it seeds. Where the C library's srandom is
// the generator itself (glibc), the link hands the program's own calls of
// srandom to this one (the linker's --wrap=srandom, set with the platform in
// CMakeLists.txt); the libraries' calls, SDL's among them, still go straight
// to the C library. With a course code the seed is the course's second
// (sys_course.h); without, the clock's, as it came. The Windows and browser
// builds have a generator of their own, which asks the same in its srandom
// (web/libc_random.cpp).
#include "sys_course.h"

extern "C" {
void __real_srandom(unsigned seed);
void __wrap_srandom(unsigned seed) { __real_srandom(course_seed(seed)); }
}
