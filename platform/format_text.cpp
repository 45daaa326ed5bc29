/*
 * Expands a pattern in one pass, sending literal characters and converted arguments through a
 * writer that counts what it has stored. Text past the limit is dropped while the pass runs on,
 * and the terminator goes in last.
 */
#include "format_text.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Appends to a fixed buffer, dropping what does not fit before the terminator.
class BoundedWriter {
public:
    // Needs a capacity of at least 1, or the subtraction wraps; FormatText returns early on 0.
    BoundedWriter(char* out, size_t capacity) : out_(out), room_(capacity - 1) {}
    void Put(const char* text, size_t length)
    {
        const size_t n = length < room_ - used_ ? length : room_ - used_;
        std::memcpy(out_ + used_, text, n);
        used_ += n;
    }
    size_t Finish()
    {
        out_[used_] = '\0';
        return used_;
    }

private:
    char* out_;
    size_t room_;
    size_t used_ = 0;
};

void PutArgument(BoundedWriter& writer, char conversion, const FormatArg* arg)
{
    if (!arg) return;
    if (conversion == 's' && arg->isText && arg->text) {
        writer.Put(arg->text, std::strlen(arg->text));
    } else if (conversion == 'd' && !arg->isText) {
        // The longest value, "-2147483648", takes 12 bytes with its terminator.
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(arg->number));
        writer.Put(digits, static_cast<size_t>(n));
    }
}

} // namespace

size_t FormatText(char* out, size_t capacity, const char* pattern, std::initializer_list<FormatArg> args)
{
    if (capacity == 0) return 0;
    BoundedWriter writer(out, capacity);
    const FormatArg* next = args.begin();
    for (const char* at = pattern; *at != '\0'; ++at) {
        if (at[0] == '%' && (at[1] == 'd' || at[1] == 's')) {
            // An argument of the wrong type is still used up, so later conversions keep their
            // places.
            PutArgument(writer, at[1], next != args.end() ? next++ : nullptr);
            ++at;
        } else if (at[0] == '%' && at[1] == '%') {
            writer.Put(at, 1);
            ++at;
        } else {
            writer.Put(at, 1);
        }
    }
    return writer.Finish();
}

} // namespace platform
