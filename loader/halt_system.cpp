#include "console/console.h"
#include "loader/boot.h"
#include "loader/messages.h"

// Interrupts have been off since start-up, so only a reset leaves the loop.
extern "C" void halt_system() {
    console_printf(messages::system_halted);
    halt_forever();
}
