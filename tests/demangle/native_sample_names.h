/*
 * Supplies a shared table of mangled names that carries no expected results. A test loops over it
 * and compares one decoding of a name with another, for example with a different buffer size or
 * fill, or on a shortened copy. Names the native decoder leaves undecoded are therefore as useful
 * here as those it decodes.
 */
#pragma once

// Names of every native form (and a few IA-64 ones), for tests that need
// many different names rather than exact results: threads, truncation,
// the fuzzer's seeds.

namespace ofs_test {

// Being inline, the table is one object shared by all source files that include it. Its length is
// deduced and there is no null entry at the end, so loops should use the array itself. A name
// added here is also cut at every length by the truncation test, which decodes each prefix several
// times, so long names add noticeably to its work.
inline const char* const native_sample_names[] = {
    "main", "foo__Fi", "_foo__Fi", "$x", "__ct__3FooFv", "foo__3Foo", "foo__3FooCFi",
    "foo__3FooFv_i", "foo__3FooO3BarFv", "__STF__f__3FooFi___junk__", "f__F4a__b",
    "__st__3FooFv", "__dt__Q2_3Foo3BarFv", "__df__3FooFv", "__dn__3Foo__3FooFv",
    "__opPCc__3FooFv", "__pl__3FooFRC3Foo", "__nwa__FUi", "__li2_x__FPCc",
    "x__L1__f__Fv", "x__L1__f__tm__2_i__Fv", "f__F14Bar__L1__f__Fv", "f__F5__Ut3",
    "f__F3__N", "f__F16__INTERNAL_3_abc", "f__F14__INTERNALabcd", "f__F8__Ul2_Fi",
    "f__F10__Ud2_1_Fi", "f__F13__ab5cxx11Foo", "f__tm__2_i__Fv", "f__tm__3_ic__FZ2ZZ1Z",
    "bar__tm__2_c__12Foo__tm__2_iFv", "__ct__12Foo__tm__2_iFv", "f__pt__2_i__Fv",
    "f__ps__2_i__tm__2_c__Fv", "f__tm__11___pk__3_ic__Fv", "f__F12Foo__tm__2_i",
    "f__S__12Foo__tm__2_cFv", "f__tm__2_d__S__12Foo__tm__2_cFv",
    "f__21Foo__ps__2_i__tm__2_cFv", "__vtbl__9Foo__3Bar", "__vtbl__12Foo__tm__2_i",
    "__vtbl__12Q2_1A1B__Foo", "__vtbl__8Foo__Bar__A", "__vtbl__3Foo__A",
    "__LSG__x__3Foo", "__IFV____IFC__foo__Fi", "__TGT__avx__foo__Fi",
    "__VFE__3Foo__foo__3BarFv", "__Q2_3Foo3Bar", "__STV__abc__x", "__12_3_x__y",
    "__CPR14__foo__3FooFJ5J", "__CPR3__aJJb", "__TID_Pi__", "__T_12Foo__tm__2_i",
    "f__Fa16_f", "f__FCVEIODri", "f__FPFv_PFv_v", "f__FA3_PFi_v", "f__FM3FooCFv_v",
    "f__FPF_Ei_v", "f__FHpPi", "f__FDpZ1Z", "f__FicN22", "f__F1a1b1c1d1e1f1g1h1i1jT9",
    "f__Fie", "f__FyZ1Z", "f__FZ1__tm__2_iZ", "f__tm__7_XCiL11__Fv",
    "f__tm__6_XCbL11__Fv", "f__tm__10_XCxdL1112__Fv", "f__tm__8_XCPCcLS__Fv",
    "f__tm__18_XCM3FooiLM0_L10_0__Fv", "f__tm__26_XCM3FooCFv_vLM0_L2n1_3bar__Fv",
    "f__tm__13_XOpl2Z1ZZ2ZO__Fv", "f__tm__16_XOqs3Z1ZZ2ZZ3ZO__Fv",
    "f__tm__12_XOnw1Z1ZiO__Fv", "f__tm__12_XObi_99_0O__Fv", "f__tm__8_XOszi0O__Fv",
    "f__tm__14_XOpl2ICV1IZ1ZO__Fv", "f__tm__16_XOpl2__pl__Z1ZO__Fv",
    "f__tm__18_XOpl2Ong1Z1ZOZ2ZO__Fv", "f__tm__6_X3foo__Fv", "f__tm__18_X14g__tm__2_i__Fv__Fv",
    "_Z3fooi", "_ZN1A1fEv", "_ZNK1A1fEv", "_Z1fIiEvT_",
};

}  // namespace ofs_test
