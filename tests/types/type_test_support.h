// A type package over a host made by the test: a string pool of its own, the
// two file flags, and a reader whose load_type runs what the test put under
// each id.
#pragma once

#include "fileio/string_pool.h"
#include "support/null_reader.h"
#include "types/type_host.h"
#include "types/type_pkg_impl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ofs_test {

class TableReader final : public NullReader {
public:
    using Load = std::function<bool(ofs::TYPE_PKG&)>;
    bool load_type(std::uint64_t id) override {
        loads.push_back(id);
        if (!package) return false;
        auto it = types.find(id);
        if (it != types.end()) return it->second(*package);
        return any ? any(*package, id) : false;
    }
    // Member answers by type id, in index order: each calls the setter (or
    // nothing) and the reader answers true; past the end it answers false.
    using Answer = std::function<void(ofs::TYPE_PKG&)>;
    using Answers = std::map<std::uint64_t, std::vector<Answer>>;
    bool answer(Answers& answers, std::uint64_t id, std::uint64_t index) {
        auto it = answers.find(id);
        if (!package || it == answers.end() || index >= it->second.size()) return false;
        it->second[static_cast<std::size_t>(index)](*package);
        return true;
    }
    bool load_enumerator(std::uint64_t id, std::uint64_t index) override {
        if (endless_enumerators && package) {
            package->set_enumerator(ofs::Cofs_string(), static_cast<std::uint32_t>(index));
            return true;
        }
        return answer(enumerators, id, index);
    }
    bool load_type_member_a(std::uint64_t id, std::uint64_t index) override { return answer(members_a, id, index); }
    bool load_data_member(std::uint64_t id, std::uint64_t index) override { return answer(data_members, id, index); }
    bool load_type_member_b(std::uint64_t id, std::uint64_t index) override { return answer(members_b, id, index); }
    bool load_function_parameter(std::uint64_t id, std::uint32_t index) override {
        return answer(parameters, id, index);
    }
    std::uint32_t get_num_global_types() override { return reader_global_count; }
    std::uint64_t get_global_type(int i) override { return 0x9000 + static_cast<std::uint64_t>(i); }
    std::uint32_t get_num_typedefs() override { return reader_typedef_count; }
    std::uint64_t get_typedef(int i) override { return 0xA000 + static_cast<std::uint64_t>(i); }
    std::size_t loads_of(std::uint64_t id) const {
        std::size_t n = 0;
        for (std::uint64_t l : loads) n += l == id;
        return n;
    }

    ofs::TYPE_PKG* package = nullptr;
    std::map<std::uint64_t, Load> types;
    // For ids without an entry of their own.
    std::function<bool(ofs::TYPE_PKG&, std::uint64_t)> any;
    std::vector<std::uint64_t> loads;
    Answers enumerators, members_a, data_members, members_b, parameters;
    // Answers every enumerator index, as a broken reader might.
    bool endless_enumerators = false;
    std::uint32_t reader_global_count = 0;
    std::uint32_t reader_typedef_count = 0;
};

class TableHost final : public ofs::Ctype_package_host {
public:
    ofs::Cofs_target_reader_interface* reader() override { return the_reader; }
    ofs::Cofs_string_pool* string_pool() override { return &pool; }
    const Logging::ILoggerContext* logger_context() override { return nullptr; }
    bool file_flag1() override { return flag1; }
    bool file_flag3() override { return flag3; }

    ofs::Cofs_target_reader_interface* the_reader = nullptr;
    ofs::Cofs_string_pool_impl pool;
    bool flag1 = false;
    bool flag3 = false;
};

// Builds packages; the host (and its pool) is owned by the package.
struct PackageMaker {
    TableReader reader;
    TableHost* host = nullptr;

    std::unique_ptr<ofs::OFSTypePkgImpl> make(std::uint32_t magic, bool enhanced = false, bool flag1 = false,
                                              bool flag3 = false) {
        std::unique_ptr<TableHost> h(new TableHost());
        h->the_reader = &reader;
        h->flag1 = flag1;
        h->flag3 = flag3;
        host = h.get();
        std::unique_ptr<ofs::OFSTypePkgImpl> package(new ofs::OFSTypePkgImpl(magic, enhanced ? 1 : 0, std::move(h)));
        reader.package = package.get();
        return package;
    }
    ofs::Cofs_string name(const char* text) { return host->pool.intern(text); }
    // A loader that builds with f and answers true.
    template <typename F>
    void on(std::uint64_t id, F f) {
        reader.types[id] = [f](ofs::TYPE_PKG& p) {
            f(p);
            return true;
        };
    }
};

}  // namespace ofs_test
