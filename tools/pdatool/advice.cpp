/*
 * Adds the command line's own hints, such as which option helps, to conversion messages that
 * arrive without them.
 */
#include "advice.h"

#include <algorithm>

namespace {

const char* AdviceOn(lumpda::NoteKind kind)
{
    switch (kind) {
    case lumpda::NoteKind::OutputExists: return "; --force replaces it";
    case lumpda::NoteKind::InexactValue: return " (--lossy stores the nearest value)";
    case lumpda::NoteKind::NoPageSelected: return " by --pages";
    case lumpda::NoteKind::PagesForOneOutput: return " (--page-name names files for them)";
    case lumpda::NoteKind::FolderGiven: return " (-r converts the documents in it)";
    case lumpda::NoteKind::Other: break;
    }
    // Empty advice leaves the message unchanged when inserted.
    return "";
}

} // namespace

std::string AdvisedText(const lumpda::ConversionNote& note)
{
    std::string text = note.what;
    // The position is capped because insert throws beyond the end; advice placed at 50 in a
    // 10-character text is appended.
    return text.insert(std::min(note.adviceAt, text.size()), AdviceOn(note.kind));
}

const char* PlanAdvice() { return " (-O chooses where they go)"; }
