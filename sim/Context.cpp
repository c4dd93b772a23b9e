// The three entries the loader calls by name: vklInit opens a context and hands out its API
// handle (distinct per context: the scenario's handle, stepped on for each context opened since
// the last reset), vklClose closes one, vklSetRuntimePath only takes note of its record, which
// the journal keeps together with the path text it points to.
#include <algorithm>

#include "sim/Bytes.h"
#include "sim/Chaos.h"
#include "sim/Core.h"
#include "sim/RecordLayouts.h"

namespace VorkalSim {
namespace {

using InitArgs = Records::InitArgs;
using RuntimePathArgs = Records::RuntimePathArgs;

// The records are read whole, whatever their Size says: the library's loader reads them so.
const Layout kInitArgs{InitArgs::kVendorName, InitArgs::kSize, false, {}};
const Layout kHandleOut{"_vkl_api_handle_t*", sizeof(std::uintptr_t), false, {}};
const Layout kRuntimePathArgs{RuntimePathArgs::kVendorName,
                              RuntimePathArgs::kSize,
                              false,
                              {{"RuntimePath", RuntimePathArgs::RuntimePath.offset, Pointee::Length::Utf16Text, 0,
                                sizeof(char16_t), 4096, nullptr}}};

Result Init(const Call& call) {
    State& state = TheState();
    if (state.contexts.empty()) {
        if (const Result loaded = LoadScenarioFromEnvironment(); loaded != kSuccess) {
            return loaded;
        }
        Chaos::FromEnvironment();
        Chaos::BeginSession();
    }
    std::uint8_t* handleOut = call.Address(1);
    if (call.Address(0) == nullptr || handleOut == nullptr) {
        return kInvalidArgument;
    }
    const std::uintptr_t handle = state.scenario.apiHandle + Model::kApiHandleStep * state.contextsOpened++;
    state.contexts.push_back(handle);
    Store(handleOut, 0, handle);
    return kSuccess;
}

// Any handle is accepted, as closing what is not open leaves nothing open; whether the caller
// closed the context it meant to shows in the journal and in the open contexts.
Result Close(const Call& call) {
    auto& contexts = TheState().contexts;
    const auto open = std::find(contexts.begin(), contexts.end(), call.Value(0));
    if (open != contexts.end()) {
        contexts.erase(open);
    }
    return kSuccess;
}

Result SetRuntimePath(const Call& call) {
    return call.Address(0) != nullptr ? kSuccess : kInvalidArgument;
}

const Registration kInit({"vklInit", Init, {{0, &kInitArgs}, {1, &kHandleOut}}});
const Registration kClose({"vklClose", Close, {}});
const Registration kSetRuntimePath({"vklSetRuntimePath", SetRuntimePath, {{0, &kRuntimePathArgs}}});

} // namespace
} // namespace VorkalSim
