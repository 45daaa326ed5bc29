#include "single_thread_loops.h"

#include <dlfcn.h>

namespace {

// The OpenMP runtime the engine was built with, looked up among the loaded
// libraries rather than linked: an engine built without OpenMP has no loops
// to hold, and no other runtime is brought in beside the engine's.
using GetLevels = int (*)();
using SetLevels = void (*)(int);

GetLevels LoadedGetLevels()
{
    static const auto get = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    return get;
}

SetLevels LoadedSetLevels()
{
    static const auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    return set;
}

} // namespace

SingleThreadLoops::SingleThreadLoops() : savedLevels_(-1)
{
    if (LoadedGetLevels() && LoadedSetLevels()) {
        savedLevels_ = LoadedGetLevels()();
        LoadedSetLevels()(0);
    }
}

SingleThreadLoops::~SingleThreadLoops()
{
    if (savedLevels_ >= 0)
        LoadedSetLevels()(savedLevels_);
}
