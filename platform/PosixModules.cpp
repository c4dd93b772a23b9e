// The platform layer on POSIX systems (Linux, glibc): libraries, through the dynamic linker.
#include "platform/Platform.h"
#include "PosixGuard.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Platform {

namespace {

// dlerror() is per thread and cleared by reading it; take it once, right after the failing call.
std::string DlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dynamic loader error";
}

} // namespace

std::u16string_view LibraryFileNamePattern() {
    return u"lib%s.so";
}

ModuleHandle LoadLibrary(const char16_t* path, std::uint32_t /*flags*/, std::string* error) {
    // A name without a slash is searched by the dynamic linker's own rules (LD_LIBRARY_PATH,
    // run paths, its cache, the system folders): the current folder only where one of them
    // names it, as an empty entry or "." of LD_LIBRARY_PATH does.
    const std::string file = Utf16ToUtf8(path != nullptr ? std::u16string_view(path) : std::u16string_view());
    if (file.empty()) {
        // dlopen would hand out the main program, whose global scope holds our own entries.
        if (error != nullptr) {
            *error = "no library file named";
        }
        return nullptr;
    }
    dlerror();
    inSystemLoader = true; // a fault inside the dynamic linker's work is not the guard's to take
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    inSystemLoader = false;
    if (module == nullptr && error != nullptr) {
        *error = DlError();
    }
    return module;
}

EntryPoint LookUp(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<EntryPoint>(dlsym(module, name));
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) {
        inSystemLoader = true; // the library's destructors run under the linker's lock
        dlclose(module);
        inSystemLoader = false;
    }
}

bool IsOwnModule(ModuleHandle module) {
    Dl_info info{};
    if (module == nullptr || dladdr(reinterpret_cast<void*>(&IsOwnModule), &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    // dlopen hands out one handle per loaded object, so our own file, opened without loading
    // anything, gives the handle to compare with.
    void* own = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (own == nullptr) {
        return false;
    }
    dlclose(own);
    return own == module;
}

namespace {

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0; // one past the last byte
};

// The span of the loaded segments of the object whose segments hold `address`.
int FindObjectHolding(struct dl_phdr_info* info, std::size_t, void* data) {
    auto* range = static_cast<AddressRange*>(data);
    const std::uintptr_t address = range->begin;
    AddressRange object{UINTPTR_MAX, 0};
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        holds = holds || (address >= begin && address < end);
        object.begin = std::min(object.begin, begin);
        object.end = std::max(object.end, end);
    }
    if (!holds) {
        return 0;
    }
    *range = object;
    return 1;
}

// Our own image's range, found once. Kept apart from IsInOwnModule so that its check, on every
// forwarded call, is two loads and two comparisons without a frame or a guard.
struct OwnImage {
    std::once_flag found;
    std::atomic<bool> known{false};
    AddressRange range;
};
OwnImage ownImage;

[[gnu::noinline]] bool IsInOwnImageFirst(const void* address) {
    std::call_once(ownImage.found, [] {
        AddressRange range{reinterpret_cast<std::uintptr_t>(&FindObjectHolding), 0};
        if (dl_iterate_phdr(&FindObjectHolding, &range) == 0) {
            range = {};
        }
        ownImage.range = range;
        ownImage.known.store(true, std::memory_order_release);
    });
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return value >= ownImage.range.begin && value < ownImage.range.end;
}

} // namespace

bool IsInOwnModule(const void* address) {
    if (!ownImage.known.load(std::memory_order_acquire)) {
        return IsInOwnImageFirst(address);
    }
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return value >= ownImage.range.begin && value < ownImage.range.end;
}

std::u16string ModuleFilePath(ModuleHandle module) {
    // The link map entry of the object the handle stands for names the file it was read from.
    struct link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return Utf8ToUtf16(map->l_name);
}

std::u16string ExecutableFilePath() {
    // Linux names the program's file through /proc; elsewhere there is no portable way.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return Utf8ToUtf16(path);
}

} // namespace Platform
