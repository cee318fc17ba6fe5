// libFuzzer target for the demangler front end. The first byte chooses the
// scheme, full_decode and whether the 256-character limit applies; the rest
// up to the first NUL is the name. A decoding must not crash, read outside
// its input or run away, must give the same text every time, must finish
// within the time bound and must not give a text past the output bound.
#include "demangle/decoder.h"
#include "demangle/decoder_common.h"
#include "demangle/demangler.h"
#include "fileio/string_pool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Any name is answered in 5 ms by an optimised build. The fuzzing build
// runs under the address and undefined-behaviour checks, which make the
// decoders some twenty times slower, so its bound is wider; the variable
// OFS_FUZZ_TIME_BOUND_MS sets another.
double time_bound_ms() {
    static const double bound = [] {
        if (const char* text = std::getenv("OFS_FUZZ_TIME_BOUND_MS")) return std::atof(text);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
        return 5.0 * 30;
#endif
#endif
        return 5.0;
    }();
    return bound;
}

// The calling thread's processor time: other work on a loaded machine does
// not count against the decoding, as wall-clock time would.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Decodes through the front end and aborts when it took too long or gave
// too long a text.
void demangle_bounded(ofs::Cofs_demangler_impl& demangler, ofs::Cofs_string& out, const std::string& name,
                      bool full_decode, unsigned max_len) {
    const double start = thread_cpu_ms();
    demangler.demangle(out, name.c_str(), full_decode, max_len);
    const double ms = thread_cpu_ms() - start;
    if (ms > time_bound_ms()) {
        std::fprintf(stderr, "decoding took %.1f ms (bound %.1f ms)\n", ms, time_bound_ms());
        std::abort();
    }
    if (!out.is_null() && std::strlen(out.c_str()) > ofs::decode_output_limit) {
        std::fprintf(stderr, "text past the output bound\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    name.resize(std::strlen(name.c_str()));

    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode((mode & 1) != 0);
    const bool full_decode = (mode & 2) != 0;
    const unsigned max_len = (mode & 4) != 0 ? 256 : 0;

    ofs::Cofs_string first, second;
    demangle_bounded(demangler, first, name, full_decode, max_len);
    demangle_bounded(demangler, second, name, full_decode, max_len);
    // Equal texts of one pool give equal handles.
    if (first != second) std::abort();
    if (!first.is_null() && std::strlen(first.c_str()) == 0) std::abort();

    // A front end bound to the pool interface alone (the pool then measures
    // each text itself) gives the same text as one handing lengths on.
    ofs::Cofs_string_pool_impl other_pool;
    ofs::Cofs_demangler_impl through_interface(static_cast<ofs::Cofs_string_pool*>(&other_pool));
    through_interface.set_ia64_mode((mode & 1) != 0);
    ofs::Cofs_string third;
    demangle_bounded(through_interface, third, name, full_decode, max_len);
    if (first.is_null() != third.is_null()) std::abort();
    if (!first.is_null() && std::strcmp(first.c_str(), third.c_str()) != 0) std::abort();

    // The IA-64 decoder's buffer contract: a text that fits in a large
    // buffer fits in exactly its required size, overflows one byte less with
    // the same required size, and leaves that buffer holding its beginning.
    if ((mode & 1) != 0) {
        auto decode = [&](std::size_t out_size, std::string* text, std::uint32_t* overflow) {
            std::vector<char> work(name.begin(), name.end());
            work.push_back('\0');
            work.push_back('\0');
            std::vector<char> out(out_size);
            std::uint32_t error = 0;
            std::size_t required = 0;
            ofs::decode_ia64_name(work.data(), out.data(), out_size, &error, overflow, &required, full_decode);
            if (*overflow != 0 && error == 0) std::abort();
            if (out_size != 0 && (error == 0 || *overflow != 0))
                text->assign(out.data(), strnlen(out.data(), out_size));
            return error == 0 ? required : (*overflow != 0 ? required : 0);
        };
        std::string whole, exact, cut;
        std::uint32_t overflow = 0;
        const std::size_t required = decode(1 << 16, &whole, &overflow);
        if (required > ofs::decode_output_limit + 1) std::abort();
        if (required != 0 && overflow == 0) {
            if (required != whole.size() + 1) std::abort();
            if (decode(required, &exact, &overflow) != required || overflow != 0 || exact != whole) std::abort();
            if (decode(required - 1, &cut, &overflow) != required || overflow == 0) std::abort();
            if (cut != whole.substr(0, required - 2)) std::abort();
        }
    }
    return 0;
}
