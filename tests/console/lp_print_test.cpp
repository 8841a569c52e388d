// lp_Print on the host, through the real console_write, against the format
// table; %s strings live below 4 GiB since a format word is a 32-bit address.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <stdexcept>

#include "console/console.h"
#include "format_cases.h"
#include "recording_uart.h"

namespace {

// Memory whose addresses fit in an argument word.
class low_memory {
public:
    low_memory() {
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (base == MAP_FAILED) {
            throw std::runtime_error("mmap(MAP_32BIT) failed");
        }
        base_ = static_cast<char*>(base);
    }
    ~low_memory() { munmap(base_, size); }

    uint32_t place(const std::string& text) {
        if (used_ + text.size() + 1 > size) {
            throw std::runtime_error("low memory full");
        }
        char* at = base_ + used_;
        std::memcpy(at, text.c_str(), text.size() + 1);
        used_ += text.size() + 1;
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
    }

private:
    static constexpr size_t size = 1 << 16;
    char* base_ = nullptr;
    size_t used_ = 0;
};

struct outcome {
    std::vector<uint32_t> words;
    bool halted;
};

outcome print(const std::string& format, const std::vector<uint32_t>& words) {
    recording_uart::clear();
    bool halted = false;
    try {
        lp_Print(format.c_str(), words.data());
    } catch (const recording_uart::halted&) {
        halted = true;
    }
    return {recording_uart::sent_words(), halted};
}

TEST(lp_print, format_table) {
    for (const auto& c : console_cases::format_cases()) {
        SCOPED_TRACE("format \"" + console_cases::printable(c.format) + "\"");
        low_memory strings;
        std::vector<uint32_t> words;
        for (const auto& argument : c.arguments) {
            words.push_back(argument.text ? strings.place(*argument.text) : argument.word);
        }
        // A trailing word that no conversion may take.
        words.push_back(0xDEADBEEF);
        const outcome result = print(c.format, words);
        EXPECT_EQ(result.halted, c.halts);
        EXPECT_EQ(console_cases::printable(console_cases::low_bytes(result.words)),
                  console_cases::printable(c.wire));
        EXPECT_TRUE(console_cases::words_are_widened_bytes(result.words));
    }
}

// Each conversion that takes a word takes exactly one, in order, and the
// others take none: a cursor that moved wrongly shows in the later numbers.
TEST(lp_print, argument_cursor_moves_only_for_conversions_that_take_a_word) {
    low_memory strings;
    const std::vector<uint32_t> words = {1, 2, 3, strings.place("four"), 0x35, 6, 7, 8, 9, 10, 11};
    const outcome result = print("%b %% %d %q %u %s %c %o %x %X %D %O %U", words);
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(console_cases::low_bytes(result.words), "1 % 2 q 3 four 5 6 7 8 9 12 11");
}

}  // namespace
