#include "loader/boot.h"
#include "console/console.h"
extern "C" void halt_system() { halt_forever(); }
