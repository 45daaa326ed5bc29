#include "isolated_driver.h"

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

const std::string kRealModule = LUM_LIB_DIR "/libroradad.so";
const std::string kScriptedModule = MEM_TEST_MODULE_DIR "/libscripted_module.so";
const std::string kVersion2Module = MEM_TEST_MODULE_DIR "/libscripted_module_v2.so";
const std::string kSlotlessModule = MEM_TEST_MODULE_DIR "/libscripted_module_slotless.so";
const std::string kNoEntryModule = MEM_TEST_MODULE_DIR "/libscripted_module_no_entry.so";

IsolatedDriver::IsolatedDriver(const std::string& moduleFile)
{
    const std::string driver = folder_.File("liblumpda.so");
    fs::copy_file(MEM_TEST_MODULE_DIR "/libmodule_stream_probe.so", driver);
    for (const auto& entry : fs::directory_iterator(LUM_LIB_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("libruredori.so") || file.starts_with("libvazarod.so"))
            fs::create_symlink(entry.path(), folder_.File(file));
    }
    if (!moduleFile.empty()) PutModule(moduleFile);
    library_ = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    if (auto entry = reinterpret_cast<ModuleStreamProbeFn>(dlsym(library_, kModuleStreamProbeEntry)))
        probe_ = entry();
}

IsolatedDriver::~IsolatedDriver()
{
    if (library_) dlclose(library_);
}

void IsolatedDriver::PutModule(const std::string& moduleFile)
{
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
