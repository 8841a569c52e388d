/* The hand-off image with the sample kernel as its kernel. */
#define SAMPLE_KERNEL
#include "handoff.S"
