// Cross-check on real names: the "_Z" names of an object file compiled at
// build time (tests/demangle/ia64_corpus_names.cc) decoded by us and by the
// C++ runtime's demangler, compared after normalising the differences that
// this decoder makes on purpose.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ia64_test_support.h"

using ofs_test::ia64_decode;

namespace {

// The search resumes behind the inserted text, so a replacement that contains its own pattern
// ("::string" to "::string literal") is applied once and the loop ends. The pattern must not be
// empty, as an empty one matches everywhere.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Blank placement, "> >", and where "const" stands are not compared; the
// number of qualifiers is.
std::string common_form(std::string s) {
    static const std::regex qualifier("\\b(const|volatile|restrict)\\b");
    std::string counted;
    // Collects the first letter of each qualifier. Both "const int &" and "int const&" end up as
    // "int& #c", while a lost const still shows as a difference.
    for (std::sregex_iterator it(s.begin(), s.end(), qualifier), end; it != end; ++it) counted += (*it)[1].str()[0];
    s = std::regex_replace(s, qualifier, "");
    std::string out;
    for (char ch : s)
        if (ch != ' ') out += ch;
    // Blanks are gone by now, so the patterns are written without them, and "> >" has already
    // become ">>".
    replace_all(out, "std::basic_string<char,std::char_traits<char>,std::allocator<char>>", "std::string");
    replace_all(out, "std::basic_istream<char,std::char_traits<char>>", "std::istream");
    replace_all(out, "std::basic_ostream<char,std::char_traits<char>>", "std::ostream");
    replace_all(out, "std::basic_iostream<char,std::char_traits<char>>", "std::iostream");
    std::sort(counted.begin(), counted.end());
    return out + " #" + counted;
}

// Our phrases and bracketed forms in the runtime's words.
std::string ours_in_their_words(std::string s) {
    static const std::pair<const char*, const char*> phrases[] = {
        {"Virtual function table for ", "vtable for "},
        {"Virtual table table for ", "VTT for "},
        {"Typeinfo name for ", "typeinfo name for "},
        {"Typeinfo for ", "typeinfo for "},
        {"Initialization guard variable for ", "guard variable for "},
        {"Thread-local initialization routine for ", "TLS init function for "},
        {"Thread-local wrapper routine for ", "TLS wrapper function for "},
        {"<unnamed>", "(anonymous namespace)"},
        {"std::nullptr_t", "decltype(nullptr)"},
        {"::string", "::string literal"},
    };
    for (const auto& p : phrases) replace_all(s, p.first, p.second);
    static const std::regex structor(" \\[(deleting|subobject|allocating|static|delegation)\\]");
    static const std::regex lambda("\\[lambda\\((.*?)\\) \\(instance (\\d+)\\)\\]");
    static const std::regex unnamed("\\[unnamed type \\(instance (\\d+)\\)\\]");
    static const std::regex default_arg("\\[default argument (\\d+) \\(from end\\)\\]");
    static const std::regex instance(" \\(instance \\d+\\)");
    s = std::regex_replace(s, structor, "");
    s = std::regex_replace(s, lambda, "{lambda($1)#$2}");
    s = std::regex_replace(s, unnamed, "{unnamed type#$1}");
    s = std::regex_replace(s, default_arg, "{default arg#$1}");
    // This must come last. A lambda's own " (instance 2)" matches the pattern too, and stripping
    // it earlier would lose the number that "[lambda(int) (instance 2)]" needs to become
    // "{lambda(int)#2}".
    s = std::regex_replace(s, instance, "");
    return s;
}

// The classes of names that this decoder prints differently by design or
// does not accept.
bool excluded(const std::string& mangled, const std::string& theirs, const std::string& ours) {
    static const std::regex rejected(
        "^_ZL|[a-z0-9_]L[0-9]|^_ZT[hvcC]|^_ZGR|^_ZGT|Dv|DF|Do|Dx|Dw|CI[0-9]|(C[45]|D[3-68])[EIB]|"  // not accepted
        "U[0-9]+__vector|U[0-9]+__cl_vector");                                                      // vendor forms
    // We print a reference to a template parameter as T1 where the runtime prints the argument, so
    // "void f<int>(T1)" could not equal "void f<int>(int)".
    static const std::regex template_param_reference("\\bT\\d+\\b");
    static const std::regex literal_or_expression(
        "param#|decltype\\(|typeof\\(|sizeof|alignof|nullptr\\b|\\((bool|char|int|unsigned|long|short|signed|"
        "float|double|wchar_t|char16_t|char32_t|unsigned int|unsigned long)\\)-?[0-9]");
    if (std::regex_search(mangled, rejected)) return true;
    if (theirs.find("thunk") != std::string::npos || theirs.find("construction vtable") != std::string::npos)
        return true;
    if (std::regex_search(ours, template_param_reference)) return true;
    if (std::regex_search(ours, literal_or_expression)) return true;
    return false;
}

#ifdef OFS_IA64_CORPUS_NAMES
std::vector<std::string> corpus_names() {
    std::vector<std::string> names;
    std::ifstream in(OFS_IA64_CORPUS_NAMES);
    std::string line;
    while (std::getline(in, line)) {
        // Takes the text up to the first blank; a line without one is used whole, because find()
        // then returns npos.
        std::string name = line.substr(0, line.find(' '));
        if (name.compare(0, 2, "_Z") == 0 && (names.empty() || names.back() != name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // unique() removes only neighbouring duplicates, so it relies on the sort above. A list that
    // cannot be opened gives an empty vector, which the size check in the test turns into a
    // failure.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TEST(Ia64CrossCheck, RealNamesMatchTheRuntimeDemangler) {
    const std::vector<std::string> names = corpus_names();
    ASSERT_GT(names.size(), 500u) << "corpus list " << OFS_IA64_CORPUS_NAMES;
    size_t compared = 0, matched = 0, skipped = 0, we_failed = 0;
    std::vector<std::string> report;
    for (const std::string& name : names) {
        int status = 0;
        // With a null buffer the runtime allocates the result with malloc and the caller owns it,
        // so both paths below free it.
        char* theirs_raw = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        if (status != 0 || theirs_raw == nullptr) {
            std::free(theirs_raw);
            ++skipped;
            continue;
        }
        const std::string theirs(theirs_raw);
        std::free(theirs_raw);
        auto r = ia64_decode(name);
        if (excluded(name, theirs, r.text)) {
            ++skipped;
            continue;
        }
        // A name that we fail to decode is counted here before the error is looked at, so it
        // lowers the matched share instead of dropping out.
        ++compared;
        if (r.error != 0) {
            ++we_failed;
            report.push_back("failed: " + name);
            continue;
        }
        if (common_form(ours_in_their_words(r.text)) == common_form(theirs)) {
            ++matched;
        } else {
            report.push_back(name + "\n    ours:   " + r.text + "\n    theirs: " + theirs);
        }
    }
    const double share = compared != 0 ? static_cast<double>(matched) / static_cast<double>(compared) : 0.0;
    std::printf("[ cross-check ] %zu names, %zu compared, %zu matched (%.1f%%), %zu failed, %zu excluded\n",
                names.size(), compared, matched, 100.0 * share, we_failed, skipped);
    for (size_t i = 0; i < report.size() && i < (std::getenv("OFS_IA64_CROSSCHECK_ALL") ? report.size() : 40); ++i)
        std::printf("  %s\n", report[i].c_str());
    EXPECT_GT(compared, names.size() / 2);
    // The share is taken over compared names only: of 300, at most 9 may fail or differ. The check
    // above keeps it meaningful by requiring that more than half of the list was compared; with
    // nothing compared the share is 0.
    EXPECT_GE(share, 0.97);
}
#else
// The same test name exists in both builds, so a build without the corpus shows a skipped test
// rather than none.
TEST(Ia64CrossCheck, RealNamesMatchTheRuntimeDemangler) { GTEST_SKIP() << "no nm: the corpus was not built"; }
#endif

}  // namespace
