// The conduit input file: the mode record, the pipe block (node table,
// elevations, Newton-Raphson controls, tubes, fixed heads, exchange
// coefficients) and the conduit-layer block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "conduits/cfp1.hpp"
#include "conduits/cfp1_layers.hpp"
#include "conduits/cfp1_lines.hpp"
#include "conduits/cfp1_network.hpp"
#include "conduits/cfp1_water.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr int LABEL_LENGTH = 80;
constexpr const char* INPUT_PROMPT = "INPUT FOR CONDUIT FLOW PROCESS (CFP) PACKAGE  ";
const std::string DASHES(33, '-');

using conduit_lines::console_text;
using conduit_lines::list_free;
using conduit_lines::list_text;
using conduit_lines::refuse_on_console;

// ---------------------------------------------------------------- records

// The conduit input file on its unit. Every read names its record, so that
// an early end of the file or a value that cannot be read stops the run with
// a line naming the record, then the file and the line where the read
// failed. The checks and refusals of what was read name the file and the
// line of the record last read.
struct InputFile {
    const SharedData& s;
    int unit;

    [[noreturn]] void fail(fio::Io result, const std::string& record) const {
        const std::string what = result == fio::Io::End ? "END OF FILE" : "A VALUE THAT CANNOT BE READ";
        console_text(" CFP INPUT ERROR: " + what + " IN " + record);
        fio::report_read_failure(result);
        stop_run(EXIT_INPUT_ERROR, "conduit input file unreadable");
    }
    // The file and line of the record last read.
    std::string place() const { return input_place(unit); }
    // A value of the record last read, against its item's domain.
    template <class T>
    void check(const InputItem& item, T value, const std::string& item_text = {}) const {
        check_input_value(s, unit, item, value, item_text);
    }
    // A refusal of the record last read.
    [[noreturn]] void refuse(const std::string& text) const { refuse_input(s, place(), text); }
    // A water temperature just read: one the viscosity law does not cover
    // is refused at its record.
    void check_temperature(double celsius) const {
        if (!is_known_water_temperature(celsius)) refuse_on_console(s, place(), "Bad temperature input!");
    }
    // Items of one record in free format.
    template <class... A>
    void record(const std::string& name, A&&... items) const {
        const fio::Io r = fio::read_list(unit, std::forward<A>(items)...);
        if (r != fio::Io::Ok) fail(r, name);
    }
    // A label of the free kind: its first item, on the next line that holds one.
    void free_label(const std::string& name) const {
        std::string line;
        record(name, fio::Chars{line, LABEL_LENGTH});
    }
    // A label of the text kind: exactly one line, blank or not.
    void text_label(const std::string& name) const {
        std::string line;
        const fio::Io r = fio::read_line(unit, line);
        if (r != fio::Io::Ok) fail(r, name);
    }
};

std::string numbered(const char* what, int number) { return std::string(what) + " " + std::to_string(number); }

// ---------------------------------------------------------------- pipe block

// The node, tube and layer counts, with their checks.
void read_counts(const SharedData& s, ConduitData& c, const InputFile& in) {
    in.free_label("THE FIRST LABEL OF THE PIPE BLOCK");
    in.free_label("THE SECOND LABEL OF THE PIPE BLOCK");
    in.record("THE RECORD MXNODE, MXTUBE, NLAY", c.MXNODE, c.MXTUBE, c.CFP_NLAY);
    write_listing(s, "(4X,'NUMBER OF NODES IS',I8,' NUMBER OF TUBES IS',I8)", c.MXNODE, c.MXTUBE);
    write_listing(s, "(4X,' NUMBER OF LAYERS IS',I5)", c.CFP_NLAY);
    if (c.CFP_NLAY != s.NLAY)
        refuse_on_console(s, in.place(),
                          refusal_layout("('THE NUMBER OF LAYERS IN KESTRAN AND CFP FILE IS NOT THE SAME',/,"
                                         "'  PROGRAM STOPS')"));
    in.check(cfp1_items::NODE_COUNT, c.MXNODE);
    in.check(cfp1_items::TUBE_COUNT, c.MXTUBE);
}

// GRAV from the model's units; both must be defined and known (a length
// unit other than 0 was checked with its record). A refusal names the mode
// record (at `mode_place`), whose pipes need the units and which gives
// LENUNIT.
void set_gravity(const SharedData& s, ConduitData& c, int lenunit, const std::string& mode_place) {
    if (s.ITMUNI == 0 || lenunit == 0)
        refuse_on_console(s, mode_place,
                          "ERROR IN DIS FILE, ITMUNI AND LENUNIT CANNOT BE UNDEFINED WHEN CFP IS ACTIVE");
    if (s.ITMUNI < 0 || s.ITMUNI > 5)
        refuse_input(s, mode_place, "ITMUNI " + std::to_string(s.ITMUNI) + " OF THE BASIC MODEL IS OUTSIDE 1 TO 5");
    c.GRAV = gravity_in_model_units(s.ITMUNI, lenunit);
    list_text(s, "GRAVITATIONAL CONSTANT (G) COMPUTED ");
}

void read_pipe_water(const SharedData& s, ConduitData& c, const InputFile& in, int lenunit) {
    in.text_label("THE LABEL OF THE WATER TEMPERATURE");
    in.record("THE WATER TEMPERATURE", c.WATER_TEMP);
    list_free(s, std::string_view("WATER TEMPERATURE, IN DEGREES CELCIUS, IS "), c.WATER_TEMP);
    in.check_temperature(c.WATER_TEMP);
    const double mu = CFP1_DYNAMIC_VISCOSITY(c.WATER_TEMP);
    c.KIN_VISC = viscosity_in_model_units(CFP1_KINEMATIC_VISCOSITY(c.WATER_TEMP, mu), s.ITMUNI, lenunit);
    list_free(s, std::string_view(" KINEMATIC VISCOSITY [L^2/T]="), *c.KIN_VISC);
}

// The node's cell must lie in the grid before CELL_NODE and the elevations use it.
void check_node_cell(const SharedData& s, const ConduitData& c, const InputFile& in, int i) {
    for (int d = 0; d < 3; ++d) {
        const std::string problem = conduit_cell_index_problem(s, c, i, d);
        if (!problem.empty()) in.refuse(problem);
    }
}

void read_node_table(const SharedData& s, ConduitData& c, const InputFile& in) {
    in.text_label("THE LABEL OF THE NODE TABLE");
    list_text(s, "");
    list_text(s, " NBR-ARRAY: ");
    std::int32_t row[NBR_COLUMNS];
    for (int i = 1; i <= c.MXNODE; ++i) {
        in.record(numbered("THE NODE TABLE, THE RECORD OF NODE", i), std::span<std::int32_t>(row));
        c.node_places.push_back(in.place());
        for (int j = 1; j <= NBR_COLUMNS; ++j) c.NBR(i, j) = row[j - 1];
        write_listing(s, "(4X,I6,1X,3I6,1X,6I6,1X,6I6)", std::span<const std::int32_t>(row));
        check_node_cell(s, c, in, i);
        // A tube must join two nodes.
        for (int k = 0; k < TUBE_SLOTS; ++k) {
            const int t = c.NBR(i, NBR_TUBE + k);
            if (c.NBR(i, NBR_NEIGHBOUR + k) == i && t != 0)
                in.refuse("TUBE " + std::to_string(t) + " JOINS NODE " + std::to_string(i) + " TO ITSELF");
        }
    }
    list_text(s, "NBR ARRAY READ");
    for (int i = 1; i <= c.MXNODE; ++i) c.CELL_NODE(c.NBR(i, 2), c.NBR(i, 3), c.NBR(i, 4)) = i;
}

// Node i at v above the middle of its cell: the half thickness in 4-byte
// reals, the sum in 8-byte reals.
void mid_cell_elevation(SharedData& s, ConduitData& c, const InputFile& in, int i, double v) {
    float top = 0.0f, bottom = 0.0f;
    if (!conduit_cell_top_bottom(s, c.NBR(i, 2), c.NBR(i, 3), c.NBR(i, 4), top, bottom))
        in.refuse("NODE " + std::to_string(i) + " LIES IN LAYER " + std::to_string(c.NBR(i, 4)) +
                  ", WHOSE TYPE KEEPS NO TOP AND BOTTOM: GIVE THE ELEVATIONS NODE BY NODE");
    const float half = (top - bottom) * 0.5f;
    c.GEOHIGHT(i) = static_cast<double>(bottom) + v + static_cast<double>(half);
}

void read_elevations(SharedData& s, ConduitData& c, const InputFile& in) {
    for (int k = 1; k <= 3; ++k) in.text_label(numbered("THE LABEL OF THE NODE ELEVATIONS,", k));
    int form = 0;
    double v = 0.0;
    in.record("THE FIRST RECORD OF THE NODE ELEVATIONS", form, v);
    // Every node takes its elevation from this record, but for the nodes
    // after node 1 when they are given node by node.
    c.elevation_places.assign(static_cast<std::size_t>(std::max(c.MXNODE, 0)), in.place());
    const bool given = form == 1 && c.MXNODE >= 1;
    if (given || form == c.MXNODE)
        in.check(cfp1_items::ELEVATION, v, given ? "ELEVATION OF NODE 1" : "ELEVATION ABOVE THE MIDDLE OF THE CELLS");
    if (given) {
        c.GEOHIGHT(1) = v;
        for (int i = 2; i <= c.MXNODE; ++i) {
            int node = 0;
            double elevation = 0.0;
            in.record(numbered("THE NODE ELEVATIONS, THE RECORD OF NODE", i), node, elevation);
            c.elevation_places[static_cast<std::size_t>(i - 1)] = in.place();
            in.check(cfp1_items::ELEVATION, elevation, numbered("ELEVATION OF NODE", i));
            c.GEOHIGHT(i) = elevation;
            if (node != i)
                list_text(s, "ERROR READING NODE ELEVATIONS, LIST NODES AND ELEVATIONS IN SEQUENTIAL ORDER FROM 1 TO "
                             "MXNODE");
        }
    } else if (form == c.MXNODE) {
        for (int i = 1; i <= c.MXNODE; ++i) mid_cell_elevation(s, c, in, i, v);
    } else if (form == 1) {
        in.refuse("K = 1 GIVES THE ELEVATION OF NODE 1, BUT MXNODE IS 0");
    } else {
        in.refuse("K = " + std::to_string(form) + " IS NEITHER 1 NOR MXNODE (" + std::to_string(c.MXNODE) + ")");
    }
    list_text(s, " NODE ELEVATIONS:");
    for (int i = 1; i <= c.MXNODE; ++i) list_free(s, i, c.GEOHIGHT(i));
    if (!given) return;
    // Elevations given node by node, echoed as read, are taken into the
    // datum of the cell tops and bottoms, from which the flow package has
    // taken the datum adjustment; those placed in the middle of their cells
    // are in it.
    const auto datum = static_cast<double>(s.DATUM_ADJUSTMENT);
    c.GEOHIGHT_SHOWN_DATUM = datum;
    for (int i = 1; i <= c.MXNODE; ++i) c.GEOHIGHT(i) -= datum;
}

void read_iteration_controls(const SharedData& s, ConduitData& c, const InputFile& in) {
    in.text_label("THE LABEL OF SA_EXCH_FLAG");
    in.record("SA_EXCH_FLAG", c.SA_EXCH_FLAG);
    in.text_label("THE LABEL OF THE NEWTON-RAPHSON CRITERION");
    in.record("THE NEWTON-RAPHSON CRITERION", c.CFP_NR_CRITERION);
    in.check(cfp1_items::NR_CRITERION, c.CFP_NR_CRITERION);
    in.text_label("THE LABEL OF THE NEWTON-RAPHSON ITERATION LIMIT");
    in.record("THE NEWTON-RAPHSON ITERATION LIMIT", c.CFP_NR_MAX_ITER);
    in.check(cfp1_items::NR_ITERATIONS, c.CFP_NR_MAX_ITER);
    in.text_label("THE LABEL OF THE NEWTON-RAPHSON RELAXATION");
    in.record("THE NEWTON-RAPHSON RELAXATION", c.CFP_NR_RELAX);
    in.check(cfp1_items::NR_RELAXATION, c.CFP_NR_RELAX);
    in.text_label("THE LABEL OF THE NEWTON-RAPHSON PRINT FLAG");
    in.record("THE NEWTON-RAPHSON PRINT FLAG", c.CFP_NR_PRINT_FLAG);
    list_text(s, "FINISHED READING NEWTON RAPHSON ITERATION CONTROLS");
}

void read_tubes(const SharedData& s, ConduitData& c, const InputFile& in) {
    list_text(s, "READING NODE AND TUBE DATA");
    in.text_label("THE FIRST LABEL OF THE TUBE DATA");
    in.text_label("THE SECOND LABEL OF THE TUBE DATA");
    double row[6];
    for (int t = 1; t <= c.MXTUBE; ++t) {
        in.record(numbered("THE TUBE DATA, THE RECORD OF TUBE", t), std::span<double>(row));
        c.tube_places.push_back(in.place());
        for (int j = 1; j <= 6; ++j) c.TUBE_DATA(t, j) = row[j - 1];
        const std::string of_tube = numbered(" OF TUBE", t);
        in.check(cfp1_items::TUBE_NUMBER, row[0], "NUMBER" + of_tube);
        // The number is cut toward zero; its comparison stays in reals so
        // that no value read can overflow an integer.
        if (std::trunc(row[0]) != static_cast<double>(t)) console_text("      ERROR IN CONDUIT INPUT FILE: TUBE DATA");
        // A tube needs a width and a length, and a wall the turbulent law
        // can take.
        in.check(cfp1_items::DIAMETER, row[1], "DIAMETER" + of_tube);
        in.check(cfp1_items::TORTUOSITY, row[2], "TORTUOSITY" + of_tube);
        const double relative = row[3] < 0.0 ? -row[3] : row[3] / row[1];
        in.check(cfp1_items::RELATIVE_ROUGHNESS, relative, "ROUGHNESS" + of_tube + " OVER ITS DIAMETER");
        in.check(cfp1_items::TUBE_LOWER_REYNOLDS, row[4], "LOWER CRITICAL REYNOLDS NUMBER" + of_tube);
        in.check(cfp1_items::TUBE_UPPER_REYNOLDS, row[5], "UPPER CRITICAL REYNOLDS NUMBER" + of_tube);
    }
    for (int t = 1; t <= c.MXTUBE; ++t) {
        c.TORTUOSITY(t) = c.TUBE_DATA(t, 3);
        c.ROUGH_INPUT(t) = c.TUBE_DATA(t, 4);
    }
}

// One value per node, each record a node number and the value; the value is
// checked against its item, stored by position and listed, a wrong number
// reported on the console. Returns the place of each node's record.
std::vector<std::string> read_node_values(const SharedData& s, const InputFile& in, ConduitArray<double>& values,
                                          int count, const char* record, const InputItem& item,
                                          const char* console_error) {
    std::vector<std::string> places;
    for (int i = 1; i <= count; ++i) {
        int node = 0;
        double value = 0.0;
        in.record(numbered(record, i), node, value);
        in.check(item, value, std::string(item.name) + numbered(" OF NODE", i));
        places.push_back(in.place());
        values(i) = value;
        list_free(s, i, values(i));
        if (node != i) console_text(console_error);
    }
    return places;
}

// Returns the place of each node's exchange coefficient.
std::vector<std::string> read_fixed_heads_and_exchange(const SharedData& s, ConduitData& c, const InputFile& in) {
    in.text_label("THE LABEL OF THE FIXED HEADS");
    list_text(s, "READING NODE FIXED HEADS AND IBOUNDS");
    list_text(s, "NODE          FIXED HEAD AND/OR IBOUND");
    read_node_values(s, in, c.FIXED_HEAD, c.MXNODE, "THE FIXED HEADS, THE RECORD OF NODE", cfp1_items::FIXED_HEAD,
                     "      ERROR IN CONDUIT INPUT FILE: STARTING HEADS");
    list_text(s, "READING EXCHANGE COEFFICIENTS");
    list_text(s, "NODE          EXCHANGE COEFFICIENT");
    in.text_label("THE LABEL OF THE EXCHANGE COEFFICIENTS");
    return read_node_values(s, in, c.EXCH_COEF, c.MXNODE, "THE EXCHANGE COEFFICIENTS, THE RECORD OF NODE",
                            cfp1_items::EXCHANGE_COEFFICIENT, "      ERROR IN CONDUIT INPUT FILE: EXCHANGE TERMS");
}

// Returns the place of each node's exchange coefficient.
std::vector<std::string> read_pipe_block(SharedData& s, ConduitData& c, const InputFile& in, int lenunit,
                                         const std::string& mode_place) {
    list_text(s, DASHES);
    list_text(s, "CFP MODE 1 IS ACTIVE (PIPES) ");
    list_text(s, DASHES);
    read_counts(s, c, in);
    create_pipe_arrays(s, c);
    set_gravity(s, c, lenunit, mode_place);
    read_pipe_water(s, c, in, lenunit);
    read_node_table(s, c, in);
    read_elevations(s, c, in);
    read_iteration_controls(s, c, in);
    read_tubes(s, c, in);
    return read_fixed_heads_and_exchange(s, c, in);
}

// A part of the network with no fixed-head node and an exchange coefficient
// of 0 at every node is joined to no head: its node heads have no solution.
// The refusal names the exchange coefficient of the part's first node.
void refuse_parts_without_head(const SharedData& s, const ConduitData& c,
                               const std::vector<std::string>& exchange_places) {
    int parts = 0;
    const std::vector<int> part = CFP1_NETWORK_PARTS(c, parts);
    for (int p = 1; p <= parts; ++p) {
        std::vector<int> nodes;
        bool connected = false;
        for (int i = 1; i <= c.MXNODE; ++i) {
            if (part[static_cast<std::size_t>(i - 1)] != p) continue;
            nodes.push_back(i);
            connected = connected || is_fixed_head_node(c, i) || c.EXCH_COEF(i) != 0.0;
        }
        if (!connected)
            refuse_input(s, exchange_places[static_cast<std::size_t>(nodes.front() - 1)],
                         conduit_node_list(nodes) + (nodes.size() == 1 ? " FORMS" : " FORM") +
                             " A PART OF THE NETWORK WITHOUT A FIXED HEAD WHOSE EXCHANGE COEFFICIENTS ARE ALL 0: "
                             "NOTHING JOINS IT TO A HEAD, SO ITS NODE HEADS HAVE NO SOLUTION");
    }
}

// ---------------------------------------------------------------- conduit-layer block

void read_layer_block(SharedData& s, ConduitData& c, const InputFile& in, int lenunit) {
    list_text(s, DASHES);
    list_text(s, "CFP MODE 2 IS ACTIVE (LAYERS) ");
    list_text(s, DASHES);
    create_layer_grid_arrays(s, c);

    in.free_label("THE FIRST LABEL OF THE LAYER BLOCK");
    in.free_label("THE SECOND LABEL OF THE LAYER BLOCK");
    in.record("NPFL", c.NPFL);
    in.check(cfp1_items::LAYER_COUNT, c.NPFL);
    c.CL_LAYER.create(s, "CL_LAYER", c.NPFL);
    in.free_label("THE LABEL OF THE CONDUIT LAYER NUMBERS");
    in.record("THE CONDUIT LAYER NUMBERS", c.CL_LAYER.values());
    write_listing(s, "(A10,I3,A27)", std::string_view("THERE ARE "), c.NPFL,
                  std::string_view(" PREFERENTIAL FLOW LAYER(S)"));
    list_text(s, "PREFERENTIAL FLOW LAYER NUMBER(S):");
    list_free(s, std::span<const std::int32_t>(c.CL_LAYER.values()));
    for (int p = 1; p <= c.NPFL; ++p) {
        const int k = c.CL_LAYER(p);
        if (k < 1 || k > s.NLAY)
            in.refuse("LAYER " + std::to_string(k) + " OF CONDUIT LAYER " + std::to_string(p) +
                      " IS OUTSIDE 1 TO NLAY (" + std::to_string(s.NLAY) + ")");
        const std::string problem = conduit_layer_problem(s, k);
        if (!problem.empty()) in.refuse(numbered("CONDUIT LAYER", p) + " IS " + problem);
    }

    in.free_label("THE LABEL OF THE LAYER WATER TEMPERATURE");
    in.record("THE LAYER WATER TEMPERATURE", c.WATER_TEMP_CL);
    in.check_temperature(c.WATER_TEMP_CL);
    CFP1_WATER_PROPERTIES(s, c, lenunit);

    c.CL_VOID_DIA.create(s, "CL_VOID_DIA", c.NPFL);
    c.CL_LCRITREY.create(s, "CL_LCRITREY", c.NPFL);
    c.CL_TCRITREY.create(s, "CL_TCRITREY", c.NPFL);
    in.free_label("THE LABEL OF THE VOID DIAMETERS AND CRITICAL REYNOLDS NUMBERS");
    for (int p = 1; p <= c.NPFL; ++p) {
        in.free_label(numbered("THE LABEL OF CONDUIT LAYER", p));
        in.record(numbered("THE VOID DIAMETER AND CRITICAL REYNOLDS NUMBERS OF CONDUIT LAYER", p), c.CL_VOID_DIA(p),
                  c.CL_LCRITREY(p), c.CL_TCRITREY(p));
        const std::string of_layer = numbered(" OF CONDUIT LAYER", p);
        in.check(cfp1_items::VOID_DIAMETER, c.CL_VOID_DIA(p), "MEAN VOID DIAMETER" + of_layer);
        in.check(cfp1_items::LAYER_LOWER_REYNOLDS, c.CL_LCRITREY(p), "LOWER CRITICAL REYNOLDS NUMBER" + of_layer);
        in.check(cfp1_items::LAYER_UPPER_REYNOLDS, c.CL_TCRITREY(p), "UPPER CRITICAL REYNOLDS NUMBER" + of_layer);
        list_free(s, std::string_view("READ MEAN VOID DIA AND LOWER & UPPER CRIT REYN NO. FOR CONDUIT LAYER "),
                  c.CL_LAYER(p));
        list_free(s, c.CL_VOID_DIA(p), c.CL_LCRITREY(p), c.CL_TCRITREY(p));
    }
    reserve_turbulence_map_unit(s);
}

// The companion files a conduit-layer run does not read.
void warn_unused_companions(int coc_unit, int crch_unit) {
    if (crch_unit > 0) {
        console_text("CRCH PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE");
        console_text("REMOVE OR COMMENT OUT CRCH IN NAME FILE");
        console_text(std::string(21, ' '));
    }
    if (coc_unit > 0) {
        console_text("COC PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE");
        console_text("REMOVE OR COMMENT OUT COC IN NAME FILE");
    }
}

}  // namespace

std::optional<float> conduit_cell_top(SharedData& s, int column, int row, int layer) {
    const int slab = BCF4_TOP_SLAB(s, layer);
    if (slab < 1) return std::nullopt;
    return s.TOP()(static_cast<std::size_t>(bcf4_slab_cell(s, slab, row, column)));
}

std::optional<float> conduit_cell_bottom(SharedData& s, int column, int row, int layer) {
    const int slab = BCF4_BOTTOM_SLAB(s, layer);
    if (slab < 1) return std::nullopt;
    return s.BOTTOM()(static_cast<std::size_t>(bcf4_slab_cell(s, slab, row, column)));
}

bool conduit_cell_top_bottom(SharedData& s, int column, int row, int layer, float& top, float& bottom) {
    const std::optional<float> t = conduit_cell_top(s, column, row, layer);
    const std::optional<float> b = conduit_cell_bottom(s, column, row, layer);
    if (!t || !b) return false;
    top = *t;
    bottom = *b;
    return true;
}

void CFP1AR(SharedData& s, ConduitData& c, int& COC_UNIT, int& CRCH_UNIT, int& LENUNIT, ConduitNetworkStep network) {
    const int unit = s.iunit(slots::CFP);
    write_listing(s, "(/,'CFP -- CONDUIT FLOW PROCESS, VERSION 1,','    11/07',' INPUT READ FROM UNIT',I3)", unit);
    if (!fio::is_connected(unit)) UTIL_OPEN_FILE(s, INPUT_PROMPT, "CFP", 1, 1, unit);
    c = ConduitData{};   // every scalar at its start value, no array yet
    const InputFile in{s, unit};

    list_text(s, "");
    list_free(s, std::string_view("CFP1AR READING FROM UNIT"), unit);
    in.free_label("THE FIRST LABEL");
    in.record("THE RECORD CFP_MODE, COC_UNIT, CRCH_UNIT, LENUNIT", c.CFP_MODE, COC_UNIT, CRCH_UNIT, LENUNIT);
    const std::string mode_place = in.place();
    // The pipes take their recharge share out of the recharge package's array.
    if (c.has_pipes() && CRCH_UNIT > 0 && s.iunit(slots::RCH) < 1)
        in.refuse("THE CONDUIT RECHARGE FILE (CFR) ON UNIT " + std::to_string(CRCH_UNIT) +
                  " NEEDS THE RECHARGE PACKAGE (RCH), WHICH IS NOT ON");
    // The pipes' length unit; 0 gets the message of undefined units later.
    if (c.has_pipes() && LENUNIT != 0) in.check(cfp1_items::LENGTH_UNIT, LENUNIT);

    std::vector<std::string> exchange_places;
    if (c.has_pipes()) exchange_places = read_pipe_block(s, c, in, LENUNIT, mode_place);
    if (c.has_layers()) read_layer_block(s, c, in, LENUNIT);
    if (c.has_pipes()) {
        if (COC_UNIT > 0) CFP1_READ_OUTPUT_CONTROL(s, c, COC_UNIT);
        network(s, c);
        refuse_parts_without_head(s, c, exchange_places);
        return;
    }
    warn_unused_companions(COC_UNIT, CRCH_UNIT);
}

}  // namespace pelorin
