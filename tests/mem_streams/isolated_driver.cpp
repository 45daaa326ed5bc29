/*
 * Gives a test its own copy of a driver library and answers questions about the module beside it.
 * The constructor fills the folder with the driver copy, links to two companion libraries and, if
 * asked, a stream module, and only then calls dlopen, so the first module lookup already sees the
 * finished folder. Later queries go through the loader with the full path of that module, so they
 * report what the process holds without loading anything themselves.
 */
#include "isolated_driver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "lumpda.h"

namespace fs = std::filesystem;

const std::string kProbeDriver = MEM_TEST_MODULE_DIR "/libmodule_stream_probe.so";
const std::string kRealDriver = LUM_LIB_DIR "/liblumpda.so";

const std::string kRealModule = LUM_LIB_DIR "/libroradad.so";
const std::string kScriptedModule = MEM_TEST_MODULE_DIR "/libscripted_module.so";
const std::string kVersion2Module = MEM_TEST_MODULE_DIR "/libscripted_module_v2.so";
const std::string kVersion4Module = MEM_TEST_MODULE_DIR "/libscripted_module_v4.so";
const std::string kSlotlessModule = MEM_TEST_MODULE_DIR "/libscripted_module_slotless.so";
const std::string kNoEntryModule = MEM_TEST_MODULE_DIR "/libscripted_module_no_entry.so";

namespace {
const std::string kNoModule;
} // namespace

const UnusableModule kUnusableModules[3] = {
    {"no module file", kNoModule},
    {"a table of version 2", kVersion2Module},
    {"no RIOGetIOFuncs entry", kNoEntryModule},
};

namespace {

bool RunsInThisProcess(const UnusableModule& row)
{
    if (!row.file.empty()) return true;
    // RTLD_NOLOAD only asks whether the loader already holds a library of that name; a hit adds a
    // reference, which dlclose gives back so that the query changes nothing.
    void* loaded = dlopen("libroradad.so", RTLD_NOW | RTLD_NOLOAD);
    if (loaded) dlclose(loaded);
    return loaded == nullptr;
}

} // namespace

void ForEachUnusableModule(const std::function<void(const UnusableModule&)>& body)
{
    const char* notRun = nullptr;
    for (const UnusableModule& row : kUnusableModules) {
        SCOPED_TRACE(row.what);
        if (RunsInThisProcess(row))
            body(row);
        else
            notRun = row.what;
    }
    // Skipping waits until after the loop because GTEST_SKIP returns at once, and the rows after
    // the unrun one must still run.
    if (notRun) GTEST_SKIP() << "the row '" << notRun << "' needs a process of its own, as ctest gives each case";
}

IsolatedDriver::IsolatedDriver(const std::string& moduleFile, const std::string& driverFile) : driverFile_(driverFile)
{
    const std::string driver = folder_.File("liblumpda.so");
    fs::copy_file(driverFile, driver);
    for (const auto& entry : fs::directory_iterator(LUM_LIB_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("libruredori.so") || file.starts_with("libvazarod.so"))
            fs::create_symlink(entry.path(), folder_.File(file));
    }
    if (!moduleFile.empty()) PutModule(moduleFile);
    library_ = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    // A library without this entry leaves probe_ null, which Loaded() accepts for every driver but
    // kProbeDriver.
    if (auto entry = reinterpret_cast<ModuleStreamProbeFn>(dlsym(library_, kModuleStreamProbeEntry)))
        probe_ = entry();
}

IOFns IsolatedDriver::HostStreamTable() const
{
    IOFns table{};
    const auto create = reinterpret_cast<decltype(&LumPdaNew)>(dlsym(library_, "LumPdaNew"));
    const auto get = reinterpret_cast<decltype(&LumPdaGetIOFns)>(dlsym(library_, "LumPdaGetIOFns"));
    const auto release = reinterpret_cast<decltype(&LumPdaFree)>(dlsym(library_, "LumPdaFree"));
    PdaInstance instance = nullptr;
    if (!create || !get || !release || create(&instance) != 0) return table;
    // The caller's copy of the table outlives the instance; a failed call could have filled part
    // of it, so it is cleared.
    if (get(instance, &table) != 0) table = IOFns{};
    release(instance);
    return table;
}

void IsolatedDriver::PutModule(const std::string& moduleFile)
{
    // The rename puts a new file under the name in one step, so a module already mapped from an
    // old file is not written over.
    fs::copy_file(moduleFile, folder_.File("libroradad.so.new"));
    fs::rename(folder_.File("libroradad.so.new"), ModulePath());
}

bool IsolatedDriver::ModuleLoaded() const
{
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
}

void* IsolatedDriver::LoadedModuleEntry(const char* name) const
{
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) return nullptr;
    void* entry = dlsym(module, name);
    dlclose(module); // the driver holds the module
    return entry;
}
