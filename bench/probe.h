// The moment of a presentation, told to the program that launched us.
#pragma once

// Writes "presented <ns>\n" (CLOCK_MONOTONIC) to the file descriptor named by
// ZARN_PROBE_FD, or to stderr when it is not set.
void probe_presented();
