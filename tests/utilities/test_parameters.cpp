/*
 * Runs a table of small input texts through the parameter routines and compares what they stored,
 * what they listed, and whether they stopped the run. A case pairs its text with a function of a
 * Calls object, which wraps the long argument lists and carries the parameter number, type and
 * next instance slot from call to call. Definitions and the period lines that use them come from
 * one input unit in sequence, so calls must follow the order of the text. The test at the end
 * resets the shared store and the listing before each case; a case's position still matters,
 * because it names the input file.
 */
#include "utilities/parameters.hpp"

#include <functional>

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace parameters_test {

constexpr int IN = 11;
constexpr int OUT = 6;
// The blanks belong to the name: expected listings insert it as it stands, so a change of padding
// shifts the text after it.
const std::string ETSR = "       ET RATE (ETSR)   ";  // a 24-character array name

// The calls a case makes, with the state they share.
struct Calls {
    // Empty until the test sets it to reopen_listing(); calling it before that would throw
    // std::bad_function_call. A case calls it after its definitions so that their headings need
    // not be repeated in its expected listing.
    std::function<void()> fresh_listing;  // later lines only: the listing starts again
    // Next free instance slot, counted from 1. A definition moves it on by its number of
    // instances: two instances starting at 1 take slots 1 and 2 and leave 3.
    int next_slot = 1;
    // Written by the definition call; define() hands it back as the parameter's number in the
    // store, counted from 1.
    int np = 0;
    std::string type;

    // One array-parameter definition, layers read, instances allowed.
    int define(int print_flag = 1) {
        UPARARRRP(IN, OUT, np, 1, type, print_flag, 1, next_slot);
        return np;
    }
    // Stress-period lines for an ETS layer array of ncol x nrow.
    std::vector<float> activate(int lines, int ncol = 2, int nrow = 1, int print_code = -1,
                                std::span<const std::int32_t> zones = {}) {
        // The fill of -7 exposes a cell that was not overwritten: one that no cluster reaches has
        // to come back as 0, not with its old value.
        std::vector<float> a(static_cast<std::size_t>(ncol * nrow), -7.0f);
        UPARARRSUB2(a, ncol, nrow, 1, lines, IN, OUT, "ETS", ETSR, "ETS", print_code, zones, {});
        // The call may have replaced print_code by the code read from a period line; it is kept
        // here because the return value is taken by the array.
        last_print_code = print_code;
        return a;
    }
    int last_print_code = 0;
    // One list-parameter definition of the RIV package, its rows from
    // |next_row| on; returns the next free row.
    int define_list(int next_row = 1, int limit = 6, int print_flag = 1) {
        UPARLSTRP(next_row, limit, IN, OUT, np, "RIV", "RIV", print_flag, instances, next_slot);
        // The parameter is this function's own copy, advanced by entries times instances; the
        // caller's row number does not change.
        return next_row;
    }
    // The -1 marks the count as not yet written; UPARLSTRP replaces it by the number of instances
    // it read.
    int instances = -1;
};

// Lines of the definition heading of an array parameter.
std::vector<std::string> array_header(const std::string& name, const std::string& type, int clusters,
                                      const std::string& g13) {
    std::string n = pad(name, 10), t = pad(type, 4);
    // The count may have at most four characters. With five, the unsigned subtraction 4 - 5 wraps
    // to a huge length and the string constructor throws.
    std::string c = std::to_string(clusters);
    return {" ", " PARAMETER NAME:" + n + "   TYPE:" + t + "   CLUSTERS:" + std::string(4 - c.size(), ' ') + c,
            " Parameter value from package file is: " + g13};
}
// Lines of the definition heading of a list parameter.
std::vector<std::string> list_header(const std::string& type, const std::string& g13, const std::string& entries) {
    // The name is fixed, so cases that use this heading must define Q1. The value and the entry
    // count are inserted as given; callers supply their leading blanks.
    return {" ", " PARAMETER NAME:Q1           TYPE:" + type, " Parameter value from package file is: " + g13,
            "   NUMBER OF ENTRIES: " + entries};
}
std::string cluster(int layer, const std::string& mult, const std::string& zone) {
    return std::string(16, ' ') + "LAYER:   " + std::to_string(layer) + "    MULTIPLIER ARRAY: " + mult +
           "    ZONE ARRAY: " + zone;
}
// Joins pieces of a listing in order. The left side is taken by value, so joining leaves a named
// constant such as DEFINITIONS-style shared data unchanged, and both operands must be vectors
// because a bare brace list cannot be an operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The definitions most period cases start from: A1 and B1 of type ETS (B1
// with two instances of two clusters), C1 of type RCH.
const std::string DEFINITIONS =
    "A1 ETS 2.0 1\n"
    "1 NONE ALL\n"
    "B1 ETS 0.5 2 INSTANCES 2\n"
    "dry\n"
    "1 NONE ALL\n"
    "2 NONE ALL\n"
    "wet\n"
    "1 NONE ALL\n"
    "1 NONE ALL\n"
    "C1 RCH 9.0 1\n"
    "1 NONE ALL\n";
// Needs input that begins with DEFINITIONS. It leaves A1, B1 and C1 as parameters 1, 2 and 3, the
// input unit at the first period line, and an empty listing.
void define_all(Calls& r) {
    r.define();
    r.define();
    r.define();
    r.fresh_listing();
}

std::vector<std::string> table_full_listing() {
    std::vector<std::string> lines;
    for (int k = 1; k <= PARAM_MAX_PARAMETERS; ++k) {
        const std::string n = "P" + std::to_string(k);
        lines = lines + array_header(n, "ETS", 0, "   1.0000");
    }
    return lines + std::vector<std::string>{" File case14.txt, line 501: The number of parameters has exceeded the maximum",
                                            " The maximum number of parameters is  500"};
}

// 2501 clusters times 2 instances make 5002, two past the space of 5000. The stop also prints the
// parameter table, whose first row shows clusters 1 to 5002, 2 instances and slot 1.
std::vector<std::string> cluster_overflow_listing() {
    std::vector<std::string> lines = {" File case12.txt, line 1: 5002 CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY 5000",
                                      "            1        2501", " BIG",
                                      "         1      5002         2         1"};
    // Parameters 2 to 500 are not defined, so 499 rows of zeros follow.
    for (int k = 2; k <= PARAM_MAX_PARAMETERS; ++k) lines.push_back("         0         0         0         0");
    return lines;
}

struct ParameterCase {
    const char* what;
    std::string input;
    std::function<void(Calls&)> calls;
    std::vector<std::string> listing;  // compared without trailing blanks
    // Whether the calls must end in a RunStop. If so, statements after the stopping call are not
    // reached, so checks belong before it.
    bool stops;
};

// Built on the first call and then kept. A row's place names its input file, and stop messages
// quote that name: the duplicate-name case expects case2.txt because it is second. A case inserted
// in the middle therefore requires new file numbers in the expected messages after it.
const std::vector<ParameterCase>& parameter_cases() {
    // The expected listings also fix the order of checks. A bad instance or cluster count stops
    // before the heading is written, while an undefined multiplier or zone array stops after the
    // cluster's own line. A zone array without values is reported for the missing values although
    // its name is undefined too, so the values are checked before the name.
    static const std::vector<ParameterCase> cases = {
        {"a definition without instances reads its clusters once",
         "RCH1 ETS 2.5 2\n1 NONE ALL\n2 none all\nnext line\n",
         [](Calls& r) {
             EXPECT_EQ(r.define(), 1);
             // Type and name are held at fixed widths, four and ten characters, so the expected
             // strings end in blanks.
             EXPECT_EQ(r.type, "ETS ");
             Parameter& p = PARAM_TABLE().parameter(1);
             EXPECT_EQ(p.name, "RCH1      ");
             EXPECT_EQ(p.value, 2.5f);
             // The second and third entries are the first and last cluster, the fourth is the
             // instance count, and the fifth is the next free slot at the time of definition. Two
             // clusters without instances give 1, 2, 0, 1.
             EXPECT_EQ(p.location, (std::array<std::int32_t, 5>{0, 1, 2, 0, 1}));
             EXPECT_EQ(PARAM_TABLE().cluster(2)(CLUSTER_LAYER), 2);
             // Zone values start at entry 5 of a cluster, so 4 here means that there are none.
             EXPECT_EQ(PARAM_TABLE().cluster(2)(CLUSTER_LAST_ZONE), 4);
             EXPECT_EQ(PARAM_TABLE().cluster_count, 2);
             EXPECT_EQ(r.next_slot, 1);
             std::string line;
             // Proves that exactly two cluster lines were consumed: the next read has to give the
             // line behind them.
             fio::read_line(IN, line);
             EXPECT_EQ(line, "next line");
         },
         array_header("RCH1", "ETS", 2, "   2.5000") + std::vector<std::string>{cluster(1, "NONE", "ALL"),
                                                                              cluster(2, "none", "all")},
         false},

        {"names differing only in case are one name: the second is a duplicate",
         "rch1 ETS 1.0 0\nRCH1 ETS 2.0 0\n",
         [](Calls& r) {
             // The first call stores rch1 and returns. The stop comes from the second, and its
             // message shows the second spelling.
             r.define();
             r.define();
         },
         array_header("rch1", "ETS", 0, "   1.0000") + std::vector<std::string>{" File case2.txt, line 2: Duplicate parameter name: RCH1"},
         true},

        {"3 clusters and 2 instances: instance 1, its clusters, instance 2, its clusters",
         "ETS1 ets 1.5 3 instances 2\nSPRING\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"
         "summer\n3 NONE ALL\n2 NONE ALL\n1 NONE ALL\nETS2 ETS 1.0 1\n1 NONE ALL\n",
         [](Calls& r) {
             r.define();
             ParameterStore& t = PARAM_TABLE();
             // 3 clusters times 2 instances occupy clusters 1 to 6, and the instances take slots 1
             // and 2.
             EXPECT_EQ(t.parameter(1).location, (std::array<std::int32_t, 5>{0, 1, 6, 2, 1}));
             std::vector<int> layers;
             for (int c = 1; c <= 6; ++c) layers.push_back(t.cluster(c)(CLUSTER_LAYER));
             // Clusters 1 to 3 belong to SPRING and 4 to 6 to summer. The reversed layers of the
             // second block show that reading order is kept within an instance.
             EXPECT_EQ(layers, (std::vector<int>{1, 2, 3, 3, 2, 1}));
             EXPECT_EQ(t.instance_name(1), "SPRING    ");
             EXPECT_EQ(t.instance_name(2), "summer    ");
             EXPECT_EQ(r.next_slot, 3);
             r.fresh_listing();
             r.define();
             // ETS2 begins right behind the six clusters, at 7, and records slot 3 although it has
             // no instances.
             EXPECT_EQ(t.parameter(2).location, (std::array<std::int32_t, 5>{0, 7, 7, 0, 3}));
         },
         array_header("ETS2", "ETS", 1, "   1.0000") + std::vector<std::string>{cluster(1, "NONE", "ALL")}, false},

        {"the instance listing of an array parameter",
         "ETS1 ETS 1.5 1 INSTANCES 2\nSPRING\n1 NONE ALL\nsummer\n2 NONE ALL\n",
         [](Calls& r) { r.define(); },
         array_header("ETS1", "ETS", 1, "   1.5000") +
             std::vector<std::string>{"   NUMBER OF INSTANCES:    2", "", "   INSTANCE:  SPRING",
                                      cluster(1, "NONE", "ALL"), "", "   INSTANCE:  summer", cluster(2, "NONE", "ALL")},
         false},

        {"an instance count below 1 stops",
         "ETS1 ETS 1.0 1 INSTANCES 0\n",
         [](Calls& r) { r.define(); },
         {" File case5.txt, line 1: *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"ETS1\"",
          "            OF TYPE \"ETS\" -- STOP EXECUTION (UPARARRRP)"},
         true},

        {"instance names differing only in case are duplicates",
         "ETS1 ETS 1.0 1 INSTANCES 2\nwet\n1 NONE ALL\nWET\n1 NONE ALL\n",
         [](Calls& r) { r.define(); },
         array_header("ETS1", "ETS", 1, "   1.0000") +
             std::vector<std::string>{"   NUMBER OF INSTANCES:    2", "", "   INSTANCE:  wet", cluster(1, "NONE", "ALL"),
                                      "", "   INSTANCE:  WET",
                                      " File case6.txt, line 4: *** ERROR: \"wet\" IS A DUPLICATE INSTANCE NAME FOR THIS "
                                      "PARAMETER",
                                      " -- STOP EXECUTION (UINSRP)"},
         true},

        {"a multiplier array other than NONE has not been defined",
         "P1 ETS 1.0 1\n1 MULT1 ALL\n",
         [](Calls& r) { r.define(); },
         array_header("P1", "ETS", 1, "   1.0000") +
             std::vector<std::string>{cluster(1, "MULT1", "ALL"),
                                      " File case7.txt, line 2: Multiplier array has not been defined"},
         true},

        {"a zone array other than ALL prints its zone values, then has not been defined",
         "P1 ETS 1.0 1\n1 NONE ZONES 3 4\n",
         [](Calls& r) { r.define(); },
         array_header("P1", "ETS", 1, "   1.0000") +
             std::vector<std::string>{cluster(1, "NONE", "ZONES"), "                ZONE VALUES:    3    4",
                                      " File case8.txt, line 2: Zone array has not been defined"},
         true},

        {"a zone array other than ALL needs zone values",
         "P1 ETS 1.0 1\n1 NONE ZONES\n",
         [](Calls& r) { r.define(); },
         array_header("P1", "ETS", 1, "   1.0000") +
             std::vector<std::string>{cluster(1, "NONE", "ZONES"),
                                      " File case9.txt, line 2: There were no zone values specified in the cluster",
                                      " At least one zone must be specified"},
         true},

        {"zone values stop at a 0 or after ten; ALL takes them without a zone-value line",
         "P1 ETS 1.0 2\n1 NONE ALL 1 2 3 4 5 6 7 8 9 10 11\n1 NONE ALL 5 0 7\n",
         [](Calls& r) {
             r.define();
             const Cluster& a = PARAM_TABLE().cluster(1);
             // Ten values fill entries 5 to 14; the eleventh on the line is dropped.
             EXPECT_EQ(a(CLUSTER_LAST_ZONE), 14);
             EXPECT_EQ(a(14), 10);
             const Cluster& b = PARAM_TABLE().cluster(2);
             // The 0 ends the list after one value, so the 7 behind it is not counted and entry 5
             // is the last in use.
             EXPECT_EQ(b(CLUSTER_LAST_ZONE), 5);
             EXPECT_EQ(b(5), 5);
         },
         array_header("P1", "ETS", 1 + 1, "   1.0000") +
             std::vector<std::string>{cluster(1, "NONE", "ALL"), cluster(1, "NONE", "ALL")},
         false},

        {"a negative cluster count stops before it can shrink the cluster table",
         "P1 ETS 1.0 -3\n",
         [](Calls& r) { r.define(); },
         {" File case11.txt, line 1: *** ERROR: NUMBER OF CLUSTERS (   -3) IS NEGATIVE FOR PARAMETER \"P1\"",
          " -- STOP EXECUTION (UPARARRRP)"},
         true},

        {"more than 5000 clusters stop before any cluster line is read",
         "BIG ETS 1.0 2501 INSTANCES 2\n",
         [](Calls& r) { r.define(); },
         cluster_overflow_listing(), true},

        {"instance slots past 1000 stop",
         "P1 ETS 1.0 1 INSTANCES 2\n",
         [](Calls& r) {
             // Two instances from here would take slots 1000 and 1001, one past the limit. The
             // stop comes before an instance name is read, which is why the input has a single
             // line.
             r.next_slot = 1000;
             r.define();
         },
         array_header("P1", "ETS", 1, "   1.0000") +
             std::vector<std::string>{"   NUMBER OF INSTANCES:    2",
                                      " File case13.txt, line 1: EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:",
                                      "  1001 instances have been specified", " The maximum number of instances is 1000"},
         true},

        {"a 501st parameter stops with the table and its limit",
         [] {
             // The lambda is called on the spot to build the text. The definitions have no
             // clusters, so one line is enough for a parameter.
             std::string s;
             for (int k = 1; k <= 501; ++k) s += "P" + std::to_string(k) + " ETS 1.0 0\n";
             return s;
         }(),
         [](Calls& r) {
             // Calls 1 to 500 fill the table; the last one throws and so ends the loop.
             for (int k = 1; k <= 501; ++k) r.define();
         },
         table_full_listing(), true},

        {"a second quiet reading of the same definitions is no duplicate and stores nothing new",
         "P1 ETS 1.0 1 INSTANCES 2\nA\n1 NONE ALL\nB\n2 NONE ALL\n"
         "P1 ETS 1.0 1 INSTANCES 2\nA\n1 NONE ALL\nB\n2 NONE ALL\n",
         [](Calls& r) {
             r.define();
             r.fresh_listing();
             // Reads the second copy of the definition, which is next on the unit. The name is
             // found again and keeps number 1; clusters stay at 2 instead of growing to 4, and the
             // next slot stays at 3 instead of 5.
             EXPECT_EQ(r.define(0), 1);
             EXPECT_EQ(PARAM_TABLE().parameter_count, 1);
             EXPECT_EQ(PARAM_TABLE().cluster_count, 2);
             EXPECT_EQ(PARAM_TABLE().parameter(1).location, (std::array<std::int32_t, 5>{0, 1, 2, 2, 1}));
             EXPECT_EQ(r.next_slot, 3);
         },
         {}, false},

        {"period lines activate parameters and instances and build the layer array",
         DEFINITIONS + "A1\nb1 WET 3\n",
         [](Calls& r) {
             define_all(r);
             // The cells are equal, so the listing gives the layer as one value instead of rows.
             EXPECT_EQ(r.activate(2), (std::vector<float>{3.0f, 3.0f}));  // 2.0 + 2 x 0.5
             // The 3 at the end of the second period line has replaced the -1 that activate()
             // passed in.
             EXPECT_EQ(r.last_print_code, 3);
             EXPECT_EQ(PARAM_TABLE().parameter(1).active, 1);
             // For a parameter with instances, active holds the instance number, and WET is the
             // second of B1; without instances it is 1, as for A1.
             EXPECT_EQ(PARAM_TABLE().parameter(2).active, 2);
         },
         {" Parameter:  A1", " Parameter:  b1", "   Instance:  WET", " " + ETSR + " =   3.00000     FOR LAYER   1"},
         false},

        {"a parameter activated twice in one stress period stops",
         DEFINITIONS + "A1\nA1\n",
         [](Calls& r) {
             define_all(r);
             r.activate(2);
         },
         {" Parameter:  A1", " Parameter:  A1",
          " File case17.txt, line 13: *** ERROR: PARAMETER \"A1\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD",
          " -- STOP EXECUTION (UPARARRSUB2)"},
         true},

        {"deactivating a type frees its parameters for the next period and leaves other types active",
         DEFINITIONS + "A1\nC1\nA1 E\n",
         [](Calls& r) {
             define_all(r);
             r.activate(1);
             std::vector<float> a(2);
             int code = 0;
             // C1 is activated directly because activate() is tied to ETS. Empty spans are enough
             // here, since C1 names neither a multiplier nor a zone array.
             UPARARRSUB2(a, 2, 1, 1, 1, IN, OUT, "RCH", ETSR, "RCH", code, {}, {});
             UTIL_PARAM_DEACTIVATE_TYPE("ETS");
             EXPECT_EQ(PARAM_TABLE().parameter(1).active, 0);
             EXPECT_EQ(PARAM_TABLE().parameter(3).active, 1);
             r.fresh_listing();
             // Without the deactivation this second use of A1 would stop the run. C1 is still
             // active, but its type is RCH, so its 9.0 is not in the result.
             EXPECT_EQ(r.activate(1, 2, 1, 5), (std::vector<float>{2.0f, 2.0f}));
             EXPECT_EQ(r.last_print_code, 5);  // "E" is no print code
         },
         {" Parameter:  A1", " " + ETSR + " =   2.00000     FOR LAYER   1"}, false},

        {"a parameter not defined before its use stops",
         DEFINITIONS + "NOPE\n",
         [](Calls& r) {
             define_all(r);
             r.activate(1);
         },
         {" Parameter:  NOPE", " File case19.txt, line 12: Error in ETS file:",
          " The above parameter must be defined prior to its use"},
         true},

        {"a parameter of another type stops with the type conflict",
         DEFINITIONS + "C1\n",
         [](Calls& r) {
             define_all(r);
             // C1 is in the store, so the name is found and the stop comes from comparing its type
             // with that of the caller.
             r.activate(1);
         },
         {" Parameter:  C1", " File case20.txt, line 12: Parameter type conflict:",
          " Named parameter:C1         was defined as type:RCH",
          " However, this parameter is used in the ETS file, so it should be type:ETS"},
         true},

        {"an instance the parameter does not have stops",
         DEFINITIONS + "B1 damp\n",
         [](Calls& r) {
             define_all(r);
             // B1 knows dry and wet. An instance name is listed before it is looked up, just as a
             // parameter name is.
             r.activate(1);
         },
         {" Parameter:  B1", "   Instance:  damp",
          " File case21.txt, line 12: The ETS file specifies undefined instance \"damp\" for parameter B1"},
         true},

        {"a parameter with instances needs an instance name",
         DEFINITIONS + "B1\n",
         [](Calls& r) {
             define_all(r);
             // Nothing follows the name on the line, so the stop comes before an instance line is
             // listed.
             r.activate(1);
         },
         {" Parameter:  B1", " File case22.txt, line 12: Blank instance name in the ETS file for parameter B1"}, true},

        {"a blank period line stops",
         DEFINITIONS + "\n",
         [](Calls& r) {
             define_all(r);
             r.activate(1);
         },
         {" Parameter:", " File case23.txt, line 12: Blank parameter name in the ETS file."}, true},

        {"zone clusters add once per matching zone value and print the rows",
         "P1 ETS 1.5 1\n1 NONE ZONES 2 2\nP1\n",
         [](Calls& r) {
             // The name must be in the store before define(), which turns it into an array number
             // while reading the cluster; otherwise that line would stop as undefined.
             PARAM_TABLE().zone_array_names[0] = "zones     ";
             r.define();
             EXPECT_EQ(PARAM_TABLE().cluster(1)(CLUSTER_ZONE), 1);
             r.fresh_listing();
             const std::vector<std::int32_t> zones = {1, 2};
             // Zone value 2 is given twice and adds 1.5 for each match: cell 2 gets 1.5 + 1.5 =
             // 3.0, while cell 1 lies in zone 1, matches nothing and gets 0. The cells differ, so
             // the listing shows rows.
             EXPECT_EQ(r.activate(1, 2, 1, 3, zones), (std::vector<float>{0.0f, 3.0f}));
         },
         {" Parameter:  P1", " ", "", "           " + ETSR + " FOR LAYER   1", " ", "              1       2",
          " ......................", "      1      0.0     3.0"},
         false},

        {"UPARARRCK lists the active cells no cluster covers and stops",
         "A1 ETS 1.0 1\n1 NONE ALL\nB1 ETS 1.0 1 INSTANCES 2\nx\n1 NONE ALL\ny\n3 NONE ALL\n"
         "C1 RCH 1.0 1\n2 NONE ALL\n",
         [](Calls& r) {
             r.define();
             r.define();
             r.define();
             r.fresh_listing();
             // 3 columns, 2 rows, 3 layers; layer 3 is covered by an instance that is not active.
             std::vector<std::int32_t> ibound(18, 1);
             // Layers are 3 x 2 = 6 cells apart and columns run fastest within a layer.
             ibound[6 + 0] = 0;  // layer 2, row 1, column 1
             ibound[6 + 3] = -1; // layer 2, row 2, column 1: fixed head counts as active
             std::vector<float> count(6);
             UPARARRCK(count, OUT, ibound, 1, 3, 2, "ETS");
             // A1 and instance x of B1 each cover layer 1 once, hence 2 in each cell. Neither was
             // activated: coverage is judged from the definitions.
             EXPECT_EQ(count, (std::vector<float>(6, 2.0f)));
             // Writes nothing and returns, because instance y of B1 covers layer 3.
             UPARARRCK(count, OUT, ibound, 3, 3, 2, "ETS");
             // C1 covers layer 2, but as RCH, which does not count for ETS. The five active cells
             // are listed first and the run stops after the last of them.
             UPARARRCK(count, OUT, ibound, 2, 3, 2, "ETS");
         },
         {" ROW:     1, COLUMN:     2 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE ETS",
          " ROW:     1, COLUMN:     3 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE ETS",
          " ROW:     2, COLUMN:     1 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE ETS",
          " ROW:     2, COLUMN:     2 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE ETS",
          " ROW:     2, COLUMN:     3 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE ETS", "",
          " PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)"},
         true},

        {"UPARARRCK counts zone matches and needs a type",
         "P1 ETS 1.0 1\n1 NONE ZONES 2\n",
         [](Calls& r) {
             PARAM_TABLE().zone_array_names[4] = "ZONES";
             r.define();
             // Zone array numbers count from 1, so the name at index 4 is array 5.
             EXPECT_EQ(PARAM_TABLE().cluster(1)(CLUSTER_ZONE), 5);
             r.fresh_listing();
             const std::vector<std::int32_t> ibound = {0, 1};
             // Room for five zone arrays of two cells; the fifth starts at index 4 x 2 = 8.
             std::vector<std::int32_t> zones(10, 0);
             zones[8] = 1;  // zone array 5 is [1, 2]
             zones[9] = 2;
             std::vector<float> count(2);
             UPARARRCK(count, OUT, ibound, 1, 2, 1, "ETS", zones);
             // Cell 1 is left uncovered without a stop, because its ibound is 0.
             EXPECT_EQ(count, (std::vector<float>{0.0f, 1.0f}));
             UPARARRCK(count, OUT, ibound, 1, 2, 1, "    ");
         },
         {" ERROR: BLANK PARAMETER TYPE -- STOP EXECUTION (UPARARRCK)"}, true},

        {"adding one parameter with multiplier and zone arrays; an instance that is not active adds nothing",
         "P1 ETS 0.5 1\n1 M2 Z1 2 2\nP2 ETS 4.0 1 INSTANCES 2\nI\n1 NONE ALL\nJ\n1 NONE ALL\n",
         [](Calls& r) {
             PARAM_TABLE().multiplier_array_names[0] = "M1";
             PARAM_TABLE().multiplier_array_names[1] = "m2";
             PARAM_TABLE().zone_array_names[0] = "Z1";
             r.define();
             r.define();
             r.fresh_listing();
             // Two multiplier arrays of three cells. M2 is the second, so P1 uses 10, 20 and 30.
             const std::vector<float> mults = {1, 1, 1, 10, 20, 30};
             const std::vector<std::int32_t> zones = {1, 2, 2};
             std::vector<float> a = {5, 5, 5};
             int counted = -1;
             // The arguments after the array's size are parameter, layer and a flag. With 1 the
             // array is cleared first, which turns the 5 in cell 1 into 0; with 0, as below, its
             // contents are kept.
             UTIL_PARAM_ADD_ONE(a, 3, 1, 1, 1, 1, mults, zones, counted);
             EXPECT_EQ(a, (std::vector<float>{0.0f, 20.0f, 30.0f}));  // 0.5 x 20 x 2, 0.5 x 30 x 2
             // Counts matches and not cells: two cells of zone 2 times two zone values.
             EXPECT_EQ(counted, 4);
             UTIL_PARAM_ADD_ONE(a, 3, 1, 1, 2, 0, mults, zones, counted);
             EXPECT_EQ(counted, 0);  // no cluster of layer 2
             // P2 has clusters in layer 1, but neither of its instances was activated, so the
             // array and the count show no contribution. P1 needed no activation because it has no
             // instances.
             UTIL_PARAM_ADD_ONE(a, 3, 1, 2, 1, 0, mults, zones, counted);
             EXPECT_EQ(counted, 0);
             EXPECT_EQ(a, (std::vector<float>{0.0f, 20.0f, 30.0f}));
         },
         {}, false},

        {"substitution of a type names its parameters and prints the array",
         "A1 ETS 2.0 1\n-1 NONE ALL\nC1 RCH 9.0 1\n-1 NONE ALL\nA2 ETS 0.25 1\n-1 NONE ALL\n",
         [](Calls& r) {
             r.define();
             r.define();
             r.define();
             r.fresh_listing();
             std::vector<float> a = {7, 7};
             // Layer -1 stands for the cross section and matches the -1 of the cluster lines. The
             // values of A1 and A2 are summed without activation, 2.0 + 0.25 = 2.25, and replace
             // the 7s; C1 is passed over for its type.
             UTIL_PARAM_SUBSTITUTE_TYPE(a, 2, 1, -1, "ETS", OUT, ETSR, 0, {}, {});
             EXPECT_EQ(a, (std::vector<float>{2.25f, 2.25f}));
         },
         {" ", " " + ETSR + " is defined by the following parameters:", " A1", " A2", " ",
          " " + ETSR + " =   2.25000     FOR CROSS SECTION"},
         false},

        {"list parameters: definition, instances, and the copy of the active instance",
         "Q1 RIV 2.0 2 INSTANCES 2\nlow\nHIGH\nq1 high\nQ1 low\n",
         [](Calls& r) {
             // 2 entries times 2 instances take rows 3 to 6 and leave 7 as the next free row.
             EXPECT_EQ(r.define_list(3), 7);
             EXPECT_EQ(r.instances, 2);
             EXPECT_EQ(PARAM_TABLE().parameter(1).location, (std::array<std::int32_t, 5>{0, 3, 6, 2, 1}));
             // UPARLSTRP has read the definition line and not the names, so these calls must
             // follow, in order of instance, before a period line is read.
             UINSRP(1, IN, OUT, 1, 1);
             UINSRP(2, IN, OUT, 1, 1);
             r.fresh_listing();
             std::vector<float> list(6 * 5, 0.0f);
             const std::vector<float> high = {1, 2, 3, 10.0f, 7.0f, 2, 1, 1, 0.25f, 8.0f};
             // With five values to a row, low owns rows 3 and 4 and high rows 5 and 6, so the data
             // of high begin at (5 - 1) x 5 = 20.
             std::copy(high.begin(), high.end(), list.begin() + 20);
             int active = 0;
             const std::vector<std::string> labels = {"LAYER ROW COL", "CONDUCTANCE"};
             // Copies the two rows of high to the top of the list and multiplies the fourth value
             // by the parameter's 2.0: 10 becomes 20 and 0.25 becomes 0.5, while the fifth value
             // stays. The target rows 1 and 2 were left free by starting the definition at row 3.
             UPARLSTSUB(IN, "RIV", OUT, "RIV", list, 5, 5, 2, active, 4, 4, "REACH", labels);
             EXPECT_EQ(active, 2);
             EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 10),
                       (std::vector<float>{1, 2, 3, 20.0f, 7.0f, 2, 1, 1, 0.5f, 8.0f}));
             // The limit of 4 has room for two more rows, so it is the reuse of Q1 that stops the
             // run. Naming its other instance does not make it a different parameter.
             UPARLSTSUB(IN, "RIV", OUT, "RIV", list, 5, 5, 4, active, 4, 4, "REACH", labels);
         },
         {"", " Parameter:  q1", "   Instance:  high", " REACH          LAYER ROW COL   CONDUCTANCE",
          " " + std::string(47, '-'), "      1      1      2      3       20.00           7.000",
          "      2      2      1      1      0.5000           8.000", "", " Parameter:  Q1", "   Instance:  low",
          " File case29.txt, line 5: *** ERROR: PARAMETER \"Q1\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD",
          " -- STOP EXECUTION (UPARLSTSUB)"},
         true},

        {"the list-parameter definition listing",
         "Q1 RIV 2.0 2 INSTANCES 2\n",
         [](Calls& r) { r.define_list(3); },
         list_header("RIV", "   2.0000", "     2") + std::vector<std::string>{"   NUMBER OF INSTANCES:    2"},
         false},

        {"UPARLSTLOC gives the rows of the named instance; silent UPARLSTSUB; the active-list limit",
         "Q1 RIV 3.0 2 INSTANCES 2\nlow\nhigh\nQ1 high\nQ1 LOW\n",
         [](Calls& r) {
             r.define_list(3);
             UINSRP(1, IN, OUT, 1, 1);
             UINSRP(2, IN, OUT, 1, 1);
             r.fresh_listing();
             int first = 0, last = 0;
             float value = 0.0f;
             UPARLSTLOC(IN, "RIV", OUT, "RIV", first, last, value);
             // high is the second block of two rows, counted from row 3, hence 5 and 6.
             EXPECT_EQ(first, 5);
             EXPECT_EQ(last, 6);
             EXPECT_EQ(value, 3.0f);
             // Releases Q1 so that the next line reaches the limit check instead of stopping as a
             // repeated activation.
             UTIL_PARAM_DEACTIVATE_TYPE("RIV");
             std::vector<float> list(6 * 4, 1.0f);
             int active = 1;
             // The negative unit suppresses the parameter and instance lines, yet the error still
             // reaches the listing. One row already active plus two new ones make 3, above the
             // limit of 2.
             UPARLSTSUB(IN, "RIV", -OUT, "RIV", list, 4, 4, 2, active, 4, 4, "REACH", {});
         },
         {" Parameter:  Q1", "   Instance:  high", " File case31.txt, line 5: THE NUMBER OF ACTIVE LIST ENTRIES (     3)",
          " IS GREATER THAN THE MAXIMUM ALLOWED (     2)"},
         true},

        {"a list parameter of another type than the package's stops",
         "Q1 DRN 1.0 1\n",
         [](Calls& r) { r.define_list(); },
         list_header("DRN", "   1.0000", "     1") +
             std::vector<std::string>{" File case32.txt, line 1: Parameter type must be:RIV in the RIV Package"},
         true},

        {"a list parameter without entries stops",
         "Q1 RIV 1.0 0\n",
         [](Calls& r) { r.define_list(); },
         list_header("RIV", "   1.0000", "     0") +
             std::vector<std::string>{" File case33.txt, line 1: ERROR:  DEFINITION FOR PARAMETER \"Q1\" INCLUDES NO CELLS",
                                      "   -- STOP EXECUTION (UPARLSTRP)"},
         true},

        {"list entries past the package's limit stop",
         "Q1 RIV 1.0 5\n",
         [](Calls& r) { r.define_list(3); },
         list_header("RIV", "   1.0000", "     5") +
             std::vector<std::string>{" File case34.txt, line 1: EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:",
                                      "     7 list entries have been specified",
                                      " The maximum number of list entries is    6"},
         true},

        {"a list parameter with an instance count below 1 stops",
         "Q1 riv 1.0 1 INSTANCES -2\n",
         [](Calls& r) { r.define_list(); },
         {" File case35.txt, line 1: *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"Q1\"",
          "            OF TYPE \"RIV\" -- STOP EXECUTION (UPARLSTRP)"},
         true},

        {"a quiet rereading of a list definition advances the list position only",
         "Q1 RIV 1.0 2 INSTANCES 3\nQ1 RIV 1.0 2 INSTANCES 3\n",
         [](Calls& r) {
             r.define_list(1, 10);
             r.fresh_listing();
             // Reset so that the check below shows the quiet reading writing the count again.
             r.instances = -1;
             // Starts from row 1 again and ends where the first reading did: 3 instances of 2 rows
             // fill rows 1 to 6.
             EXPECT_EQ(r.define_list(1, 10, 0), 7);
             EXPECT_EQ(r.instances, 3);
             // Slots 1 to 3 were taken once; taking them again would have left 7.
             EXPECT_EQ(r.next_slot, 4);
         },
         {}, false},

        {"UTIL_PARAM_CHECK_TYPE finds a name without regard to case",
         "Q1 RIV 1.0 1\n",
         [](Calls& r) {
             r.define_list();
             r.fresh_listing();
             int np = 0;
             UTIL_PARAM_CHECK_TYPE("q1", "RIV", "RIV", np, OUT);
             EXPECT_EQ(np, 1);
             // The name is found, but with another type. No file position was passed in, so the
             // message begins without one.
             UTIL_PARAM_CHECK_TYPE("Q1", "SFR", "SFR", np, OUT);
         },
         {" Parameter type conflict:", " Named parameter:Q1         was defined as type:RIV",
          " However, this parameter is used in the SFR file, so it should be type:SFR"},
         true},

        {"UTIL_PARAM_CHECK_TYPE with an unknown name",
         "",
         [](Calls&) {
             int np = 0;
             UTIL_PARAM_CHECK_TYPE("Q9", "SFR", "SFR", np, OUT);
         },
         {" Parameter for SFR Package has not been defined"}, true},

        {"UTIL_PARAM_CHECK_TYPE with a blank name",
         "",
         [](Calls&) {
             int np = 0;
             // Blanks are reported as a blank name and not as an undefined parameter, so this
             // check comes before the lookup.
             UTIL_PARAM_CHECK_TYPE("   ", "SFR", "SFR", np, OUT);
         },
         {"  Blank parameter name in the SFR file."}, true},

        {"UTIL_PARAM_CHECK_TYPE names the line that gave the name",
         "",
         [](Calls&) {
             int np = 0;
             // The optional last argument is put before the message, followed by a colon.
             UTIL_PARAM_CHECK_TYPE("Q9", "SFR", "SFR", np, OUT, "File m.sfr, line 7");
         },
         {" File m.sfr, line 7: Parameter for SFR Package has not been defined"}, true},

        {"count records of array and list parameters",
         "the record after the array count\nthe record after the list count\n",
         [](Calls&) {
             std::string line = pad("parameter 3", 40);
             int count = 0;
             // After taking the count from the keyword line, the call reads the next record into
             // line, which keeps its width of 40.
             UTIL_PARAM_COUNT_ARRAY(IN, OUT, line, count);
             EXPECT_EQ(count, 3);
             EXPECT_EQ(line, pad("the record after the array count", 40));
             // A negative count is not passed on: it comes back as 0.
             count = -4;
             UTIL_PARAM_COUNT_ARRAY(-1, OUT, line, count);
             EXPECT_EQ(count, 0);
             line = pad("12 0 0", 40);
             // Without the keyword this is an ordinary record, so it stays in line and the input
             // is not advanced; the second record is still there for the list count below.
             UTIL_PARAM_COUNT_ARRAY(IN, OUT, line, count);
             EXPECT_EQ(count, 0);
             EXPECT_EQ(line.substr(0, 6), "12 0 0");
             int npar = -1, nlist = -1;
             line = pad("PARAMETER 2 -5", 40);
             // The negative number of list entries becomes 0, while the 2 parameters are kept.
             UTIL_PARAM_COUNT_LIST(IN, OUT, line, npar, nlist);
             EXPECT_EQ(npar, 2);
             EXPECT_EQ(nlist, 0);
             EXPECT_EQ(line, pad("the record after the list count", 40));
             line = pad("5", 40);
             UTIL_PARAM_COUNT_LIST(IN, OUT, line, npar, nlist);
             EXPECT_EQ(npar, 0);
         },
         {"     3 Named Parameters", " No named parameters", " No named parameters",
          "     2 Named Parameters         0 List entries", " No named parameters"},
         false},

        {"the value list is searched among its first n entries",
         "",
         [](Calls&) {
             PARAM_TABLE().value_list = {4, 7, 9};
             EXPECT_EQ(UTIL_PARAM_FIND_VALUE(7, 3), 2);
             // The 9 stands third, outside the first two entries, so the answer is 0, which means
             // not found. Positions count from 1.
             EXPECT_EQ(UTIL_PARAM_FIND_VALUE(9, 2), 0);
             EXPECT_EQ(UTIL_PARAM_FIND_VALUE(4, 50), 1);
             EXPECT_EQ(UTIL_PARAM_FIND_VALUE(5, 50), 0);
         },
         {}, false},
    };
    return cases;
}

class ParametersTest : public UtilitiesTest {
protected:
    // The listing file empty again, the input unit still connected.
    void reopen_listing() {
        // Closing and reopening with Replace empties the file. The input unit is left alone, so
        // reading continues where the definitions ended.
        fio::close(OUT);
        ASSERT_TRUE(fio::open(OUT, listing_path(), fio::Form::Formatted, fio::Status::Replace));
    }
};

TEST_F(ParametersTest, TableOfParameterCases) {
    int n = 0;
    for (const ParameterCase& c : parameter_cases()) {
        SCOPED_TRACE(c.what);
        // The store outlives a case; without this, names such as A1 and P1 would be duplicates
        // from the second use on.
        reset_parameter_store();
        restart_listing();
        input_on(IN, "case" + std::to_string(++n) + ".txt", c.input);
        Calls run;
        run.fresh_listing = [this] { reopen_listing(); };
        bool stopped = false;
        try {
            c.calls(run);
        } catch (const RunStop& stop) {
            // RunStop is the expected way for a call to end the run. Another exception is not
            // caught here and would end the test before the remaining cases.
            stopped = true;
            EXPECT_EQ(stop.status(), 1);
        }
        // The checks are EXPECT and not ASSERT, so the table goes on after a failure.
        EXPECT_EQ(stopped, c.stops);
        std::vector<std::string> lines, expected;
        // Trailing blanks are dropped on both sides, so padding at line ends is not tested;
        // leading blanks are.
        for (const std::string& line : listing()) lines.push_back(rtrim(line));
        for (const std::string& line : c.listing) expected.push_back(rtrim(line));
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace parameters_test
}  // namespace pelorin::test
