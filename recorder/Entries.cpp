// The recording VorkalLib's entry points. Each looks its function up in the real library,
// copies the call's records as the simulator's journal does (as received, then as answered, by
// the simulator's layouts), passes every argument on unchanged and folds the copies into the
// recording (nothing is kept per call); the answer goes back to the caller untouched. A
// function the real library lacks answers kNotLoaded, as our own forwarders do, and is named
// missing in the recording.
//
// Three are written out: vklInit and vklClose also follow the open contexts, so the recording
// is written when the last one closes; vklSetRuntimePath keeps back a record naming this very
// library (our loader hands it the path it loaded us from), which the real library would take
// for its own file.
#include <optional>

#include "recorder/RealLibrary.h"
#include "recorder/Recording.h"
#include "sim/Bytes.h"
#include "sim/Core.h"
#include "sim/Journal.h"

namespace Recorder {
namespace {

template <typename Function, typename... A>
_vkl_result_t Forward(const VorkalSim::FunctionProfile* profile, const char* name, const char* argNames, A... values) {
    const auto entry = reinterpret_cast<Function>(RealEntry(name));
    if (entry == nullptr) {
        return VorkalSim::kNotLoaded;
    }
    const VorkalSim::Arg args[] = {VorkalSim::MakeArg(values)...};
    std::optional<VorkalSim::PendingEntry> pending;
    try {
        pending.emplace(VorkalSim::Call{name, args, sizeof...(A)}, argNames, profile);
    } catch (const std::exception&) {
        // Out of memory for the journal: the call still reaches the real library.
    }
    const _vkl_result_t result = entry(values...);
    if (pending) {
        try {
            Fold(pending->Take(result));
        } catch (const std::exception&) {
        }
    }
    return result;
}

} // namespace
} // namespace Recorder

#define VKLREC_UNPAREN(...) __VA_ARGS__
#define VKL_FUNCTION(name, params, args)                                                                               \
    extern "C" VKLSIM_EXPORT _vkl_result_t name params {                                                               \
        static const VorkalSim::FunctionProfile* const profile = VorkalSim::FindProfile(#name);                        \
        return Recorder::Forward<_vkl_result_t(*) params>(profile, #name, #args, VKLREC_UNPAREN args);                 \
    }
#include "vendor/Functions.inc"
#undef VKL_FUNCTION

extern "C" VKLSIM_EXPORT _vkl_result_t vklInit(_vkl_init_args_t* pInitDesc, _vkl_api_handle_t** phAPIHandle) {
    static const VorkalSim::FunctionProfile* const profile = VorkalSim::FindProfile("vklInit");
    const _vkl_result_t result = Recorder::Forward<_vkl_result_t (*)(_vkl_init_args_t*, _vkl_api_handle_t**)>(
        profile, "vklInit", "(pInitDesc, phAPIHandle)", pInitDesc, phAPIHandle);
    if (result == VorkalSim::kSuccess && phAPIHandle != nullptr) {
        Recorder::ContextOpened(reinterpret_cast<std::uintptr_t>(*phAPIHandle));
    }
    return result;
}

extern "C" VKLSIM_EXPORT _vkl_result_t vklClose(_vkl_api_handle_t* hAPIHandle) {
    static const VorkalSim::FunctionProfile* const profile = VorkalSim::FindProfile("vklClose");
    const _vkl_result_t result =
        Recorder::Forward<_vkl_result_t (*)(_vkl_api_handle_t*)>(profile, "vklClose", "(hAPIHandle)", hAPIHandle);
    if (Recorder::ContextClosed(reinterpret_cast<std::uintptr_t>(hAPIHandle)) && result == VorkalSim::kSuccess) {
        Recorder::ReleaseRealLibrary();
    }
    return result;
}

extern "C" VKLSIM_EXPORT _vkl_result_t vklSetRuntimePath(_vkl_runtime_path_args_t* pArgs) {
    if (pArgs != nullptr) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(pArgs);
        if (Recorder::NamesThisLibrary(
                VorkalSim::Load<const char16_t*>(record, VorkalSim::Records::RuntimePathArgs::RuntimePath))) {
            return VorkalSim::kSuccess;
        }
    }
    static const VorkalSim::FunctionProfile* const profile = VorkalSim::FindProfile("vklSetRuntimePath");
    return Recorder::Forward<_vkl_result_t (*)(_vkl_runtime_path_args_t*)>(profile, "vklSetRuntimePath", "(pArgs)",
                                                                           pArgs);
}
