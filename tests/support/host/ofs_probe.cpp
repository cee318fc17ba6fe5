// A host program for end-to-end tests: it includes only <ofs/ofs.h>, links
// the server library and is run from a staging directory that holds the
// library and the plug-ins a test chose. It prints every log line and the
// outcome of one read, one record per line:
//   LOG|<code a>|<code b>|<level>|<server|null|other>|<format>|<text>
//   RESULT|<info 0/1>|<code>|<message>|<reader path>|<reader version>
// Arguments: <file> [--enhance] [--listener] [--twice] [--lookup=<queries>]
// With --lookup, after a successful read each line "<name> <first> <last>"
// of the queries file (addresses in hex) is answered through the symbol
// look-up, one line each:
//   FN|<name>|<address of the function found by name, or "none">|
//     <name of the function at first>|<name of the function at last>
// and one line "COUNTS|<symbols>|<functions>|<address entries>".
// With --types=<queries>, each line of the queries file names a type id;
// the type package answers, one line each:
//   TYPE|<id>|<kind>|<size>|<alignment>|<name>|<qualifiers>|<predicates>|
//     <stripped>|<complete>|<incomplete 0/1>
//   PRINT|<id>|<print>|<print with expand>
//   MEMBERS|<id>|<name>=<value>,...|<name>@<offset>:<type>[/<bits>],...|
//     <parameter type>,...|<type>:<a>:<b>,...|<name>:<type>,...
// then "GLOBALS|<id>:<name>,..." and "TYPEDEFS|<id>:<name>,...". Ids in hex.
#include <ofs/ofs.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Only the address matters: it gives the server a context that PrintingLogger can tell from null
// and from other contexts. Nothing in this program reads through the pointer.
char g_context_storage;
const Logging::ILoggerContext* const g_context = reinterpret_cast<const Logging::ILoggerContext*>(&g_context_storage);

// Keeps a record on one line and its fields separable: a newline becomes \n and a bar becomes \p,
// so "a|b" is printed as a\pb. The text must not be null, as the loop reads it at once.
void print_escaped(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            std::fputs("\\n", stdout);
        else if (*p == '|')
            std::fputs("\\p", stdout);
        else
            std::fputc(*p, stdout);
    }
}

// Writes to the same stdout as the other records, so log lines appear in sequence with the
// progress and result lines around them.
class PrintingLogger final : public Logging::ILogger {
public:
    void log(const Logging::ILoggerContext* context, std::uint32_t a, std::uint32_t b, std::uint32_t level,
             const char* format, ...) override {
        char text[4096];
        va_list args;
        va_start(args, format);
        // Cuts the text at 4095 characters; the format is printed in full beside it.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // Compares addresses: "server" means that the line carried the context main gave to the
        // server.
        const char* who = context == nullptr ? "null" : context == g_context ? "server" : "other";
        std::printf("LOG|%u|%u|%u|%s|", a, b, level, who);
        print_escaped(format);
        std::fputc('|', stdout);
        print_escaped(text);
        std::fputc('\n', stdout);
    }
};

// Prints each report as it arrives, as PROGRESS|<percent>, STATUS|<text> or
// READER|<percent>|<text>, with null texts shown as empty. It keeps no count, and its methods
// always return true.
class CountingListener final : public ofs::Cofs_loading_status_listener {
public:
    bool report_progress(std::uint32_t percent) override {
        std::printf("PROGRESS|%u\n", percent);
        return true;
    }
    bool report_status(const char* text) override {
        std::printf("STATUS|%s\n", text ? text : "");
        return true;
    }
    bool report_from_reader(std::uint32_t percent, const char* text) override {
        std::printf("READER|%u|%s\n", percent, text ? text : "");
        return true;
    }
};

void print_result(ofs::Cobject_file_server& server, ofs::Cofs_file_info* info) {
    const char* message = nullptr;
    const ofs::ofs_error_codes code = server.get_ofs_error_msg(message);
    std::printf("RESULT|%d|%d|", info != nullptr ? 1 : 0, static_cast<int>(code));
    print_escaped(message ? message : "(null)");
    std::printf("|%s|%s\n", server.get_name_of_target_specific_reader(), server.get_target_specific_reader_version());
}

const char* name_or_none(ofs::Cofs_file_info& info, ofs::ofs_sym sym) {
    // Symbol 0 stands for "not found" and prints as "none", which keeps it apart from a symbol
    // without a name, printed as an empty field.
    if (sym == 0) return "none";
    const char* text = info.get_sym_name(sym).c_str();
    return text ? text : "";
}

void answer_lookups(ofs::Cofs_file_info& info, const char* queries) {
    ofs::Cofs_symbol_lookup* lookup = info.get_symbol_lookup();
    // Printed before the queries and without needing the look-up object, so a null look-up still
    // gives this record but no FN lines.
    std::printf("COUNTS|%u|%u|%u\n", info.get_num_symbols(), info.get_num_functions(), info.get_num_address_entries());
    std::ifstream in(queries);
    for (std::string line; lookup != nullptr && std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        unsigned long long first = 0, last = 0;
        // A line must hold a name and two hex numbers, such as "main 1000 101f"; others are
        // skipped without a record.
        if (!(fields >> name >> std::hex >> first >> last)) continue;
        // Set to 0 anew for each line, so no search position carries over from one query to the
        // next.
        std::uint32_t position = 0;
        const ofs::ofs_sym by_name = lookup->find_function_by_name(name, position);
        std::printf("FN|%s|", name.c_str());
        if (by_name != 0)
            std::printf("%llx", static_cast<unsigned long long>(info.get_sym_address(by_name)));
        else
            std::printf("none");
        // Both ends of the range are looked up separately, so a function found at its first
        // address but not at its last one shows up as a difference between the two fields.
        std::printf("|%s", name_or_none(info, lookup->find_function(first)));
        std::printf("|%s\n", name_or_none(info, lookup->find_function(last)));
    }
}

const char* text_or_null(ofs::Cofs_string s) { return s.c_str() ? s.c_str() : "(null)"; }

// Every member list of the type, walked from index 0 until the package says
// no (at most 100 each).
void print_members(ofs::TYPE_PKG& p, std::uint64_t id) {
    // The five loops below fill five fields, and a list with no entries leaves its field empty, so
    // the number of bars stays the same. An enum with only enumerators A and B prints as
    // MEMBERS|1f|A=0,B=1||||.
    std::printf("MEMBERS|%llx|", static_cast<unsigned long long>(id));
    ofs::Cofs_string name;
    std::uint64_t type = 0;
    // These are shared output variables; a loop body uses them only after the call has returned
    // true.
    std::uint32_t value = 0, offset = 0, a = 0, b = 0, bits = 0, c32 = 0;
    std::uint8_t flag = 0, bitfield = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // The value arrives unsigned and is printed as signed, so 0xffffffff appears as -1. The comma
    // depends on the index, which leaves none before the first entry.
    for (std::uint64_t i = 0; i < 100 && p.type_enumerator(id, i, &name, &value); ++i)
        std::printf("%s%s=%d", i ? "," : "", text_or_null(name), static_cast<int>(value));
    std::fputc('|', stdout);
    for (std::uint64_t i = 0;
         i < 100 && p.type_data_member(id, i, &name, &type, &offset, &a, &bitfield, &b, &bits, &flag, &c32); ++i) {
        std::printf("%s%s@%u:%llx", i ? "," : "", text_or_null(name), offset, static_cast<unsigned long long>(type));
        // The width is added for bit-fields only: a 3-bit member at offset 4 with type 1f ends in
        // @4:1f/3.
        if (bitfield) std::printf("/%u", bits);
    }
    std::fputc('|', stdout);
    for (std::uint32_t i = 0; i < 100 && p.type_function_parameter(id, &type, &flag, i); ++i)
        std::printf("%s%llx", i ? "," : "", static_cast<unsigned long long>(type));
    std::fputc('|', stdout);
    for (std::uint64_t i = 0; i < 100 && p.type_member_a(id, i, &type, &a, &b, &c1); ++i)
        std::printf("%s%llx:%u:%u", i ? "," : "", static_cast<unsigned long long>(type), a, b);
    std::fputc('|', stdout);
    for (std::uint64_t i = 0; i < 100 && p.type_member_b(id, i, &name, &type, &a, &b, &c1, &c2, &c3, &c4); ++i)
        std::printf("%s%s:%llx", i ? "," : "", text_or_null(name), static_cast<unsigned long long>(type));
    std::fputc('\n', stdout);
}

void answer_types(ofs::TYPE_PKG& p, const char* queries) {
    struct Predicate {
        const char* name;
        bool (ofs::TYPE_PKG::*test)(std::uint64_t);
    };
    static const Predicate predicates[] = {
        {"void", &ofs::TYPE_PKG::is_void},
        {"integer", &ofs::TYPE_PKG::is_integer},
        {"floating", &ofs::TYPE_PKG::is_floating},
        {"pointer", &ofs::TYPE_PKG::is_pointer},
        {"reference", &ofs::TYPE_PKG::is_reference},
        {"typedef", &ofs::TYPE_PKG::is_typedef},
        {"array", &ofs::TYPE_PKG::is_array},
        {"ptm", &ofs::TYPE_PKG::is_ptm},
        {"function", &ofs::TYPE_PKG::is_function},
        {"enum", &ofs::TYPE_PKG::is_enum},
        {"struct", &ofs::TYPE_PKG::is_struct},
        {"union", &ofs::TYPE_PKG::is_union},
        {"class", &ofs::TYPE_PKG::is_class},
        {"qualified", &ofs::TYPE_PKG::is_qualified},
        {"int", &ofs::TYPE_PKG::is_int},
        {"char", &ofs::TYPE_PKG::is_char},
        {"double", &ofs::TYPE_PKG::is_double},
        {"const", &ofs::TYPE_PKG::is_const},
        {"volatile", &ofs::TYPE_PKG::is_volatile},
        {"cl_vector", &ofs::TYPE_PKG::is_cl_vector},
        {"named_scalar", &ofs::TYPE_PKG::is_named_scalar},
    };
    std::ifstream in(queries);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const std::uint64_t id = std::strtoull(line.c_str(), nullptr, 0);
        std::string holding;
        for (const Predicate& predicate : predicates)
            if ((p.*predicate.test)(id)) holding += std::string(holding.empty() ? "" : " ") + predicate.name;
        std::printf("TYPE|%llx|%u|%u|%u|%s|%u|%s|%llx|%llx|%d\n", static_cast<unsigned long long>(id), p.type_kind(id),
                    p.type_size(id), p.type_alignment(id), text_or_null(p.type_name(id)),
                    static_cast<unsigned>(p.type_qualifiers(id, 1)), holding.c_str(),
                    static_cast<unsigned long long>(p.strip_typedefs_and_qualifiers(id)),
                    static_cast<unsigned long long>(p.find_complete_type(id)), p.is_incomplete_type(id) ? 1 : 0);
        // Both texts first: printing may log.
        const std::string plain = p.print(id, 0);
        const std::string expanded = p.print(id, 1);
        std::printf("PRINT|%llx|", static_cast<unsigned long long>(id));
        print_escaped(plain.c_str());
        std::fputc('|', stdout);
        print_escaped(expanded.c_str());
        std::fputc('\n', stdout);
        print_members(p, id);
    }
    std::printf("GLOBALS|");
    for (std::uint32_t i = 0; i < p.get_num_global_types(); ++i)
        std::printf("%s%llx:%s", i ? "," : "", static_cast<unsigned long long>(p.get_global_type(static_cast<int>(i))),
                    text_or_null(p.get_global_type_name(static_cast<int>(i))));
    std::printf("\nTYPEDEFS|");
    for (std::uint32_t i = 0; i < p.get_num_typedefs(); ++i)
        std::printf("%s%llx:%s", i ? "," : "", static_cast<unsigned long long>(p.get_typedef(static_cast<int>(i))),
                    text_or_null(p.get_typedef_name(static_cast<int>(i))));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    bool enhance = false, listener = false, twice = false;
    const char* queries = nullptr;
    const char* type_queries = nullptr;
    for (int i = 2; i < argc; ++i) {
        enhance |= std::strcmp(argv[i], "--enhance") == 0;
        listener |= std::strcmp(argv[i], "--listener") == 0;
        twice |= std::strcmp(argv[i], "--twice") == 0;
        if (std::strncmp(argv[i], "--lookup=", 9) == 0) queries = argv[i] + 9;
        if (std::strncmp(argv[i], "--types=", 8) == 0) type_queries = argv[i] + 8;
    }
    PrintingLogger logger;
    Logging::LoggerFactory::SetInstance(&logger);
    Logging::LoggerFactory::SetEnabled(true);
    {
        ofs::Cobject_file_server server(g_context);
        if (enhance) server.do_optional_quillmark_enhancements();
        CountingListener counting;
        ofs::Cofs_file_info* info =
            listener ? server.read_object_file_interactive(argv[1], &counting) : server.read_object_file(argv[1]);
        print_result(server, info);
        if (info != nullptr && queries != nullptr) answer_lookups(*info, queries);
        if (info != nullptr && type_queries != nullptr) {
            if (ofs::TYPE_PKG* package = server.get_type_package())
                answer_types(*package, type_queries);
            else
                std::printf("NOTYPES\n");
        }
        if (twice) print_result(server, server.read_object_file(argv[1]));
        std::fflush(stdout);
    }
    std::fflush(stdout);
    Logging::LoggerFactory::SetEnabled(false);
    Logging::LoggerFactory::SetInstance(nullptr);
    return 0;
}
