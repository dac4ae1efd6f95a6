// The consistency check of the conduit network's node table.
#include <cstdint>
#include <string>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1_lines.hpp"
#include "conduits/cfp1_network.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

using conduit_lines::console_text;
using conduit_lines::list_free;
using conduit_lines::list_text;

std::string number(int n) { return std::to_string(n); }

// The check's working copy of the node table: the neighbour and the tube of
// every slot with the entries below 0 (already reported) emptied, and
// whether the node's cell lies in the grid.
struct CheckTables {
    ConduitArray<std::int32_t> neighbour;   // (node, slot)
    ConduitArray<std::int32_t> tube;        // (node, slot)
    ConduitArray<std::int32_t> cell_in_grid;
    int errors = 0;
    int warnings = 0;

    // One error, on the listing, naming the record that holds it (a place
    // of ConduitData's lists, empty when unknown).
    void error(const SharedData& s, const std::string& place, const std::string& text) {
        list_text(s, refusal_line(place, text));
        ++errors;
    }

    bool lists_neighbour(int node, int other) const {
        for (int k = 1; k <= TUBE_SLOTS; ++k)
            if (neighbour(node, k) == other) return true;
        return false;
    }
    bool lists_tube(int node, int t) const {
        for (int k = 1; k <= TUBE_SLOTS; ++k)
            if (tube(node, k) == t) return true;
        return false;
    }
};

// A neighbour above MXNODE or a tube above MXTUBE ends the run at the first
// one, with its message alone, at the node's record.
void stop_at_entries_above_counts(const SharedData& s, const ConduitData& c) {
    for (int i = 1; i <= c.MXNODE; ++i) {
        const std::string place = listed_place(c.node_places, i);
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            if (c.NBR(i, NBR_NEIGHBOUR + k - 1) > c.MXNODE)
                refuse_input(s, place, "NODE WITH NODENUMEBR HIGHER THAN MXNODE NEIGHBOUR OF NODE " + number(i));
            if (c.NBR(i, NBR_TUBE + k - 1) > c.MXTUBE)
                refuse_input(s, place, "TUBE WITH TUBENUMBER HIGHER THAN MXTUBE AT NODE " + number(i));
        }
    }
}

// Entries that would index a table outside its bounds: a node number in
// column 1 outside 1..MXNODE, a cell outside the grid, a neighbour or tube
// below 0. Each is one error at the node's record, naming the node, the
// column and the value; the working copy leaves them out of every later
// test.
void report_entries_out_of_range(const SharedData& s, const ConduitData& c, CheckTables& w) {
    for (int i = 1; i <= c.MXNODE; ++i) {
        const std::string place = listed_place(c.node_places, i);
        const std::string node = "NODE " + number(i) + ", COLUMN ";
        const int stated = c.NBR(i, 1);
        if (stated < 1 || stated > c.MXNODE)
            w.error(s, place, node + "1: NODE NR. " + number(stated) + " OUTSIDE 1 TO MXNODE");
        w.cell_in_grid(i) = 1;
        for (int d = 0; d < 3; ++d) {
            const std::string problem = conduit_cell_index_problem(s, c, i, d);
            if (problem.empty()) continue;
            w.error(s, place, problem);
            w.cell_in_grid(i) = 0;
        }
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int n = c.NBR(i, NBR_NEIGHBOUR + k - 1);
            const int t = c.NBR(i, NBR_TUBE + k - 1);
            if (n < 0)
                w.error(s, place, node + number(NBR_NEIGHBOUR + k - 1) + ": NEGATIVE NEIGHBOUR NR. " + number(n));
            if (t < 0) w.error(s, place, node + number(NBR_TUBE + k - 1) + ": NEGATIVE TUBE NR. " + number(t));
            w.neighbour(i, k) = n < 0 ? 0 : n;
            w.tube(i, k) = t < 0 ? 0 : t;
        }
    }
}

// Every node number once in column 1, and in its own place of the table.
// A number that is missing is named at the record of the node it numbers,
// one given twice at the first record that holds it in another node's
// place.
void check_node_numbering(SharedData& s, const ConduitData& c, CheckTables& w) {
    ConduitArray<std::int32_t> count;
    count.create(s, "NODE NUMBER COUNT", c.MXNODE);
    for (int i = 1; i <= c.MXNODE; ++i) {
        const int stated = c.NBR(i, 1);
        if (stated >= 1 && stated <= c.MXNODE) ++count(stated);
    }
    for (int m = 1; m <= c.MXNODE; ++m) {
        if (count(m) == 0) {
            w.error(s, listed_place(c.node_places, m), "NO NODE NR. " + number(m));
        } else if (count(m) > 1) {
            int misplaced = 1;
            while (c.NBR(misplaced, 1) != m || misplaced == m) ++misplaced;
            w.error(s, listed_place(c.node_places, misplaced), "MORE THAN ONE NODE NR. " + number(m));
        }
    }
    for (int i = 1; i <= c.MXNODE; ++i) {
        const int stated = c.NBR(i, 1);
        if (stated >= 1 && stated <= c.MXNODE && stated != i)
            w.error(s, listed_place(c.node_places, i),
                    "NODE " + number(i) + ", COLUMN 1: NODE NR. " + number(stated) +
                        " IS NOT THE NODE'S PLACE IN THE TABLE");
    }
}

// Every tube in exactly two slots, and every node record with a tube. A
// tube listed once or more than twice is named at the last node record that
// lists it, one listed nowhere at its own record of the tube data.
void check_tube_references(SharedData& s, const ConduitData& c, CheckTables& w) {
    ConduitArray<std::int32_t> count, last_node;
    count.create(s, "TUBE REFERENCE COUNT", c.MXTUBE);
    last_node.create(s, "TUBE REFERENCE NODE", c.MXTUBE);
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int t = w.tube(i, k);
            if (t == 0) continue;
            ++count(t);
            last_node(t) = i;
        }
    }
    for (int t = 1; t <= c.MXTUBE; ++t) {
        if (count(t) == 2) continue;
        const std::string place =
            count(t) == 0 ? listed_place(c.tube_places, t) : listed_place(c.node_places, last_node(t));
        w.error(s, place, "TUBE NR: " + number(t) + " APPEARS " + number(count(t)) + " TIMES");
    }
    // A node without a tube has no conduit top or bottom and no flow law.
    for (int i = 1; i <= c.MXNODE; ++i) {
        bool any = false;
        for (int k = 1; k <= TUBE_SLOTS; ++k) any = any || w.tube(i, k) != 0;
        if (!any) w.error(s, listed_place(c.node_places, i), "NODE " + number(i) + ": NO TUBE IN ANY SLOT");
    }
}

// Notices only: a slot with a tube and no neighbour, or the reverse.
void report_half_empty_slots(const SharedData& s, const ConduitData& c, const CheckTables& w) {
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int n = w.neighbour(i, k);
            const int t = w.tube(i, k);
            if (n == 0 && t != 0)
                write_listing(s, "(4X,'TUBE',I5,' (NEIBR-TUBE NR',I5,') IN LINE',I5,' HAS NO NODE')", t, k, i);
            if (n != 0 && t == 0)
                write_listing(s, "(4X,'NODE',I5,' (NEIBR. NODE NR.',I5,') IN LINE',I5,' HAS NO CONNECTING TUBE')", n,
                              k, i);
        }
    }
}

// Per node: neighbours that do not list it back (notice), tubes that no
// neighbour shares (error), an inactive cell and a fixed-head node in a cell
// of code 1 or 0 (warnings).
void check_nodes(SharedData& s, const ConduitData& c, CheckTables& w) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int n = w.neighbour(i, k);
            if (n != 0 && !w.lists_neighbour(n, i)) list_free(s, "   NODE ", n, " MISSING NEIGHBOUR NODE ", i);
        }
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int t = w.tube(i, k);
            if (t == 0) continue;
            bool shared = false;
            for (int m = 1; m <= TUBE_SLOTS; ++m) {
                const int n = w.neighbour(i, m);
                shared = shared || (n != 0 && w.lists_tube(n, t));
            }
            if (shared) continue;
            w.error(s, listed_place(c.node_places, i),
                    "TUBE " + number(t) + " AT NODE " + number(i) + " MISSING SECOND NEIGHBOUR NODE");
        }
        if (w.cell_in_grid(i) == 0) continue;
        const int code = ibound(static_cast<std::size_t>(s.node(c.NBR(i, 4), c.NBR(i, 3), c.NBR(i, 2))));
        if (code == 0) {
            list_free(s, "   NODE", i, " IN INACTIVE KESTRAN CELL");
            ++w.warnings;
        }
        if (!is_fixed_head_node(c, i)) continue;
        if (code == 1) {
            write_listing(s, "(4X,'CONSTANT HEAD NODE',I5,' OF CONDUIT NETWORK IS NOT CONSTANT-HEAD KESTRAN CELL')", i);
            ++w.warnings;
        } else if (code == 0) {
            write_listing(s, "(4X,'CONSTANT HEAD NODE',I5,' OF CONDUIT NETWORK IN INACTIVE KESTRAN CELL')", i);
            ++w.warnings;
        }
    }
}

// Two neighbours naming different tubes for their connection, reported from
// each side, on the console, at the record of the node of that side.
void check_tube_agreement(const ConduitData& c, CheckTables& w) {
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int n = w.neighbour(i, k);
            if (n == 0) continue;
            const int t = w.tube(i, k);
            for (int m = 1; m <= TUBE_SLOTS; ++m) {
                if (w.neighbour(n, m) != i || w.tube(n, m) == t) continue;
                console_text(refusal_line(listed_place(c.node_places, i),
                                          refusal_layout("(4X,'NODE',I5,' CONNECTED TO NODE',I5,' BY TUBE',I5,"
                                                         "' BUT NODE',I5,' CONNECTED TO NODE',I5,' BY TUBE',I5)",
                                                         i, n, t, n, i, static_cast<int>(w.tube(n, m)))));
                ++w.errors;
            }
        }
    }
}

// The ends of each tube derived twice: from the tube slots, by the rule the
// tube determination uses, and from the neighbour relation. A pair of nodes
// joined by two tubes, or a tube in a slot whose neighbour is not its other
// end, makes them differ; each differing field is one error, at the record
// of the first node that lists the tube.
void check_tube_ends(SharedData& s, const ConduitData& c, CheckTables& w) {
    // (tube, field): the tube number, its first and its second end node.
    ConduitArray<std::int32_t> from_tubes, from_neighbours;
    from_tubes.create(s, "NETWORK CHECK TUBE ENDS", c.MXTUBE, 3);
    from_neighbours.create(s, "NETWORK CHECK NEIGHBOUR ENDS", c.MXTUBE, 3);
    auto set = [](ConduitArray<std::int32_t>& ends, int t, int first, int second) {
        ends(t, 1) = t;
        ends(t, 2) = first;
        ends(t, 3) = second;
    };
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int t = w.tube(i, k);
            if (t != 0 && from_tubes(t, 1) == 0) set(from_tubes, t, i, w.neighbour(i, k));
        }
    }
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int n = w.neighbour(i, k);
            if (n == 0) continue;
            for (int m = 1; m <= TUBE_SLOTS; ++m) {
                if (w.neighbour(n, m) != i) continue;
                int shared = 0;   // the last tube of node i that node n lists too
                for (int kk = 1; kk <= TUBE_SLOTS; ++kk) {
                    const int t = w.tube(i, kk);
                    if (t != 0 && w.lists_tube(n, t)) shared = t;
                }
                if (shared != 0) set(from_neighbours, shared, n, i);
            }
        }
    }
    for (int t = 1; t <= c.MXTUBE; ++t) {
        for (int f = 1; f <= 3; ++f) {
            if (from_tubes(t, f) == from_neighbours(t, f)) continue;
            w.error(s, listed_place(c.node_places, from_tubes(t, 2)), "MISTAKE AT TUBE: " + number(t));
        }
    }
}

void write_summary(const SharedData& s, const CheckTables& w) {
    if (w.errors > 0) {
        list_free(s, w.errors, " ERROR(S) DETECTED   :(");
        list_text(s, "   CHECK CONDUIT-GEOMETRY INPUT");
        stop_run(EXIT_INPUT_ERROR, "conduit network check failed");
    }
    list_text(s, "   NO ERRORS DETECTED           `:) ");
    if (w.warnings == 0)
        list_text(s, "   NO WARNINGS             `:)");
    else
        list_free(s, w.warnings, " WARNING(S) DETECTED `:|", "    CHECK CONDUIT-GEOMETRY INPUT ");
}

}  // namespace

std::string conduit_cell_index_problem(const SharedData& s, const ConduitData& c, int node, int d) {
    static const char* const NAMES[3] = {"COLUMN", "ROW", "LAYER"};
    static const char* const LIMITS[3] = {"NCOL", "NROW", "NLAY"};
    const int sizes[3] = {s.NCOL, s.NROW, s.NLAY};
    const int v = c.NBR(node, NBR_CELL + d);
    if (v >= 1 && v <= sizes[d]) return {};
    return std::string(NAMES[d]) + " " + number(v) + " OF NODE " + number(node) + " IS OUTSIDE 1 TO " + LIMITS[d] +
           " (" + number(sizes[d]) + ")";
}

void CFP1_CHECK_NETWORK(SharedData& s, const ConduitData& c) {
    list_text(s, "TESTING THE CONDUIT NETWORK:");
    stop_at_entries_above_counts(s, c);
    CheckTables w;
    w.neighbour.create(s, "NETWORK CHECK NEIGHBOURS", c.MXNODE, TUBE_SLOTS);
    w.tube.create(s, "NETWORK CHECK TUBES", c.MXNODE, TUBE_SLOTS);
    w.cell_in_grid.create(s, "NETWORK CHECK CELLS", c.MXNODE);
    report_entries_out_of_range(s, c, w);
    check_node_numbering(s, c, w);
    check_tube_references(s, c, w);
    report_half_empty_slots(s, c, w);
    check_nodes(s, c, w);
    check_tube_agreement(c, w);
    check_tube_ends(s, c, w);
    write_summary(s, w);
}

}  // namespace pelorin
