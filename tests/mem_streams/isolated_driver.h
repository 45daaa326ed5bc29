// A copy of the driver, loaded from a test folder of its own with a stream
// module beside it as libroradad.so. The module is found and loaded exactly as
// the driver finds and loads it, and for the first time: the copy's
// stream-scheme rows are its own.
#pragma once

#include <functional>
#include <string>

#include "lumpda_iofns.h"
#include "stream_probe.h"
#include "temp_dir.h"

// Drivers that tests copy into a folder of their own.
extern const std::string kProbeDriver; // the module-stream layer alone (stream_probe.cpp)
extern const std::string kRealDriver;  // liblumpda.so, as hosts load it

// Stream modules that tests put beside the driver.
extern const std::string kRealModule;       // libroradad.so
extern const std::string kScriptedModule;   // Create and Open hand out the handle the test sets
extern const std::string kVersion2Module;   // a table of version 2
extern const std::string kVersion4Module;   // a table of version 4
extern const std::string kSlotlessModule;   // only Create and Open
extern const std::string kNoEntryModule;    // no RIOGetIOFuncs entry

// What leaves mem:// names without a module table, for tables of cases.
struct UnusableModule {
    const char* what;
    const std::string& file; // empty: no module beside the driver
};
extern const UnusableModule kUnusableModules[3];

// Runs the case's body for each row of kUnusableModules under a trace of its
// name. With no module beside the driver, the lookup by name finds any
// libroradad.so that an earlier case of this process loaded, so that row runs
// only in a process of its own, as ctest gives each case; elsewhere the case
// is marked skipped for it.
void ForEachUnusableModule(const std::function<void(const UnusableModule&)>& body);

class IsolatedDriver {
public:
    // moduleFile is copied beside the driver as libroradad.so; empty: no module there.
    // The copy stays loaded, as a host keeps its driver until the process
    // ends: a stream that cannot be closed keeps its record there.
    explicit IsolatedDriver(const std::string& moduleFile, const std::string& driverFile = kProbeDriver);
    IsolatedDriver(const IsolatedDriver&) = delete;
    IsolatedDriver& operator=(const IsolatedDriver&) = delete;

    // The driver is loaded, and the probe's layer is reached through ->.
    bool Loaded() const { return library_ != nullptr && (probe_ != nullptr || driverFile_ != kProbeDriver); }
    const ModuleStreamProbe* operator->() const { return probe_; }

    // The stream table of a new instance of the real driver, as a host gets it
    // with LumPdaGetIOFns; all slots null when that fails.
    IOFns HostStreamTable() const;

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

    // The scripted module's own entries, once the driver has loaded it.
    struct ScriptedControls {
        void (*setHandle)(StreamHandle); // what Create and Open hand out next
        StreamHandle (*lastClosed)();    // the handle that Close was last given
    };
    ScriptedControls ScriptedModule() const
    {
        return {ModuleEntry<void (*)(StreamHandle)>("ScriptedModuleSetHandle"),
                ModuleEntry<StreamHandle (*)()>("ScriptedModuleLastClosed")};
    }

    const TempDir& folder() const { return folder_; }

private:
    std::string ModulePath() const { return folder_.File("libroradad.so"); }
    void* LoadedModuleEntry(const char* name) const;

    TempDir folder_;
    std::string driverFile_;
    void* library_ = nullptr;
    const ModuleStreamProbe* probe_ = nullptr;
};
