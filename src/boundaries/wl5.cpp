// Multi-node fracture wells: options, the well table and the period input.
#include "boundaries/wl5.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "boundaries/wl5_detail.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using wl5::Well;

namespace {

constexpr const char* ID = "WL5";
constexpr std::size_t TABLE_LINE_LENGTH = 132;
constexpr std::size_t RECORD_LINE_LENGTH = 232;
// A fixed-form record has five fields of ten columns and then the concentrations: 50 + 18 x 10 =
// 230 columns, which fits RECORD_LINE_LENGTH. This limit, that length and the 18F10.0 formats have
// to change together.
constexpr int MAX_RECORD_CONCENTRATIONS = 18;

// Governs the well table and the period input. The option record cannot use it, because IFREWL5 is
// itself read from that record.
bool free_form(const SharedData& s, const MultiNodeWellPackage& p) {
    return s.FREE_FORMAT_FLAG != 0 || p.IFREWL5 != 0;
}

// Brings the line to exactly the given length: a short line is padded, so that fixed columns past
// its end read as blanks, and text beyond the length is dropped, in free form too.
std::string read_text_line(int unit, std::size_t length) {
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    line.resize(length, ' ');
    return line;
}

// ---------------------------------------------------------------- define

void write_banner(const SharedData& s, const MultiNodeWellPackage& p) {
    write_listing(s, "(/1X,'WL5 -- MULTI-NODE FRACTURE-WELL PACKAGE,',1X,'VERSION 1, 04/22/05  INPUT READ FROM',I3)",
                  p.unit);
}

// The ten values of the option record; its form follows FREE_FORMAT_FLAG alone.
void read_options(SharedData& s, MultiNodeWellPackage& p) {
    int restart = 0;
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(p.unit, "(2I10,F10.0,7I10)", s.MXFWEL5, p.WL5_CBC_UNIT, p.FCONST5,
                                  s.WL5_HEAD_SAVE_UNIT, p.WL5_MASS_FLUX_UNIT, p.WL5_INITIAL_HEAD_UNIT, restart,
                                  p.IFREWL5, p.MUTWL5, p.IBOTFIX));
    } else {
        std::string line = read_text_line(p.unit, 200);
        LineWords words(line, p.unit, s.LIST_UNIT);
        s.MXFWEL5 = words.integer();
        p.WL5_CBC_UNIT = words.integer();
        p.FCONST5 = static_cast<double>(words.real());
        s.WL5_HEAD_SAVE_UNIT = words.integer();
        p.WL5_MASS_FLUX_UNIT = words.integer();
        p.WL5_INITIAL_HEAD_UNIT = words.integer();
        restart = words.integer();
        p.IFREWL5 = words.integer();
        p.MUTWL5 = words.integer();
        p.IBOTFIX = words.integer();
    }
    s.WL5_RESTART_UNIT = restart;
    const std::string place = input_place(p.unit);
    // Checked before allocate_tables turns MXFWEL5 into an unsigned size.
    check_list_maximum(s, ID, "MXFWEL5", s.MXFWEL5, place);
    check_input_value_at(s, place, wl5_items::FCONST5, p.FCONST5);
}

// The sign of a unit number selects the output, and the conventions differ. For WL5_CBC_UNIT 0
// means none, a negative value printing (-1 adds the layer-by-layer components) and a positive
// value a binary file, which is read instead of written when RUN_MODE is 2. For WL5_HEAD_SAVE_UNIT
// a negative value means none and 0 the common heads file.
void open_units_and_report(SharedData& s, MultiNodeWellPackage& p) {
    write_listing(s, "(1X,'MAXIMUM OF',I8,' MULTI-NODE FRACTURE WELLS')", s.MXFWEL5);
    if (p.WL5_CBC_UNIT == 0) {
        write_listing(s, "(1X,'WL5 - CELL-BY-CELL FLOWS WILL NOT BE RECORDED')");
    } else if (p.WL5_CBC_UNIT == -1) {
        write_listing(s, "(1X,'WL5 - CELL-BY-CELL FLOWS WILL BE WRITTEN TO',' OUTPUT FILE ALONG WITH LAYER-BY-LAYER "
                         "FLOW COMPONENTS')");
    } else if (p.WL5_CBC_UNIT < -1) {
        write_listing(s, "(1X,'WL5 - CELL-BY-CELL FLOWS WILL BE WRITTEN TO',' OUTPUT FILE')");
    } else {
        write_listing(s, "(1X,'WL5 - CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.WL5_CBC_UNIT);
        const char* prompt = s.RUN_MODE == 2 ? "BINARY FILE NAME TO READ WL5 C-B-C FLO TERMS?"
                                             : "BINARY FILE NAME TO SAVE WL5 C-B-C FLO TERMS?";
        open_package_unit(s, p.WL5_CBC_UNIT, prompt, 45, "CW5", s.RUN_MODE == 2 ? 1 : 0, 0);
    }
    if (s.WL5_HEAD_SAVE_UNIT < 0) {
        write_listing(s, "(1X,'HEADS AT FWL5 NODES WILL NOT BE RECORDED')");
    } else if (s.WL5_HEAD_SAVE_UNIT == 0) {
        write_listing(s, "(1X,'HEADS AT FWL5 NODES WILL BE RECORDED ON HDS FILE')");
    } else {
        open_package_unit(s, s.WL5_HEAD_SAVE_UNIT, "BINARY FILE NAME TO SAVE WL5 NODES HEADS    ?", 45, "FH5", 0, 0);
        write_listing(s, "(1X,'HEADS AT FWL5 NODES WILL BE RECORDED ON UNIT',I3)", s.WL5_HEAD_SAVE_UNIT);
    }
    if (p.WL5_CBC_UNIT < 0) write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    write_listing(s, "(1X,'FCONST5 IN 1/(LT) DIMENSIONS IS',G15.6)", p.FCONST5);
    if (s.RUN_MODE == 0) return;
    if (p.WL5_MASS_FLUX_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)", p.WL5_MASS_FLUX_UNIT);
        open_package_unit(s, p.WL5_MASS_FLUX_UNIT, "BINARY FILE TO SAVE \"FWL\" C-B-C MASS FLUXES ?", 45, "TW5", 0,
                          0);
    } else if (p.WL5_MASS_FLUX_UNIT < 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')");
    }
}

// Needs WL5_VALUES_PER_WELL and MXFWEL5 to be set. FW5CV keeps two values for every layer of the
// grid and every well, so it can be indexed by grid layer even where a well crosses only a few: 5
// layers and 3 wells take 30 values.
void allocate_tables(SharedData& s, MultiNodeWellPackage& p) {
    const auto wells = static_cast<std::size_t>(s.MXFWEL5);
    const auto layers = static_cast<std::size_t>(std::max(s.NLAY, 0));
    allocate_package_array(s, s.FWEL5, static_cast<std::size_t>(s.WL5_VALUES_PER_WELL) * wells, "FWEL5",
                           p.allocation_fails);
    allocate_package_array(s, p.FW5CV, 2 * layers * wells, "FW5CV", p.allocation_fails);
    allocate_package_array(s, s.LENDFWL5, wells, "LENDFWL5", p.allocation_fails);
    if (s.RUN_MODE != 0) allocate_package_array(s, s.QFBCF5, 2 * layers * wells, "QFBCF5", p.allocation_fails);
}

void report_files_and_options(SharedData& s, MultiNodeWellPackage& p) {
    if (p.WL5_INITIAL_HEAD_UNIT > 0) {
        write_listing(s, "(' FWL5 INITIAL HEADS ARE READ FROM AN EXTERNAL FILE ','INPUT READ FROM UNIT',I3/)",
                      p.WL5_INITIAL_HEAD_UNIT);
        open_package_unit(s, p.WL5_INITIAL_HEAD_UNIT, "NAME OF BINARY FILE TO READ FWL5 INIT HEADS? ", 45, "2DF", 1,
                          0);
    }
    if (s.WL5_RESTART_UNIT >= 1)
        write_listing(s, "('0','FWL5 -- RESTART OPTION OF FWL5 PACKAGE ','INPUT READ FROM UNIT',I3/)",
                      s.WL5_RESTART_UNIT);
    // Reported only where IFREWL5 changes something; with FREE_FORMAT_FLAG set the file is read in
    // free form anyway.
    if (s.FREE_FORMAT_FLAG == 0 && p.IFREWL5 != 0)
        write_listing(s, "(' REST OF THE FWL5 FILE WILL',' BE READ IN FREE FORMAT (IFREWL5)')");
    if (p.MUTWL5 != 0) write_listing(s, "(' PRINTING FROM THE FWL5 FILE',' WILL BE SUPPRESSED (MUTWL5)')");
    if (p.IBOTFIX != 0)
        write_listing(s, "(' WELL BOTTOM ELEVATION WILL',' NOT BE ADJUSTED IF WELL BOTTOM IS LOWER THAN BOTTOM "
                         "OF LEND ','(IBOTFIX)')");
}

// A well's layers must carry the top, bottom and conductivity its
// conductances are made of (the arrays themselves are read later); the
// refusal names the well's line.
void check_well_layers(SharedData& s, std::string_view place, int w, const Well& x) {
    if (s.iunit(slots::GFD) >= 1)
        refuse_layout(s, place,
                      "(1X,/1X,'WL5 WELL',I8,': LAYER',I4,' HAS NO HYDRAULIC CONDUCTIVITY IN THE GENERAL ',"
                      "'FINITE-DIFFERENCE PACKAGE')",
                      w, x.first);
    for (int k = x.first; k <= x.last; ++k) {
        // The package slot is tested first, so the slab numbers are looked up only when that
        // package is in use. node_to_cell_conductances later uses the bottom slab as an index
        // without testing it again.
        if (s.iunit(slots::BCF) < 1 || BCF4_TOP_SLAB(s, k) < 1 || BCF4_BOTTOM_SLAB(s, k) < 1)
            refuse_layout(s, place,
                          "(1X,/1X,'WL5 WELL',I8,': LAYER',I4,' HAS NO TOP, BOTTOM AND HYDRAULIC ',"
                          "'CONDUCTIVITY IN THE FLOW PACKAGE')",
                          w, k);
    }
}

void read_well_table(SharedData& s, MultiNodeWellPackage& p) {
    write_listing(s, "(/5X,'LSTART',6X,'LEND',7X,'ROW',4X,'COLUMN',2X,'ELEVATION',4X,'RADIUS',8X,'SP STRG',3X,"
                     "'FWL #'/1X,84('-'))");
    int nodes = 0;
    // The input place of each well is kept because its bottom elevation can be judged only in the
    // first stress period, when the file has moved on; check_bottoms then still names the right
    // line.
    p.table_places.assign(static_cast<std::size_t>(s.MXFWEL5), std::string());
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        std::string line = read_text_line(p.unit, TABLE_LINE_LENGTH);
        std::int32_t first = 0, last = 0, row = 0, column = 0;
        float elevation = 0.0f, radius = 0.0f, storage = 0.0f;
        if (free_form(s, p)) {
            LineWords words(line, p.unit, s.LIST_UNIT);
            first = words.integer();
            last = words.integer();
            row = words.integer();
            column = words.integer();
            elevation = words.real();
            radius = words.real();
            storage = words.real();
        } else {
            fio::check_read(fio::read_from(line, "(4I10,3F10.0)", first, last, row, column, elevation, radius,
                                           storage));
        }
        write_listing(s, "(4I10,6X,3G10.4,I10)", first, last, row, column, elevation, radius, storage, w);
        const std::string place = input_place(p.unit);
        p.table_places[static_cast<std::size_t>(w - 1)] = place;
        // LEND is held to NLAY first because it then serves as the upper limit for LSTART.
        if (last > s.NLAY) refuse_layout(s, place, "('   ***LEND MUST BE <= NLAY***')");
        check_list_index(s, ID, "WELL", w, "LSTART", first, "LEND", last, place);
        check_list_index(s, ID, "WELL", w, "ROW", row, "NROW", s.NROW, place);
        check_list_index(s, ID, "WELL", w, "COLUMN", column, "NCOL", s.NCOL, place);
        const std::string of = " OF WELL " + std::to_string(w);
        check_input_value_at(s, place, wl5_items::RADIUS, static_cast<double>(radius),
                             std::string(wl5_items::RADIUS.name) + of);
        check_input_value_at(s, place, wl5_items::SP_STRG, static_cast<double>(storage),
                             std::string(wl5_items::SP_STRG.name) + of);
        // Stored in table order, which is not input order: the storage value is read seventh but
        // kept eighth, and the seventh place starts at zero. Layer, row and column are kept as
        // reals like the rest.
        const std::array<float, 8> values = {static_cast<float>(first), static_cast<float>(last),
                                             static_cast<float>(row), static_cast<float>(column),
                                             elevation, radius, 0.0f, storage};
        for (int v = 1; v <= 8; ++v) wl5::value(s, w, v) = values[static_cast<std::size_t>(v - 1)];
        // The table row has to be filled before this call, which takes the well back out of the
        // table.
        check_well_layers(s, place, w, wl5::well(s, w));
        nodes += last - first + 1;
        // A running total, not a count per well: wells over layers 2 to 4 and 1 to 2 give 3 and 5.
        // The node count of a well is the difference from the entry before it.
        s.LENDFWL5[static_cast<std::size_t>(w - 1)] = nodes;
    }
    // This total bounds the loops that write the well nodes into IBOUND and HNEW, so it has to
    // agree with the count the basic model made.
    s.WL5_NODE_TOTAL = nodes;
    // At the table's last line (the option record when the table is empty).
    if (s.WL5_NODE_TOTAL != s.WL5_NODE_COUNT)
        refuse_layout(s, input_place(p.unit),
                      "(1X,/1X,'WL5: THE WELL TABLE GIVES',I8,' NODES, BUT THE BASIC MODEL COUNTED',I8)",
                      s.WL5_NODE_TOTAL, s.WL5_NODE_COUNT);
}

// ---------------------------------------------------------------- period input

// Wells that would silently do nothing: no global system, or a solve that
// leaves the well rows out.
void check_solution_road(SharedData& s) {
    const std::pair<int, const char*> cell_solvers[] = {{slots::SIP, "SIP"}, {slots::DE4, "DE4"}, {slots::SOR, "SOR"}, {slots::PG2, "PCG2"}};
    for (const auto& [slot, name] : cell_solvers)
        if (s.iunit(slot) >= 1)
            stop_with_listing(s, "multi-node wells with a cell solver",
                              "(1X,/1X,'WL5: MULTI-NODE WELLS NEED A SOLVER OF THE GLOBAL SYSTEM (PCG4, PCG5 OR ',"
                              "'LMG); THE SOLVER OF THIS RUN IS ',A)",
                              std::string(name));
    if (s.IDECOUP == 1)
        stop_with_listing(s, "multi-node wells in the decoupled iteration",
                          "(1X,/1X,'WL5: MULTI-NODE WELLS ARE NOT SOLVED IN THE DECOUPLED SURFACE-WATER ',"
                          "'ITERATION')");
}

// Must run once only, since it subtracts the datum from the stored elevations in place. The
// tolerance d is a ten-thousandth of the thickness of the well's last layer. With that layer from
// 10 down to 0, d is 0.001: a well bottom of -5 is raised to 0, one of -0.0005 is left alone, and
// one of 9.9995 stops the run because 9.9995 + 0.001 lies above the top.
void check_bottoms(SharedData& s, const MultiNodeWellPackage& p) {
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        float top = 0.0f, bottom = 0.0f;
        wl5::top_bottom(s, x.last, x.row, x.column, top, bottom);
        const float d = 1.0e-4f * (top - bottom);
        float& elevation = wl5::value(s, w, 5);
        elevation -= s.DATUM_ADJUSTMENT;
        // The datum is already taken off here, so the refusal prints the elevation relative to it
        // and not the number in the input.
        const float as_read = elevation;
        const char* location = "(5X,'LAYER = ',I5,5X,'ROW = ',I5,5X,'COLUMN = ',I5,5X,'WELL BOTTOM ELEVATION = ',G10.4)";
        // With IBOTFIX nonzero a deeper bottom stays as given, and node_to_cell_conductances then
        // counts the length below the layer as part of the open thickness.
        if (p.IBOTFIX == 0 && bottom > elevation + d) {
            elevation = bottom;
            write_listing(s, "(1X,'***WARNING: WELL BOTTOM ELEVATION HAS BEEN SET TO',1X,'WELL BOTTOM LAYER "
                             "ELEVATION***')");
            write_listing(s, location, x.last, x.row, x.column, elevation);
        }
        // Refused at the well's line of the table, where the bottom was read.
        if (as_read + d > top)
            refuse_layout(s, p.table_places[static_cast<std::size_t>(w - 1)],
                          "(1X,'***ERROR: WELL BOTTOM ELEVATION IS HIGHER THAN ','WELL TOP LAYER ELEVATION, "
                          "STOPPING ***'/5X,'LAYER = ',I5,5X,'ROW = ',I5,5X,'COLUMN = ',I5,5X,"
                          "'WELL BOTTOM ELEVATION = ',G10.4)",
                          x.last, x.row, x.column, as_read);
    }
}

// One well's input for a period. The concentrations hold NSPECI values in transport runs and are
// empty when RUN_MODE is 0, which lets later loops over them run without testing the mode.
struct Record {
    int well = 0, on = 0, inhd = 0;
    double skin = 0.0;
    float rate = 0.0f;
    std::vector<float> concentrations;
};

Record read_record(SharedData& s, const MultiNodeWellPackage& p) {
    Record r;
    const int species = s.RUN_MODE != 0 ? s.NSPECI : 0;
    r.concentrations.assign(static_cast<std::size_t>(species), 0.0f);
    std::string line = read_text_line(p.unit, RECORD_LINE_LENGTH);
    if (free_form(s, p)) {
        LineWords words(line, p.unit, s.LIST_UNIT);
        r.well = words.integer();
        r.on = words.integer();
        r.skin = static_cast<double>(words.real());
        r.inhd = words.integer();
        r.rate = words.real();
        for (float& c : r.concentrations) c = words.real();
    } else {
        // Only the fixed form has this limit; in free form the values merely have to fit on the
        // line.
        if (species > MAX_RECORD_CONCENTRATIONS)
            refuse_layout(s, input_place(p.unit),
                          "(1X,/1X,'WL5: A WELL RECORD HOLDS AT MOST',I3,' CONCENTRATIONS; NSPECI IS',I5)",
                          MAX_RECORD_CONCENTRATIONS, species);
        // Both fixed-form reads start at column 1 of the same stored line; the second skips the 50
        // columns that the first has taken.
        fio::check_read(fio::read_from(line, "(2I10,F10.0,I10,F10.0)", r.well, r.on, r.skin, r.inhd, r.rate));
        if (species > 0)
            fio::check_read(fio::read_from(line, "(50X,18F10.0)", std::span<float>(r.concentrations)));
    }
    if (p.MUTWL5 == 0)
        write_listing(s, "(2I10,F10.0,I10,F10.0,18F10.0)", r.well, r.on, r.skin, r.inhd, r.rate,
                      std::span<const float>(r.concentrations));
    const std::string place = input_place(p.unit);
    // The well number becomes a table index in apply_record, so it is checked before the record is
    // handed back.
    check_list_index(s, ID, "RECORD OF WELL", r.well, "WELL #", r.well, "MXFWEL5", s.MXFWEL5, place);
    if (r.on != 0 && r.on != 1)
        refuse_layout(s, place, "(1X,/1X,'WL5 WELL',I8,': IBOUNDWL(',I8,') MUST BE 0 OR 1')", r.well, r.on);
    return r;
}

// One value per layer of the well: free words, or lines of eight F10.3 fields.
std::vector<float> read_layer_values(SharedData& s, MultiNodeWellPackage& p, const Well& x) {
    // Reads on from where the unit stands, so the order of the calls fixes the order of the input
    // after a record: skin factors if SKINI is negative, then for INHD 1 the heads and one set of
    // concentrations per species. Each set starts on a new read.
    std::vector<float> v;
    allocate_package_array(s, v, static_cast<std::size_t>(x.last - x.first + 1), "TEMP", p.allocation_fails);
    const std::span<float> items(v);
    fio::check_read(free_form(s, p) ? fio::read_list(p.unit, items) : fio::read(p.unit, "(8F10.3)", items));
    return v;
}

// Fills the first FW5CV value of each layer but the last with the conductance along the bore to
// the next layer down, FCONST5 pi r^4 over the distance between the two layer midpoints. For
// layers 10 to 6 and 6 to 2 the midpoints are 8 and 4; with r = 0.1 and FCONST5 = 1e6 this gives
// 314.16 / 4 = 78.54. A well in a single layer gets no value.
void bore_conductances(SharedData& s, MultiNodeWellPackage& p, int w, const Well& x) {
    const double r = x.radius;
    for (int k = x.first; k < x.last; ++k) {
        float t1 = 0.0f, b1 = 0.0f, t2 = 0.0f, b2 = 0.0f;
        wl5::top_bottom(s, k, x.row, x.column, t1, b1);
        wl5::top_bottom(s, k + 1, x.row, x.column, t2, b2);
        // The bore ends at the well bottom, so the lowest node sits midway between the layer top
        // and that bottom.
        if (k + 1 == x.last) b2 = x.bottom;
        const double z1 = static_cast<double>((t1 + b1) / 2.0f), z2 = static_cast<double>((t2 + b2) / 2.0f);
        const double c = p.FCONST5 * wl5::PI * r * r * r * r / std::fabs(z1 - z2);
        // The cap also covers midpoints that coincide, where the division gives infinity: the
        // smaller value, 1e7, is stored.
        p.cv(1, k, w, s.NLAY) = static_cast<float>(std::min(static_cast<double>(1.0e7f), c));
    }
}

// Turns the skin factor that set_skin left in the second FW5CV value into the conductance between
// well node and cell, 2 pi K b / (ln(re/r) + skin). Running it twice without set_skin in between
// would take a conductance for a skin. With cells of 100 by 100, re is 19.8; for r = 0.1, K = 1
// and b = 10 the logarithm is 5.288, giving 11.88 without skin and 8.62 with a skin of 2.
void node_to_cell_conductances(SharedData& s, MultiNodeWellPackage& p, int w, const Well& x) {
    const auto column_row = static_cast<std::size_t>((x.row - 1) * s.NCOL + x.column);
    const float dr = s.DELR()(column_row), dc = s.DELC()(column_row);
    const float re = 0.14f * std::sqrt(dr * dr + dc * dc);
    const double log_ratio = std::log(static_cast<double>(re) / static_cast<double>(x.radius));
    for (int k = x.first; k <= x.last; ++k) {
        float top = 0.0f, bottom = 0.0f;
        wl5::top_bottom(s, k, x.row, x.column, top, bottom);
        // In the last layer the open length runs from the layer top to the well bottom, not to the
        // layer bottom.
        const float b = k == x.last ? top - x.bottom : top - bottom;
        const auto c = static_cast<std::size_t>(wl5::cell(s, k, x.row, x.column));
        const int slab = BCF4_BOTTOM_SLAB(s, k);
        const float conductivity = s.HYD_COND_ROW()(static_cast<std::size_t>(bcf4_slab_cell(s, slab, x.row, x.column)));
        // The geometric mean of the row and column conductivities: a row value of 3 with an
        // anisotropy of 4 gives 6, the root of 3 x 12.
        const float sk = std::sqrt(s.ANISOTROPY()(c)) * conductivity;
        float& cv = p.cv(2, k, w, s.NLAY);
        cv = static_cast<float>(2.0 * wl5::PI * static_cast<double>(sk) * static_cast<double>(b) /
                                (log_ratio + static_cast<double>(cv)));
    }
}

// A negative SKINI is a signal and not a factor: it makes one factor per layer follow in the
// input. A negative skin can therefore be given only as layer values. Zero or a positive value
// applies to all layers of the well.
void set_skin(SharedData& s, MultiNodeWellPackage& p, int w, const Well& x, double skin) {
    std::vector<float> factors;
    if (skin <= -1.0e-20) {
        factors = read_layer_values(s, p, x);
        if (p.MUTWL5 == 0)
            write_listing(s, "(15X,'SKINF OF LAYERS',I5,'TO',I5,'IS',100G12.6)", x.first, x.last,
                          std::span<const float>(factors));
    } else {
        factors.assign(static_cast<std::size_t>(x.last - x.first + 1),
                       std::fabs(skin) < 1.0e-20 ? 0.0f : static_cast<float>(skin));
    }
    for (int k = x.first; k <= x.last; ++k) p.cv(2, k, w, s.NLAY) = factors[static_cast<std::size_t>(k - x.first)];
}

// CONC holds one plane of TOTAL_NODE_COUNT values per species: with 1000 nodes, species 2 at node
// 950 is element 1950. A position past the end of the array is ignored here, and concentration
// returns zero for it.
void set_concentration(SharedData& s, int node, int species, double c) {
    DoubleView conc = s.CONC();
    const std::size_t at = static_cast<std::size_t>(species - 1) * static_cast<std::size_t>(s.TOTAL_NODE_COUNT) +
                           static_cast<std::size_t>(node);
    if (at <= conc.size()) conc(at) = c;
}
double concentration(SharedData& s, int node, int species) {
    DoubleView conc = s.CONC();
    const std::size_t at = static_cast<std::size_t>(species - 1) * static_cast<std::size_t>(s.TOTAL_NODE_COUNT) +
                           static_cast<std::size_t>(node);
    return at <= conc.size() ? conc.get(at) : 0.0;
}

// INHD 1 reads heads and concentrations per layer, 2 copies them from the cell in the same layer,
// and 3 copies them from the cell of the well's last layer to all its nodes. Any other value
// leaves the nodes as they are, which suits a well that is already running.
void set_initial_state(SharedData& s, MultiNodeWellPackage& p, int w, const Well& x, int inhd) {
    DoubleView h = s.HNEW();
    const int species = s.RUN_MODE != 0 ? s.NSPECI : 0;
    if (inhd == 1) {
        const std::vector<float> heads = read_layer_values(s, p, x);
        if (p.MUTWL5 == 0)
            write_listing(s, "(15X,'HEAD OF LAYERS',I5,'TO',I5,'IS',100G12.6)", x.first, x.last,
                          std::span<const float>(heads));
        for (int k = x.first; k <= x.last; ++k)
            h(static_cast<std::size_t>(wl5::node(s, w, k, x))) = heads[static_cast<std::size_t>(k - x.first)];
        for (int m = 1; m <= species; ++m) {
            const std::vector<float> c = read_layer_values(s, p, x);
            if (p.MUTWL5 == 0)
                write_listing(s, "(15X,'CONC OF SPECIES',I5,' LAYERS',I5,' TO',I5,' IS',100G12.6)", m, x.first,
                              x.last, std::span<const float>(c));
            for (int k = x.first; k <= x.last; ++k)
                set_concentration(s, wl5::node(s, w, k, x), m, c[static_cast<std::size_t>(k - x.first)]);
        }
    } else if (inhd == 2 || inhd == 3) {
        for (int k = x.first; k <= x.last; ++k) {
            const int source = wl5::cell(s, inhd == 2 ? k : x.last, x.row, x.column);
            const double b = wl5::bottom_of(s, k, x.row, x.column);
            // A copied head is not allowed below the bottom of the node's own layer. Under INHD 3
            // with a head of 12 in the last cell, a node whose layer bottom is 20 starts at 20 and
            // one whose bottom is 0 starts at 12.
            h(static_cast<std::size_t>(wl5::node(s, w, k, x))) = std::max(b, h.get(static_cast<std::size_t>(source)));
            for (int m = 1; m <= species; ++m)
                set_concentration(s, wl5::node(s, w, k, x), m, concentration(s, source, m));
        }
    }
}

// Applies a record just read: the refusals name its line.
void apply_record(SharedData& s, MultiNodeWellPackage& p, const Record& r) {
    const int w = r.well;
    wl5::value(s, w, wl5::VALUE_RATE) = r.rate;
    // Concentrations start at the tenth value, so species NSPECI lands on the last of the 9 +
    // NSPECI values of a transport row.
    for (std::size_t m = 0; m < r.concentrations.size(); ++m)
        wl5::value(s, w, 10 + static_cast<int>(m)) = r.concentrations[m];
    const Well x = wl5::well(s, w);
    View<std::int32_t> ib = s.IBOUND();
    // The last node's IBOUND still shows the state before this record, so the test has to precede
    // the loop that overwrites it. Only a well going from off to on gets new bore conductances and
    // must bring INHD of 1 or more; a well already on may give 0 and keep its heads.
    if (ib(static_cast<std::size_t>(wl5::node(s, w, x.last, x))) == 0 && r.on == 1) {
        bore_conductances(s, p, w, x);
        if (r.inhd < 1)
            refuse_layout(s, input_place(p.unit), "(10X,'*** NEED TO READ IN FWL5 HEADS IF IT IS MADE ACTIVE***')");
    }
    for (int k = x.first; k <= x.last; ++k) ib(static_cast<std::size_t>(wl5::node(s, w, k, x))) = r.on;
    // A well turned off ends here, before set_skin and set_initial_state, so no layer values may
    // follow its record in the input, whatever its SKINI and INHD say.
    if (r.on == 0) {
        wl5::value(s, w, wl5::VALUE_RATE) = 0.0f;
        return;
    }
    set_skin(s, p, w, x, r.skin);
    node_to_cell_conductances(s, p, w, x);
    set_initial_state(s, p, w, x, r.inhd);
}

// Expects two unformatted records: a 44-byte header, which is read and not used, and one 4-byte
// real per well node in node order. It runs after the period's records and overwrites the heads
// they set for every well, on or off.
void read_initial_head_file(SharedData& s, MultiNodeWellPackage& p) {
    const int unit = p.WL5_INITIAL_HEAD_UNIT;
    std::array<std::byte, 44> header{};
    fio::check_read(fio::read_record(unit, std::span<std::byte>(header)));
    std::vector<float> heads;
    allocate_package_array(s, heads, static_cast<std::size_t>(s.WL5_NODE_TOTAL), "BUFF2_1D", p.allocation_fails);
    fio::check_read(fio::read_record(unit, std::as_writable_bytes(std::span<float>(heads))));
    DoubleView h = s.HNEW();
    // Well nodes are numbered after the subsurface, overland and channel nodes: with 1000, 100 and
    // 20 of these the first well node is 1121.
    const int base = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    for (int i = 1; i <= s.WL5_NODE_TOTAL; ++i)
        h(static_cast<std::size_t>(base + i)) = heads[static_cast<std::size_t>(i - 1)];
    // Clearing the unit makes this a single read; later periods keep the computed heads.
    p.WL5_INITIAL_HEAD_UNIT = 0;
}

}  // namespace

// The order matters: the row width and the options size the tables, and the tables must exist
// before the well table is read into them.
void WL5_ALLOCATE(SharedData& s, MultiNodeWellPackage& p) {
    p.unit = s.iunit(slots::WL5);
    write_banner(s, p);
    if (!fio::is_connected(p.unit)) UTIL_OPEN_FILE(s, "INPUT FILE FOR MULTINODE WELL (WL5) PACKAGE  ", "WL5", 1, 1, p.unit);
    s.WL5_VALUES_PER_WELL = s.RUN_MODE != 0 ? 9 + s.NSPECI : 8;
    p.WL5_INITIAL_HEAD_UNIT = p.IFREWL5 = p.MUTWL5 = 0;
    read_options(s, p);
    open_units_and_report(s, p);
    allocate_tables(s, p);
    report_files_and_options(s, p);
    read_well_table(s, p);
}

void WL5_READ_PERIOD(SharedData& s, MultiNodeWellPackage& p) {
    write_banner(s, p);
    // Setup before the first records. All well nodes start inactive, so the first record that
    // turns a well on also builds its bore conductances, and the well bottoms are settled before
    // any conductance uses them.
    if (s.KPER == 1) {
        if (s.MXFWEL5 > 0) check_solution_road(s);
        View<std::int32_t> ib = s.IBOUND();
        const int base = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
        for (int i = 1; i <= s.WL5_NODE_TOTAL; ++i) ib(static_cast<std::size_t>(base + i)) = 0;
        check_bottoms(s, p);
    }
    int nchange = 0;
    fio::check_read(free_form(s, p) ? fio::read_list(p.unit, nchange) : fio::read(p.unit, "(I10)", nchange));
    // A count of zero or less leaves rates, states and conductances alone. It also returns before
    // the initial-head file, which then waits for the first period that has records.
    if (nchange <= 0) {
        write_listing(s, "(/1X,'REUSING FWL5 WELL FLUXES FROM LAST STRESS PERIOD')");
        return;
    }
    if (nchange > s.MXFWEL5)
        refuse_layout(s, input_place(p.unit), "(1X/1X,'NCHANGE(',I5,') IS GREATER THAN MXFWEL5(',I5,')')", nchange,
                      s.MXFWEL5);
    write_listing(s, "(/11X,I5,' FWL5 FRACTURE WELLS WITH INPUT')", nchange);
    if (p.MUTWL5 == 0) {
        if (s.RUN_MODE != 0)
            write_listing(s, "(/5X,'WELL #',2X,'IBOUNDWL',6X,'SKINI',5X,'INHD',7X,'Q',1X,'COMPONENT CONCS:-'/1X,"
                             "94('-'))");
        else
            write_listing(s, "(/5X,'WELL #',2X,'IBOUNDWL',6X,'SKINI',5X,'INHD',7X,'Q'/1X,94('-'))");
    }
    // Each record is applied before the next is read, because its layer values follow it on the
    // same unit. Where a well appears twice, the later record stands.
    for (int i = 1; i <= nchange; ++i) apply_record(s, p, read_record(s, p));
    if (p.WL5_INITIAL_HEAD_UNIT > 0) read_initial_head_file(s, p);
}

}  // namespace pelorin
