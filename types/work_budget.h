// The work one operation of the package may do. Type graphs come from a
// plug-in: a graph can be small and still describe an exponential amount of
// work (a type built over two copies of the next, twenty levels deep), or
// chains longer than any program has. The outermost operation (the host's
// call, or a reader's call outside any query) starts a fresh budget; every
// operation it reaches, the reader's callbacks included, spends from it.
// Once it is spent, loads fail and printing stops, so the operation ends
// soon with the neutral or truncated answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofs {

class Cwork_budget {
public:
    // Far above what a real type costs (a struct of 20 000 members, each a
    // few levels deep, makes some 10^5 reader asks and part calls), and
    // reached by a hostile graph within some tens of milliseconds.
    static constexpr std::uint32_t k_max_reader_asks = 1u << 18;
    static constexpr std::uint32_t k_max_part_calls = 1u << 17;
    // Characters of text that the prints of one operation produce.
    static constexpr std::uint64_t k_max_text = 1u << 25;

    // The scope of one operation; the outermost one starts a fresh budget.
    class Scope {
    public:
        explicit Scope(Cwork_budget& budget) : budget(budget) {
            if (budget.depth++ == 0) budget.reset();
        }
        ~Scope() { --budget.depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Cwork_budget& budget;
    };

    // An outermost operation that works on many types in turn (the names
    // of the type index) gives each its own budget.
    void renew_if_outermost() {
        if (depth == 1) reset();
    }
    // False (and the budget spent) when no ask is left. Outside any
    // operation (the package's own parts called directly) nothing is counted.
    bool take_reader_ask() { return take(reader_asks, k_max_reader_asks); }
    bool take_part_call() { return take(part_calls, k_max_part_calls); }
    void charge_text(std::size_t characters) {
        if (depth == 0) return;
        text += characters;
        if (text > k_max_text) exhausted = true;
    }
    bool spent() const { return exhausted; }
    // One recursion message per operation is enough.
    bool first_recursion_message() {
        if (recursion_logged) return false;
        recursion_logged = true;
        return true;
    }

private:
    bool take(std::uint32_t& used, std::uint32_t most) {
        if (depth == 0) return true;
        if (exhausted || used >= most) {
            exhausted = true;
            return false;
        }
        ++used;
        return true;
    }
    void reset() {
        reader_asks = 0;
        part_calls = 0;
        text = 0;
        exhausted = false;
        recursion_logged = false;
    }

    std::uint32_t depth = 0;
    std::uint32_t reader_asks = 0;
    std::uint32_t part_calls = 0;
    std::uint64_t text = 0;
    bool exhausted = false;
    bool recursion_logged = false;
};

}  // namespace ofs
