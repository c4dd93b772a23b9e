// The simulated VorkalLib's exported entry points, each a thin shell that hands its arguments
// to the core (sim/Core.cpp), expanded from the function table: the loader's entries and the
// forwarded functions alike.
//
// On Windows this file alone is compiled once per build of the simulator: a missing-entry
// build defines VKLSIM_OMIT_<name> (see sim/Omit.h) and this expansion leaves that one entry
// out. On POSIX one object serves every build, whose version script leaves the entry out.
#include "sim/Core.h"
#include "sim/Omit.h"

#define VKLSIM_UNPAREN(...) __VA_ARGS__
#define VKLSIM_ENTRY_0(name, params, args)                                                                             \
    extern "C" VKLSIM_EXPORT _vkl_result_t name params {                                                               \
        static const VorkalSim::FunctionProfile* const profile = VorkalSim::FindProfile(#name);                        \
        return VorkalSim::Dispatch(profile, #name, #args, VKLSIM_UNPAREN args);                                        \
    }
#define VKLSIM_ENTRY_1(name, params, args)
#define VKL_FUNCTION(name, params, args) VKLSIM_CAT(VKLSIM_ENTRY_, VKLSIM_OMITTED(name))(name, params, args)
#define VKL_LOADER_FUNCTION(name, params, args) VKL_FUNCTION(name, params, args)
#include "vendor/Functions.inc"
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION
