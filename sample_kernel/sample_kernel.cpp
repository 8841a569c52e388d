// A stand-in for the kernel image: it prints the a0-a3 and sp it was
// entered with on the serial console and halts. It knows nothing of the
// loader, so it keeps its own copy of the UART's address.
#include <stdint.h>

namespace {

constexpr uint32_t uart_base = 0xB8020000u;  // kseg1, uncached
constexpr uint32_t uart_thr = 0x00;          // transmit holding register
constexpr uint32_t uart_lsr = 0x14;          // line status register
constexpr uint32_t lsr_thr_empty = 0x20;

volatile uint32_t& uart_register(uint32_t offset) {
    return *reinterpret_cast<volatile uint32_t*>(uart_base + offset);
}

void put_char(char character) {
    while ((uart_register(uart_lsr) & lsr_thr_empty) == 0) {
    }
    uart_register(uart_thr) = static_cast<uint8_t>(character);
}

void put_text(const char* text) {
    for (; *text != '\0'; ++text) {
        put_char(*text);
    }
}

void put_hex(uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        put_char("0123456789abcdef"[(value >> shift) & 0xF]);
    }
}

void put_register(const char* label, uint32_t value) {
    put_text(label);
    put_hex(value);
}

}  // namespace

extern "C" void sample_kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t sp) {
    put_text("Sample kernel:");
    put_register(" a0=", a0);
    put_register(" a1=", a1);
    put_register(" a2=", a2);
    put_register(" a3=", a3);
    put_register(" sp=", sp);
    put_text("\n\r");  // a serial line's line end, as the loader's console sends it
}
