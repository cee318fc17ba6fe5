// ofs-inspect: an example host of the object file server. It reads one file
// through the normal trial of the reader plug-ins (the qzofr_*.dll files in
// the directory of libqzofr11.so) and prints what a debugger asks first:
// which reader accepted the file, its sections, how many symbols and
// functions it has, and for each further argument the function at that
// address or the address of that symbol. It uses the installed headers only.
//
//   ofs-inspect FILE [QUERY...]            a plain object file or executable
//   ofs-inspect ARCHIVE.zip!MEMBER [QUERY...]  a member of a ZIP archive
//   ofs-inspect ARCHIVE.a MEMBER [QUERY...]    a member of an ar archive
//   ofs-inspect -h | --help | --version
//
// A QUERY that begins with a digit is an address (0x... in hex, otherwise
// decimal); any other QUERY is a symbol name. The QUERY "-", or no QUERY at
// all while standard input is not a terminal, reads queries from standard
// input, one a line, each answered as soon as it is read.
// Options may stand anywhere before "--", which ends them.
// Exit status: 0 answered, 1 the read failed, 2 bad usage (also when a line
// of standard input held a bad address; the other lines are answered).
#include <ofs/ofs.h>
#include <ofs_external/object_file_api.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char k_usage[] =
    "usage: ofs-inspect FILE [QUERY...]\n"
    "       ofs-inspect ARCHIVE.zip!MEMBER [QUERY...]\n"
    "       ofs-inspect ARCHIVE.a MEMBER [QUERY...]\n"
    "       ofs-inspect -h | --help | --version\n"
    "Reads FILE through the reader plug-ins beside libqzofr11.so, prints its\n"
    "reader, sections, LOAD sections and symbol counts, then answers each QUERY.\n"
    "A QUERY that begins with a digit is an address (0x... hex, else decimal):\n"
    "the function there; any other QUERY is a symbol name: its address.\n"
    "The QUERY \"-\", or no QUERY while standard input is not a terminal, reads\n"
    "queries from standard input, one a line, answering each as it comes.\n"
    "Options:\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version of the object file server and exit\n"
    "  --           end of the options: what follows is FILE and QUERY\n"
    "Exit status: 0 answered, 1 the read failed, 2 bad usage.\n";

#ifndef OFS_INSPECT_LIBRARY_VERSION
#define OFS_INSPECT_LIBRARY_VERSION "unknown"
#endif

enum Exit { k_answered = 0, k_read_failed = 1, k_bad_usage = 2 };

struct Query {
    std::string text;
    bool is_address = false;
    std::uint64_t address = 0;
    bool from_stdin = false;  // "-": the queries of standard input
};

// An address argument must be a whole number that fits in 64 bits.
bool parse_address(const std::string& text, std::uint64_t& out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    out = value;
    return true;
}

bool is_ar_archive(const char* path) {
    // Only a regular file is looked into: opening a named pipe would wait
    // for a writer that never comes.
    struct stat status;
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char magic[8];
    const bool ar = std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::memcmp(magic, "!<arch>\n", 8) == 0;
    std::fclose(file);
    return ar;
}

// The library reader lists members by the name in their header, so a
// member whose name is longer than a header holds (kept in the archive's
// "//" table, the header naming it "/<offset into the table>") is not found
// by name. Its header is looked up here instead: the offset of the first
// member of that long name, or -1 when there is none (or the archive is too
// damaged to tell). Every size and offset read is checked against the file.
long long long_name_header(const char* path, const std::string& member) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    long long found = -1;
    std::string table;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long long file_size = std::ftell(file);
        long long at = 8;
        unsigned char header[60];
        while (found < 0 && at >= 0 && at + 60 <= file_size && std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
               std::fread(header, 1, sizeof header, file) == sizeof header) {
            if (header[58] != 0x60 || header[59] != '\n') break;
            long long size = 0;
            int digits = 0;
            for (int i = 48; i < 58 && header[i] >= '0' && header[i] <= '9'; ++i, ++digits)
                size = size * 10 + (header[i] - '0');
            if (digits == 0 || size > file_size - at - 60) break;
            if (header[0] == '/' && header[1] == '/') {
                table.resize(static_cast<std::size_t>(size));
                if (std::fread(&table[0], 1, table.size(), file) != table.size()) break;
            } else if (header[0] == '/' && header[1] >= '0' && header[1] <= '9') {
                unsigned long long index = 0;
                for (int i = 1; i < 16 && header[i] >= '0' && header[i] <= '9' && index < table.size(); ++i)
                    index = index * 10 + (header[i] - '0');
                if (index < table.size()) {
                    // Each name ends with "/" and a newline.
                    const std::size_t end = table.find("/\n", static_cast<std::size_t>(index));
                    if (end != std::string::npos && table.compare(index, end - index, member) == 0 && at <= 0x7FFFFFFF)
                        found = at;
                }
            }
            at += 60 + size + (size & 1);
        }
    }
    std::fclose(file);
    return found;
}

bool listed_member(ofs::Cofs_library_reader& library, const std::string& member) {
    const int count = library.get_num_obj_files();
    for (int i = 0; i < count; ++i) {
        const char* name = library.get_obj_file_name(i);
        if (name != nullptr && member == name) return true;
    }
    return false;
}

// Where the server looks for its reader plug-ins: the directory it was
// loaded from.
std::string plugin_directory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ofs::remove_file_name_path), &info) == 0 || info.dli_fname == nullptr)
        return "the directory of libqzofr11.so";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Progress of a long read as one line on standard error, redrawn in place;
// only on a terminal, so that logs and pipes stay clean.
class ProgressLine final : public ofs::Cofs_loading_status_listener {
public:
    ProgressLine() : m_on(isatty(STDERR_FILENO) != 0) {}
    ~ProgressLine() override { clear(); }

    bool report_progress(std::uint32_t percent) override {
        show(percent, "read");
        return true;
    }
    bool report_status(const char* text) override {
        show(m_percent, text);
        return true;
    }
    bool report_from_reader(std::uint32_t percent, const char* text) override {
        show(percent, text);
        return true;
    }
    void clear() {
        if (m_on && m_drawn) std::fputs("\r\033[K", stderr);
        m_drawn = false;
    }

private:
    void show(std::uint32_t percent, const char* text) {
        if (!m_on) return;
        m_percent = percent > 100 ? 100 : percent;
        std::fprintf(stderr, "\r\033[K[%3u%%] %.60s", m_percent, text != nullptr ? text : "");
        std::fflush(stderr);
        m_drawn = true;
    }

    bool m_on;
    bool m_drawn = false;
    std::uint32_t m_percent = 0;
};

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

const char* text_or(const ofs::Cofs_string& s, const char* fallback) {
    return s.c_str() != nullptr ? s.c_str() : fallback;
}

void print_sections(const char* title, std::uint32_t count,
                    ofs::Cofs_section_info* (ofs::Cofs_file_info::*get)(std::uint32_t), ofs::Cofs_file_info& info) {
    std::printf("%s: %u\n", title, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ofs::Cofs_section_info* s = (info.*get)(i);
        if (s == nullptr) continue;
        std::printf("  %-24s load %-18s run %-18s size %s\n", s->get_name(), hex(s->get_load_address()).c_str(),
                    hex(s->get_run_address()).c_str(), hex(s->get_size()).c_str());
    }
}

void answer_address(ofs::Cofs_file_info& info, ofs::Cofs_symbol_lookup& lookup, std::uint64_t address) {
    const ofs::ofs_sym function = lookup.find_function(address);
    if (function == 0) {
        std::printf("address %s: no function\n", hex(address).c_str());
        return;
    }
    const std::string name = text_or(info.get_sym_name(function), "");
    std::string demangled;
    lookup.get_demangled_name(demangled, name, true);
    std::printf("address %s: %s\n", hex(address).c_str(), name.c_str());
    std::printf("  demangled: %s\n", demangled.empty() ? name.c_str() : demangled.c_str());
    Debugger::Address low, high;
    if (info.get_sym_location_range(function, 0, low, high))
        std::printf("  range: [%s, %s)\n", hex(low).c_str(), hex(high).c_str());
    if (const char* file = info.get_sym_file_name(function); file != nullptr && *file != 0)
        std::printf("  source: %s\n", file);
}

void answer_name(ofs::Cofs_file_info& info, ofs::Cofs_symbol_lookup& lookup, const std::string& name) {
    ofs::ofs_sym sym = 0;
    const int position = info.find_name_index(name.c_str());
    if (position >= 0) sym = info.get_sym(static_cast<std::uint32_t>(position));
    if (sym == 0) {
        // A demangled name is found through its mangled form.
        std::uint32_t ignored = 0;
        sym = lookup.find_function_by_name(name, ignored);
    }
    if (sym == 0)
        std::printf("symbol %s: not found\n", name.c_str());
    else
        std::printf("symbol %s: %s\n", name.c_str(), hex(info.get_sym_address(sym)).c_str());
}

int report_failure(ofs::Cobject_file_server& server, const std::string& what) {
    const char* text = nullptr;
    const int code = server.get_ofs_error_msg(text);
    if (code == ofs::OFS_NO_ERROR || code == ofs::OFS_UNKNOWN_TARGET_TYPE)
        std::fprintf(stderr,
                     "ofs-inspect: %s: no reader plug-in accepted the file (error %d%s%s); readers are "
                     "looked for as qzofr_*.dll in %s\n",
                     what.c_str(), code, text != nullptr && *text ? ": " : "", text != nullptr ? text : "",
                     plugin_directory().c_str());
    else
        std::fprintf(stderr, "ofs-inspect: %s: error %d: %s\n", what.c_str(), code, text != nullptr ? text : "");
    return k_read_failed;
}

const char* library_error_text(ofs::ofslib_error_codes code) {
    static const char* const texts[] = {
        "no error",         "cannot read the archive",    "not an ar archive", "bad symbol table",
        "bad symbol names", "cannot seek in the archive", "already open",      "no member of that name",
    };
    const unsigned index = static_cast<unsigned>(code);
    return index < sizeof texts / sizeof texts[0] ? texts[index] : "unknown error";
}

// A query as the user wrote it; false for a bad address (told on standard
// error).
bool parse_query(const std::string& text, Query& q) {
    q.text = text;
    q.is_address = !text.empty() && text[0] >= '0' && text[0] <= '9';
    if (q.is_address && !parse_address(text, q.address)) {
        std::fprintf(stderr, "ofs-inspect: bad address '%s' (expected 0x... hex or decimal)\n", text.c_str());
        return false;
    }
    return true;
}

void answer(ofs::Cofs_file_info& info, ofs::Cofs_symbol_lookup& lookup, const Query& q) {
    if (q.is_address)
        answer_address(info, lookup, q.address);
    else
        answer_name(info, lookup, q.text);
}

// Queries from standard input, one a line (blanks around it and a carriage
// return at its end are not part of it; empty lines are skipped). The
// answers are flushed whenever every line read so far is answered, before
// waiting for more: a program at the other end of a pipe gets each answer as
// it asks, and a long list of queries is not written one system call a line.
// False when a line held a bad address.
bool answer_stdin(ofs::Cofs_file_info& info, ofs::Cofs_symbol_lookup& lookup) {
    std::fflush(stdout);
    bool all_good = true;
    std::string line;
    auto answer_line = [&] {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            const std::string text = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
            Query q;
            if (parse_query(text, q))
                answer(info, lookup, q);
            else
                all_good = false;
        }
        line.clear();
    };
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n')
                answer_line();
            else
                line += buffer[i];
        }
        std::fflush(stdout);
        std::fflush(stderr);
    }
    answer_line();  // a last line without its newline
    std::fflush(stdout);
    std::fflush(stderr);
    return all_good;
}

}  // namespace

int main(int argc, char** argv) {
    // Options first (anywhere before "--"), then the operands in order.
    std::vector<std::string> args;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_done || a.size() < 2 || a[0] != '-') {
            args.push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(k_usage, stdout);
            return k_answered;
        } else if (a == "--version") {
            std::printf("ofs-inspect (qzofr11) %s\nexternal object-file interface version %d\n",
                        OFS_INSPECT_LIBRARY_VERSION, GetOFSAPIVersionNumber());
            return k_answered;
        } else {
            std::fprintf(stderr, "ofs-inspect: unknown option '%s'\n%s", a.c_str(), k_usage);
            return k_bad_usage;
        }
    }
    if (args.empty()) {
        std::fputs(k_usage, stderr);
        return k_bad_usage;
    }
    const std::string file = args[0];
    std::size_t first_query = 1;
    std::string member;
    const bool archive = is_ar_archive(file.c_str());
    if (archive) {
        if (args.size() < 2) {
            std::fprintf(stderr, "ofs-inspect: %s is an ar archive: name the member to read after it\n%s", file.c_str(),
                         k_usage);
            return k_bad_usage;
        }
        member = args[1];
        first_query = 2;
    }
    // Every query of the command line is checked before the file is read;
    // "-" stands for the queries of standard input, at its place.
    std::vector<Query> queries;
    for (std::size_t i = first_query; i < args.size(); ++i) {
        Query q;
        if (args[i] == "-")
            q.from_stdin = true;
        else if (!parse_query(args[i], q))
            return k_bad_usage;
        queries.push_back(q);
    }
    if (queries.empty() && isatty(STDIN_FILENO) == 0) {
        Query q;
        q.from_stdin = true;
        queries.push_back(q);
    }

    ofs::Cobject_file_server server;
    ofs::Cofs_file_info* info = nullptr;
    const std::string what = archive ? file + " member " + member : file;
    ofs::Cofs_library_reader library;
    if (archive) {
        ofs::ofslib_error_codes code = library.open_library_file(file.c_str());
        const long long header =
            code == ofs::ofslib_ok && !listed_member(library, member) ? long_name_header(file.c_str(), member) : -1;
        if (code == ofs::ofslib_ok && header >= 0) {
            const char* ignored = nullptr;
            code = library.get_ofs_at_offset(static_cast<int>(header), &server, ignored);
        } else if (code == ofs::ofslib_ok) {
            code = library.get_ofs_by_obj_filename(member.c_str(), &server);
        }
        if (code != ofs::ofslib_ok) {
            std::fprintf(stderr, "ofs-inspect: %s: archive error %d: %s\n", what.c_str(), static_cast<int>(code),
                         library_error_text(code));
            return k_read_failed;
        }
        info = server.get_file_info();
        // A member the server did not take leaves a partly filled database.
        const char* text = nullptr;
        if (server.get_ofs_error_msg(text) != ofs::OFS_NO_ERROR ||
            server.get_target_specific_reader_version() == nullptr)
            info = nullptr;
    } else {
        ProgressLine progress;
        info = server.read_object_file_interactive(file.c_str(), &progress);
        progress.clear();
    }
    if (info == nullptr) return report_failure(server, what);

    const char* version = server.get_target_specific_reader_version();
    std::printf("file: %s\n", what.c_str());
    std::printf("reader: %s (%s)\n", server.get_name_of_target_specific_reader(), version != nullptr ? version : "");
    print_sections("sections", info->get_num_sections(), &ofs::Cofs_file_info::get_section, *info);
    if (info->get_num_load_sections() != 0)
        print_sections("load sections", info->get_num_load_sections(), &ofs::Cofs_file_info::get_load_section, *info);
    std::printf("symbols: %u\n", info->get_num_symbols());
    std::printf("functions: %u\n", info->get_num_functions());

    ofs::Cofs_symbol_lookup* lookup = info->get_symbol_lookup();
    bool all_good = true;
    for (const Query& q : queries) {
        if (lookup == nullptr) break;
        if (!q.from_stdin)
            answer(*info, *lookup, q);
        else if (!answer_stdin(*info, *lookup))  // a second "-" finds its end
            all_good = false;
    }
    return all_good ? k_answered : k_bad_usage;
}
