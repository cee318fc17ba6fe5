// The bare peer of the process benchmark: what a program that needs nothing
// but functions by address does at least. It maps the file, walks its
// .symtab (or .dynsym when there is none), keeps (start, end, name) of every
// defined function, sorts them by start and answers one address with
// upper_bound. Usage: bare_symtab FILE ADDRESS. It trusts the file, as a
// measurement peer may; it is not part of the library.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Function {
    std::uint64_t start;
    std::uint64_t end;
    const char* name;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE ADDRESS\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) return 1;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return 1;
    const auto* bytes = static_cast<const unsigned char*>(map);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_shoff + header->e_shnum * sizeof(Elf64_Shdr) > size)
        return 1;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
    const Elf64_Shdr* table = nullptr;
    for (int pass = 0; pass < 2 && table == nullptr; ++pass)
        for (unsigned i = 0; i < header->e_shnum; ++i)
            if (sections[i].sh_type == (pass == 0 ? SHT_SYMTAB : SHT_DYNSYM)) table = &sections[i];
    if (table == nullptr || table->sh_link >= header->e_shnum) return 1;
    const char* strings = reinterpret_cast<const char*>(bytes + sections[table->sh_link].sh_offset);
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + table->sh_offset);
    const std::size_t count = table->sh_size / sizeof(Elf64_Sym);

    std::vector<Function> functions;
    for (std::size_t i = 1; i < count; ++i) {
        const Elf64_Sym& s = symbols[i];
        if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_shndx == SHN_UNDEF) continue;
        functions.push_back({s.st_value, s.st_value + s.st_size, strings + s.st_name});
    }
    std::sort(functions.begin(), functions.end(),
              [](const Function& a, const Function& b) { return a.start < b.start; });

    const std::uint64_t address = std::strtoull(argv[2], nullptr, 0);
    auto it = std::upper_bound(functions.begin(), functions.end(), address,
                               [](std::uint64_t a, const Function& f) { return a < f.start; });
    if (it != functions.begin() && address < (--it)->end)
        std::printf("%s\n", it->name);
    else
        std::printf("??\n");
    return 0;
}
