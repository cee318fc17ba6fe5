// A host that includes only <ofs/ofs.h> reads a described file through the
// real plug-in trial and asks the type package about every described type.
#include "support/staging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines inside a type block run when that id is asked for, while the mk_ lines after the blocks
// end in a 1, the flag that only enters a name in the index. 0x200 and 0x201 share the name Node;
// the first has size 0 and counts as incomplete. That is why the expected row for 200 names 201 as
// its complete type and ends in 1.
const char* const k_description = R"(OFS-SCRIPT
magic 151
type 0x100
  mk_qual 0x100 1 7
end
type 0x101
  mk_typedef 0x101 0x100 T 0
end
type 0x102
  mk_array 0x102 4 0x100 0 0
end
type 0x103
  mk_ptr 0x103 0x102 0 0 0
end
type 0x104
  mk_struct 0x104 S 64 0
end
type 0x105 false   # the reader has no such type
end
type 0x106         # builds another id instead
  mk_union 0x107 U 24 0
end
type 0x108         # answers true, builds nothing
end
type 0x109
  mk_cl_vector 0x109 3 16
end
type 0x10a
  mk_basic_type 22 0x10a i32
end
type 0x300
  mk_struct 0x300 Point 64 0
end
data_member 0x300 x 7 0
data_member 0x300 y 7 4 bits=3
member_a 0x300 7 1 2 0
member_b 0x300 base 0x104 0 0 0 0 0 0
type 0x301
  mk_enum 0x301 Color 7 0
end
enumerator 0x301 Red 0
enumerator 0x301 Blue -1
type 0x302
  mk_func 0x302 7
  add_function_parameter 0x302 0x300
end
parameter 0x302 0x300
parameter 0x302 2 1
type 0x303
  mk_class 0x303 Box 8 0
  add_template_type_arg 0x303 0x300
  add_template_typed_value_arg 0x303 7 4
end
mk_struct 0x200 Node 0 1
mk_struct 0x201 Node 128 1
mk_typedef 0x202 0x201 NodeT 1
mk_enum 0x203 Color 7 1
finalize_type_index
)";

std::vector<std::string> type_lines(const ofs_test::ProbeRun& run) {
    std::vector<std::string> out;
    for (const std::string& line : run.other_lines)
        if (line.compare(0, 5, "TYPE|") == 0 || line.compare(0, 6, "PRINT|") == 0 ||
            line.compare(0, 8, "MEMBERS|") == 0 || line.compare(0, 8, "GLOBALS|") == 0 ||
            line.compare(0, 9, "TYPEDEFS|") == 0 || line == "NOTYPES")
            out.push_back(line);
    return out;
}

TEST(TypeTrial, EveryDescribedTypeAnswersThroughTheRealTrial) {
    ofs_test::Staging staging({"script"});
    const std::string file = staging.write_file("types.ofs", k_description);
    const std::string queries = staging.write_file(
        "queries.txt",
        "0x100\n0x101\n0x102\n0x103\n0x104\n0x105\n0x106\n0x108\n0x109\n0x10a\n7\n0x200\n0x300\n0x301\n0x302\n0x303\n");
    const ofs_test::ProbeRun run = staging.run(file, {"--types=" + queries});
    ASSERT_EQ(run.exit_status, 0) << run.raw;
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    ASSERT_TRUE(run.results[0].info) << run.raw;
    // id|kind|size|alignment|name|qualifiers|predicates|stripped|complete|incomplete
    // id|kind|size|alignment|name|qualifiers|predicates|stripped|complete|incomplete, then the
    // declarator without and with expand.
    const std::vector<std::string> expected = {
        "TYPE|100|6|32|0|int|1|integer qualified int const|7|100|0",
        "PRINT|100|const int|const int",
        "MEMBERS|100|||||",
        "TYPE|101|7|32|0|int|1|integer typedef int const|7|101|0",
        "PRINT|101|T|T[const int ]",
        "MEMBERS|101|||||",
        "TYPE|102|8|128|0|int|1|array const|102|102|0",
        "PRINT|102|const int[4]|const int[4]",
        "MEMBERS|102|||||",
        "TYPE|103|4|32|32|int*|0|pointer|103|103|0",
        "PRINT|103|const int (*)[4]|const int (*)[4]",
        "MEMBERS|103|||||",
        "TYPE|104|13|64|0|S|0|struct|104|104|0",
        "PRINT|104|struct S|struct S",
        "MEMBERS|104|||||",
        "TYPE|105|0|0|0|(null)|0||105|105|0",
        "PRINT|105|ERROR|ERROR",
        "MEMBERS|105|||||",
        // The id answers with the union's record but has no name of its own.
        "TYPE|106|14|24|0|unknown|0|union|106|106|0",
        "PRINT|106|union unknown|union unknown",
        "MEMBERS|106|||||",
        "TYPE|108|14|24|0|unknown|0|union|108|108|0",
        "PRINT|108|union unknown|union unknown",
        "MEMBERS|108|||||",
        "TYPE|109|18|128|8|uchar16|0|cl_vector|109|109|0",
        "PRINT|109||",
        "MEMBERS|109|||||",
        "TYPE|10a|17|4294967295|4294967295|i32|0|named_scalar|10a|10a|0",
        "PRINT|10a||",
        "MEMBERS|10a|||||",
        "TYPE|7|2|32|32|int|0|integer int|7|7|0",
        "PRINT|7|int|int",
        "MEMBERS|7|||||",
        "TYPE|200|0|0|0|Node|0||200|201|1",
        "PRINT|200|ERROR|ERROR",
        "MEMBERS|200|||||",
        "TYPE|300|13|64|0|Point|0|struct|300|300|0",
        "PRINT|300|struct Point|struct Point \\n   x               off:  0  (int)\\n   y               off:  4 bitfld( "
        "3)  (int)",
        "MEMBERS|300||x@0:7,y@4:7/3||7:1:2|base:104",
        "TYPE|301|11|32|0|Color|0|enum|301|301|0",
        "PRINT|301|enum Color|enum Color \\n    Red = 0\\n    Blue = -1",
        "MEMBERS|301|Red=0,Blue=-1||||",
        "TYPE|302|10|0|0|int (*)(Point)|0|function|302|302|0",
        "PRINT|302|int()|int(struct Point, char)",
        "MEMBERS|302|||300,2||",
        "TYPE|303|12|8|0|Box<Point, (int)4>|0|class|303|303|0",
        "PRINT|303|class Box<Point, (int)4>|class Box<Point, (int)4>",
        "MEMBERS|303|||||",
        "GLOBALS|200:Node,201:Node,203:Color",
        "TYPEDEFS|202:NodeT",
    };
    EXPECT_EQ(type_lines(run), expected) << run.raw;
    EXPECT_TRUE(run.has_format("Type cache save: 0x%x"));
}

TEST(TypeTrial, BeforeAnIndexTheReaderListsGlobalTypes) {
    ofs_test::Staging staging({"script"});
    const std::string file = staging.write_file("types.ofs",
                                                "OFS-SCRIPT\nmagic 147\nreader_global_types 0x300 0x301\n"
                                                "reader_typedefs 0x400\n");
    const std::string queries = staging.write_file("queries.txt", "9\n");
    const ofs_test::ProbeRun run = staging.run(file, {"--types=" + queries});
    ASSERT_EQ(run.exit_status, 0) << run.raw;
    const std::vector<std::string> expected = {
        "TYPE|9|2|32|32|long|0|integer|9|9|0", "PRINT|9|long|long",   "MEMBERS|9|||||",
        "GLOBALS|300:(null),301:(null)",       "TYPEDEFS|400:(null)",
    };
    EXPECT_EQ(type_lines(run), expected) << run.raw;
}

// Without a magic line the run gives a single NOTYPES line instead of rows for the query. The exit
// status is not checked here, only the type lines.
TEST(TypeTrial, AReaderThatSetsNoMagicLeavesNoPackage) {
    ofs_test::Staging staging({"script"});
    const std::string file = staging.write_file("types.ofs", "OFS-SCRIPT\n");
    const std::string queries = staging.write_file("queries.txt", "7\n");
    const ofs_test::ProbeRun run = staging.run(file, {"--types=" + queries});
    EXPECT_EQ(type_lines(run), std::vector<std::string>{"NOTYPES"}) << run.raw;
}

}  // namespace
