// The formatter: walks a format once, sending each text run in place and each
// directive's field from one buffer on its own stack.
#include "console/console.h"

// The console's two constant texts. Each has its own 4-byte aligned section
// so that the linker can neither merge one into the tail of another text nor
// put the all-zero end marker in .bss.
extern "C" {
extern const char formatter_halt_message[];
extern const char end_marker[];
}
__attribute__((section(".rodata.formatter_halt_message"), aligned(4))) const char formatter_halt_message[] =
    "fatal error in lp_Print!";
__attribute__((section(".rodata.end_marker"), aligned(4))) const char end_marker[] = "";

namespace {

constexpr int32_t formatter_halt_message_length = sizeof(formatter_halt_message) - 1;

// A text run or a field that would be longer than the field buffer. Folded
// into lp_Print so that the halt adds no frame to the console's call chain.
[[noreturn]] __attribute__((always_inline)) inline void formatter_halt() {
    console_write(0, formatter_halt_message, formatter_halt_message_length);
    halt_forever();
}

inline bool is_digit(char character) { return static_cast<uint8_t>(character - '0') < 10; }

// The settings of one directive, set afresh for each.
struct directive {
    uint32_t left_justify;
    uint32_t pad_char;
    int32_t width;
};

// Parses the optional elements after the '%': 'l', '-', '0', width digits, a
// skipped precision, each at most once and only in this order. Returns the
// address of the conversion byte.
const char* parse_directive(const char* cursor, directive& settings) {
    settings = {0, ' ', 0};
    if (*cursor == 'l') {
        ++cursor;
    }
    if (*cursor == '-') {
        settings.left_justify = 1;
        ++cursor;
    }
    if (*cursor == '0') {
        settings.pad_char = '0';
        ++cursor;
    }
    // Modulo 2^32 with no overflow test; 2^31 and above read as negative.
    uint32_t width = 0;
    while (is_digit(*cursor)) {
        width = width * 10u + static_cast<uint32_t>(*cursor - '0');
        ++cursor;
    }
    settings.width = static_cast<int32_t>(width);
    if (*cursor == '.') {
        ++cursor;
        while (is_digit(*cursor)) {
            ++cursor;
        }
    }
    return cursor;
}

// The larger of the width and the text's own length; every comparison with
// the width is signed.
inline uint32_t field_length(int32_t width, uint32_t text_length) {
    return width > 0 && static_cast<uint32_t>(width) > text_length ? static_cast<uint32_t>(width) : text_length;
}

// Fills a field of `length` bytes with blanks around a text of
// `text_length` bytes, which stands first when left-justified and last
// otherwise, and returns where the text goes. The '0' flag never applies here.
char* place_text(char* field, uint32_t text_length, uint32_t length, uint32_t left_justify) {
    const uint32_t blanks = length - text_length;
    char* const blanks_start = left_justify != 0 ? field + text_length : field;
    for (uint32_t index = 0; index < blanks; ++index) {
        blanks_start[index] = ' ';
    }
    return left_justify != 0 ? field : field + blanks;
}

inline uint32_t string_length(const char* text) {
    uint32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

extern "C" void lp_Print(const char* format, const uint32_t* argument_cursor) {
    char field_buffer[console::max_chunk_length];
    const char* cursor = format;
    for (;;) {
        const char* run = cursor;
        while (*cursor != '\0' && *cursor != '%') {
            ++cursor;
        }
        const uint32_t run_length = static_cast<uint32_t>(cursor - run);
        if (run_length > console::max_chunk_length) {
            formatter_halt();
        }
        // Sent even when empty; console_write sends nothing for it.
        console_write(0, run, static_cast<int32_t>(run_length));
        if (*cursor == '\0') {
            console_write(0, end_marker, 1);
            return;
        }

        directive settings;
        const char* conversion_byte = parse_directive(cursor + 1, settings);
        const char conversion = *conversion_byte;
        // A NUL conversion drops the directive; the next pass stops at that NUL.
        cursor = conversion == '\0' ? conversion_byte : conversion_byte + 1;

        uint32_t base = 0;
        uint32_t upper_case = 0;
        bool is_signed = false;
        if (conversion == 'b') {
            base = 2;
        } else if (conversion == 'd' || conversion == 'D') {
            base = 10;
            is_signed = true;
        } else if (conversion == 'o' || conversion == 'O') {
            base = 8;
        } else if (conversion == 'u' || conversion == 'U') {
            base = 10;
        } else if (conversion == 'x') {
            base = 16;
        } else if (conversion == 'X') {
            base = 16;
            upper_case = 1;
        }

        if (base != 0) {
            // A number has at most 32 characters, so only the width can overflow the buffer.
            if (settings.width > console::max_chunk_length) {
                formatter_halt();
            }
            uint32_t value = *argument_cursor++;
            uint32_t negative = 0;
            if (is_signed && static_cast<int32_t>(value) < 0) {
                negative = 1;
                value = 0u - value;  // 2^31 stays itself and prints as its magnitude
            }
            const int32_t length = format_number(field_buffer, value, base, negative, settings.width,
                                                 settings.left_justify, settings.pad_char, upper_case);
            console_write(0, field_buffer, length);
        } else if (conversion == 'c') {
            const char character = static_cast<char>(*argument_cursor++ & 0xFFu);
            const uint32_t length = field_length(settings.width, 1);
            if (length > console::max_chunk_length) {
                formatter_halt();
            }
            *place_text(field_buffer, 1, length, settings.left_justify) = character;
            console_write(0, field_buffer, static_cast<int32_t>(length));
        } else if (conversion == 's') {
            // A %s word is a 32-bit address, used without a test.
            const char* text = reinterpret_cast<const char*>(uintptr_t{*argument_cursor++});
            const uint32_t text_length = string_length(text);
            const uint32_t length = field_length(settings.width, text_length);
            if (length > console::max_chunk_length) {
                formatter_halt();
            }
            char* const destination = place_text(field_buffer, text_length, length, settings.left_justify);
            for (uint32_t index = 0; index < text_length; ++index) {
                destination[index] = text[index];
            }
            console_write(0, field_buffer, static_cast<int32_t>(length));
        } else if (conversion != '\0') {
            // Not a conversion: the byte prints itself, flags and width ignored.
            console_write(0, conversion_byte, 1);
        }
    }
}
