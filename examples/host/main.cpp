// The example host: Wrapper's order of use from start to end, reading everything once.
//
//   vorkal-example-host [full path of the vendor library]
//
// Without a path the library loads the vendor's own VorkalLib. With one (e.g. the installed
// simulated VorkalLib, which reads the scenario file named by VORKAL_SIM_SCENARIO) it loads
// that file instead. Exits 1 when no vendor context can be opened.
#include <cstdio>
#include <string>
#include <vector>

#include "Features.h"
#include "Text.h"
#include "shared/Logger.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Wrapper.h"

using ExampleHost::Hex;
using ExampleHost::OrNone;
using ExampleHost::YesNo;

namespace {

void PrintAdapter(const VorkalApi::GfxAdapter& adapter) {
    std::printf("adapter %u: %s\n", adapter.AdapterIndex, OrNone(adapter.Name).c_str());
    std::printf("  vendor %s, device %s, revision %u, driver %s\n", Hex(adapter.VendorId).c_str(),
                Hex(adapter.DeviceId).c_str(), adapter.RevisionId, OrNone(adapter.DriverVersion).c_str());
    std::printf("  LUID %s:%s, graphics device %s, subfunctions %s\n", Hex(adapter.AdapterId.HighPart).c_str(),
                Hex(adapter.AdapterId.LowPart).c_str(), YesNo(adapter.IsGraphicsDevice),
                Hex(adapter.SupportedSubfunctionFlags).c_str());
}

void PrintDisplay(const VorkalApi::GfxDisplay& display) {
    std::printf("display %u on adapter %u: output type %u, mux %u, converter %u/%u, active %s, attached %s\n",
                display.TargetId, display.AdapterIndex, static_cast<unsigned>(display.DisplayOutputType),
                static_cast<unsigned>(display.AttachedDisplayMuxType),
                static_cast<unsigned>(display.ProtocolConverterType),
                static_cast<unsigned>(display.ProtocolConverterOutput), YesNo(display.IsDisplayActive),
                YesNo(display.IsDisplayAttached));
}

} // namespace

int main(int argc, char** argv) {
    // vklSetRuntimePath keeps the record itself: both must outlive the vklInit that
    // InitializeVorkalLibraryHandle makes.
    std::u16string vendorLibrary;
    _vkl_runtime_path_args_t runtimePath{};
    if (argc > 1) {
        vendorLibrary = ExampleHost::FromUtf8(argv[1]);
        runtimePath.Size = sizeof runtimePath;
        runtimePath.RuntimePath = vendorLibrary.c_str();
        if (vklSetRuntimePath(&runtimePath) != VKL_RESULT_SUCCESS) {
            std::fprintf(stderr, "vklSetRuntimePath refused %s\n", argv[1]);
            return 1;
        }
    }

    VorkalApi::Wrapper wrapper;
    if (!wrapper.InitializeVorkalLibraryHandle()) {
        return 1; // the reason is in the log
    }
    Shared::Logger::Instance().Info(u"Example host: vendor context open");

    const std::vector<VorkalApi::GfxAdapter> adapters = wrapper.GetAdaptersInfo();
    for (const VorkalApi::GfxAdapter& adapter : adapters) {
        PrintAdapter(adapter);
    }
    // Per-display operations need this inventory; a later GetAdaptersInfo would empty it again.
    const std::vector<VorkalApi::GfxDisplay> displays = wrapper.GetDisplaysInfo();
    for (const VorkalApi::GfxDisplay& display : displays) {
        PrintDisplay(display);
    }
    std::printf("%u adapter(s), %u display(s)\n", static_cast<unsigned>(adapters.size()),
                static_cast<unsigned>(displays.size()));

    for (const VorkalApi::GfxDisplay& display : displays) {
        ExampleHost::PrintDisplayFeatures(wrapper, display);
    }
    for (const VorkalApi::GfxAdapter& adapter : adapters) {
        ExampleHost::PrintPowerFeatures(wrapper, adapter.AdapterIndex);
        ExampleHost::PrintVideoSettings(wrapper, adapter.AdapterIndex);
    }

    // Unloads the vendor library for every Wrapper of the process when the close succeeds.
    wrapper.CloseVorkalLibraryHandle();
    return 0;
}
