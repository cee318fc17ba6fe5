// The native scheme's forms, each table a group of cases; wrappers such as
// "f__F<type>" turn one table of types into many names.
#include "native_decoder_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ofs_test::run_native;

struct Row {
    const char* mangled;
    const char* demangled;  // null: the decoding fails
};

// Runs every row, with `wrap` turning a row's text into a name and `unwrap`
// its expectation into the full text.
template <typename Wrap, typename Unwrap>
void expect_rows(const Row* rows, std::size_t count, bool full_decode, Wrap wrap, Unwrap unwrap) {
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        const std::string name = wrap(row.mangled);
        const auto outcome = run_native(name, full_decode);
        // The null test has to come before unwrap is called, since the unwrap functions build a
        // std::string from the expectation.
        if (row.demangled == nullptr) {
            EXPECT_FALSE(outcome.ok) << name << " gave " << outcome.text;
        } else {
            EXPECT_TRUE(outcome.ok) << name;
            EXPECT_EQ(outcome.text, unwrap(row.demangled)) << name;
        }
    }
}

std::string same(const char* text) { return text; }

// A length prefix decides where a name ends, so the "__" inside "4a__b" is not taken as a
// separator. A return type follows "_" after the parameters but is printed around the name:
// "f__Fv_PFv_i" returns a pointer to function and becomes "int (*f())()". The F must be followed
// by at least one parameter code, which is why "foo__3FooF" fails while "Fv" gives an empty list.
TEST(NativeNames, FunctionsMembersAndVariables) {
    const Row rows[] = {
        {"foo__3Foo", "Foo::foo"},
        {"foo__3FooF", nullptr},
        {"foo__3Foo_x", nullptr},
        {"f__3Foo__3Bar", nullptr},
        {"foo__3FooCFi", "Foo::foo(int) const"},
        {"foo__3FooSFi", "Foo::foo(int)"},
        {"foo__3FooFv_i", "int Foo::foo()"},
        {"foo__3FooO3BarFv", "Foo::foo [overriding function in Bar] ()"},
        {"foo__Q2_3Foo3BarFv", "Foo::Bar::foo()"},
        {"foo__Q2x3FooFv", nullptr},
        {"foo__QFv", nullptr},
        {"__STF__f__3FooFi___junk__", "Foo::f(int)"},
        {"f__F4a__b", "f(a__b)"},
        {"f__Fv_PFv_i", "int (*f())()"},
        {"foo__3FooCVFv", "Foo::foo() const volatile"},
    };
    expect_rows(rows, std::size(rows), true, same, same);
}

// Constructor and destructor names are taken from the last part of the class name, so Q2_3Foo3Bar
// gives "~Bar". With no class to name, "__ct__Fv" keeps its text and prints "__ct()". The number
// in "__li2_x" is the length of the suffix "_x"; the 9 in "__li9_x__FPCc" exceeds the eight
// characters left, so that row fails.
TEST(NativeNames, ConstructorsDestructorsAndOperators) {
    const Row rows[] = {
        {"__ct__3FooFv", "Foo::Foo()"},
        {"__st__3FooFv", "Foo::Foo[static]()"},
        {"__dt__Q2_3Foo3BarFv", "Foo::Bar::~Bar()"},
        {"__df__3FooFv", "Foo::!Foo()"},
        {"__dn__3Foo__3FooFv", "Foo::~Foo()"},
        {"__dn__Q2_3Foo3Bar__3FooFv", "Foo::Foo::~Bar()"},
        {"__ct__Fv", "__ct()"},
        {"__opPCc__3FooFv", "Foo::operator const char *()"},
        {"__pl__3FooFRC3Foo", "Foo::operator +(const Foo &)"},
        {"__nwa__FUi", "operator new[](unsigned int)"},
        {"__nw__FUi", "operator new(unsigned int)"},
        {"__apl__3FooFi", "Foo::operator +=(int)"},
        {"__aw__3FooFv", "Foo::operator co_await()"},
        {"__li2_x__FPCc", "operator \"\"_x(const char *)"},
        {"__li9_x__FPCc", nullptr},
    };
    expect_rows(rows, std::size(rows), true, same, same);
}

// The number after L is the instance and may not be left out. When the local entity is itself a
// parameter type, a length covers all of it: 14 counts the characters of "Bar__L1__f__Fv". The
// enclosing template function keeps its "[with ...]" clause ahead of the "::x".
TEST(NativeNames, LocalEntities) {
    const Row rows[] = {
        {"x__L1__f__Fv", "f()::x (instance 1)"},
        {"x__L1__f__tm__2_i__Fv", "f<T1>() [with T1=int]::x (instance 1)"},
        {"x__L__f__Fv", nullptr},
        {"f__F14Bar__L1__f__Fv", "f(f()::Bar (instance 1))"},
    };
    expect_rows(rows, std::size(rows), true, same, same);
}

// Length-prefixed special forms, as the parameter of "f__F".
TEST(NativeNames, SpecialSimpleNames) {
    const Row rows[] = {
        {"5__Ut3", "[unnamed type (instance 3)]"},
        {"5__Ut0", nullptr},
        {"4__Ut", nullptr},
        {"3__N", "<unnamed>"},
        {"16__INTERNAL_3_abc", "[local to abc]"},
        {"14__INTERNALabcd", "[local to __INTERNALabcd]"},
        {"16__INTERNAL_9_abc", nullptr},
        {"8__Ul2_Fi", "[lambda(int) (instance 2)]"},
        {"8__Um2_Fi", "[lambda(int) (instance 2)]"},
        {"8__Ul0_Fi", nullptr},
        {"7__Ul2Fi", nullptr},
        {"10__Ud2_1_Fi", "[lambda(int) in default argument 1 (from end) (instance 2)]"},
        {"13__ab5cxx11Foo", "[abi:cxx11]Foo"},
        {"21__ab5cxx11__ab3abiFoo", "[abi:cxx11,abi]Foo"},
    };
    expect_rows(
        rows, std::size(rows), true, [](const char* p) { return std::string("f__F") + p; },
        [](const char* t) { return std::string("f(") + t + ")"; });
}

// The length after "__tm__" includes the underscore before the arguments, so "2_i" is one
// argument, int. Parameters are lettered by nesting level: in "bar__tm__2_c__12Foo__tm__2_iFv" the
// class takes T1 and the member U1. Arguments under "pt" are printed in place with no clause, and
// those under "ps" are printed in place ahead of a clause for the "tm" list that follows. A second
// "tm" list on one name, a length past the end or a missing underscore makes the decoding fail.
TEST(NativeNames, TemplateArgumentsAndClauses) {
    const Row rows[] = {
        {"f__tm__2_i__Fv", "f<T1>() [with T1=int]"},
        {"f__tm__3_ic__FZ2ZZ1Z", "f<T1, T2>(T2, T1) [with T1=int, T2=char]"},
        {"bar__tm__2_c__12Foo__tm__2_iFv", "Foo<T1>::bar<U1>() [with T1=int, U1=char]"},
        {"__ct__12Foo__tm__2_iFv", "Foo<T1>::Foo<int>() [with T1=int]"},
        {"f__pt__2_i__Fv", "f<int>()"},
        {"f__ps__2_i__tm__2_c__Fv", "f<int>() [with T1=char]"},
        {"f__tm__11___pk__3_ic__Fv", "f<T1>() [with T1...=int, char]"},
        {"f__F12Foo__tm__2_i", "f(Foo<int>)"},
        {"f__S__12Foo__tm__2_cFv", "Foo<char>::f()"},
        {"f__tm__2_d__S__12Foo__tm__2_cFv", "Foo<char>::f<U1>() [with U1=double]"},
        {"f__21Foo__ps__2_i__tm__2_cFv", "Foo<int>::f() [with T1=char]"},
        {"f__tm__7_XCiL11__Fv", "f<N1>() [with N1=(int)1]"},
        {"f__tm__18_X14g__tm__2_i__Fv__Fv", "f<N1>() [with N1=&g<U1>() [with U1=int]]"},
        {"f__tm__2_i__tm__2_c__Fv", nullptr},
        {"f__tm__2___Fv", nullptr},
        {"f__tm__9_i__Fv", nullptr},
        {"f__tm__2i__Fv", nullptr},
    };
    expect_rows(rows, std::size(rows), true, same, same);
}

// The short form has no clause to explain T1, so the arguments themselves go into the name, and
// "tm" and "pt" lists give the same text.
TEST(NativeNames, TemplateArgumentsWithoutFullDecode) {
    const Row rows[] = {
        {"f__tm__2_i__Fv", "f<int>"},
        {"f__tm__3_ic__FZ2ZZ1Z", "f<int, char>"},
        {"f__pt__2_i__Fv", "f<int>"},
    };
    expect_rows(rows, std::size(rows), false, same, same);
}

// A length may cover both the class and what it is in: 9 spans "Foo__3Bar", and the part after the
// separator is then copied as it stands, giving "in 3Bar". With separate lengths, as in
// "__vtbl__3Foo__3Bar__A12", the second name is decoded to "Bar". A final A, with or without
// digits, adds "(ambiguous)".
TEST(NativeNames, VirtualFunctionTables) {
    const Row rows[] = {
        {"__vtbl__9Foo__3Bar", "virtual function table for Foo in 3Bar"},
        {"__vtbl__12Foo__tm__2_i", "virtual function table for Foo<int>"},
        {"__vtbl__12Q2_1A1B__Foo", "virtual function table for A::B in Foo"},
        {"__vtbl__8Foo__Bar__A", "virtual function table for Foo in Bar (ambiguous)"},
        {"__vtbl__3Foo__3Bar__A12", "virtual function table for Foo in Bar (ambiguous)"},
        {"__vtbl__Q2_1A1B", "virtual function table for A::B"},
        {"__vtbl__x__3Foo", nullptr},
    };
    expect_rows(rows, std::size(rows), true, same, same);
}

// Types, each as the parameter list of "f__F".
TEST(NativeTypes, BuiltinAndQualifiedTypes) {
    const Row rows[] = {
        {"i", "int"},
        {"Uc", "unsigned char"},
        {"Sc", "signed char"},
        {"m5", "__int40_t"},
        {"Um5", "unsigned __int40_t"},
        {"m16", "__int128"},
        {"m1", "__int8"},
        {"m2", "__int16"},
        {"m4", "__int32"},
        {"m8", "__int64"},
        {"m3", nullptr},
        {"m", nullptr},
        {"a16_f", "__attribute__((vector_size(16))) float"},
        {"a16f", nullptr},
        {"v", ""},
        {"b", "bool"},
        {"c", "char"},
        {"s", "short"},
        {"l", "long"},
        {"L", "long long"},
        {"f", "float"},
        {"d", "double"},
        {"r", "long double"},
        {"w", "wchar_t"},
        {"g", "char16_t"},
        {"k", "char32_t"},
        {"j", "__nullptr"},
        {"n", "std::nullptr_t"},
        {"u", "auto"},
        {"q", "decltype(auto)"},
        {"xd", "_Complex double"},
        {"xUi", nullptr},
        {"z", nullptr},
        {"PCc", "const char *"},
        {"CPi", "int *const"},
        {"VCPi", "int *volatile const"},
        {"RCPi", "int *const &"},
        {"DrPi", "int *restrict"},
        {"OCi", "onchip const int"},
        {"CVEIODri", "const volatile far ioport onchip restrict int"},
        {"3Foo", "Foo"},
        {"Q2_3Foo3Bar", "Foo::Bar"},
        {"C3Foo", "const Foo"},
    };
    expect_rows(
        rows, std::size(rows), true, [](const char* p) { return std::string("f__F") + p; },
        [](const char* t) { return std::string("f(") + t + ")"; });
}

TEST(NativeTypes, DeclaratorsArraysFunctionsAndMemberPointers) {
    const Row rows[] = {
        {"PFi_v", "void (*)(int)"},
        {"PFv_Pc", "char *(*)()"},
        {"RA10_i", "int (&)[10]"},
        {"PA3_i", "int (*)[3]"},
        {"A3_A4_i", "int [3][4]"},
        {"A0_i", "int []"},
        {"A_Z1Z_i", "int [N1]"},
        {"A3_PFi_v", "void (*[3])(int)"},
        {"PFv_PFv_v", "void (*(*)())()"},
        {"A3i", nullptr},
        {"M3Fooi", "int Foo::*"},
        {"M3FooFi_v", "void (Foo::*)(int)"},
        {"M3FooCFv_v", "void (Foo::*)() const"},
        {"PCFv_v", "void (*)() const"},
        {"F_Ri_v", "void (int)&"},
        {"PF_Ei_v", "void (*)(int)&&"},
        {"PFKi_v", "void (*)(int)"},
        {"Hhi", "int ^"},
        {"Hti", "int %"},
        {"Hii", "interior_ptr<int>"},
        {"HpPi", "pin_ptr<int *>"},
        {"Hx", nullptr},
        {"DpZ1Z", "T1..."},
        {"DpPi", "int *..."},
        {"Dx", nullptr},
        {"yZ1Z", "decltype(N1)"},
        {"YZ1Z", "decltype((N1))"},
        {"tZ1Z", "typeof(T1)"},
        {"oZ1Z", "__underlying_type(T1)"},
        {"pZ1Z", "typeof(N1)"},
    };
    expect_rows(
        rows, std::size(rows), true, [](const char* p) { return std::string("f__F") + p; },
        [](const char* t) { return std::string("f(") + t + ")"; });
}

TEST(NativeTypes, ParameterListsAndRepeats) {
    const Row rows[] = {
        {"iT1", "int, int"},
        {"icN21", "int, char, int, int"},
        {"icN22", "int, char, char, char"},
        {"iT1T2", nullptr},
        {"iT0", nullptr},
        {"iT2", nullptr},
        {"icN2", nullptr},
        {"icN02", nullptr},
        {"iTx", nullptr},
        {"1a1b1c1d1e1f1g1h1i1jT9", "a, b, c, d, e, f, g, h, i, j, i"},
        {"1a1b1c1d1e1f1g1h1i1jTa", nullptr},
        {"ve", "..."},
        {"ie", "int, ..."},
        {"e", nullptr},
        {"vi", nullptr},
        {"FZ1Z", "T1"},
        {"FZ1_0Z", "T_0_1"},
        {"FZ1__tm__2_iZ", "T1<int>"},
        {"FZ1_2", nullptr},
    };
    // The "F" rows are template parameter references as in "f__FZ1Z".
    expect_rows(
        rows, std::size(rows), true,
        [](const char* p) { return p[0] == 'F' ? std::string("f__") + p : std::string("f__F") + p; },
        [](const char* t) { return std::string("f(") + t + ")"; });
    EXPECT_EQ(run_native("f__Fv", true).text, "f()");
    EXPECT_EQ(run_native("f__FZ1_2Z", true).text, "f(U1)");
}

// Constants and expressions, each as the single template argument of
// "f__tm__<L>_<argument>__Fv".
std::string as_template_argument(const char* argument) {
    // The length is one more than the argument because it also counts the underscore before it:
    // "XCiL11" has six characters and gives "f__tm__7_XCiL11__Fv".
    const std::string text = argument;
    return "f__tm__" + std::to_string(text.size() + 1) + "_" + text + "__Fv";
}

std::string constant_clause(const char* value) { return std::string("f<N1>() [with N1=") + value + "]"; }

TEST(NativeTemplateArgs, Literals) {
    const Row rows[] = {
        {"XCiL11", "(int)1"},
        {"XCiL2n1", "(int)-1"},
        {"XCdL31d5", "(double)1.5"},
        {"XCfL3n1d", "(float)-1."},
        {"XCiL_12_123456789012", "(int)123456789012"},
        {"XCiL10_1234567890", "(int)1234567890"},
        {"XCiL0", "(int)"},
        {"XCiL5p1", nullptr},
        {"XCiL_12", nullptr},
        {"XCiL2_1", nullptr},
        {"XCbL11", "true"},
        {"XCbL10", "false"},
        {"XCbL200", "false"},
        {"XCnL10", "nullptr"},
        {"XCjL11", "__nullptr"},
        {"XCxdL1112", "(_Complex double)(1+2i)"},
        {"XCPCcLS", "(const char *)\"...\""},
        {"XL11", nullptr},
        {"XCiQ", nullptr},
        {"X3foo", "&foo"},
        {"XCPFv_vL3foo", "(void (*)())foo"},
        {"XZ1Z", "N1"},
        {"XZ2_2Z", "O2"},
        {"XZ1_5Z", "N_5_1"},
        {"XZ1_3Z", "P1"},
        {"XCM3FooiLM0_L10_0", "(int Foo::*)0"},
        {"XCM3FooFv_vLM0_L13_0", "&Foo::virtual-function-3"},
        {"XCM3FooiLM0_L2n1_3bar", "&Foo::bar"},
        {"XCM3FooCFv_vLM0_L2n1_3bar", "&Foo::bar const"},
        {"XCM3FooF_Rv_vLM0_L2n1_3bar", "&Foo::bar&"},
        {"XCM3FooiLM0_L10_", nullptr},
        {"XCM3FooiLM0L10_0", nullptr},
    };
    expect_rows(rows, std::size(rows), true, as_template_argument, constant_clause);
}

TEST(NativeTemplateArgs, Expressions) {
    const Row rows[] = {
        {"XOpl2Z1ZZ2ZO", "N1+N2"},
        {"XOqs3Z1ZZ2ZZ3ZO", "N1?N2:N3"},
        {"XOpp1Z1ZO", "N1++"},
        {"XOvc2Z1ZZ2ZO", "N1[N2]"},
        {"XOsb3Z1ZZ2ZZ3ZO", "N1[N2, N3]"},
        {"XOcl2Z1ZZ2ZO", "N1(N2)"},
        {"XOtw0O", "throw "},
        {"XOdlg1Z1ZO", "::delete N1"},
        {"XOnw1Z1ZiO", "new (N1) int"},
        {"XOnw0ibi1Z1ZO", "new int{N1}"},
        {"XOnw0i0O", "new int()"},
        {"XOnwg0iO", "::new int"},
        {"XObi_99_0O", "builtin-operation-99()"},
        {"XObi_5_2Z1ZZ2ZO", "builtin-operation-5(N1, N2)"},
        {"XObi_100_0O", nullptr},
        {"XOszi0O", "sizeof(int)"},
        {"XOsze0O", "sizeof(expr)"},
        {"XOskX1Z1ZO", "sizeof...(N1)"},
        {"XOcti0O", "int::typeid"},
        {"XOcsi1Z1ZO", "(int)N1"},
        {"XOcsi0O", "int()"},
        {"XOcsi2Z1ZZ2ZO", "int(N1, N2)"},
        {"XOtli2Z1ZZ2ZO", "int{N1, N2}"},
        {"XOil0O", "{}"},
        {"XOil2Z1ZZ2ZO", "{N1, N2}"},
        {"XOng1Z1ZO", "-N1"},
        {"XOco1Z1ZO", "~N1"},
        {"XOtw1Z1ZO", "throw N1"},
        {"XOsp1Z1ZO", "N1..."},
        {"XOrf2Z1ZZ2ZO", "N1->N2"},
        {"XOrl1Z1ZO", "__real(N1)"},
        {"XOnx1Z1ZO", "noexcept(N1)"},
        {"XOsci1Z1ZO", "static_cast<int>(N1)"},
        {"XOgc0iO", "gcnew int"},
        {"XOgc1Z1ZiO", "gcnew int(N1) "},
        {"XOpl2Ong1Z1ZOZ2ZO", "(-N1)+N2"},
        {"XOcp2Z1ZOng1Z1ZOO", "N1((-N1))"},
        {"XOcl2Z1ZOng1Z1ZOO", "N1(-N1)"},
        {"XOcl2TiZ1ZO", nullptr},
        {"XOpl2I0IZ1ZO", "this+N1"},
        {"XOpl2I1IZ1ZO", "param#1+N1"},
        {"XOpl2ICV1IZ1ZO", "const volatile param#1+N1"},
        {"XOpl2I2_1IZ1ZO", "param#2[up 1 level]+N1"},
        {"XOpl2I2_2IZ1ZO", "param#2[up 2 levels]+N1"},
        {"XOpl2IxIZ1ZO", nullptr},
        {"XOpl2__pl__Z1ZO", "operator ++N1"},
        {"XOpl2__pl_Z1ZO", nullptr},
        {"XOpl2Z1ZZ2Z", nullptr},
        {"XOzz0O", nullptr},
        {"XOpl4Z1ZZ2ZZ3ZZ4ZO", nullptr},
    };
    expect_rows(rows, std::size(rows), true, as_template_argument, constant_clause);
}

TEST(NativeTemplateArgs, TypeArguments) {
    const Row rows[] = {
        {"i", "int"},
        {"PCc", "const char *"},
        {"Z1Z", "T1"},
        {"Z1__tm__2_iZ", "T1<int>"},
        {"12Foo__tm__2_i", "Foo<int>"},
    };
    expect_rows(rows, std::size(rows), true, as_template_argument,
                [](const char* t) { return std::string("f<T1>() [with T1=") + t + "]"; });
}

}  // namespace
