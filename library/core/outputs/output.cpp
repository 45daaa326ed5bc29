// Output: the public face of OutputFile, failures as Errors naming the output.
#include "display_name.h"
#include "output_file.h"

namespace lumpda {

// The shown name stays beside the file so that Commit can still name the output in its Errors.
struct Output::State {
    std::string shown;
    OutputFile file;
};

// 07777 masks nothing out, so a replaced file's mode carries over whole.
Output::Output(const std::string& name, const WriteOptions& options) : Output(name, options, 07777) {}

Output::Output(const std::string& name, const WriteOptions& options, unsigned mostBits)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shown = DisplayName(name);
    // An empty string means success; otherwise the file keeps the system's reason and error number
    // for the Error.
    if (std::string problem = s.file.Create(name, options.replace, mostBits); !problem.empty())
        throw Error(ERR_CREATE_FAILED, s.shown, problem, s.file.systemReason(), s.file.errorNumber());
}

Output::Output(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The OutputFile works on a duplicate, so fd stays the caller's to close; the bytes gather in
// memory and reach it at Commit.
Output Output::ForDescriptor(int fd, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->shown = displayName;
    if (std::string problem = state->file.CreateForDescriptor(fd); !problem.empty())
        throw Error(ERR_CREATE_FAILED, displayName, problem, state->file.systemReason(), state->file.errorNumber());
    return Output(std::move(state));
}

Output::~Output() = default;
Output::Output(Output&&) noexcept = default;
Output& Output::operator=(Output&&) noexcept = default;

int Output::descriptor() const { return state_ ? state_->file.descriptor() : -1; }

// Works once: success resets the file's kind, so a second call throws "was not made".
void Output::Commit()
{
    if (!state_) throw Error(ERR_INVALID_PARAMETER, "", "cannot commit an output that was moved away");
    State& s = *state_;
    if (std::string problem = s.file.Commit(); !problem.empty())
        throw Error(ERR_WRITE_FAILED, s.shown, problem, s.file.systemReason(), s.file.errorNumber());
}

} // namespace lumpda
