/*
 * Loads a library file whole into memory and walks its binary tables to collect symbol or DLL
 * names. The platform decides at compile time whether the PE or the ELF reader is built. Headers
 * and table entries are copied out through ReadAt, which refuses anything past the end of the
 * file, since their offsets come from the file itself. A malformed header is reported as a failure
 * of the running test, and the caller gets the names gathered until then.
 */
#include "support/ExportedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#if !defined(_WIN32)
#include <elf.h>
#endif

namespace SupportTests {

namespace {

// A file that cannot be opened gives an empty vector, which the header checks of the callers then
// report.
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares in two steps so that offset plus size cannot overflow: with 10 bytes and offset 8, 2
// bytes remain and a 4-byte read is refused. On false, out keeps its old value. Copying with
// memcpy allows offsets that are not aligned for T.
template <class T>
bool ReadAt(const std::vector<char>& file, std::size_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

#if defined(_WIN32)
// A PE image read by the format's own byte offsets (the reader needs no system header).
class PeImage {
public:
    explicit PeImage(const std::string& path) : file_(ReadFile(path)) {
        std::uint32_t peOffset = 0;
        std::uint32_t signature = 0;
        std::uint16_t magic = 0;
        // The DOS header is 0x40 bytes long and holds the offset of the PE header at 0x3C; the
        // signature is the letters PE and two zero bytes, read as a little-endian number.
        if (file_.size() < 0x40 || file_[0] != 'M' || file_[1] != 'Z' || !ReadAt(file_, 0x3C, peOffset) ||
            !ReadAt(file_, peOffset, signature) || signature != 0x00004550u) {
            ADD_FAILURE() << "not a PE file: " << path;
            return;
        }
        const std::size_t coff = peOffset + 4;
        std::uint16_t sectionCount = 0;
        std::uint16_t optionalSize = 0;
        // The results need no check: these fields lie before the optional header's magic, so a
        // file too short for them fails the read of magic below.
        ReadAt(file_, coff + 2, sectionCount);
        ReadAt(file_, coff + 16, optionalSize);
        optional_ = coff + 20;
        // The fixed offsets in Directory fit the PE32+ layout, so the 32-bit layout is turned away
        // here.
        if (!ReadAt(file_, optional_, magic) || magic != 0x20B) {
            ADD_FAILURE() << "not a PE32+ (x86-64) image: " << path;
            return;
        }
        const std::size_t sectionTable = optional_ + optionalSize;
        for (std::size_t i = 0; i < sectionCount; ++i) {
            Section section{};
            const std::size_t at = sectionTable + i * 40;
            if (!ReadAt(file_, at + 8, section.virtualSize) || !ReadAt(file_, at + 12, section.virtualAddress) ||
                !ReadAt(file_, at + 16, section.rawSize) || !ReadAt(file_, at + 20, section.rawOffset)) {
                ADD_FAILURE() << "truncated section table: " << path;
                return;
            }
            sections_.push_back(section);
        }
        valid_ = true;
    }

    bool valid() const { return valid_; }

    // The relative address and size of data directory `index` (0 exports, 1 imports, 13
    // delay-load imports); zero when absent.
    std::pair<std::uint32_t, std::uint32_t> Directory(std::size_t index) const {
        std::uint32_t count = 0;
        std::uint32_t address = 0;
        std::uint32_t size = 0;
        // Entries are 8 bytes from offset 112, so index 13 has its address at 216 and its size at
        // 220. Indexes from count on are refused, because the bytes there belong to no directory.
        if (!valid_ || !ReadAt(file_, optional_ + 108, count) || index >= count ||
            !ReadAt(file_, optional_ + 112 + index * 8, address) || !ReadAt(file_, optional_ + 116 + index * 8, size)) {
            return {0, 0};
        }
        return {address, size};
    }

    template <class T>
    bool Read(std::uint32_t rva, T& out) const {
        const std::size_t offset = FileOffset(rva);
        return offset != kNowhere && ReadAt(file_, offset, out);
    }

    std::string String(std::uint32_t rva) const {
        const std::size_t offset = FileOffset(rva);
        if (offset == kNowhere) {
            return {};
        }
        const char* start = file_.data() + offset;
        return std::string(start, strnlen(start, file_.size() - offset));
    }

private:
    struct Section {
        std::uint32_t virtualSize;
        std::uint32_t virtualAddress;
        std::uint32_t rawSize;
        std::uint32_t rawOffset;
    };
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

    // Maps an address relative to the loaded image to a position in the file. With a section at
    // address 0x1000, raw size 0x200 and raw offset 0x400, 0x1010 becomes 0x410. Address 0x1300
    // gives kNowhere even if the virtual size covers it, because that part is filled with zeros at
    // load time and has no bytes in the file.
    std::size_t FileOffset(std::uint32_t rva) const {
        for (const Section& section : sections_) {
            const std::uint32_t extent = std::max(section.virtualSize, section.rawSize);
            if (rva >= section.virtualAddress && rva - section.virtualAddress < extent &&
                rva - section.virtualAddress < section.rawSize) {
                const std::size_t offset = section.rawOffset + (rva - section.virtualAddress);
                return offset < file_.size() ? offset : kNowhere;
            }
        }
        return kNowhere;
    }

    std::vector<char> file_;
    std::size_t optional_ = 0;
    std::vector<Section> sections_;
    bool valid_ = false;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
#endif

} // namespace

#if defined(_WIN32)
std::set<std::string> ReadExportedNames(const std::string& path) {
    std::set<std::string> names;
    const PeImage image(path);
    const std::uint32_t exports = image.Directory(0).first;
    // A library without exports is no failure here; an invalid image has already been reported by
    // the constructor.
    if (!image.valid() || exports == 0) {
        return names;
    }
    // Export directory: the count of names at 24, the table of their addresses at 32.
    std::uint32_t nameCount = 0;
    std::uint32_t nameTable = 0;
    if (!image.Read(exports + 24, nameCount) || !image.Read(exports + 32, nameTable)) {
        ADD_FAILURE() << "truncated export directory: " << path;
        return names;
    }
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t name = 0;
        if (!image.Read(nameTable + 4 * i, name)) {
            ADD_FAILURE() << "truncated export name table: " << path;
            break;
        }
        names.insert(image.String(name));
    }
    return names;
}

std::set<std::string> ReadImportedLibraries(const std::string& path) {
    std::set<std::string> libraries;
    const PeImage image(path);
    // Import descriptors are 20 bytes with the DLL name at 12; delay-load ones 32 bytes with it
    // at 4. Both lists end with an all-zero entry.
    struct Kind {
        std::size_t directory;
        std::uint32_t entrySize;
        std::uint32_t nameOffset;
    };
    for (const Kind kind : {Kind{1, 20, 12}, Kind{13, 32, 4}}) {
        const std::uint32_t table = image.Directory(kind.directory).first;
        // table stays the same throughout, so testing it just skips a directory the image lacks;
        // the loop itself ends at the entry whose name is zero or at a failed read.
        for (std::uint32_t entry = table; table != 0; entry += kind.entrySize) {
            std::uint32_t name = 0;
            if (!image.Read(entry + kind.nameOffset, name)) {
                ADD_FAILURE() << "truncated import directory: " << path;
                break;
            }
            if (name == 0) {
                break;
            }
            libraries.insert(Lower(image.String(name)));
        }
    }
    return libraries;
}
#else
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
    // All section headers are loaded first because a symbol table refers by index to its string
    // table, which may stand later in the list.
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
            // Keeps definitions other modules can link to; undefined symbols are the library's own
            // imports. The st_name test also keeps the subtraction in the strnlen limit below from
            // wrapping around.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS ||
                (binding != STB_GLOBAL && binding != STB_WEAK) ||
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

} // namespace SupportTests
