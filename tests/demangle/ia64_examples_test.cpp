// Mangled -> demangled tables of the IA-64 decoder, one table per production.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "demangle/decode_driver.h"
#include "ia64_test_support.h"

using ofs_test::ia64_decode;

namespace {

// Holds bare pointers and owns nothing, so the strings behind a row must outlive its use. Literals
// do; expect_arguments() has to keep its built strings alive itself.
struct Row {
    const char* mangled;
    const char* demangled;
};

// The required size counts the terminating null, so "f()" asks for 4. The EXPECT checks do not
// stop the loop, and one bad row leaves the rest still tested.
void expect_rows(const std::vector<Row>& rows, int full_decode = 1) {
    for (const Row& row : rows) {
        auto r = ia64_decode(row.mangled, full_decode);
        EXPECT_EQ(r.error, 0u) << row.mangled;
        EXPECT_EQ(r.overflow, 0u) << row.mangled;
        EXPECT_EQ(r.text, row.demangled) << row.mangled;
        EXPECT_EQ(r.required, std::string(row.demangled).size() + 1) << row.mangled;
    }
}

void expect_failures(const std::vector<const char*>& names) {
    for (const char* name : names) {
        auto r = ia64_decode(name);
        EXPECT_NE(r.error, 0u) << name << " gave " << r.buffer;
    }
}

// Input without "_Z" is read as a bare type. Template parameters are numbered from T_, which
// prints as T1, so "T0_" gives T2.
TEST(Ia64Examples, EntryDecodesNamesAndBareTypes) {
    expect_rows({
        {"_Z1fv", "f()"},
        {"_ZN1A1fEv", "A::f()"},
        {"i", "int"},
        {"PKc", "const char *"},
        {"PFviE", "void (*)(int)"},
        {"T0_", "T2"},
        {"M1Ai", "int A::*"},
        {"M1AFviE", "void (A::*)(int)"},
    });
    // The whole input must be used up: the trailing "1" and "E" fail names that are complete
    // without them. An empty name, a lone "_Z" and an unclosed N fail as well.
    expect_failures({"_ZN1A1fEv1", "_Z", "", "_Z1fvE", "_ZN1A"});
}

// Two argument lists follow T_. The first, "IiE", belongs to the target type and gives T1<int>;
// the second, "IcE", belongs to the operator itself.
TEST(Ia64Examples, ConversionOperatorRetriesWithTemplateArgumentsOnItsType) {
    expect_rows({
        {"_ZN1AcvT_IiEIcEEv", "A::operator T1<int><char>()"},
        {"_ZN1AcviEv", "A::operator int()"},
    });
}

// The retry reads a conversion operator's type again; literals inside it
// print exactly as in the first attempt (most significant byte first).
TEST(Ia64Examples, RetryDoesNotChangeHowFloatLiteralsPrint) {
    // The second row guards the digit order. Read from the most significant byte, 0000803f is a
    // tiny denormal, 4.6006e-41; read the other way round it would be 3f800000 and print as 1.0.
    expect_rows({
        {"_ZN1AcvT_ILf3f800000EEIcEEv", "A::operator T1<(float)1.0><char>()"},
        {"_ZN1AcvT_ILf0000803fEEIcEEv", "A::operator T1<(float)4.6006e-41><char>()"},
        {"_ZN1AcvT_ILd3ff0000000000000EEIcEEv", "A::operator T1<(double)1.0><char>()"},
    });
}

// A lone v means an empty parameter list, but after another parameter it prints as void. In
// "_Z1fIiEvT_" the v is the return type, which template functions carry. A constructor template
// has none, so in "_ZN1AC1IiEET_" the T_ is already the first parameter.
TEST(Ia64Examples, EncodingsPrintReturnTypeNameParametersAndSuffixes) {
    expect_rows({
        {"_Z1fz", "f(...)"},
        {"_Z1fiz", "f(int, ...)"},
        {"_Z1fiv", "f(int, void)"},
        {"_ZNK1A1fEv", "A::f() const"},
        {"_ZNVK1A1fEv", "A::f() const volatile"},
        {"_ZNR1A1fEv", "A::f() &"},
        {"_ZNO1A1fEv", "A::f() &&"},
        {"_ZN1AC2Ev", "A::A() [subobject]"},
        {"_ZN1AD0Ev", "A::~A() [deleting]"},
        {"_ZN1AC1Ev", "A::A()"},
        {"_ZN1AC3Ev", "A::A() [allocating]"},
        {"_ZN1AC8Ev", "A::A() [static]"},
        {"_ZN1AD9Ev", "A::~A() [delegation]"},
        {"_ZN1AD2Ev", "A::~A() [subobject]"},
        {"_ZN1A1xE", "A::x"},
        {"_ZSt4cout", "std::cout"},
        {"_ZN1A1fEQN1B1gEv", "A::f [overriding B::g] ()"},
        {"_ZN1A1fIiEEvT_", "void A::f<int>(T1)"},
        {"_ZN1AC1IiEET_", "A::A<int>(T1)"},
        {"_Z1fIiEvT_", "void f<int>(T1)"},
    });
    // Nothing may follow the ellipsis z, so "zi" fails, as do a stray underscore after the
    // parameters and a second E.
    expect_failures({"_Z1fIiEvv_", "_Z1fzi", "_ZN1A1fEE"});
}

// With the flag at 0 the qualifiers and the constructor label still print; only the return type
// and the parameter list go.
TEST(Ia64Examples, WithoutFullDecodeNeitherReturnTypeNorParametersPrint) {
    expect_rows(
        {
            {"_Z1fIiEvT_", "f<int>"},
            {"_ZNK1A1fEv", "A::f const"},
            {"_ZNR1A1fEv", "A::f &"},
            {"_ZN1AC2Ev", "A::A [subobject]"},
            {"_Z1fv", "f"},
            // A local name's enclosing function always prints in full.
            {"_ZZ1fvE1x", "f()::x"},
        },
        0);
}

// Constructors and destructors take the last component's name without its arguments, so "SaIcE"
// followed by C1 prints allocator. Successive B tags are gathered into one bracket. Unnamed types
// count from "Ut_" as instance 1, and a number n means n + 2, so "Ut3_" is instance 5.
TEST(Ia64Examples, NestedNamesAndTheirSpecialComponents) {
    expect_rows({
        {"_ZN1A1B1CE", "A::B::C"},
        {"_ZN1AIiE1xE", "A<int>::x"},
        {"_ZNSt3foo3barE", "std::foo::bar"},
        {"_ZN1AD1Ev", "A::~A()"},
        {"_ZN1AD7Ev", "A::!A()"},
        {"_ZNSaIcEC1Ev", "std::allocator<char>::allocator()"},
        {"_ZNSt9allocatorIcEC1Ev", "std::allocator<char>::allocator()"},
        {"_ZNT_1fEv", "T1::f()"},
        {"_ZNDtfp_E1fEv", "decltype(param#1)::f()"},
        {"_ZN12_GLOBAL__N_11fEv", "<unnamed>::f()"},
        {"_ZN17_INTERNAL_3_abc_x1fEv", "[local to abc]::f()"},
        {"_ZN12_INTERNALxyz1fEv", "[local to _INTERNALxyz]::f()"},
        {"_Z4$foov", "$foo()"},
        {"_ZN1A1fB3fooB3barEv", "A::f[abi:foo,bar]()"},
        {"_ZN1AUt_E", "A::[unnamed type (instance 1)]"},
        {"_ZN1AUt3_E", "A::[unnamed type (instance 5)]"},
        {"_ZN1A1BMUlvE_E", "A::B::[lambda() (instance 1)]"},
    });
    // Among these, "_ZNC1Ev" has no class to take the constructor's name from, "_INTERNAL_9_"
    // gives a length larger than what is left of its identifier, and "_Z3fo" announces three
    // characters but has two.
    expect_failures({"_ZN1AC4Ev", "_ZN1AC5Ev", "_ZN1AD3Ev", "_ZNC1Ev", "_ZN17_INTERNAL_9_abc_x1fEv", "_ZN1A3f.oEv",
                     "_ZL1fv", "_ZSa", "_ZN1A1fB0_Ev", "_ZN1AUtn1_E", "_ZN1AUa_E", "_ZN1A1fB3fo", "_Z3fo"});
}

// A missing discriminator prints nothing, "_0" means instance 2 and "__12_" means 14, always two
// more than the number. Default arguments count from the last parameter: "d_" is 1 and "d0_" is 2.
TEST(Ia64Examples, LocalNamesDiscriminatorsDefaultArgumentsAndClosures) {
    expect_rows({
        {"_ZZ1fvE1x", "f()::x"},
        {"_ZZ1fvE1x_0", "f()::x (instance 2)"},
        {"_ZZ1fvE1x__12_", "f()::x (instance 14)"},
        {"_ZZ1fvEs", "f()::string"},
        {"_ZZ1fiEd_1x", "f(int)::[default argument 1 (from end)]::x"},
        {"_ZZ1fiEd0_1x", "f(int)::[default argument 2 (from end)]::x"},
        {"_ZZ1gvENKUlvE_clEv", "g()::[lambda() (instance 1)]::operator ()() const"},
        {"_ZZ1gvENKUliE0_clEi", "g()::[lambda(int) (instance 2)]::operator ()(int) const"},
    });
    // An E must separate the function from its local entity, which "_ZZ1fv1x" lacks. Negative
    // numbers fail both as discriminators and as default argument positions.
    expect_failures({"_ZZ1fvE1x_", "_ZZ1fvE1x_a", "_ZZ1fvE1x__n1_", "_ZZ1fv1x", "_ZZ1fvEdn1_1x", "_ZZ1gvEUlE_"});
}

// Entries are numbered in the order they are completed. In the swap row S_ is std::swap, S0_ is T1
// and S1_ is "T1 &". In the last row S_ is std::vector, S0_ the allocator and S1_ the whole vector
// type.
TEST(Ia64Examples, SubstitutionsAndStandardAbbreviations) {
    expect_rows({
        {"_ZSt4swapIiEvRT_S1_", "void std::swap<int>(T1 &, T1 &)"},
        {"_ZN1AIiE1fENS0_1BE", "A<int>::f(A<int>::B)"},
        {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<int, std::allocator<int>>::push_back(const int &)"},
        {"_Z1fSs", "f(std::basic_string<char, std::char_traits<char>, std::allocator<char>>)"},
        {"_Z1fSaIcE", "f(std::allocator<char>)"},
        {"_Z1fSb", "f(std::basic_string)"},
        {"_Z1fSx", "f()"},
        {"_ZN1AplERKS_", "A::operator +(const A&)"},
        {"_Z1fPFviEPS_", "f(void (*)(int), void (*)(int))"},
        {"_Z1fPKcS0_", "f(const char *, const char *)"},
        // A template-id built on a substitution is a candidate of its own.
        {"_ZNSaIiEC1ERKS_", "std::allocator<int>::allocator(const std::allocator<int>&)"},
        {"_ZNSt6vectorIiSaIiEE4swapERS1_",
         "std::vector<int, std::allocator<int>>::swap(std::vector<int, std::allocator<int>>&)"},
    });
    // A plain function name such as f records no entry, so "S_" directly after it has nothing to
    // refer to.
    expect_failures({"_ZS_IcE", "_Z1fS_", "_Z1fiS0_", "_Z1fiSa_", "_Z1fiS"});
}

// A reference's sequence id counts in base 36 (digits, then capital
// letters) from "S_" for the first entry: f(t0, ..., t39, tK) with the
// reference naming the class tK.
TEST(Ia64Examples, SequenceIdsCountInBaseThirtySix) {
    std::string mangled = "_Z1f";
    std::string params;
    for (int i = 0; i < 40; ++i) {
        // Each new class name records one entry, so the class t<i> sits at index i. The length
        // prefix covers the "t" as well: "2t9", but "3t10".
        const std::string type = "t" + std::to_string(i);
        mangled += std::to_string(type.size()) + type;
        params += type + ", ";
    }
    struct Reference {
        const char* id;
        int entry;
    };
    // "S_" is entry 0, and any other id is its base-36 value plus one: "SA_" is 10 + 1 = 11 and
    // "S10_" is 36 + 1 = 37. "S12_" reaches 39, the last entry.
    const Reference references[] = {
        {"S_", 0}, {"S0_", 1}, {"S9_", 10}, {"SA_", 11}, {"SZ_", 36}, {"S10_", 37}, {"S12_", 39},
    };
    for (const Reference& ref : references) {
        auto r = ia64_decode(mangled + ref.id);
        EXPECT_EQ(r.error, 0u) << ref.id;
        EXPECT_EQ(r.text, "f(" + params + "t" + std::to_string(ref.entry) + ")") << ref.id;
    }
    // Past the last entry, a lower-case letter inside an id, ids too large for
    // 32 bits (2^32 + 3 would name t4 if it wrapped) and an id without its '_'.
    for (const char* id : {"S13_", "S1a_", "SZZZZZZZ_", "S1Z141Z7_", "S0"}) {
        EXPECT_NE(ia64_decode(mangled + id).error, 0u) << id;
    }
}

// The return type is printed after the name and moved in front of it; back
// references printed before the move are copied from their new places.
TEST(Ia64Examples, BackReferencesAroundAMovedReturnType) {
    // In the first row S_ is N, S0_ is N::f and S1_ is N::B, which was recorded while reading the
    // return type. The parameter S1_ must therefore still yield "N::B" although that text ends up
    // in front of the name.
    expect_rows({
        {"_ZN1N1fIiEENS_1BES1_T_", "N::B N::f<int>(N::B, T1)"},
        {"_ZN1N1fIiEEPNS_1BES2_S1_", "N::B * N::f<int>(N::B *, N::B)"},
        {"_ZN1N1gIiEENS_1BENS1_1CE", "N::B N::g<int>(N::B::C)"},
        {"_ZZN1N1fIiEENS_1BEvENKUlS1_E_clES1_",
         "N::B N::f<int>()::[lambda(N::B) (instance 1)]::operator ()(N::B) const"},
        {"_ZN1N1fIiEENS_1BES1_", "N::B N::f<int>(N::B)"},
    });
    // The same names cut short by a small buffer: the cut text is the
    // beginning of the whole text.
    auto r = ia64_decode("_ZN1N1fIiEENS_1BES1_T_", 1, 10);
    EXPECT_EQ(r.overflow, 1u);
    // The whole text has 24 characters plus the null. The ten-byte buffer keeps nine of them, and
    // they start with the return type, so the move has to hold for cut text too.
    EXPECT_EQ(r.required, 25u);
    EXPECT_EQ(r.buffer, "N::B N::f");
}

// Between other arguments an empty pack keeps its place, which leaves the two commas in "int, ,
// char"; as the only argument it prints nothing. "DpT_" expands a pack and adds "..." to the
// parameter.
TEST(Ia64Examples, TemplateParametersAndArgumentPacks) {
    expect_rows({
        {"_Z1fIJidEEvDpT_", "void f<int, double>(T1...)"},
        {"_Z1fIiJEcEvv", "void f<int, , char>()"},
        {"_Z1fIJEEvv", "void f<>()"},
        {"_Z1fIT_IiEEvv", "void f<T1<int>>()"},
        {"_Z1fIiEvT0_", "void f<int>(T2)"},
    });
    expect_failures({"_Z1fIiEvTn1_", "_Z1fIiEvT0", "_Z1fIi"});
}

// A declarator has text on both sides of its centre. "PFPFivEvE" is a pointer to a function
// without parameters that returns a pointer to "int ()": the inner return type wraps around the
// outer "(*)()", giving "int (*(*)())()". Pointers and references to arrays need the same
// parentheses, "int (*)[3][4]".
TEST(Ia64Examples, TypesInDeclaratorForm) {
    expect_rows({
        {"_Z1fPKc", "f(const char *)"},
        {"_Z1fKPc", "f(char *const )"},
        {"_Z1fPKPKc", "f(const char *const *)"},
        {"_Z1fPVKi", "f(const volatile int *)"},
        {"_Z1fRKi", "f(const int &)"},
        {"_Z1fOi", "f(int &&)"},
        {"_Z1fPRi", "f(int &*)"},
        {"_Z1fFviE", "f(void (int))"},
        {"_Z1fPFPFivEvE", "f(int (*(*)())())"},
        {"_Z1fPFvvEi", "f(void (*)(), int)"},
        {"_Z1fA10_i", "f(int [10])"},
        {"_Z1fA_i", "f(int [])"},
        {"_Z1fAT__i", "f(int [T1])"},
        {"_Z1fRA3_i", "f(int (&)[3])"},
        {"_Z1fPA3_A4_i", "f(int (*)[3][4])"},
        {"_Z1fKA3_i", "f(int [3])"},
        {"_Z1fM1AKFvRiE", "f(void (A::*)(int &) const)"},
        {"_Z1fM1APKc", "f(const char *A::*)"},
        {"_Z1fPKFvvOE", "f(void (*)() const &&)"},
        {"_Z1fCd", "f(_Complex double )"},
        {"_Z1fPCd", "f(_Complex double *)"},
        {"_Z1fU8__handle1A", "f(A ^)"},
        {"_Z1fKU8__handle1A", "f(A ^const )"},
        {"_Z1fU8__trkref1A", "f(A %)"},
        {"_Z1fU14__interior_ptri", "f(interior_ptr<int>)"},
        {"_Z1fU9__pin_ptri", "f(pin_ptr<int>)"},
        {"_Z1fU8__vectori", "f(__attribute__((vector_size(?))) int)"},
        {"_Z1fU11__cl_vector4_f", "f(OpenCL Vector of 4 float)"},
    });
    // The array bound needs its closing underscore, a function type needs parameters after its
    // return type, and P or M needs a type to apply to.
    expect_failures({"_Z1fFvi", "_Z1fA3i", "_Z1fFvE", "_Z1fU3fooi", "_Z1fP", "_Z1fM1A"});
}

// The first row runs through the accepted one-letter codes in alphabetical order; g, k, p and q
// are missing from it and fail below. A vendor type is u, a length and a name: "u3i40" holds the
// three characters "i40", read as a signed 40-bit integer.
TEST(Ia64Examples, BuiltinAndVendorTypes) {
    expect_rows({
        {"_Z1fabcdefhijlmnostvwxy",
         "f(signed char, bool, char, double, long double, float, unsigned char, int, unsigned int, long, "
         "unsigned long, __int128, unsigned __int128, short, unsigned short, void, wchar_t, long long, "
         "unsigned long long)"},
        {"_Z1fDn", "f(std::nullptr_t)"},
        {"_Z1fDN", "f(__nullptr)"},
        {"_Z1fDa", "f(auto)"},
        {"_Z1fDc", "f(decltype(auto))"},
        {"_Z1fDi", "f(char32_t)"},
        {"_Z1fDs", "f(char16_t)"},
        {"_Z1fIiEvPDtfp_E", "void f<int>(decltype(param#1) *)"},
        {"_Z1fIiEvDTplfp_fp_E", "void f<int>(decltype(((param#1+param#1))))"},
        {"_Z1fIiEvDyT_E", "void f<int>(typeof(T1))"},
        {"_Z1fIiEvDYfp_E", "void f<int>(typeof(param#1))"},
        {"_Z1fIiEvDuT_E", "void f<int>(__underlying_type(T1))"},
        {"_Z1fu3i40", "f(__int40_t)"},
        {"_Z1fu3u40", "f(unsigned __int40_t)"},
        {"_Z1fu6__m128", "f(__m128)"},
    });
    // Vendor integers need a non-zero width made of digits only, so "i0" and "i4x" fail, and so
    // does the spelling "int8".
    expect_failures({"_Z1fg", "_Z1fk", "_Z1fp", "_Z1fq", "_Z1fDd", "_Z1fDh", "_Z1fDu1A", "_Z1fDv", "_Z1fu4int8",
                     "_Z1fu2i0", "_Z1fu3i4x", "_Z1fIiEvDtfp_"});
}

// A vendor operator is v, an operand count, a length and a name: "v23min" is two operands and the
// three characters "min", printed as "<?". "li" takes a length and a suffix. The new and delete
// forms print a blank before the parameter list, the other operators do not.
TEST(Ia64Examples, OperatorNames) {
    expect_rows({
        {"_ZN1AixEi", "A::operator [](int)"},
        {"_ZN1AclEv", "A::operator ()()"},
        {"_ZN1AcoEv", "A::operator ~()"},
        {"_ZN1AdlEPv", "A::operator delete (void *)"},
        {"_ZN1AdaEPv", "A::operator delete[] (void *)"},
        {"_ZN1AnwEm", "A::operator new (unsigned long)"},
        {"_ZN1AnaEm", "A::operator new[] (unsigned long)"},
        {"_ZN1AszEv", "A::operator sizeof()()"},
        {"_ZN1AooEv", "A::operator ||()"},
        {"_ZN1AoREv", "A::operator |=()"},
        {"_ZN1AawEv", "A::operator co_await()"},
        {"_Zv23minii", "operator <?(int, int)"},
        {"_ZN1Av19clihandleEv", "A::operator %()"},
        {"_ZN1Av29builtinxyEv", "A::operator builtin-operation-xy()"},
        {"_ZN1Ava9builtinxyEv", "A::operator builtin-operation-xy()"},
        {"_ZN1Av512clisubscriptEv", "A::operator subscript()"},
        {"_Zli3fooPKc", "operator \"\"foo(const char *)"},
    });
    // The "li" rows cover a suffix that is absent, one of length zero and one whose length runs
    // past the end of the name.
    expect_failures(
        {"_ZN1AqtEv", "_ZN1AssEv", "_ZN1AliEv", "_ZN1Ali0xEv", "_ZN1Ali5abEv", "_ZN1Av29builtinx", "_ZN1AwxEv"});
}

TEST(Ia64Examples, LiteralOperatorNamesLongerThanAnyFixedBuffer) {
    const std::string id(200, 'q');
    auto r = ia64_decode("_Zli200" + id + "PKc");
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.text, "operator \"\"" + id + "(const char *)");
}

// Each argument stands between "_Z1fI" and "Evv" and prints between
// "void f<" and ">()".
void expect_arguments(const std::vector<Row>& rows) {
    std::vector<Row> wrapped;
    std::vector<std::string> texts;
    texts.reserve(rows.size() * 2);
    for (const Row& row : rows) {
        texts.push_back(std::string("_Z1fI") + row.mangled + "Evv");
        texts.push_back(std::string("void f<") + row.demangled + ">()");
    }
    // The pointers are taken only after the last push_back. If the vector grew later, its strings
    // could move, and a short string that stores its characters inside the object would leave the
    // earlier pointer dangling. Row i uses texts 2i and 2i + 1.
    for (size_t i = 0; i < rows.size(); ++i) wrapped.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
    expect_rows(wrapped);
}

// X and E enclose an expression, and the operator decides how many operands follow. "pp" alone is
// the postfix increment, while "pp_" is the prefix one.
TEST(Ia64Examples, OperatorExpressions) {
    expect_arguments({
        {"XplLi1ELi2EE", "((int)1+(int)2)"},
        {"XngLi1EE", "(-(int)1)"},
        {"XppLi1EE", "((int)1++)"},
        {"Xpp_Li1EE", "(++(int)1)"},
        {"XquLb1ELi2ELi3EE", "((bool)1?(int)2:(int)3)"},
        {"XscPiLi0EE", "(static_cast<int *>((int)0))"},
        {"XstiE", "sizeof(int)"},
        {"XszLi1EE", "sizeof((int)1)"},
        {"XatiE", "alignof(int)"},
        {"XtiiE", "typeid(int)"},
        {"XtrE", "(throw)"},
        {"XtwLi1EE", "(throw (int)1)"},
        {"XnxLi1EE", "noexcept((int)1)"},
        {"XawLi1EE", "(co_await(int)1)"},
        {"XdsLi1ELi2EE", "((int)1.*(int)2)"},
        {"XcmLi1ELi2EE", "((int)1,(int)2)"},
        {"XixLi1ELi2EE", "(int)1[(int)2]"},
    });
}

// A cast takes one operand directly, or after "_" a list closed by E. In "nwLi1E_iilLi3EEE" the
// operand before "_" is the placement argument, i is the type and "il" opens a braced initialiser;
// "pi" opens a parenthesised one. A callee given as "L_Z1gvE" prints its name without parameters.
TEST(Ia64Examples, CastsCallsNewAndMemberAccess) {
    expect_arguments({
        {"XcvPiLi0EE", "(int *)(int)0"},
        {"XcvPi_Li0ELi1EEE", "int *((int)0, (int)1)"},
        {"Xnw_iEE", "new int"},
        {"Xnw_ipiLi3EEE", "new int((int)3)"},
        {"XnwLi1E_iilLi3EEE", "new ((int)1) int{(int)3}"},
        {"Xna_iEE", "new[] int"},
        {"XgcLi1E_iEE", "gcnew int((int)1) "},
        {"Xgc_iEE", "gcnew int"},
        {"XdtLi1E1aE", "((int)1.a)"},
        {"XptLi1E1aE", "((int)1->a)"},
        {"XclL_Z1gvELi1ELi2EEE", "g((int)1, (int)2)"},
        {"Xcp1gLi1EEE", "(g)((int)1)"},
        {"XsZT_E", "sizeof...(T1)"},
        {"XspT_E", "T1..."},
        {"XtliLi1EEE", "int{(int)1}"},
        {"XilLi1ELi2EEE", "{(int)1, (int)2}"},
        {"XgsLi1EE", "::(int)1"},
    });
}

// A vendor operator takes its operands like any other operator; nothing
// closes them.
TEST(Ia64Examples, VendorOperatorExpressions) {
    // The digit after v is again the operand count, followed by the name's length. "alignofe" has
    // eight characters and takes an expression, "alignof" has seven and takes a type. In the
    // builtin row "TO" marks an operand that is a type, so "TOi" prints int.
    expect_arguments({
        {"Xv18alignofeLi1EE", "__alignof__((int)1)"},
        {"Xv17alignofiE", "__alignof__(int)"},
        {"Xv19clitypeidiE", "(int::typeid)"},
        {"Xv23minLi1ELi2EE", "((int)1<?(int)2)"},
        {"Xv23maxLi1ELi2EE", "((int)1>?(int)2)"},
        {"Xv18__real__Li1EE", "__real((int)1)"},
        {"Xv112clisafe_castiLi1EE", "(safe_cast<int>((int)1))"},
        {"Xv29builtinabTOiLi2EE", "(builtin-operation-ab(int, (int)2))"},
        {"Xv312clisubscriptLi1ELi2ELi3EE", "((int)1[(int)2, (int)3])"},
    });
}

// Floating literals are the hexadecimal digits of the value, 8 for float and 16 for double, and
// print with up to 6 and 15 significant digits. No digits at all means 0.0. A complex literal
// holds two such groups joined by "_".
TEST(Ia64Examples, Literals) {
    expect_arguments({
        {"Li5E", "(int)5"},
        {"Lin5E", "(int)-5"},
        {"Lb1E", "(bool)1"},
        {"Lc65E", "(char)65"},
        {"LDnE", "nullptr"},
        {"LDNE", "__nullptr"},
        {"LA3_cE", "(char [3])\"...\""},
        {"L_Z1gvE", "g"},
        {"Ld3ff0000000000000E", "(double)1.0"},
        {"Lf3f800000E", "(float)1.0"},
        {"Ld400921fb54442d18E", "(double)3.14159265358979"},
        {"Lf40490fdbE", "(float)3.14159"},
        {"LfE", "(float)0.0"},
        {"LCd3ff0000000000000_4000000000000000E", "(_Complex double )(1.0+2.0i)"},
    });
    // Digit strings of the wrong length, capital hexadecimal digits and a complex literal with
    // only one part fail, as do a literal without its E and a plus with a single operand.
    expect_failures({"_Z1fILf3f8EEvv", "_Z1fILfAB000000EEvv", "_Z1fILd3ff00000000000000EEvv",
                     "_Z1fILCd3ff0000000000000EEvv", "_Z1fILi1E", "_Z1fIXplLi1EEvv"});
}

// Parameters are numbered like template parameters: "fp_" is 1 and "fp0_" is 2. With a level,
// "fL0p_" is one level up, so "fL1p2_" is parameter 4, two levels up. "fpT" is this.
TEST(Ia64Examples, FunctionParametersAndUnresolvedNames) {
    expect_arguments({
        {"Xfp_E", "param#1"},
        {"Xfp0_E", "param#2"},
        {"XfpK_E", "const param#1"},
        {"XfpTE", "this"},
        {"XfL0p_E", "param#1[up 1 level]"},
        {"XfL1p2_E", "param#4[up 2 levels]"},
        {"XsrN1A1BE1cIiEE", "A::B::c<int>"},
        {"XsrT_onplE", "T1::operator +"},
        {"XsrT_oncviE", "T1::operator int"},
        {"XsrT_dn1AE", "T1::~A"},
        {"Xgssr1A1BE1cE", "::A::B::c"},
        {"XonplE", "operator +"},
        {"XdnT_E", "~T1"},
    });
    // Fold expressions ("fl") and the three-way comparison ("ss") are not accepted, and "sZ" fails
    // with a literal where a template parameter worked above.
    expect_failures({"_Z1fIXsr1A1bEEvv", "_Z1fIXflplT_EEvv", "_Z1fIXssT_EEvv", "_Z1fIXsZLi1EEEvv", "_Z1fIXfpn1_EEvv",
                     "_Z1fIXfLn1p_EEvv", "_Z1fIXonqtEEvv"});
}

// In an offset n stands for the minus sign. The h form holds one number and the v form two, the
// second being the virtual offset. A covariant thunk carries two such groups, one after the other,
// each starting with its own h or v.
TEST(Ia64Examples, SpecialNames) {
    expect_rows({
        {"_ZTV1A", "Virtual function table for A"},
        {"_ZTT1A", "Virtual table table for A"},
        {"_ZTI1A", "Typeinfo for A"},
        {"_ZTSPKc", "Typeinfo name for const char *"},
        {"_ZGVZ1fvE1x", "Initialization guard variable for f()::x"},
        {"_ZTH1x", "Thread-local initialization routine for x"},
        {"_ZTW1x", "Thread-local wrapper routine for x"},
        {"_ZThn8_N1A1fEv", "Thunk for (offset -8) A::f()"},
        {"_ZTv0_n24_N1A1fEv", "Thunk for (offset 0, virtual offset -24) A::f()"},
        {"_ZTch0_h8_N1A1fEv", "Covariant thunk for (offset 0) (offset 8) A::f()"},
        {"_ZTcv0_n16_h8_N1A1fEv", "Covariant thunk for (offset 0, virtual offset -16) (offset 8) A::f()"},
    });
    // Each offset must end in "_", even directly before the name, and a covariant group must start
    // with h or v, not x.
    expect_failures({"_ZTC1A0_1B", "_ZGR1x_", "_ZGTt1fv", "_ZTh8N1A1fEv", "_ZTcx0_h8_N1A1fEv", "_ZTv0_n24N1A1fEv"});
}

// An identifier of `len` characters cycling through every kind of
// identifier character (never a digit first).
std::string identifier_of(std::size_t len, bool underscore_first = false) {
    static const char chars[] = "aZ_0$zA9mQ";
    std::string id = underscore_first ? "_" : "";
    // Subtracting 1 leaves out the array's terminating null, so the ten characters repeat. Three
    // characters give "aZ_", or "_Z_" with a leading underscore. A digit in front would be read as
    // part of the length before the identifier.
    for (std::size_t i = id.size(); i < len; ++i) id += chars[i % (sizeof chars - 1)];
    return id;
}

// Owns its strings, unlike Row, because the names are put together at run time.
struct Built_row {
    std::string mangled;
    std::string demangled;
};

// Each row through the decoder into a buffer with room to spare and into
// one of exactly the text's size, and through the driver with the name's
// length.
void expect_built_rows(const std::vector<Built_row>& rows) {
    for (const Built_row& row : rows) {
        // The exact size leaves no spare byte, so a decoder that asks for or writes one character
        // too many reports an overflow here, though it would pass with 4096.
        for (std::size_t out_size : {std::size_t(4096), row.demangled.size() + 1}) {
            auto r = ia64_decode(row.mangled, 1, out_size);
            EXPECT_EQ(r.error, 0u) << row.mangled << " into " << out_size;
            EXPECT_EQ(r.text, row.demangled) << row.mangled << " into " << out_size;
            EXPECT_EQ(r.required, row.demangled.size() + 1) << row.mangled << " into " << out_size;
        }
        std::size_t length = 0;
        const char* text = ofs::decode_symbol_name(row.mangled.c_str(), row.mangled.size(), true,
                                                   ofs::Cofs_decode_scheme::ia64, &length);
        // Constructing a std::string from null is undefined, so this check has to stop the helper.
        // It leaves only this function; the calling test goes on.
        ASSERT_NE(text, nullptr) << row.mangled;
        EXPECT_EQ(std::string(text), row.demangled) << row.mangled << " through the driver";
        EXPECT_EQ(length, row.demangled.size()) << row.mangled << " through the driver";
    }
}

// Identifiers are copied and checked in blocks: every length around the
// block sizes, at the very end of the name (where no block can be read past
// the identifier) and inside it, with and without a leading underscore
// (which a long identifier needs checked for the special prefixes).
TEST(Ia64Examples, IdentifiersOfEveryLengthAroundTheBlockSizes) {
    for (std::size_t len = 1; len <= 70; ++len) {
        for (bool underscore : {false, true}) {
            const std::string id = identifier_of(len, underscore);
            const std::string n = std::to_string(len) + id;
            // The rows put the identifier last in the whole name, first and then last inside a
            // nested name, and last as a parameter type.
            expect_built_rows({
                {"_Z" + n, id},
                {"_ZN" + n + "1fEv", id + "::f()"},
                {"_ZN1f" + n + "Ev", "f::" + id + "()"},
                {"_Z1f" + n, "f(" + id + ")"},
            });
        }
    }
}

// The same lengths with one character that is not an identifier character
// at each place; the characters next to the ranges of letters and digits
// and the bytes from 0x80 up included.
TEST(Ia64Examples, AnyNonIdentifierCharacterFailsTheName) {
    // The list has the direct neighbours of each range: '/' and ':' around the digits, '@' and '['
    // around the capitals, '`' and '{' around the small letters. Where char is signed, the last
    // two values are negative, which a plain comparison could mistake for small codes.
    const char bad[] = {'.', '-', '@', '[', '`', '{', '/', ':', ' ', '\x7f', '\x80', '\xff'};
    for (std::size_t len = 1; len <= 40; ++len) {
        for (std::size_t at = 0; at < len; ++at) {
            for (char ch : bad) {
                std::string id = identifier_of(len);
                // Replacing one character keeps the length prefix correct, so the name can fail
                // only because of that character.
                id[at] = ch;
                const std::string n = std::to_string(len) + id;
                for (const std::string& name : {"_Z" + n, "_ZN" + n + "1fEv"}) {
                    auto r = ia64_decode(name);
                    EXPECT_NE(r.error, 0u) << name << " gave " << r.buffer;
                }
            }
        }
    }
}

// A return type moves in front of the name in pieces of 128 characters;
// a back reference to it, printed before the move, is copied from where it
// went.
TEST(Ia64Examples, ReturnTypesOfAnyLengthMoveInFrontOfTheName) {
    // The lengths lie on both sides of one and two full pieces, 128 and 256; 700 takes five pieces
    // and a rest of 60.
    for (std::size_t len : {1, 100, 127, 128, 129, 255, 256, 257, 300, 700}) {
        const std::string id = identifier_of(len);
        const std::string n = std::to_string(len) + id;
        // In the second row S_ is the template f and S0_ the class just read as return type. The
        // third row nests f in N, which adds an entry and makes the same class S1_.
        expect_built_rows({
            {"_Z1fIiE" + n + "v", id + " f<int>()"},
            {"_Z1fIiE" + n + "S0_", id + " f<int>(" + id + ")"},
            {"_ZN1N1fIiEE" + n + "S1_i", id + " N::f<int>(" + id + ", int)"},
        });
    }
}

}  // namespace
