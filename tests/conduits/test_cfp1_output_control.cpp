// The conduit output control file: the line protocol of its values, the read
// errors that are reported while reading goes on, the selections, and the
// numbers that have no node, no tube or no file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conduits/cfp1_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr int COC_UNIT = 22;

class ConduitOutputControlTest : public ConduitReadTest {
protected:
    // The output control of a network of `nodes` nodes and `tubes` tubes
    // read from the text.
    void read_control(const std::string& text, int nodes = 7, int tubes = 2) {
        c.MXNODE = nodes;
        c.MXTUBE = tubes;
        input_on(COC_UNIT, "model.cfo", text);
        CFP1_READ_OUTPUT_CONTROL(s_, c, COC_UNIT);
    }
    ConduitOutputControl& oc() { return *c.output_control; }
    std::vector<int> chosen_nodes() { return chosen(oc().NODE_TS_FLAG); }
    std::vector<int> chosen_tubes() { return chosen(oc().TUBE_TS_FLAG); }
    static std::vector<int> chosen(const ConduitArray<std::int32_t>& flags) {
        std::vector<int> numbers;
        for (int i = 1; i <= flags.extent(1); ++i)
            if (flags(i) != 0) numbers.push_back(flags(i) == 1 ? i : -i);
        return numbers;
    }
};

TEST_F(ConduitOutputControlTest, CommentedFileChoosesNodesThreeAndSeven) {
    read_control(cfp_fixture("c.cfo"));
    EXPECT_EQ(oc().NNODES, 2);
    EXPECT_EQ(chosen_nodes(), (std::vector<int>{3, 7}));
    EXPECT_EQ(oc().TSNO, 7);
    EXPECT_EQ(oc().NOTSNO, 1);
    EXPECT_EQ(oc().NTUBES, 0);
    EXPECT_EQ(chosen_tubes(), std::vector<int>{});
    EXPECT_EQ(oc().NOTSTU, 1);
    EXPECT_EQ(oc().NODE_TS_FLAG.size(), 7u);
    EXPECT_EQ(oc().TUBE_TS_FLAG.size(), 2u);
    const std::vector<std::string> lst = trimmed_listing();
    const std::vector<std::vector<std::string>> expected = {
        {"READING", "CONDUIT", "OUTPUT", "CONTROL", "FROM", "UNIT", "22"},
        {"NNODES", "2"}, {"TSNO", "3"}, {"TSNO", "7"}, {"NOTSNO", "1"}, {"NTUBES", "0"}, {"NOTSTU", "1"},
    };
    ASSERT_EQ(lst.size(), expected.size()) << joined(lst);
    for (std::size_t i = 0; i < lst.size(); ++i) EXPECT_EQ(words_of(lst[i]), expected[i]) << lst[i];
    // Each value line holds the 8-character name: "NNODES  " then the value.
    EXPECT_EQ(lst[1].substr(0, 9), " NNODES  ");
}

TEST_F(ConduitOutputControlTest, FirstItemOfAValueLine) {
    struct Case {
        const char* line;
        int value;
    };
    const Case cases[] = {
        {"5,6", 5},      {"123456", 12345}, {"12 remark", 12}, {"   ,, 9 x", 9},
        {"-3", -3},      {" 4", 4},         {"  # not a comment", -1},
        {", ,  ,", -1},  {"abc", -1},       {"1.5", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        restart_listing();
        input_on(COC_UNIT, "value.cfo", std::string("\n# comment\n    \n") + k.line + "\n8\n");
        int value = -1;   // kept when the line does not read
        CFP1_READ_CHECKED_VALUE(value, COC_UNIT, 6, "NOTSNO  ");
        EXPECT_EQ(value, k.value);
        const std::vector<std::string> lst = trimmed_listing();
        if (k.value == -1) {
            ASSERT_EQ(lst.size(), 2u) << joined(lst);
            EXPECT_EQ(words_of(lst[0]), (std::vector<std::string>{"READ", "ERROR", "UNIT", "22"}));
            EXPECT_EQ(lst[1], " PARAMETER NOTSNO");
        } else {
            ASSERT_EQ(lst.size(), 1u) << joined(lst);
            EXPECT_EQ(words_of(lst[0]), (std::vector<std::string>{"NOTSNO", std::to_string(k.value)}));
        }
        // The next read takes the next line.
        CFP1_READ_CHECKED_VALUE(value, COC_UNIT, 6, "NOTSNO  ");
        EXPECT_EQ(value, 8);
    }
}

TEST_F(ConduitOutputControlTest, ReadErrorsKeepTheValueAndReadingGoesOn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> nodes, tubes;
        int nnodes, notsno, ntubes, notstu;
        std::vector<std::string> reported;   // names of the read-error reports, in order
    };
    const Case cases[] = {
        {"a count that does not read", "  #\n1\n2\n1\n2\n", {}, {1, 2}, 0, 1, 2, 0, {"NNODES", "NOTSTU"}},
        {"a tube number that does not read", "0\n1\n2\n2\nabc\n3\n", {}, {2}, 0, 1, 2, 3, {"TSTU"}},
        {"a list number read twice", "3\n4\n4\n6\n5\n1\n1\n9\n", {4, 6}, {1}, 3, 5, 1, 9, {}},
        {"no node numbers", "0\n2\n1\n2\n3\n", {}, {2}, 0, 2, 1, 3, {}},
        {"end of file before NOTSTU", "1\n5\n1\n1\n2\n", {5}, {2}, 1, 1, 1, 0, {"NOTSTU"}},
        {"end of file in the node list", "2\n6\n", {6}, {}, 2, 0, 0, 0, {"TSNO", "NOTSNO", "NTUBES", "NOTSTU"}},
        {"empty file", "", {}, {}, 0, 0, 0, 0, {"NNODES", "NOTSNO", "NTUBES", "NOTSTU"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c = ConduitData{};
        restart_listing();
        read_control(k.text);
        EXPECT_EQ(chosen_nodes(), k.nodes);
        EXPECT_EQ(chosen_tubes(), k.tubes);
        EXPECT_EQ(oc().NNODES, k.nnodes);
        EXPECT_EQ(oc().NOTSNO, k.notsno);
        EXPECT_EQ(oc().NTUBES, k.ntubes);
        EXPECT_EQ(oc().NOTSTU, k.notstu);
        std::vector<std::string> reported;
        for (const std::string& line : trimmed_listing())
            if (line.rfind(" PARAMETER ", 0) == 0) reported.push_back(line.substr(11));
        EXPECT_EQ(reported, k.reported);
    }
}

// A number with no flag to set, or too large for a four-digit file name:
// refused with the file and the line it stands on.
TEST_F(ConduitOutputControlTest, NumbersWithoutANodeTubeOrFileNameStopTheRun) {
    struct Case {
        const char* name;
        std::string text;
        int nodes, tubes;
        std::string message;
    };
    const Case cases[] = {
        {"node above MXNODE", "1\n8\n", 7, 2, " File model.cfo, line 2: TSNO: NODE 8 IS OUTSIDE 1 TO MXNODE (7)"},
        {"node 0", "1\n0\n", 7, 2, " File model.cfo, line 2: TSNO: NODE 0 IS OUTSIDE 1 TO MXNODE (7)"},
        // The number does not read and keeps its start value 0.
        {"unreadable node number", "1\nx\n", 7, 2, " File model.cfo, line 2: TSNO: NODE 0 IS OUTSIDE 1 TO MXNODE (7)"},
        {"tube above MXTUBE", "0\n1\n1\n3\n", 7, 2, " File model.cfo, line 4: TSTU: TUBE 3 IS OUTSIDE 1 TO MXTUBE (2)"},
        {"tube without tubes", "0\n1\n1\n1\n", 7, 0, " File model.cfo, line 4: TSTU: TUBE 1 IS OUTSIDE 1 TO MXTUBE (0)"},
        {"node 10000", "2\n9999\n10000\n", 10000, 2,
         " File model.cfo, line 3: TSNO: NODE 10000 IS ABOVE 9999, THE LARGEST NUMBER A TIME-SERIES FILE NAME CAN HOLD"},
        {"tube 10000", "0\n1\n1\n10000\n", 7, 10000,
         " File model.cfo, line 4: TSTU: TUBE 10000 IS ABOVE 9999, THE LARGEST NUMBER A TIME-SERIES FILE NAME CAN HOLD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c = ConduitData{};
        restart_listing();
        EXPECT_EQ(expect_stop([&] { read_control(k.text, k.nodes, k.tubes); }), "");
        const std::vector<std::string> lst = trimmed_listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), k.message);
    }
}

// A unit that the name file did not connect is opened by the run's base
// name with the type CFO.
TEST_F(ConduitOutputControlTest, FileOpenedByTheBaseName) {
    write_text(dir_ / "model.cfo", "1\n2\n1\n0\n1\n");
    c.MXNODE = 3;
    c.MXTUBE = 2;
    CFP1_READ_OUTPUT_CONTROL(s_, c, COC_UNIT);
    EXPECT_EQ(chosen_nodes(), std::vector<int>{2});
    EXPECT_TRUE(fio::is_connected(COC_UNIT));
}

// In a pipe run with a positive output-control unit CFP1AR reads the file
// after the blocks and before the network step.
TEST_F(ConduitOutputControlTest, PipeReadReadsTheOutputControl) {
    input_on(COC_UNIT, "model.cfo", "1\n2\n1\n1\n2\n1\n");
    read(edited(cfp_fixture("b.cfp"), {{"3 0 0 2", "3 22 0 2"}}));
    ASSERT_TRUE(c.output_control.has_value());
    EXPECT_EQ(chosen_nodes(), std::vector<int>{2});
    EXPECT_EQ(chosen_tubes(), std::vector<int>{2});
    EXPECT_EQ(network_calls(), 1);
    // After the layer block.
    const std::vector<std::string> lst = trimmed_listing();
    const int layers = find_block(lst, {"CFP MODE 2 IS ACTIVE (LAYERS)"});
    int control = -1;
    for (std::size_t i = 0; i < lst.size(); ++i)
        if (words_of(lst[i]) == std::vector<std::string>{"READING", "CONDUIT", "OUTPUT", "CONTROL", "FROM", "UNIT", "22"})
            control = static_cast<int>(i);
    EXPECT_GE(layers, 0);
    EXPECT_GT(control, layers) << joined(lst);
}

}  // namespace
}  // namespace pelorin::test
