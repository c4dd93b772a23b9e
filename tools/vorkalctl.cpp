// vorkalctl: the command-line host. Written against the public interface only.
#include "platform/Platform.h"
#include "vendor/VorkalLib.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

int Probe(const std::string& vendorLib) {
    std::u16string path = Platform::Utf8ToUtf16(vendorLib);
    _vkl_runtime_path_args_t runtimePath{};
    runtimePath.Size = sizeof runtimePath;
    runtimePath.RuntimePath = path.c_str();
    if (!vendorLib.empty()) {
        std::printf("vklSetRuntimePath: 0x%X\n", vklSetRuntimePath(&runtimePath));
    }
    _vkl_init_args_t init{};
    init.Size = sizeof init;
    init.CallerApiVersion = 0x00010001;
    _vkl_api_handle_t* api = nullptr;
    const _vkl_result_t initResult = vklInit(&init, &api);
    std::printf("vklInit: 0x%X\n", initResult);
    if (initResult != VKL_RESULT_SUCCESS) {
        vklClose(nullptr);
        return 1;
    }
    std::printf("vklClose: 0x%X\n", vklClose(api));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"vorkalctl: read and change display and video settings through VorkalLib"};
    app.require_subcommand(1);
    std::string vendorLib;
    app.add_option("--vendor-lib", vendorLib, "Full path of the vendor library to load");
    CLI::App* probe = app.add_subcommand("probe", "Load the vendor library, open and close a context");
    int status = 0;
    probe->callback([&] { status = Probe(vendorLib); });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int exitCode = app.exit(e);
        return exitCode == 0 ? 0 : 2;
    }
    return status;
}
