// Names built to make a decoding slow or its text huge, one per known way of
// doing it. The table test checks what each gives and that the text stays
// bounded; the demangling benchmark times each of them against the bound.
#pragma once

#include <string>
#include <vector>

namespace ofs_test {

enum class Hostile_kind {
    ia64,    // a "_Z" name through the IA-64 front end
    native,  // a name through the native front end
    clause,  // a decoded text whose " [with ...]" clause is expanded
};

struct Hostile_input {
    const char* label;
    Hostile_kind kind;
    std::string input;
};

inline std::string hostile_repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// "S_", "S0_", ... "SA_", ...: the back reference to entry `i`.
inline std::string hostile_substitution(int i) {
    if (i == 0) return "S_";
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string seq;
    for (int v = i - 1;; v /= 36) {
        seq.insert(seq.begin(), digits[v % 36]);
        if (v < 36) break;
    }
    return "S" + seq + "_";
}

// `head` followed by template argument lists of two references each to the
// entry before, for as many levels as fit in `max_length` characters: each
// level doubles the text of the one before.
inline std::string hostile_doubling_chain(std::string head, int first, std::size_t max_length) {
    for (int i = first;; ++i) {
        const std::string level =
            hostile_substitution(i) + "I" + hostile_substitution(i + 1) + hostile_substitution(i + 1) + "E";
        if (head.size() + level.size() > max_length) return head;
        head += level;
    }
}

inline std::vector<Hostile_input> hostile_inputs() {
    std::vector<Hostile_input> rows;
    // A conversion operator sends the decoder through a second reading of the
    // whole name; nested function types make both readings exponential.
    for (int k : {18, 26})
        rows.push_back({k == 18 ? "conversion, 18 nested function types" : "conversion, 26 nested function types",
                        Hostile_kind::ia64, "_ZN1AcviE" + hostile_repeat("PFv", k) + "i" + hostile_repeat("E", k)});
    // The second reading with a chain of references that doubles per level.
    rows.push_back({"conversion, doubling references", Hostile_kind::ia64,
                    hostile_doubling_chain("_ZN1AcviE2XA2XBIS0_S0_E", 1, 254)});
    // A doubling chain in a plain function name.
    rows.push_back({"doubling references", Hostile_kind::ia64, hostile_doubling_chain("_Z1f1A1BIS_S_E", 1, 223)});
    // Function types whose parameters repeat nine at a time, a few levels
    // deep: short, but each level multiplies the work of the one inside.
    std::string t = "i";
    for (int level = 0; level < 4; ++level) t = "PFiiiiiiii" + t + "N99N99_v";
    rows.push_back({"native repeated parameters", Hostile_kind::native, "f__F" + t});
    // A clause of 20 000 entries.
    std::string text = "f<";
    std::string clause = " [with ";
    for (int i = 1; i <= 20000; ++i) {
        const std::string p = "T" + std::to_string(i);
        text += (i > 1 ? ", " : "") + p;
        clause += (i > 1 ? ", " : "") + p + "=int";
    }
    rows.push_back({"clause of 20000 entries", Hostile_kind::clause, text + ">()" + clause + "]"});
    return rows;
}

}  // namespace ofs_test
