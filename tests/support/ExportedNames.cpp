#include "support/ExportedNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#if !defined(_WIN32)
#include <elf.h>
#endif

namespace TestSupport {

namespace {

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
bool ReadAt(const std::vector<char>& file, std::size_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

} // namespace

#if !defined(_WIN32)
std::set<std::string> ReadExportedNames(const std::string& path) {
    std::set<std::string> names;
    const std::vector<char> file = ReadFile(path);
    Elf64_Ehdr header{};
    if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << "not a 64-bit ELF file: " << path;
        return names;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) {
            ADD_FAILURE() << "truncated section table: " << path;
            return names;
        }
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) {
            continue;
        }
        const Elf64_Shdr& strings = sections[section.sh_link];
        for (std::size_t offset = section.sh_offset; offset + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol{};
            if (!ReadAt(file, offset, symbol)) {
                break;
            }
            const int binding = ELF64_ST_BIND(symbol.st_info);
            const int type = ELF64_ST_TYPE(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC) ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT || symbol.st_name >= strings.sh_size) {
                continue;
            }
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            names.emplace(name, strnlen(name, strings.sh_size - symbol.st_name));
        }
    }
    return names;
}
#endif

} // namespace TestSupport
