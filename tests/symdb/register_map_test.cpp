#include "symdb/register_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace ofs {
namespace {

// The refused second name must not leave a one-way entry behind. The pointers are compared, so the
// map keeps the very string it was given.
TEST(RegisterMap, FirstNameOfANumberStays) {
    Cofs_symbol_register_map map;
    const char a[] = "r5", b[] = "sp";
    map.add_register(5, Cofs_string(a));
    map.add_register(5, Cofs_string(b));
    EXPECT_EQ(map.names_by_number.at(5).c_str(), a);
    EXPECT_EQ(map.numbers_by_name.count(Cofs_string(b)), 0u) << "a refused registration leaves the names alone";
    EXPECT_EQ(map.numbers_by_name.at(Cofs_string(a)), 5u);
}

// The two directions differ: 13 and 31 both stay named fp, but fp leads to 31, the later one.
TEST(RegisterMap, LaterNumberOfANameWinsByName) {
    Cofs_symbol_register_map map;
    const char fp[] = "fp";
    map.add_register(13, Cofs_string(fp));
    map.add_register(31, Cofs_string(fp));
    EXPECT_EQ(map.numbers_by_name.at(Cofs_string(fp)), 31u);
    EXPECT_EQ(map.names_by_number.at(13).c_str(), fp);
    EXPECT_EQ(map.names_by_number.at(31).c_str(), fp);
}

TEST(RegisterMap, NumbersListInAscendingOrderAndNullNameIsAKey) {
    Cofs_symbol_register_map map;
    const char x[] = "x";
    map.add_register(9, Cofs_string(x));
    map.add_register(2, Cofs_string());
    map.add_register(4, Cofs_string(x));
    std::vector<std::uint64_t> order;
    for (const auto& e : map.names_by_number) order.push_back(e.first);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 4, 9}));
    EXPECT_EQ(map.numbers_by_name.at(Cofs_string()), 2u);
    EXPECT_EQ(map.numbers_by_name.at(Cofs_string(x)), 4u);
}

}  // namespace
}  // namespace ofs
