/*
 * Turns a refused tag library version into a message for the user. The loaded version first
 * becomes a short phrase, which is then set into the third of four lines. The lines are appended
 * to one fixed buffer on the caller's stack, and that buffer is shown under a caption. Patterns
 * are looked up in the locale library whole, before any values are put in.
 */
#include "version_warning.h"

#include <cstring>
#include <memory>
#include <new>

#include "format_text.h"
#include "vazarod.h"
#include "warning_sink.h"

namespace {

constexpr char kCaption[] = "Can't load file driver";
constexpr char kPhraseVersion[] = "is version %d.%d";
constexpr char kPhraseNoVersion[] = "has no version information";
constexpr char kLineDriver[] = "Couldn't load file driver for %s files.";
constexpr char kLineRequired[] = "It requires a RIZIZUR library of version %d.%d or newer.";
constexpr char kLineLoaded[] = "The loaded version of RIZIZUR %s.";
constexpr char kLineOthers[] = "You may receive this warning for other file drivers also.";

// The form to show of a text, as the locale library gives it. When the library
// asks for no room or the room cannot be had, the text is shown as written.
class TextToShow {
public:
    // The size that comes back bounds everything after it: with size 8 and no form, at most 7
    // bytes of text are copied and the terminator lands at index 7 or earlier.
    explicit TextToShow(const char* text) : text_(text)
    {
        int32_t size = 0;
        const char* form = LocStrLookup(text, &size);
        if (size < 1) return;
        buffer_.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
        if (!buffer_) return;
        if (form) {
            LocStrFetch(buffer_.get(), form, size);
        } else {
            const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
            std::memcpy(buffer_.get(), text, n);
            buffer_[n] = '\0';
        }
        // The last byte is set here whatever LocStrFetch wrote, so the buffer ends in a terminator
        // in both cases.
        buffer_[static_cast<size_t>(size) - 1] = '\0';
    }
    const char* c_str() const { return buffer_ ? buffer_.get() : text_; }

private:
    const char* text_;
    std::unique_ptr<char[]> buffer_;
};

// Appends one formatted line to the message, after a line feed unless it is the first.
class MessageWriter {
public:
    explicit MessageWriter(char* message) : message_(message) { message_[0] = '\0'; }
    void Line(const char* pattern, std::initializer_list<platform::FormatArg> args)
    {
        if (used_ > 0) used_ += platform::FormatText(message_ + used_, kWarningMessageSize - used_, "\n", {});
        // The temporary TextToShow lives to the end of this statement, which keeps its buffer
        // valid while FormatText reads the pattern. The room left is an unsigned difference, so
        // used_ must not pass kWarningMessageSize.
        used_ += platform::FormatText(message_ + used_, kWarningMessageSize - used_, TextToShow(pattern).c_str(), args);
    }

private:
    char* message_;
    size_t used_ = 0;
};

} // namespace

void ComposeTagLibraryWarning(char* message, const char* displayName, const TagLibraryShortfall& shortfall)
{
    // With 50.7 loaded and the texts untranslated, this holds "is version 50.7" and the third line
    // ends in "RIZIZUR is version 50.7."
    char phrase[kWarningPhraseSize];
    if (shortfall.hasVersion)
        platform::FormatText(phrase, sizeof phrase, TextToShow(kPhraseVersion).c_str(),
                             {shortfall.loadedMajor, shortfall.loadedMinor});
    else
        platform::FormatText(phrase, sizeof phrase, TextToShow(kPhraseNoVersion).c_str(), {});

    MessageWriter writer(message);
    writer.Line(kLineDriver, {displayName});
    writer.Line(kLineRequired, {shortfall.requiredMajor, shortfall.requiredMinor});
    writer.Line(kLineLoaded, {static_cast<const char*>(phrase)});
    writer.Line(kLineOthers, {});
}

void WarnTagLibraryVersion(const char* displayName, const TagLibraryShortfall& shortfall)
{
    char message[kWarningMessageSize];
    ComposeTagLibraryWarning(message, displayName, shortfall);
    platform::ShowWarning(TextToShow(kCaption).c_str(), message);
}
