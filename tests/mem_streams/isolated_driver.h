// A copy of the driver's module-stream layer, loaded from a test folder of
// its own with a stream module beside it as libroradad.so. The module is found
// and loaded exactly as the driver finds and loads it, and for the first time:
// the copy's stream-scheme rows are its own.
#pragma once

#include <string>

#include "stream_probe.h"
#include "temp_dir.h"

// Stream modules that tests put beside the driver.
extern const std::string kRealModule;       // libroradad.so
extern const std::string kScriptedModule;   // Create and Open hand out the handle the test sets
extern const std::string kVersion2Module;   // a table of version 2
extern const std::string kSlotlessModule;   // only Create and Open
extern const std::string kNoEntryModule;    // no RIOGetIOFuncs entry

class IsolatedDriver {
public:
    // moduleFile is copied beside the driver as libroradad.so; empty: no module there.
    explicit IsolatedDriver(const std::string& moduleFile);
    ~IsolatedDriver();
    IsolatedDriver(const IsolatedDriver&) = delete;
    IsolatedDriver& operator=(const IsolatedDriver&) = delete;

    bool Loaded() const { return probe_ != nullptr; }
    const ModuleStreamProbe* operator->() const { return probe_; }

    // Puts a module file beside the driver as a new file, as an installer would.
    void PutModule(const std::string& moduleFile);

    // True while the process holds the module beside the driver.
    bool ModuleLoaded() const;

    // An entry of the loaded module beside the driver, or null.
    template <typename Function>
    Function ModuleEntry(const char* name) const
    {
        return reinterpret_cast<Function>(LoadedModuleEntry(name));
    }

    const TempDir& folder() const { return folder_; }

private:
    std::string ModulePath() const { return folder_.File("libroradad.so"); }
    void* LoadedModuleEntry(const char* name) const;

    TempDir folder_;
    void* library_ = nullptr;
    const ModuleStreamProbe* probe_ = nullptr;
};
