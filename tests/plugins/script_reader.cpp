// A reader plug-in for end-to-end tests. It accepts a small text that
// describes an object file and replays it through the server's callbacks,
// so that a test reads a real file through the real plug-in trial.
//
// The text: the first line is "OFS-SCRIPT"; then one directive a line,
// "#" starts a comment, numbers take any C base. File-wide directives:
//   refuse                       the reader refuses the file
//   error <code>                 sets the error code and refuses
//   magic <n>  endian <0|1>  u16attr <n>  u32attr <n>  addrattr <n>
//   flag1|flag2|flag3 <0|1>  charattr <c>  reader_number <n>  property <n>
//   file_list_value <n>  value_and_flag <n> <0|1>  register <n> <name>
//   page_string1|page_string2|page_string3 <page> [text]  page_value <page> <n>
//   section <name> [size= load= run= page= flags= offset= attr0= linked=<index>
//                   data=<hex>]   data: the section's bytes, installed as
//                                 unshared (the size defaults to their count)
//   load_section <name> [same keys]
//   code_state <section index> <address> <state>
//   frame_callback               installs the frame-block refill
//   frame <address> [addresses=a,b,..] [pairs=a:b,..] [record=w0,w1,..]
//                                what the refill writes for an address
//   symbol <handle> <name> [mangled= type= section= class= subclass= value=
//          second=<0|1> loc=<kind>:<n> low= high= nocommit]
//     ... lines describing that symbol, up to "end":
//     range <low> <high> <kind>:<n>      kind: address register cfa const none
//     source_file <file> [dir]  own_file <file> [dir]  own_file_name <name>
//     clear_own_file  file_value <index> <n>  clear_flag_a  counted  flag_c
//     clear_locations
//     func [attr1= attr2= mode= default= first= last= attr6= parent= attr3=
//           attr4= attr5=]
//     func_range <low> <high> <value> <register>  saved_register <low> <high> <reg>
//     branch <h> <first> <second>  func_value <h> <n>  func_flag <h> a|b|c
//     list_value <h> <n>  list_value_b <h> <n>  address_entry <h> <address> <nested>
//     priority <h> <value> <priority>  func_address <h> <n>  func_pair <h> <a> <b>
//     frame_record <w0,w1,..>
//     line <line> <address> [column] [file] [dir]   a line-table entry
//   end
// A symbol's lines are replayed whole when the server asks to load it again.
//
// Type directives: see script_types.cpp.
//
// get_reader_info_c answers the test's questions: 1 the number of refill
// calls, 2 the number of load_symbol calls, 3 the last set_value_a, 4 the
// last set_value_b, each written to a std::uint64_t at data; 5 the line
// table of a symbol: data is std::uint64_t[4], the handle in, then out the
// number of entries, the number of files and the first line; 6 and up are
// the type part's.
#include "plugins/script_types.h"
#include "support/null_reader.h"
#include <ofs/file_info.h>
#include <ofs/globals.h>
#include <ofs/lnno.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is 10. Text with no
// leading number gives 0, a value too large for 64 bits gives the largest one, and "-1" wraps to
// 2^64-1, which is how signed values get through.
std::uint64_t number(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }

// Empty items are skipped, so "1,,0x10" split at ',' gives {1, 16}, and an empty text gives an
// empty list.
std::vector<std::uint64_t> number_list(const std::string& text, char separator) {
    std::vector<std::uint64_t> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        if (!item.empty()) out.push_back(number(item));
    return out;
}

// key=value options after the positional words of a line.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;

    // first is the index of the first word that may be an option, so it differs with the number of
    // positional words a directive has. When the line has fewer words than that, the loop does not
    // run and both containers stay empty.
    explicit Options(const Tokens& tokens, std::size_t first) {
        for (std::size_t i = first; i < tokens.size(); ++i) {
            // The split is at the first '=', so "a=b=c" has the key "a" and the value "b=c". A
            // repeated key keeps its last value; a word with no '=' becomes a flag.
            std::size_t eq = tokens[i].find('=');
            if (eq == std::string::npos)
                flags.push_back(tokens[i]);
            else
                values[tokens[i].substr(0, eq)] = tokens[i].substr(eq + 1);
        }
    }
    bool has(const char* key) const { return values.count(key) != 0; }
    // The fallback stands in for a missing key only. A key given with an empty value, such as
    // "low=", is present and reads as 0.
    std::uint64_t get(const char* key, std::uint64_t fallback) const {
        auto it = values.find(key);
        return it == values.end() ? fallback : number(it->second);
    }
    std::string text(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    bool flag(const char* name) const {
        for (const std::string& f : flags)
            if (f == name) return true;
        return false;
    }
};

// What one "frame" line tells the refill to replay for its address. It is kept as plain numbers,
// since the server calls are made later, when the refill runs.
struct Frame {
    std::vector<std::uint64_t> addresses;
    std::vector<std::uint64_t> pairs;  // first, second, first, second...
    std::vector<std::uint64_t> record;
};

// A symbol as script text rather than as parsed values, so that load_symbol can run it again
// through the same code as the first read. The header keeps its keyword, which puts the handle at
// index 1, the name at 2 and the options from 3 on.
struct Symbol {
    Tokens header;
    std::vector<Tokens> lines;
};

class ScriptReader final : public ofs_test::NullReader {
public:
    // Has to run before read_file, which refuses while either pointer is null.
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        // One reader object serves every server that loads the library.
        *this = ScriptReader();
        // The pointers are stored after the assignment above, which would otherwise set them back
        // to null. That assignment also empties the maps and zeroes the counters, so a test's
        // counts start from its own init.
        m_globals = globals;
        m_file_info = file_info;
        m_types.reset(globals, file_info);
    }

    // Directives take effect one by one as they are met. A "refuse" or "error" line therefore
    // stops the read at that point, with the server calls of the lines before it already made.
    bool read_file() override {
        if (!m_globals || !m_file_info) return false;
        std::string text;
        if (!read_text(text)) return false;
        std::vector<Tokens> lines = split_lines(text);
        // split_lines drops blank and comment lines, so these may come before the format name.
        // Only the first word is compared; further words on that line are ignored.
        if (lines.empty() || lines[0].empty() || lines[0][0] != "OFS-SCRIPT") return false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const Tokens& t = lines[i];
            if (t[0] == "refuse") return false;
            if (t[0] == "error" && t.size() > 1) {
                m_globals->set_error_code(static_cast<int>(number(t[1])));
                return false;
            }
            if (t[0] == "symbol") {
                // The inner loop leaves i on the "end" line and the outer ++i steps past it: a
                // symbol at index 3 with two lines has its "end" at 6, and reading goes on at 7.
                // Without an "end", the rest of the script belongs to the symbol and the read
                // finishes there.
                Symbol symbol;
                symbol.header = t;
                while (++i < lines.size() && lines[i][0] != "end") symbol.lines.push_back(lines[i]);
                std::uint64_t handle = t.size() > 1 ? number(t[1]) : 0;
                // Keyed by handle, so a second symbol with the same handle replaces the first for
                // later loads, though both are replayed during the read.
                m_symbols[handle] = symbol;
                replay(symbol);
                // The commit follows the replay, when the symbol's own lines have been applied. It
                // is done here and not in replay, so load_symbol describes a symbol again without
                // committing it.
                if (!Options(t, 3).flag("nocommit")) m_file_info->commit_sym(handle);
                continue;
            }
            // The type part is offered the line first; what it does not take goes to
            // file_directive, which ignores words it does not know.
            if (m_types.directive(lines, i)) continue;
            file_directive(t);
        }
        return true;
    }

    // Drops what the script described but leaves the counters and the two set values, which
    // get_reader_info_c can still report until the next init.
    void release() override {
        m_symbols.clear();
        m_frames.clear();
        m_lines.clear();
    }

    const char* get_version() override { return "script reader 1"; }
    // Like a reader that trusts its caller: it writes the address it finds
    // without looking at the pointer.
    bool get_func_details(std::uint64_t function, std::uint32_t, std::uint64_t, Debugger::Address* address,
                          std::uint64_t*, std::uint64_t*, std::uint64_t*) override {
        // Details exist for handles the script declared, whether or not the symbol has a "func"
        // line. The address is computed from the handle: 0x10 gives 0x510.
        if (m_symbols.count(function) == 0) return false;
        *address = 0x500 + function;
        return true;
    }

    bool load_symbol(std::uint64_t handle) override {
        // Counted before the lookup, so a request for an unknown handle counts too. The first
        // replay in read_file does not pass through here and is not counted.
        ++m_loads;
        auto it = m_symbols.find(handle);
        if (it == m_symbols.end()) return false;
        replay(it->second);
        return true;
    }
    void set_value_a(std::uint64_t value) override { m_value_a = value; }
    void set_value_b(std::uint64_t value) override { m_value_b = value; }

    // The type calls from here to get_typedef go straight to m_types, which holds the state for
    // the script's type directives.
    bool load_type(std::uint64_t id) override { return m_types.load_type(id); }
    bool load_enumerator(std::uint64_t id, std::uint64_t i) override { return m_types.load_enumerator(id, i); }
    bool load_type_member_a(std::uint64_t id, std::uint64_t i) override { return m_types.load_type_member_a(id, i); }
    bool load_data_member(std::uint64_t id, std::uint64_t i) override { return m_types.load_data_member(id, i); }
    bool load_type_member_b(std::uint64_t id, std::uint64_t i) override { return m_types.load_type_member_b(id, i); }
    bool load_function_parameter(std::uint64_t id, std::uint32_t i) override {
        return m_types.load_function_parameter(id, i);
    }
    std::uint32_t get_num_global_types() override { return m_types.get_num_global_types(); }
    std::uint64_t get_global_type(int i) override { return m_types.get_global_type(i); }
    std::uint32_t get_num_typedefs() override { return m_types.get_num_typedefs(); }
    std::uint64_t get_typedef(int i) override { return m_types.get_typedef(i); }

    // The type part's questions are passed on before data is looked at. For 5, data is both input
    // and output; 1 to 4 copy eight bytes out, and 0 is answered with false.
    bool get_reader_info_c(std::uint32_t what, void* data) override {
        if (what >= 6) return m_types.info(what, data);
        if (!data) return false;
        if (what == 5) return describe_line_table(static_cast<std::uint64_t*>(data));
        std::uint64_t answer = 0;
        switch (what) {
        case 1: answer = m_refills; break;
        case 2: answer = m_loads; break;
        case 3: answer = m_value_a; break;
        case 4: answer = m_value_b; break;
        default: return false;
        }
        std::memcpy(data, &answer, sizeof answer);
        return true;
    }

private:
    // The file reader is selected before the size is asked for, and the string gets its full size
    // before the read writes into it. Empty files and those over 1 MiB are turned down.
    bool read_text(std::string& text) {
        if (!m_globals->set_file_reader(0)) return false;
        std::uint64_t size = m_globals->get_file_size();
        if (size == 0 || size > (1u << 20)) return false;
        text.assign(size, '\0');
        // read_file_data reports failure with a true result, hence the negation.
        return !m_globals->read_file_data(0, size, &text[0]);
    }

    // Every entry returned has at least one word, which is what lets the callers use t[0] without
    // a check. A '#' cuts the line even inside a word, so "flag1 1#on" becomes {"flag1", "1"} and
    // no name or path can contain one.
    static std::vector<Tokens> split_lines(const std::string& text) {
        std::vector<Tokens> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            Tokens tokens;
            std::string word;
            while (words >> word) tokens.push_back(word);
            if (!tokens.empty()) out.push_back(tokens);
        }
        return out;
    }

    ofs::Cofs_string intern(const std::string& text) { return m_file_info->get_string_pool()->intern(text.c_str()); }

    // Takes "kind:value", so "register:5" makes a register location with value 5 over low and
    // high. Without a colon the whole text is the kind and the value is 0. "none", like a kind not
    // listed here, gives a null location.
    ofs::Cofs_location* location(const std::string& description, std::uint64_t low, std::uint64_t high) {
        std::size_t colon = description.find(':');
        std::string kind = description.substr(0, colon);
        std::uint64_t value = colon == std::string::npos ? 0 : number(description.substr(colon + 1));
        if (kind == "address") return m_file_info->create_address_location(value, low, high);
        if (kind == "register") return m_file_info->create_register_location(value, low, high);
        if (kind == "cfa") return m_file_info->create_CFA_based_location(value, low, high);
        if (kind == "const") return m_file_info->create_const_value_location(value, low, high);
        return nullptr;
    }

    // Builds the section but does not add it; the caller chooses between the plain and the load
    // list. Returns null when the server hands out no section.
    ofs::Cofs_section_info* make_section(const Tokens& t) {
        ofs::Cofs_section_info* section = m_globals->create_section_info();
        if (!section) return nullptr;
        Options o(t, 2);
        section->set_name(t.size() > 1 ? t[1].c_str() : "");
        section->set_flags(o.get("flags", 0));
        section->set_load_address(o.get("load", 0));
        // A run address is set only when the script names one, so that leaving it out is not the
        // same as "run=0".
        if (o.has("run")) section->set_run_address(o.get("run", 0));
        section->set_memory_page(static_cast<int>(o.get("page", 0)));
        section->set_attr_0(static_cast<std::uint32_t>(o.get("attr0", 0)));
        section->set_file_offset(o.get("offset", 0));
        // All ones stands for "no size given" and makes install_bytes use the number of bytes.
        if (o.has("data")) install_bytes(*section, o.text("data"), o.has("size") ? o.get("size", 0) : ~0ull);
        // Comes after the data: with no "size=" key this sets again the size install_bytes chose,
        // instead of replacing it with 0.
        section->set_size(o.get("size", section->get_size()));
        // The index is looked up while this line is being read, before the new section is itself
        // added.
        if (o.has("linked"))
            section->set_linked_section(m_file_info->get_section(static_cast<std::uint32_t>(o.get("linked", 0))));
        return section;
    }

    // Hex pairs, "_" allowed between them. The buffer comes from malloc: the
    // server frees unshared bytes with free().
    static void install_bytes(ofs::Cofs_section_info& section, const std::string& hex, std::uint64_t size) {
        std::vector<unsigned char> bytes;
        // Each pass takes one pair; the extra ++i skips its second digit. "01_02f" gives the bytes
        // 01 and 02: the underscore is stepped over and the last digit, having no partner, is
        // dropped.
        for (std::size_t i = 0; i < hex.size(); ++i) {
            if (hex[i] == '_' || i + 1 >= hex.size()) continue;
            bytes.push_back(static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
            ++i;
        }
        if (size == ~0ull) size = bytes.size();
        // The buffer holds the larger of the two sizes. "data=0102 size=4" gives 01 02 00 00, the
        // tail zeroed by calloc, while "size=1" still copies both bytes and reports one. An empty
        // section gets a one-byte buffer, as calloc may return null for zero bytes.
        const std::size_t room = static_cast<std::size_t>(size > bytes.size() ? size : bytes.size());
        unsigned char* buffer = static_cast<unsigned char*>(std::calloc(room ? room : 1, 1));
        if (!buffer) return;
        if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
        // Passing false marks the bytes as unshared, which hands the buffer to the section; it
        // must not be freed or reused here.
        section.set_data(buffer, false);
        section.set_size(size);
    }

    // A plain function the server can call through a pointer. context is the reader that
    // "frame_callback" registered, so the cast must stay in step with the pointer passed there.
    static bool refill(void* context, Debugger::Address address) {
        return static_cast<ScriptReader*>(context)->refill_frame(address);
    }

    bool refill_frame(Debugger::Address address) {
        // Counts each call, including those for an address with no "frame" line, which then return
        // false.
        ++m_refills;
        auto it = m_frames.find(address);
        if (it == m_frames.end()) return false;
        const Frame& frame = it->second;
        for (std::uint64_t a : frame.addresses) m_globals->add_func_address(0, a);
        // Walks the flat list two at a time: {1, 2, 4, 5} is sent as (1, 2) and (4, 5).
        for (std::size_t i = 0; i + 1 < frame.pairs.size(); i += 2)
            m_globals->add_func_address_pair(0, frame.pairs[i], frame.pairs[i + 1]);
        // Without "record=" no frame block is set; "record=0" does set one, with all its fields
        // zero.
        if (!frame.record.empty()) m_globals->set_func_frame_block(record_of(frame.record));
        return true;
    }

    // Words are taken in script order, which is not the order of the field names: w6 and w7 go to
    // d0 and d1, w8 to w10 to q6 to q8, and w11 and w12 to d2 and d3. Missing words are 0, those
    // past the thirteenth are ignored, and the d fields keep the low 32 bits.
    static ofs::Cofs_frame_record record_of(const std::vector<std::uint64_t>& words) {
        std::uint64_t w[13] = {};
        for (std::size_t i = 0; i < words.size() && i < 13; ++i) w[i] = words[i];
        ofs::Cofs_frame_record r;
        r.q0 = w[0];
        r.q1 = w[1];
        r.q2 = w[2];
        r.q3 = w[3];
        r.q4 = w[4];
        r.q5 = w[5];
        r.d0 = static_cast<std::uint32_t>(w[6]);
        r.d1 = static_cast<std::uint32_t>(w[7]);
        r.q6 = w[8];
        r.q7 = w[9];
        r.q8 = w[10];
        r.d2 = static_cast<std::uint32_t>(w[11]);
        r.d3 = static_cast<std::uint32_t>(w[12]);
        return r;
    }

    void file_directive(const Tokens& t) {
        const std::string& d = t[0];
        // A missing number reads as 0, so most directives here need no length check. The branches
        // that use a word as text check the length themselves.
        auto arg = [&](std::size_t i) { return i < t.size() ? number(t[i]) : 0; };
        if (d == "magic")
            m_file_info->set_target_magic(static_cast<std::uint32_t>(arg(1)));
        else if (d == "endian")
            m_file_info->set_target_endian(arg(1) != 0);
        else if (d == "u16attr")
            m_file_info->set_file_u16_attr(static_cast<std::uint16_t>(arg(1)));
        else if (d == "u32attr")
            m_file_info->set_file_u32_attr(static_cast<std::uint32_t>(arg(1)));
        else if (d == "addrattr")
            m_file_info->set_file_address_attr(arg(1));
        else if (d == "flag1")
            m_file_info->set_file_flag1(arg(1) != 0);
        else if (d == "flag2")
            m_file_info->set_file_flag2(arg(1) != 0);
        else if (d == "flag3")
            m_file_info->set_file_flag3(arg(1) != 0);
        else if (d == "charattr" && t.size() > 1)
            m_file_info->set_file_char_attr(t[1][0]);
        else if (d == "reader_number")
            m_file_info->set_reader_number(static_cast<std::uint32_t>(arg(1)));
        else if (d == "property")
            m_globals->set_file_info_property(static_cast<std::uint32_t>(arg(1)));
        else if (d == "file_list_value")
            m_globals->add_file_list_value(arg(1));
        else if (d == "value_and_flag")
            m_file_info->set_file_value_and_flag(arg(1), arg(2) != 0);
        else if (d == "register" && t.size() > 2)
            m_file_info->add_register(arg(1), intern(t[2]));
        else if (d == "page_string1" || d == "page_string2" || d == "page_string3") {
            const char* text = t.size() > 2 ? t[2].c_str() : "";
            int page = static_cast<int>(arg(1));
            if (d == "page_string1") m_file_info->set_page_string1(page, text);
            if (d == "page_string2") m_file_info->set_page_string2(page, text);
            if (d == "page_string3") m_file_info->set_page_string3(page, text);
        } else if (d == "page_value")
            m_file_info->set_page_value(static_cast<int>(arg(1)), static_cast<std::uint32_t>(arg(2)));
        else if (d == "section") {
            if (ofs::Cofs_section_info* s = make_section(t)) m_file_info->add_section(s);
        } else if (d == "load_section") {
            if (ofs::Cofs_section_info* s = make_section(t)) m_file_info->add_load_section(s);
        } else if (d == "code_state") {
            // The script's order is not the call's: "code_state 2 0x100 1" passes address 0x100,
            // state 1 and section index 2.
            m_globals->add_section_code_state(arg(2), static_cast<std::uint32_t>(arg(3)),
                                              static_cast<std::uint32_t>(arg(1)));
        } else if (d == "frame_callback") {
            // this is the context that refill casts back. Frames are looked up when the refill
            // runs, so "frame" lines may come before or after this one.
            m_globals->set_file_info_pair(nullptr, this, &ScriptReader::refill);
        } else if (d == "frame") {
            Options o(t, 2);
            Frame frame;
            frame.addresses = number_list(o.text("addresses"), ',');
            // The lambda's result is a temporary that the range-for keeps alive for the whole
            // loop. Items that do not hold exactly two numbers are dropped: "1:2,3,4:5" leaves {1,
            // 2, 4, 5}.
            for (const std::string& pair : [&] {
                     std::vector<std::string> out;
                     std::istringstream in(o.text("pairs"));
                     std::string item;
                     while (std::getline(in, item, ',')) out.push_back(item);
                     return out;
                 }()) {
                std::vector<std::uint64_t> two = number_list(pair, ':');
                if (two.size() == 2) {
                    frame.pairs.push_back(two[0]);
                    frame.pairs.push_back(two[1]);
                }
            }
            frame.record = number_list(o.text("record"), ',');
            // A later "frame" line for the same address replaces the earlier one whole.
            m_frames[arg(1)] = frame;
        }
    }

    // data[0] is the handle and is left as it was; when the symbol has no line table, nothing is
    // written.
    bool describe_line_table(std::uint64_t* data) {
        auto it = m_lines.find(data[0]);
        if (it == m_lines.end()) return false;
        int start = 0, end = 0;
        it->second->get_starting_and_ending_lnnos(start, end);
        data[1] = static_cast<std::uint64_t>(it->second->get_num_lnnos());
        data[2] = static_cast<std::uint64_t>(it->second->get_num_files());
        // Widened through a signed type, so a negative first line keeps its sign: -1 comes out as
        // 2^64-1.
        data[3] = static_cast<std::uint64_t>(static_cast<std::int64_t>(start));
        return true;
    }

    // Shared by the first read and by load_symbol, so it must give the same result however often
    // it runs for a symbol.
    void replay(const Symbol& symbol) {
        const Tokens& h = symbol.header;
        Options o(h, 3);
        std::uint64_t handle = h.size() > 1 ? number(h[1]) : 0;
        m_handle = handle;
        // The old table goes first, since "line" entries are appended: without this, a symbol with
        // two of them would show four after one reload.
        m_lines.erase(handle);
        std::uint64_t low = o.get("low", 0);
        // With neither key given, the range runs from 0 to the highest 64-bit address.
        std::uint64_t high = o.get("high", ~std::uint64_t(0));
        ofs::Cofs_location* loc = o.has("loc") ? location(o.text("loc"), low, high) : nullptr;
        ofs::Cofs_string mangled = o.has("mangled") ? intern(o.text("mangled")) : ofs::Cofs_string();
        // Must come before the symbol's lines: calls such as set_sym_source_file take no handle
        // and rely on the symbol just added.
        m_globals->add_symbol(handle, intern(h.size() > 2 ? h[2] : std::string()), mangled, o.get("type", 0),
                              static_cast<std::uint32_t>(o.get("section", 0)),
                              static_cast<std::uint32_t>(o.get("class", 0)),
                              static_cast<std::uint32_t>(o.get("subclass", 0)), loc, low, high, o.get("value", 0),
                              o.get("second", 0) != 0);
        for (const Tokens& t : symbol.lines) symbol_directive(t);
    }

    // Runs one line inside a symbol block. Words it does not know, and lines too short for a
    // branch that checks the length, do nothing.
    void symbol_directive(const Tokens& t) {
        const std::string& d = t[0];
        auto arg = [&](std::size_t i) { return i < t.size() ? number(t[i]) : 0; };
        auto str = [&](std::size_t i) { return i < t.size() ? intern(t[i]) : ofs::Cofs_string(); };
        if (d == "range" && t.size() > 3) {
            // The same low and high serve twice, for the location and for the range that holds it:
            // "range 0 0x10 register:5" makes register location 5 over 0 to 0x10 and adds it for
            // those bounds.
            m_globals->add_sym_location_range(arg(1), arg(2), location(t[3], arg(1), arg(2)));
        } else if (d == "clear_locations")
            m_globals->clear_sym_locations();
        else if (d == "source_file")
            m_globals->set_sym_source_file(str(1), str(2));
        else if (d == "own_file")
            m_globals->set_sym_own_file(str(1), str(2));
        else if (d == "own_file_name" && t.size() > 1)
            m_globals->set_sym_own_file_name(t[1].c_str());
        else if (d == "clear_own_file")
            m_globals->clear_sym_own_file();
        else if (d == "file_value") {
            std::uint64_t value = arg(2);
            m_globals->set_sym_file_value(static_cast<std::uint32_t>(arg(1)), value);
        } else if (d == "clear_flag_a")
            m_globals->clear_sym_flag_a();
        else if (d == "counted")
            m_globals->mark_sym_counted();
        else if (d == "flag_c")
            m_globals->set_sym_flag_c();
        else if (d == "func") {
            // This directive has no positional words, so options start at index 1. A bare "func"
            // still sets function information, with 0, false or 0xFFFFFFFF for the keys left out.
            Options o(t, 1);
            auto u32 = [&](const char* key, std::uint64_t fallback) {
                return static_cast<std::uint32_t>(o.get(key, fallback));
            };
            m_globals->set_func_info(u32("attr1", 0), u32("attr2", 0), o.get("mode", 0) != 0, o.get("default", 0) != 0,
                                     u32("first", 0xFFFFFFFF), u32("last", 0xFFFFFFFF), u32("attr6", 0),
                                     o.get("parent", 0), u32("attr3", 0xFFFFFFFF), u32("attr4", 0xFFFFFFFF),
                                     u32("attr5", 0xFFFFFFFF));
        } else if (d == "func_range") {
            ofs::Cofs_address_range range{arg(1), arg(2)};
            m_globals->add_func_range(&range, arg(3), static_cast<std::uint32_t>(arg(4)), nullptr, nullptr);
        } else if (d == "saved_register")
            m_globals->add_saved_register(arg(1), arg(2), arg(3), nullptr);
        else if (d == "branch") {
            std::uint64_t second = arg(3);
            m_globals->add_branch(arg(1), arg(2), second);
        } else if (d == "func_value")
            m_globals->add_func_value(arg(1), arg(2));
        else if (d == "func_flag" && t.size() > 2) {
            if (t[2] == "a") m_globals->set_func_flag_a(arg(1));
            if (t[2] == "b") m_globals->set_func_flag_b(arg(1));
            if (t[2] == "c") m_globals->set_func_flag_c(arg(1));
        } else if (d == "list_value") {
            std::uint64_t value = arg(2);
            m_globals->add_func_list_value(arg(1), value);
        } else if (d == "list_value_b")
            m_globals->add_func_list_value_b(arg(1), arg(2));
        else if (d == "address_entry")
            m_globals->set_func_address_entry(arg(1), arg(2), arg(3));
        else if (d == "priority") {
            // number wraps a minus sign into the unsigned range, and the signed cast brings it
            // back: "-2" is read as 2^64-2 and passed as -2.
            m_globals->insert_func_entry_by_priority(arg(1), arg(2),
                                                     static_cast<int>(static_cast<std::int64_t>(arg(3))));
        } else if (d == "func_address")
            m_globals->add_func_address(arg(1), arg(2));
        else if (d == "func_pair")
            m_globals->add_func_address_pair(arg(1), arg(2), arg(3));
        else if (d == "line" && t.size() > 2) {
            // A reference into the map, so the reset below stores the new table there. The table
            // is made at the first "line" entry; a symbol without one has no table and
            // describe_line_table returns false for it.
            std::unique_ptr<ofs::Clnno>& table = m_lines[m_handle];
            if (!table) {
                table.reset(new ofs::Clnno());
                table->set_ofs_sym(m_handle);
            }
            // A missing column is passed as 0, and a missing file or directory as a default
            // string.
            table->add_lnno(static_cast<int>(arg(1)), arg(2), static_cast<int>(arg(3)), str(4), str(5));
        } else if (d == "frame_record" && t.size() > 1)
            m_globals->set_func_frame_block(record_of(number_list(t[1], ',')));
    }

    ofs::Cofs_globals* m_globals = nullptr;
    ofs::Cofs_file_info* m_file_info = nullptr;
    ofs_script::ScriptTypes m_types;
    // Filled by read_file and read by load_symbol and get_func_details; release empties it.
    std::map<std::uint64_t, Symbol> m_symbols;
    std::map<std::uint64_t, Frame> m_frames;
    // Owned by the reader and keyed by symbol handle; each is rebuilt when its symbol is replayed.
    std::map<std::uint64_t, std::unique_ptr<ofs::Clnno>> m_lines;
    // The symbol being replayed, set by replay so that "line" directives, which carry no handle,
    // find their table.
    std::uint64_t m_handle = 0;
    std::uint64_t m_refills = 0;
    std::uint64_t m_loads = 0;
    std::uint64_t m_value_a = 0;
    std::uint64_t m_value_b = 0;
};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name, and the visibility
// attribute exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    // Built on the first call and returned by every later one. It has static storage, so the
    // caller must not delete it, and state from an earlier use lasts until init clears it.
    static ScriptReader reader;
    return &reader;
}
