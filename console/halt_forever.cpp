#include "console/console.h"
extern "C" void halt_forever() { for (;;) {} }
