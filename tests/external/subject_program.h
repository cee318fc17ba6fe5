// The C program the external tests compile at run time and read through the
// example reader: functions, a static helper the compiler keeps apart, and
// data, so that both the load blocks and the subprograms have something to
// answer.
#pragma once

namespace ofs_test {

inline constexpr char k_subject_program[] =
    "static int scale(int x) { return x * 7 + 3; }\n"
    "int table[16] = {1, 2, 3};\n"
    "int add_scaled(int a, int b) { return scale(a) + scale(b) + table[a & 15]; }\n"
    "int walk(int n) { int s = 0; for (int i = 0; i < n; ++i) s += add_scaled(i, n); return s; }\n"
    "static int mix(int x) { return x ^ (x >> 3); }\n"
    "long accumulate(const int* v, int n) { long s = 0; while (n-- > 0) s += mix(*v++); return s; }\n"
    "int main(void) { return walk(3) + (int)accumulate(table, 4); }\n";

}  // namespace ofs_test
