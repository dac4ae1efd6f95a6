// Fractured wells: options, the period input and the restore of COND_VERT.
#include "boundaries/fwl4.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/fwl4_detail.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace fwl4_input {

// Turns the package's input text into rows of reals in the X array, and takes back out of
// COND_VERT what the bores added to it. FWL4_ALLOCATE settles the row length from the run mode and
// the options, and only then reserves the list and the per-layer arrays. FWL4_READ_PERIOD carries
// each well from a text line through a WellInput, where it is parsed, echoed, checked and
// adjusted, before store_well writes its row. The restore finds its cells through the stored rows
// and the well count, so it has to run while the old wells are still in the list.
constexpr const char* ID = "FWL4";
constexpr std::size_t FIRST_LINE_LENGTH = 132;
constexpr std::size_t ROW_LINE_LENGTH = 232;
constexpr std::size_t AUX_NAME_LENGTH = 16;
constexpr int FIELD = 10;

// Padding with blanks lets the fixed-format reads reach columns past the end of a short line; text
// beyond `length` is cut off and ignored.
std::string read_text_line(int unit, std::size_t length) {
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    line.resize(length, ' ');
    return line;
}

void write_banner(const SharedData& s, const FracturedWellPackage& p) {
    write_listing(s, "(1X,/1X,'FWL4 -- FRACTURED-WELL PACKAGE, VERSION 1, ',' 10/21/95  INPUT READ FROM',I3)", p.unit);
}

// The six values of the first record; returns the column where the option
// words begin.
int read_first_record(SharedData& s, FracturedWellPackage& p, std::string& line) {
    line = read_text_line(p.unit, FIRST_LINE_LENGTH);
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read_from(line, "(2I10,F10.0,3I10)", s.MXFWEL, s.FWL_CBC_UNIT, s.FCONST,
                                       p.FWL4_MASS_FLUX_UNIT, p.PACKAGE_FREE_FLAG, p.NO_PRINT_FLAG));
        // In fixed format the six values fill six fields of ten columns, so the option words start
        // at column 61. In free format they start where the sixth word ended.
        return 6 * FIELD + 1;
    }
    LineWords words(line, p.unit, s.LIST_UNIT);
    s.MXFWEL = words.integer();
    s.FWL_CBC_UNIT = words.integer();
    s.FCONST = words.real();
    p.FWL4_MASS_FLUX_UNIT = words.integer();
    p.PACKAGE_FREE_FLAG = words.integer();
    p.NO_PRINT_FLAG = words.integer();
    return words.cursor();
}

void open_units(SharedData& s, const FracturedWellPackage& p) {
    const int cbc = s.FWL_CBC_UNIT;
    if (cbc > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", cbc);
        // In run mode 2 the cell-by-cell file is an input, so the prompt and the open flag switch
        // from saving to reading together.
        const bool reading = s.RUN_MODE == 2;
        open_package_unit(s, cbc,
                          reading ? "BINARY FILE NAME TO READ FWL C-B-C FLO TERMS?"
                                  : "BINARY FILE NAME TO SAVE FWL C-B-C FLO TERMS?",
                          LIST_PROMPT_LENGTH, "CFW", reading ? 1 : 0, 0);
    } else if (cbc < 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    }
    write_listing(s, "(1X,'FCONST IN 1/(LT) DIMENSIONS IS',G15.6)", s.FCONST);
    if (s.RUN_MODE != 0) {
        if (p.FWL4_MASS_FLUX_UNIT > 0) {
            write_listing(s, "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)", p.FWL4_MASS_FLUX_UNIT);
            open_package_unit(s, p.FWL4_MASS_FLUX_UNIT, "BINARY FILE TO SAVE \"FWL\" C-B-C MASS FLUXES ?",
                              LIST_PROMPT_LENGTH, "TFW", 0, 0);
        } else if (p.FWL4_MASS_FLUX_UNIT < 0) {
            write_listing(s, "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')");
        }
    }
    if (s.FREE_FORMAT_FLAG == 0 && p.PACKAGE_FREE_FLAG != 0)
        write_listing(s, "(' REST OF THE FWL4 FILE WILL',' BE READ IN FREE FORMAT')");
    if (p.NO_PRINT_FLAG != 0) write_listing(s, "(' PRINTING FROM THE FWL4 FILE',' WILL BE SUPPRESSED')");
}

// CBCALLOCATE or CBC, AUXILIARY or AUX and a name (names past the fifth are
// consumed unseen); any other word or the end of the line ends them.
void read_options(SharedData& s, FracturedWellPackage& p, std::string& line, int cursor) {
    p.CBC_ALLOCATE_FLAG = 0;
    p.AUX_COUNT = 0;
    // The scan resumes in the same line at the column read_first_record returned, so options are
    // only found on the first record.
    LineWords words(line, p.unit, s.LIST_UNIT, cursor);
    for (;;) {
        const std::string word = words.upper();
        if (word == "CBCALLOCATE" || word == "CBC") {
            p.CBC_ALLOCATE_FLAG = 1;
            write_listing(s, "(1X,'MEMORY IS ALLOCATED FOR FWL C-B-C BUDGET TERMS')");
        } else if (word == "AUXILIARY" || word == "AUX") {
            const std::string name = words.upper();
            // The name is already taken from the line, so the scan stays in step. A sixth name
            // gets no column in the row, and parse_well reads no value for it.
            if (p.AUX_COUNT >= static_cast<int>(p.AUX_NAMES.size())) continue;
            std::string& kept = p.AUX_NAMES[static_cast<std::size_t>(p.AUX_COUNT++)];
            // The kept names all have one width, which the dash count in print_table_head relies
            // on.
            kept = blank_padded(name, AUX_NAME_LENGTH);
            write_listing(s, "(1X,'AUXILIARY WELL PARAMETER: ',A)", kept);
        } else {
            return;
        }
    }
}

// The row length must be final before this runs, because it sizes the list. An array that the run
// does not need gets offset 1 and a false flag; that offset is no storage of its own, so the flag
// has to be tested before the array is touched.
void reserve_arrays(SharedData& s, FracturedWellPackage& p) {
    const int before = s.ws.X_NEXT_FREE;
    s.FWL_LIST_AT = reserve_list_elements(s, ID, "MXFWEL", s.MXFWEL, s.FWL_ROW_LENGTH);
    p.BORE_CONDUCTANCE_AT = reserve_list_elements(s, ID, "MXFWEL", s.MXFWEL, s.NLAY);
    p.SAVED_COND_VERT_AT = reserve_list_elements(s, ID, "MXFWEL", s.MXFWEL, s.NLAY);
    // Only the exact value -1 reserves this array. Other negative units still print the rates,
    // without layer fluxes being kept.
    p.layer_flux_reserved = s.FWL_CBC_UNIT == -1;
    p.LAYER_FLUX_AT = p.layer_flux_reserved ? reserve_list_elements(s, ID, "MXFWEL", s.MXFWEL, s.NLAY) : 1;
    p.bottom_face_reserved = s.RUN_MODE != 0;
    p.BOTTOM_FACE_FLOW_AT = p.bottom_face_reserved ? reserve_list_elements(s, ID, "MXFWEL", s.MXFWEL, s.NLAY) : 1;
    write_listing(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR FRACTURED WELLS')", s.ws.X_NEXT_FREE - before);
    // X_NEXT_FREE is the 1-based index of the next free element, so 501 means that 500 are in use.
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED ')", s.ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- period input

bool reads_free(const SharedData& s, const FracturedWellPackage& p) {
    // Either flag is enough. FREE_FORMAT_FLAG also governs the first record, while
    // PACKAGE_FREE_FLAG is read from that record and so can only act on the period input.
    return s.FREE_FORMAT_FLAG != 0 || p.PACKAGE_FREE_FLAG != 0;
}

void print_table_head(const SharedData& s, const FracturedWellPackage& p) {
    std::string title = "    LSTART      LEND       ROW    COLUMN  ELEVATION    RADIUS       Q        SP STRG   FWL #";
    if (s.RUN_MODE != 0) title += " COMPONENT CONCS:-";
    std::vector<fio::OutItem> items = fio::out_items(title);
    // Only the names in use are passed on. AUX_NAMES holds at most five, which matches the five
    // repeats in the format below.
    const std::span<const std::string> names(p.AUX_NAMES.data(), static_cast<std::size_t>(p.AUX_COUNT));
    if (!names.empty()) items.push_back({fio::OutItem::Text, names.data(), names.size()});
    fio::check_write(fio::write_items(s.LIST_UNIT, "(1X,/1X,A,5(2X,A))", items));
    // An auxiliary name adds 18 dashes, two for the blanks in the format and 16 for its own width:
    // two names in run mode 0 give 94 + 36 = 130.
    const int dashes = (s.RUN_MODE == 0 ? 94 : 110) + 18 * p.AUX_COUNT;
    write_listing(s, "(1X,A)", std::string(static_cast<std::size_t>(dashes), '-'));
}

// One well as read. Its layers, row and column are still integers for the checks, and its
// elevation is still in the datum of the input; store_well converts both.
struct WellInput {
    std::int32_t first = 0, last = 0, row = 0, column = 0;
    float elevation = 0.0f, radius = 0.0f, rate = 0.0f, storage = 0.0f;
    std::vector<float> concentrations, aux;
};

WellInput parse_well(SharedData& s, const FracturedWellPackage& p, std::string& line) {
    WellInput w;
    // Both vectors get their size before any parsing, because their lengths decide how many values
    // are taken from the line.
    w.concentrations.assign(static_cast<std::size_t>(s.RUN_MODE != 0 ? s.NSPECI : 0), 0.0f);
    w.aux.assign(static_cast<std::size_t>(p.AUX_COUNT), 0.0f);
    int cursor = 1;
    if (!reads_free(s, p)) {
        fio::check_read(fio::read_from(line, "(4I10,4F10.0)", w.first, w.last, w.row, w.column, w.elevation,
                                       w.radius, w.rate, w.storage));
        if (!w.concentrations.empty())
            fio::check_read(fio::read_from(line, "(80X," + std::to_string(w.concentrations.size()) + "F10.0)",
                                           std::span<float>(w.concentrations)));
        // Auxiliary values are read as free words even when the rest is in fixed format, so the
        // cursor is set just behind the last fixed field. With three concentrations that is 80 + 1
        // + 30, column 111.
        cursor = 8 * FIELD + 1 + FIELD * static_cast<int>(w.concentrations.size());
    }
    LineWords words(line, p.unit, s.LIST_UNIT, cursor);
    if (reads_free(s, p)) {
        w.first = words.integer();
        w.last = words.integer();
        w.row = words.integer();
        w.column = words.integer();
        w.elevation = words.real();
        w.radius = words.real();
        w.rate = words.real();
        w.storage = words.real();
        for (float& c : w.concentrations) c = words.real();
    }
    for (float& v : w.aux) v = words.real();
    return w;
}

void echo_well(const SharedData& s, const FracturedWellPackage& p, int i, const WellInput& w) {
    write_listing(s, "(4I10,6X,3G10.4,2X,G10.4,I8,200G10.4)", w.first, w.last, w.row, w.column, w.elevation,
                  w.radius, w.rate, w.storage, i, std::span<const float>(w.concentrations));
    if (p.AUX_COUNT > 0) {
        write_listing(s, "(1X,'AUXILARY DATA'/1X,14('-'))");
        write_listing(s, "(10G10.4)", std::span<const float>(w.aux));
    }
}

// The bore reads the top and bottom of every layer it crosses: each must
// have both in the flow package.
void check_layers(const SharedData& s, std::string_view place, int i, const WellInput& w) {
    // A slab number below 1 would make fwl4::top and fwl4::bottom compute a position in front of
    // the elevation data. The loop uses LSTART and LEND as layer numbers, so it relies on their
    // having been checked.
    for (int k = w.first; k <= w.last; ++k)
        if (BCF4_TOP_SLAB(s, k) < 1 || BCF4_BOTTOM_SLAB(s, k) < 1)
            refuse_layout(s, place,
                          "(1X,/1X,'FWL4 WELL',I8,': LAYER',I5,' HAS NO TOP AND BOTTOM ELEVATION IN THE ',"
                          "'FLOW PACKAGE')",
                          i, k);
}

// The well's radius and bore storage against their domains.
void check_values(const SharedData& s, std::string_view place, int i, const WellInput& w) {
    const std::string of = " OF WELL " + std::to_string(i);
    check_input_value_at(s, place, fwl4_items::RADIUS, static_cast<double>(w.radius),
                         std::string(fwl4_items::RADIUS.name) + of);
    check_input_value_at(s, place, fwl4_items::SP_STRG, static_cast<double>(w.storage),
                         std::string(fwl4_items::SP_STRG.name) + of);
}

// Keeps a bore from ending below the bottom of its deepest layer. The input elevation includes
// DATUM_ADJUSTMENT and the grid's elevations do not, so the grid values are shifted before the
// comparison. A layer with LAYCON 0 keeps the bore bottom as read.
void raise_bottom(SharedData& s, WellInput& w) {
    if (s.LAYCON[static_cast<std::size_t>(w.last - 1)] == 0) return;
    const int c = (w.row - 1) * s.NCOL + w.column;
    const float b = fwl4::bottom(s, w.last, c) + s.DATUM_ADJUSTMENT;
    const float t = fwl4::top(s, w.last, c) + s.DATUM_ADJUSTMENT;
    // A shortfall of up to 0.0001 of the layer thickness is left alone. With a top of 20 and a
    // bottom of 10 the margin is 0.001, so 9.9995 stays and 9.5 becomes 10.
    if (!(b > w.elevation + 0.0001f * (t - b))) return;
    w.elevation = b;
    write_listing(s, "(1X,'***WARNING: WELL BOTTOM ELEVATION HAS BEEN SET TO','WELL BOTTOM LAYER ELEVATION***')");
    write_listing(s, "(5X,'LAYER = ',I5,5X,'ROW = ',I5,5X,'COLUMN = ',I5,5X,'WELL BOTTOM ELEVATION = ',G10.4)",
                  w.last, w.row, w.column, w.elevation);
}

// The column numbers must agree with fwl4::well and with the other readers of the list, which
// address it by position. Layer, row and column become reals here and are truncated back on
// reading, which is exact for whole numbers up to 16777216.
void store_well(SharedData& s, const FracturedWellPackage& p, int i, const WellInput& w) {
    const View<float> row = fwl4::list_row(s, i);
    row(1) = static_cast<float>(w.first);
    row(2) = static_cast<float>(w.last);
    row(3) = static_cast<float>(w.row);
    row(4) = static_cast<float>(w.column);
    // Stored in the grid's datum: with an adjustment of 100, an input elevation of 120 becomes 20.
    row(5) = w.elevation - s.DATUM_ADJUSTMENT;
    row(6) = w.radius;
    row(7) = w.rate;
    row(8) = w.storage;
    std::size_t at = 9;
    if (s.RUN_MODE != 0) {
        // Column 9 is the flow that rate_term sums in run mode 1, and it starts at zero. The
        // concentrations follow from column 10, so with two species the auxiliary values begin at
        // column 12; in run mode 0 they begin at column 9.
        row(at++) = 0.0f;
        for (const float c : w.concentrations) row(at++) = c;
    }
    for (const float v : w.aux) row(at++) = v;
    (void)p;
}

}  // namespace fwl4_input

using namespace fwl4_input;

void FWL4_ALLOCATE(SharedData& s, FracturedWellPackage& p) {
    p.unit = s.iunit(slots::FWL);
    write_banner(s, p);
    open_package_unit(s, p.unit, "INPUT FILE FOR FRACTURED-WELL (FWL) PACKAGE  ", LIST_PROMPT_LENGTH, "FWL", 1, 1);
    p.NO_PRINT_FLAG = 0;
    s.FWL_WELL_COUNT = 0;
    p.FWL4_MASS_FLUX_UNIT = 0;
    p.PACKAGE_FREE_FLAG = 0;
    s.FWL_ROW_LENGTH = s.RUN_MODE != 0 ? 9 + s.NSPECI : 8;
    std::string line;
    const int cursor = read_first_record(s, p, line);
    const std::string place = input_place(p.unit);
    // Whatever the record held, the mass flux unit is dropped in run mode 0.
    if (s.RUN_MODE == 0) p.FWL4_MASS_FLUX_UNIT = 0;
    write_listing(s, "(1X,'MAXIMUM OF',I5,' FRACTURED WELLS')", s.MXFWEL);
    // MXFWEL has to pass this check before reserve_arrays uses it as a size.
    check_list_maximum(s, ID, "MXFWEL", s.MXFWEL, place);
    check_input_value_at(s, place, fwl4_items::FCONST, static_cast<double>(s.FCONST));
    open_units(s, p);
    read_options(s, p, line, cursor);
    // Needs the counts that read_options has just set. Two species, one auxiliary value and the
    // CBC option give 11 + 1 + 1 = 13 columns.
    s.FWL_ROW_LENGTH += p.AUX_COUNT + p.CBC_ALLOCATE_FLAG;
    reserve_arrays(s, p);
}

void FWL4_READ_PERIOD(SharedData& s, FracturedWellPackage& p) {
    write_banner(s, p);
    int n = 0;
    if (reads_free(s, p))
        fio::check_read(fio::read_list(p.unit, n));
    else
        fio::check_read(fio::read(p.unit, "(I10)", n));
    // A negative count returns before anything changes, so the rows, the well count, the saved
    // COND_VERT values and the bores_in_place flag still belong together.
    if (n < 0) {
        write_listing(s, "(1X,/1X,'REUSING FRACTURED WELLS FROM LAST STRESS PERIOD')");
        return;
    }
    // Must come before the count is cleared and the rows are overwritten, because the restore
    // loops over the old count and looks up its cells in the old rows.
    FWL4_SPREAD_TO_GRID(s, p);
    if (n > s.MXFWEL)
        refuse_layout(s, input_place(p.unit), "(1X,/1X,'NWELLS(',I8,') IS GREATER THAN MXFWEL(',I8,')')", n,
                      s.MXFWEL);
    // No well of the new list is in place until all of its rows are read.
    s.FWL_WELL_COUNT = 0;
    write_listing(s, "(1X,/1X,10X,I8,' FRACTURED WELLS')", n);
    if (n == 0) return;
    if (p.NO_PRINT_FLAG == 0) print_table_head(s, p);
    for (int i = 1; i <= n; ++i) {
        std::string line = read_text_line(p.unit, ROW_LINE_LENGTH);
        WellInput w = parse_well(s, p, line);
        const std::string place = input_place(p.unit);
        if (p.NO_PRINT_FLAG == 0) echo_well(s, p, i, w);
        // LEND is held against NLAY first, because LSTART is then checked with LEND as its limit.
        // check_layers and raise_bottom follow the index checks since they use these numbers as
        // indices, and raise_bottom precedes store_well since it may change the elevation.
        if (w.last > s.NLAY) refuse_layout(s, place, "(1X,'   ***LEND MUST BE <= NLAY***')");
        check_list_index(s, ID, "WELL", i, "LSTART", w.first, "LEND", w.last, place);
        check_list_index(s, ID, "WELL", i, "ROW", w.row, "NROW", s.NROW, place);
        check_list_index(s, ID, "WELL", i, "COLUMN", w.column, "NCOL", s.NCOL, place);
        check_layers(s, place, i, w);
        check_values(s, place, i, w);
        raise_bottom(s, w);
        store_well(s, p, i, w);
    }
    s.FWL_WELL_COUNT = n;
}

void FWL4_SPREAD_TO_GRID(SharedData& s, FracturedWellPackage& p) {
    // A second call in a row finds the flag cleared and writes nothing.
    if (!p.bores_in_place) return;
    // Last well first: a second well of one column found the first one's
    // bore in COND_VERT, so the first well holds the bore-free value.
    const View<float> cv = s.COND_VERT();
    for (int i = s.FWL_WELL_COUNT; i >= 1; --i) {
        const fwl4::Well w = fwl4::well(s, i);
        // Stops one layer short of LEND, since the link between layers k and k + 1 belongs to the
        // upper cell; a well in a single layer restores nothing. If a cell holds 2 without bores,
        // and the saved values are 2 for well 1 and 5 for well 2, going backwards ends at 2, while
        // going forwards would leave 5.
        for (int k = w.first; k < w.last; ++k) cv(fwl4::node(s, k, w)) = p.saved_cond_vert(s, k, i);
    }
    p.bores_in_place = false;
}

void fwl4_step_state(FracturedWellPackage& p, StepState& state) { state.add_value(p.bores_in_place); }

View<float> FWL4_LIST(SharedData& s) {
    // The view spans MXFWEL rows whatever the count, so a reader has to stop at FWL4_WELL_COUNT;
    // rows behind it are not current wells.
    return s.ws.x_real(s.FWL_LIST_AT, static_cast<std::size_t>(s.MXFWEL) * static_cast<std::size_t>(s.FWL_ROW_LENGTH));
}
int FWL4_WELL_COUNT(const SharedData& s) { return s.FWL_WELL_COUNT; }
int FWL4_ROW_LENGTH(const SharedData& s) { return s.FWL_ROW_LENGTH; }

}  // namespace pelorin
