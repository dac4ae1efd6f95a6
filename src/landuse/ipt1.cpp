/*
 * Reads, checks and prepares the input of a package for canopy storage of rain and for
 * evapotranspiration drawn from plant, soil and cell data. IPT1_ALLOCATE comes first: it reads the
 * options, refuses combinations that cannot work and reserves the arrays. IPT1_READ_STATIC then
 * fills the arrays given once per run and IPT1_READ_PERIOD those of a stress period, which calls
 * IPT1_READ_MET_CONSTANTS when formulas supply the potential. The input is sequential, so the
 * order of the read calls is the order of the records. The reserved arrays are slices of the
 * shared X workspace, reached through views that test the same options as the reservation.
 */
#include "landuse/ipt1.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <type_traits>

#include "aquifer/bcf4.hpp"
#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "boundaries/areal_columns.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

constexpr int LINE_LENGTH = 132;   // free-form records
const char* const BANNER = "('0IPT1 -- INTERCEPTION AND COMPLEX ET PACKAGE VER 1 ','INPUT READ FROM UNIT',I3)";

// ---------------------------------------------------------------- failures

// The package's own failures: a console line (none when empty), then the
// stop text, both on the console; after a failed read (`read` not Ok), then
// the place of that read and what it read.
[[noreturn]] void stop_with(std::string_view console_line, std::string_view text, fio::Io read = fio::Io::Ok) {
    // An empty console_line prints nothing, so a caller whose only message is the stop text leaves
    // no blank line before it.
    if (!console_line.empty()) fio::write_line(0, console_line);
    fio::write_line(0, text);
    if (read != fio::Io::Ok) fio::report_read_failure(read);
    stop_run(EXIT_INPUT_ERROR, std::string(text));
}

// Turns a failed write into a stop. The list function passes the result of each write through
// here, so a listing that can no longer be written ends the run at the first lost line.
void check_listing(bool ok) {
    if (!ok) stop_with(" Error: in writing the output file", "output file writing error");
}

// Returns only for a read that succeeded. End of file and a bad record stop with different texts,
// and both pass the result on so that the place of the read is reported too.
void check_input(fio::Io result) {
    if (result == fio::Io::Ok) return;
    if (result == fio::Io::End) stop_with(" Error: End of the file", "input file end reached", result);
    stop_with(" Error: In reading the input file", "input file reading error", result);
}

// A fixed-form record that does not convert: the routine's text buffer
// follows the notice (the heading line for the option record).
[[noreturn]] void stop_on_conversion(const std::string& buffer) {
    // The buffer is the caller's text and not the record that failed. The console line handed to
    // stop_with below is empty because this notice has already been printed.
    fio::write_line(0, " Error: in reading the data from the following line");
    fio::write_line(0, " " + buffer);
    stop_with("", "input file reading error", fio::Io::Error);
}

// Formatted write to the listing, with a Fortran format and its items. The stop on failure is
// built in, so callers have no result to test.
template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    check_listing(fio::write(s.LIST_UNIT, format, items...));
}

// Input the package cannot take: the message on the listing, then the stop.
template <class... A>
[[noreturn]] void refuse(const SharedData& s, const char* note, std::string_view format, const A&... items) {
    // The listing gets the full message with its numbers and the stop only the short note. The
    // message has to go first, as nothing runs after the stop.
    list(s, format, items...);
    stop_run(EXIT_INPUT_ERROR, note);
}

// ---------------------------------------------------------------- records

std::string read_record(int unit) {
    // Takes one whole line from the unit, so each call moves the input on by a record. Callers
    // need no test of their own, because a failed read has already stopped.
    std::string line;
    check_input(fio::read_line(unit, line));
    return line;
}

// One record of values: fixed fields of 10 columns, or (FREE_FORMAT_FLAG
// not 0) the words of a line of up to 132 characters. A fixed record that
// does not convert shows `buffer` when it is given, else counts as a read
// error.
template <class T>
void read_values(const SharedData& s, int unit, std::span<T> values, const std::string* buffer) {
    // The line is taken before the form is chosen, so the values are expected on one record in
    // either form.
    std::string line = read_record(unit);
    if (s.FREE_FORMAT_FLAG != 0) {
        // Cuts a longer line at 132 characters and fills a shorter one with blanks. A word that
        // starts in column 140 is not seen by the parser.
        line.resize(LINE_LENGTH, ' ');
        LineWords words(line, unit, s.LIST_UNIT);
        for (T& v : values) {
            // The element type settles at compile time which kind of word is asked for; the
            // integer branch takes any type other than float.
            if constexpr (std::is_same_v<T, float>)
                v = words.real();
            else
                v = words.integer();
        }
        return;
    }
    // Builds the format from the number of values: 11 integers give (11I10) and 5 reals give
    // (5F10.0), one field after another on the same record.
    const char* descriptor = std::is_same_v<T, float> ? "F10.0)" : "I10)";
    const std::string format = "(" + std::to_string(values.size()) + descriptor;
    if (fio::read_from(line, format, values) == fio::Io::Ok) return;
    // With no buffer, a failed conversion stops in check_input like a failed read. Either way the
    // caller never goes on with partly converted values.
    if (buffer != nullptr) stop_on_conversion(*buffer);
    check_input(fio::Io::Error);
}

// A factor record: a real in the first 10 columns, whatever FREE_FORMAT_FLAG says.
float read_factor(const SharedData& s, const InterceptionPackage& p, const char* label, const InputItem& item) {
    const std::string line = read_record(p.unit);
    // Text after column 10 is ignored. The factor is checked against its item before it is listed,
    // and so before the caller scales an array with it.
    float factor = 0.0f;
    if (fio::read_from(line, "(F10.0)", factor) != fio::Io::Ok) check_input(fio::Io::Error);
    check_input_value(s, p.unit, item, factor);
    list(s, "(10X,A,1X,'= ',G15.6)", label, factor);
    return factor;
}

// The notice goes in as an item for the A field and not as part of the format, so quotes or commas
// in it cannot disturb the format.
void reuse_notice(const SharedData& s, const char* what) { list(s, "('0',A)", std::string(what)); }

// ---------------------------------------------------------------- column arithmetic

std::size_t area(const SharedData& s) { return static_cast<std::size_t>(s.NCOL * s.NROW); }

// Hands the first n elements of a view to the array readers without copying them. Views count from
// 1, spans from 0.
std::span<float> span_of(View<float> v, std::size_t n) { return {v.data(), n}; }

// value := value x DELR x DELC of its column, in 4-byte arithmetic, for
// every column where `where` holds.
template <class Where>
void times_area_where(SharedData& s, View<float> values, Where where) {
    // DELR and DELC are indexed here by the column number c, so they hold one value for each
    // column of the grid. A rate of 0.002 in a column 100 by 50 is stored as 10. Nothing marks an
    // array as multiplied, so a second call on the same values would put the area in twice.
    const View<float> delr = s.DELR(), delc = s.DELC();
    for (std::size_t c = 1; c <= area(s); ++c)
        if (where(c)) values(c) = values(c) * delr(c) * delc(c);
}
// For arrays that were just read in full. Values kept from an earlier period already carry the
// area and must not pass through here again.
void times_area(SharedData& s, View<float> values) {
    times_area_where(s, values, [](std::size_t) { return true; });
}

// A layer array, checked against its item's domain when one is given.
void read_layer(SharedData& s, const InterceptionPackage& p, View<float> values, const char* name,
                const InputItem* item = nullptr) {
    // The check sees the values as read, before a caller multiplies them by the column area, so
    // the item's domain is in the units of the input.
    const std::span<float> read = span_of(values, area(s));
    UTIL_READ_REAL_ARRAY_2D(s, read, name, s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    if (item != nullptr) check_input_array(s, *item, 0, read, s.NROW, s.NCOL);
}
// Integer counterpart of read_layer without a domain check; the zone index is checked by its
// caller after the read. The length comes from the view, so the option that reserves the array
// must be on.
void read_int_layer(SharedData& s, const InterceptionPackage& p, View<std::int32_t> values, const char* name) {
    UTIL_READ_INT_ARRAY_2D(s, {values.data(), values.size()}, name, s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
}
// A cell array of `layers` layers, checked layer by layer when an item is given.
void read_cells(SharedData& s, const InterceptionPackage& p, View<float> values, const char* name, int layers,
                const InputItem* item) {
    // The count of layers may be NLAY + 1, as for the soil evaporation distribution when
    // OLF_NODE_COUNT is above 0. The view has to be long enough for it.
    read_checked_layers(s, span_of(values, area(s) * static_cast<std::size_t>(layers)), name, s.NROW, s.NCOL, layers,
                        p.unit, item);
}

// ---------------------------------------------------------------- define

void read_options(const SharedData& s, InterceptionPackage& p, const std::string& heading) {
    // The eleven options are taken by position from one record, so the order of the assignments
    // below is the input format itself.
    std::array<std::int32_t, 11> v{};
    read_values(s, p.unit, std::span<std::int32_t>(v), &heading);
    p.INDINS = v[0];
    p.INDETR = v[1];
    p.IPET = v[2];
    p.IEVAPOS = v[3];
    p.IPT_CBC_UNIT = v[4];
    p.IPT_ET_CBC_UNIT = v[5];
    p.IPT_ET_ZONE_COUNT = v[6];
    p.ITC3EP = v[7];
    p.IPT_HEIGHT_UNIT = v[8];
    p.IFRACIPT = v[9];
    p.IPT_MASS_CBC_UNIT = v[10];
}

// Runs before the options are judged, so the listing shows what was read even when check_options
// then stops the run. Output units and the zone count are left out here and reported where they
// are put to use.
void echo_options(const SharedData& s, const InterceptionPackage& p) {
    list(s, "(A,I13)", " INDEX FOR USING INTERCEPTION STORAGE .....(INDINS)  =  ", p.INDINS);
    list(s, "(A,I13)", " INDEX FOR USING COMPLEX ET SCHEME ........(INDETR)  =  ", p.INDETR);
    list(s, "(A)", " ...... =3 IF INPUT THETA (FC,WP,O,& AN) ARE SUCTION PRESSURES");
    list(s, "(A)", " ...... =2 IF INPUT THETA (FC,WP,O,& AN) ARE SATURATIONS");
    list(s, "(A)", " ...... =1 IF THETA (FC,WP,O,& AN) ARE MOISTURE CONTENTS");
    list(s, "(A)", " ...... =0 IF COMPLEX ET SCHEMES ARE NOT USED");
    list(s, "(A,I13)", " INDEX FOR CALCULATING POTENTIAL ET .........(IPET)  =  ", p.IPET);
    list(s, "(A,I13)", " INDEX FOR CHOOSING EVAPORATION SCHEME ...(IEVAPOS)  =  ", p.IEVAPOS);
    list(s, "(A,I10)", " TRANSPORT MASS REMOVAL INDEX ...........(IFRACIPT)  =  ", p.IFRACIPT);
    if (p.INDETR > 0) list(s, "(A,I13)", " OPTION FOR USING C3EP EXPONENT ...........(ITC3EP)  =  ", p.ITC3EP);
}

// Options the package has no meaning for, refused at the option record
// (the last record read) before anything is opened or reserved.
void check_options(const SharedData& s, const InterceptionPackage& p) {
    check_input_value(s, p.unit, ipt1_items::INDINS, p.INDINS);
    // Taken once, while the option record is still the last one read, and quoted by each refusal
    // below.
    const std::string options_place = input_place(p.unit);
    if (p.INDINS == 1 && s.iunit(slots::RCH) < 1)
        refuse_layout(s, options_place,
                      "(1X,'IPT1 ERROR: INDINS =',I2,' PASSES THE THROUGHFALL TO THE RECHARGE PACKAGE (RCH),',"
                      "' WHICH IS NOT ON.  STOPPING')",
                      p.INDINS);
    // Both conditions are needed because allocate_transport_arrays makes no ETFRAC2 without them,
    // and IPT1_READ_STATIC would then have no room for the species fractions.
    if (p.IFRACIPT == 1 && (s.RUN_MODE == 0 || p.INDETR < 1))
        refuse_layout(s, options_place,
                      "(1X,'IPT1 ERROR: IFRACIPT =',I2,' NEEDS A TRANSPORT RUN WITH COMPLEX ET (INDETR > 0);',"
                      "' RUN MODE',I2,', INDETR',I3,'.  STOPPING')",
                      p.IFRACIPT, s.RUN_MODE, p.INDETR);
    // Complex ET enters the flow equations only through the global system:
    // without it, its budget entry would count water that never left the
    // cells.
    const bool global_solver = s.iunit(slots::PG4) >= 1 || s.iunit(slots::LMG) >= 1 || s.iunit(slots::PG5) >= 1;
    // RUN_MODE 2 is exempt from the solver test. In the other modes one of the three solver slots
    // must hold a unit number of at least 1.
    if (p.INDETR >= 1 && s.RUN_MODE != 2 && !global_solver)
        refuse_layout(s, options_place,
                      "(1X,'IPT1 ERROR: COMPLEX ET (INDETR =',I3,') ACTS ONLY IN THE GLOBAL SYSTEM OF PG4, LMG OR "
                      "PG5;',' NONE OF THEM IS ON.  STOPPING')",
                      p.INDETR);
    // Only INDETR 3 calls the soil functions, so INDETR 1 and 2 pass with an air-phase code. Codes
    // up to 10 and code 13 are accepted: 12 is refused, 13 is not.
    if (p.INDETR == 3 && s.SOIL_FUNCTION_CODE > 10 && s.SOIL_FUNCTION_CODE != 13)
        refuse_layout(s, options_place,
                      "(1X,'IPT1 ERROR: INDETR = 3 CONVERTS SUCTIONS BY THE WATER-PHASE SOIL FUNCTIONS;',"
                      "' SOIL FUNCTION CODE',I3,' IS AN AIR-PHASE FORM.  STOPPING')",
                      s.SOIL_FUNCTION_CODE);
}

// A unit number of 0 or less means that the output is not wanted, and nothing is opened or listed
// for it.
void define_units(SharedData& s, const InterceptionPackage& p) {
    if (p.IPT_CBC_UNIT > 0) {
        list(s, "(1X,'INTERCEPTION CBC FLUXES WILL BE SAVED ON UNIT',I3)", p.IPT_CBC_UNIT);
        areal_open_unit(s, p.IPT_CBC_UNIT, "BINARY  FILE TO SAVE INTERCEPTION CBC FLUXES ", "IS1", 0, 0);
    }
    if (p.IPT_HEIGHT_UNIT > 0) {
        list(s, "(1X,'INTERCEPTION STORAGE HEIGHT WILL BE SAVED ON UNIT',I3)", p.IPT_HEIGHT_UNIT);
        areal_open_unit(s, p.IPT_HEIGHT_UNIT, "BINARY  FILE TO SAVE INTERCEPTION STORAGE HT ", "IS2", 0, 0);
    }
    if (p.IPT_ET_CBC_UNIT > 0) {
        list(s, "(1X,'EVAPOTRANSPIRATION FLUXES WILL BE SAVED ON UNIT',I3)", p.IPT_ET_CBC_UNIT);
        // The mass-flux unit is opened only together with the complex-ET unit.
        if (s.RUN_MODE != 0 && p.IPT_MASS_CBC_UNIT > 0) {
            list(s, "(1X,'CELL-BY-CELL FLUX TERMS WILL BE RECORDED ON UNIT',I3)", p.IPT_MASS_CBC_UNIT);
            areal_open_unit(s, p.IPT_MASS_CBC_UNIT, "BINARY FILE TO SAVE \"IPT\" C-B-C MASS FLUXES ?", "TI1", 0, 0);
        }
        areal_open_unit(s, p.IPT_ET_CBC_UNIT, "BINARY  FILE TO SAVE COMPLEX ET FLUX ?       ", "ES1", 0, 0);
    }
}

// Sizes a vector owned by the package and fills it with zeros, turning a lack of memory into a
// stop with the caller's text. Earlier content is discarded, so this cannot be used to extend an
// array.
template <class T>
void allocate_or_stop(InterceptionPackage& p, std::vector<T>& array, std::size_t n, std::string_view name,
                      std::string_view stop_text) {
    try {
        // The optional hook can refuse an array by its name. Throwing bad_alloc sends that refusal
        // down the same path as a real shortage of memory.
        if (p.allocation_fails && p.allocation_fails(name)) throw std::bad_alloc();
        array.assign(n, T{});
    } catch (const std::bad_alloc&) {
        stop_with("", stop_text);
    }
}

// Puts the array's name into the stop text, as in: allocating QIPT failed. A caller that needs
// other wording goes to allocate_or_stop directly.
template <class T>
void allocate(InterceptionPackage& p, std::vector<T>& array, std::size_t n, const char* name) {
    allocate_or_stop(p, array, n, name, std::string("allocating ") + name + " failed");
}

// These arrays are sized only when transport and complex ET are both on. It runs after
// check_options, which has already refused IFRACIPT 1 without them.
void allocate_transport_arrays(const SharedData& s, InterceptionPackage& p) {
    if (s.RUN_MODE == 0 || p.INDETR < 1) return;
    // One more plane follows the layers when OLF_NODE_COUNT is above 0: 100 columns and 3 layers
    // then give QIPT 400 values, otherwise 300.
    const std::size_t planes = static_cast<std::size_t>(s.NLAY + (s.OLF_NODE_COUNT > 0 ? 1 : 0));
    // Held at 0 or more before the cast, since a negative count would turn into a huge unsigned
    // size.
    const std::size_t species = static_cast<std::size_t>(std::max(s.NSPECI, 0));
    allocate(p, p.QIPT, area(s) * planes, "QIPT");
    if (p.IFRACIPT != 0) allocate(p, p.ETFRAC2, species, "ETFRAC2");
    allocate(p, p.CIPTLOS, species, "CIPTLOS");
}

}  // namespace

// Opens the allocation in the unnamed namespace to other source files, for real arrays only. The
// hook, the zero fill and the stop are the same as for the package's own arrays.
void ipt1_allocate(InterceptionPackage& p, std::vector<float>& array, std::size_t n, std::string_view name,
                   std::string_view stop_text) {
    allocate_or_stop(p, array, n, name, stop_text);
}

// Lays the arrays one after another in the X workspace and stores only their positions. The views
// repeat the sizes and switches used here, so a change to one of them has to be made in both
// places.
void ipt1_reserve_arrays(SharedData& s, InterceptionPackage& p) {
    Workspaces& ws = s.ws;
    const int n = s.NCOL * s.NROW;
    const int cells = n * s.NLAY;
    const int places = s.NLAY + 1;
    // Noted before the first reservation, so that the difference at the end counts the elements of
    // this package alone.
    const int start = ws.X_NEXT_FREE;
    // An array that is switched off takes no space but still records the next free position, which
    // is also that of the next array reserved. The position alone therefore does not show that an
    // array exists; the views give such an array length 0.
    auto reserve_if = [&ws](bool on, int count) { return on ? ws.reserve_x(count) : ws.X_NEXT_FREE; };
    const bool storage = p.INDINS == 1;
    const bool complex_et = p.INDETR >= 1;
    const bool formulas = p.IPET == 1;
    const bool zones = p.IPT_ET_ZONE_COUNT > 0;

    p.IPT_CANOPY_PARAMETER_AT = reserve_if(storage, n);
    p.IPT_STORAGE_OLD_AT = reserve_if(storage, n);
    p.IPT_STORAGE_AT = reserve_if(storage, n);
    p.IPT_PRECIPITATION_AT = reserve_if(storage, n);
    // Leaf area index and the two potential arrays are reserved whatever the options, because the
    // period input handles the index and the potential with either part of the package on.
    p.IPT_LAI_AT = ws.reserve_x(n);
    p.IPT_PET_BELOW_CANOPY_AT = ws.reserve_x(n);
    p.IPT_PET_AT = ws.reserve_x(n);
    p.IPT_ROOT_DISTRIBUTION_AT = reserve_if(complex_et, cells);
    p.IPT_TRANSPIRATION_FRACTION_AT = reserve_if(complex_et, n);
    p.IPT_C1_AT = reserve_if(complex_et, n);
    p.IPT_C2_AT = reserve_if(complex_et, n);
    p.IPT_C3_AT = reserve_if(complex_et, n);
    p.IPT_FIELD_CAPACITY_AT = reserve_if(complex_et, cells);
    p.IPT_WILTING_POINT_AT = reserve_if(complex_et, cells);
    p.IPT_OXIC_LIMIT_AT = reserve_if(complex_et, cells);
    p.IPT_ANOXIC_POINT_AT = reserve_if(complex_et, cells);
    p.IPT_ENERGY_LIMIT_AT = reserve_if(complex_et, cells);
    p.IPT_EVAPORATION_LIMIT_AT = reserve_if(complex_et, cells);
    // There is room for NLAY + 1 planes in any run, though read_soil_arrays fills the last one
    // only when OLF_NODE_COUNT is above 0.
    p.IPT_SOIL_EVAP_DISTRIBUTION_AT = reserve_if(complex_et, n * places);
    p.IPT_WORK_SHARE_AT = reserve_if(complex_et, places);
    // Counts are in 4-byte elements, so an 8-byte work array takes two for each value: with NLAY
    // 3, the 8 elements reserved hold the 4 values that its view shows.
    p.IPT_WORK_BASE_ET_AT = reserve_if(complex_et, 2 * places);
    p.IPT_WORK_HEAD_AT = reserve_if(complex_et, 2 * places);
    p.IPT_WORK_SATURATION_AT = reserve_if(complex_et, 2 * s.NLAY);
    p.IPT_WORK_TRANSPIRATION_AT = reserve_if(complex_et, 2 * places);
    p.IPT_WORK_EVAPORATION_AT = reserve_if(complex_et, 2 * places);
    p.IPT_CROP_COEFFICIENT_AT = reserve_if(complex_et, n);
    p.IPT_PET_FORMULA_INDEX_AT = reserve_if(formulas, n);
    p.IPT_WIND_SPEED_AT = reserve_if(formulas, n);
    p.IPT_ET_ZONE_INDEX_AT = reserve_if(zones, n);
    // One value for each zone and not for each column, unlike the zone index above.
    p.IPT_ZONE_ET_RATES_AT = reserve_if(zones, p.IPT_ET_ZONE_COUNT);
    p.elements_reserved = ws.X_NEXT_FREE - start;
}

namespace {

// ---------------------------------------------------------------- static input

void read_soil_arrays(SharedData& s, const InterceptionPackage& p) {
    // The distribution and the six thresholds follow one another in the input in the order of the
    // calls below. The thresholds are stored as read; convert_thresholds changes them later.
    const int planes = s.OLF_NODE_COUNT > 0 ? s.NLAY + 1 : s.NLAY;
    read_cells(s, p, p.IPT_SOIL_EVAP_DISTRIBUTION(s), "SOIL EVAP. DISTRO FUNCTN", planes,
               &ipt1_items::SOIL_EVAPORATION_DISTRIBUTION);
    // The six thresholds are compared with the cell saturations only: a
    // value below any saturation the cell can reach is never reached, as
    // the suction conversion makes it on purpose, and is kept.
    read_cells(s, p, p.IPT_FIELD_CAPACITY(s), "          FIELD CAPACITY", s.NLAY, nullptr);
    read_cells(s, p, p.IPT_WILTING_POINT(s), "           WILTING POINT", s.NLAY, nullptr);
    read_cells(s, p, p.IPT_OXIC_LIMIT(s), "              OXIC LIMIT", s.NLAY, nullptr);
    read_cells(s, p, p.IPT_ANOXIC_POINT(s), "            ANOXIC POINT", s.NLAY, nullptr);
    read_cells(s, p, p.IPT_ENERGY_LIMIT(s), "  ENERGY LIMIT CAPACITY ", s.NLAY, nullptr);
    read_cells(s, p, p.IPT_EVAPORATION_LIMIT(s), "EVAPORATION LIMIT POINT ", s.NLAY, nullptr);
}

// The six thresholds in the order of their never-reached saturations.
struct Threshold {
    // Refers to the workspace and holds no copy, so writing through it changes the stored
    // threshold even when the Threshold itself is const.
    View<float> values;
    // Takes the place of a negative suction. It lies above 1, which is full saturation, so no cell
    // can get there.
    float never_reached;
};
// Gathers the thresholds so that both conversions can treat them in one loop. The oxic and anoxic
// values differ, 1.7 and 1.8, and so stay apart when both limits are replaced.
std::array<Threshold, 6> thresholds(SharedData& s, const InterceptionPackage& p) {
    return {{{p.IPT_WILTING_POINT(s), 1.5f},
             {p.IPT_FIELD_CAPACITY(s), 1.6f},
             {p.IPT_OXIC_LIMIT(s), 1.7f},
             {p.IPT_ANOXIC_POINT(s), 1.8f},
             {p.IPT_ENERGY_LIMIT(s), 1.5f},
             {p.IPT_EVAPORATION_LIMIT(s), 1.6f}}};
}

// Moisture contents of a transient run into saturations: value x area over
// the secondary storage of the cell (which the flow package holds times the
// area), that is over the drainable porosity. A cell that takes part with
// no secondary storage would get infinite thresholds and is refused; a cell
// with IBOUND 0 and none keeps its values as read.
void moisture_contents_to_saturations(SharedData& s, const InterceptionPackage& p) {
    // Works in place and leaves no mark that it has run. A second pass would divide values that
    // are already saturations.
    const int nrc = s.NCOL * s.NROW;
    const View<float> secondary = s.STORAGE_SECONDARY();
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> delr = s.DELR(), delc = s.DELC();
    const auto all = thresholds(s, p);
    for (int k = 1; k <= s.NLAY; ++k) {
        // A slab below 1 marks a layer without secondary storage. The test comes before the cells
        // are looked at, so such a layer is refused even if its cells all have IBOUND 0.
        const int slab = BCF4_SECONDARY_SLAB(s, k);
        if (slab < 1)
            refuse(s, "IPT: INDETR 1 without secondary storage",
                   "(1X,'IPT1 ERROR: INDETR = 1 DIVIDES THE MOISTURE CONTENTS BY THE SECONDARY STORAGE;',"
                   "' LAYER',I4,' HAS NONE.  STOPPING')",
                   k);
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int c = areal_column(s, i, j);
                const int node = s.node(k, i, j);
                // Storage is found by slab and column, the thresholds by node. With 100 columns to
                // a layer, slab 2 and column 7 give element 107.
                const float storage = secondary(static_cast<std::size_t>((slab - 1) * nrc + c));
                if (storage == 0.0f) {
                    // Only the missing divisor lets a cell be skipped; one with IBOUND 0 and some
                    // storage is converted like the others.
                    if (ibound(static_cast<std::size_t>(node)) == 0) continue;
                    refuse(s, "IPT: INDETR 1 with zero secondary storage",
                           "(1X,'IPT1 ERROR: INDETR = 1 DIVIDES THE MOISTURE CONTENTS BY THE SECONDARY STORAGE,',"
                           "' WHICH IS',G12.4,' AT LAYER',I4,', ROW',I5,', COLUMN',I5,'.  STOPPING')",
                           storage, k, i, j);
                }
                const float a = delr(static_cast<std::size_t>(c)) * delc(static_cast<std::size_t>(c));
                for (const Threshold& t : all) {
                    float& v = t.values(static_cast<std::size_t>(node));
                    // A moisture content of 0.3 in a cell of area 100 and porosity 0.4, held as a
                    // storage of 40, becomes 0.3 x 100 / 40 = 0.75.
                    v = v * a / storage;
                }
            }
        }
    }
}

// Suction pressures into saturations, at every cell whose IBOUND is not 0:
// the saturation the cell has at that suction, on the pseudo-soil curve
// (soil-function code 0 or layer type 4) or by the flow package's soil
// function; a suction below -1e-5, and equal oxic and anoxic limits, give
// saturations that are never reached.
void suctions_to_saturations(SharedData& s, const InterceptionPackage& p, const SoilFunctionArrays& soil,
                             const AirPhaseConstants& air) {
    // The suctions are overwritten by saturations, so this may run only once on the values read. A
    // second pass would take a saturation of 0.6 for a suction of 0.6.
    const int nrc = s.NCOL * s.NROW;
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> top = s.TOP(), bottom = s.BOTTOM();
    const View<float> oxic = p.IPT_OXIC_LIMIT(s), anoxic = p.IPT_ANOXIC_POINT(s);
    const auto all = thresholds(s, p);
    for (int k = 1; k <= s.NLAY; ++k) {
        // Chosen layer by layer: code 0 puts the whole model on the pseudo-soil curve, while any
        // other code leaves it to the layers with LAYCON 4.
        const bool pseudo_soil = s.SOIL_FUNCTION_CODE == 0 || s.LAYCON[k - 1] == 4;
        const int kt = BCF4_TOP_SLAB(s, k), kb = BCF4_BOTTOM_SLAB(s, k), ks = BCF4_SECONDARY_SLAB(s, k);
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int c = areal_column(s, i, j);
                const int node = s.node(k, i, j);
                const auto n = static_cast<std::size_t>(node);
                // Skipping comes before the tests below, so a layer without top, bottom or soil
                // parameters is refused only if it has a cell with IBOUND other than 0. Thresholds
                // of skipped cells stay as read.
                if (ibound(n) == 0) continue;
                if (kt < 1 || kb < 1)
                    refuse(s, "IPT: INDETR 3 without cell top and bottom",
                           "(1X,'IPT1 ERROR: INDETR = 3 NEEDS THE TOP AND BOTTOM OF EVERY CELL;',"
                           "' LAYER',I4,' (LAYCON',I2,') HAS NONE.  STOPPING')",
                           k, s.LAYCON[k - 1]);
                // The pseudo-soil curve works from top and bottom alone, so the slab is required
                // only where the flow package's soil function is called.
                if (!pseudo_soil && ks < 1)
                    refuse(s, "IPT: INDETR 3 without soil parameters",
                           "(1X,'IPT1 ERROR: INDETR = 3 NEEDS THE SOIL PARAMETERS OF EVERY CELL;',"
                           "' LAYER',I4,' HAS NONE.  STOPPING')",
                           k);
                const float t = top(static_cast<std::size_t>((kt - 1) * nrc + c));
                const float b = bottom(static_cast<std::size_t>((kb - 1) * nrc + c));
                auto saturation_at = [&](float psi) {
                    double S = 0.0;
                    if (pseudo_soil) {
                        // The suction is taken off the cell top: a top of 10 and a suction of 3
                        // evaluate the curve at a head of 7. The cast makes the subtraction run in
                        // 8 bytes.
                        SATFUN_PSEUDO_SOIL_SATURATION(static_cast<double>(t) - psi, S, t, b);
                    } else {
                        // The soil function takes the suction from its reference elevation.
                        const float z = (k == 1) ? t : (t + b) * 0.5f;
                        // The reference is the top in layer 1 and the middle of the cell below it.
                        // In layer 2 a top of 10 and a bottom of 6 give 8, and a suction of 3 then
                        // gives a head of 5.
                        S = soil_function_saturation(static_cast<double>(z) - psi, t, b, k, ks, c, node, s.NLAY, nrc,
                                                     soil, air);
                    }
                    return static_cast<float>(S);
                };
                // Has to run before the loop below, while both limits are still suctions. Setting
                // both to -1 makes the loop replace them by 1.7 and 1.8, so equal limits do not
                // end as the same saturation.
                if (std::fabs(oxic(n) - anoxic(n)) < 1.0e-5f) {
                    oxic(n) = -1.0f;
                    anoxic(n) = -1.0f;
                }
                for (const Threshold& th : all) {
                    float& v = th.values(n);
                    // The small margin lets a zero with a rounding error still count as a suction:
                    // -0.000001 is converted, -1 is replaced.
                    v = v >= -1.0e-5f ? saturation_at(v) : th.never_reached;
                }
            }
        }
    }
}

// Picks the conversion by INDETR once the soil arrays are in. With INDETR 2 the values are
// saturations already and pass unchanged.
void convert_thresholds(SharedData& s, const InterceptionPackage& p, const SoilFunctionArrays& soil,
                        const AirPhaseConstants& air) {
    if (p.INDETR == 1) {
        if (s.ISS == 0) moisture_contents_to_saturations(s, p);
    } else if (p.INDETR == 3) {
        suctions_to_saturations(s, p, soil, air);
    }
}

// ---------------------------------------------------------------- period input

void read_flags(const SharedData& s, InterceptionPackage& p) {
    // All six flags are read in each period whatever options are on, so the record keeps one form.
    // Those of a part that is switched off are stored but not acted on.
    std::array<std::int32_t, 6> v{};
    read_values(s, p.unit, std::span<std::int32_t>(v), nullptr);
    p.IPT_PREC_FLAG = v[0];
    p.IPT_LAI_FLAG = v[1];
    p.IPT_PET_FLAG = v[2];
    p.IPT_ETPAR_FLAG = v[3];
    p.IPT_ROOT_FLAG = v[4];
    p.IPT_CROP_FLAG = v[5];
}

// Scales in place, so factors build up: 1.5 in two periods running leaves 2.25 times the array
// first read. An area that was multiplied in before stays in.
void scale(View<float> values, std::size_t n, float factor) {
    for (std::size_t c = 1; c <= n; ++c) values(c) = values(c) * factor;
}

void read_precipitation(SharedData& s, InterceptionPackage& p) {
    const View<float> precipitation = p.IPT_PRECIPITATION(s);
    switch (p.IPT_PREC_FLAG) {
        case 1: read_layer(s, p, precipitation, "           PRECIPITATION", &ipt1_items::PRECIPITATION); break;
        case 2:
            p.PRECIPF = read_factor(s, p, "MULTIPLYING FACTOR ON PRECIPITATION ARRAY (PRECIPF)", ipt1_items::PRECIPF);
            scale(precipitation, area(s), p.PRECIPF);
            break;
        // Prints the notice and leaves the array as it is; no values are fetched here.
        case 3: reuse_notice(s, "PRECIPITATION DATA COMES FROM THE RCH PACKAGE"); break;
        default:
            if (p.IPT_PREC_FLAG <= 0) reuse_notice(s, "REUSING PRECIPITATION FROM LAST STRESS PERIOD");
    }
}

// Called with either part of the package on, unlike the precipitation. It has to come before
// update_transpiration_fraction, which works from this array.
void read_leaf_area_index(SharedData& s, InterceptionPackage& p) {
    const View<float> lai = p.IPT_LAI(s);
    if (p.IPT_LAI_FLAG <= 0) {
        reuse_notice(s, "REUSING LEAF AREA INDEX FROM LAST STRESS PERIOD");
    } else if (p.IPT_LAI_FLAG == 1) {
        read_layer(s, p, lai, "         LEAF AREA INDEX", &ipt1_items::LEAF_AREA_INDEX);
    } else if (p.IPT_LAI_FLAG == 2) {
        p.ELAIF = read_factor(s, p, "MULTIPLYING FACTOR ON ELAI ARRAY........... (ELAIF)", ipt1_items::ELAIF);
        scale(lai, area(s), p.ELAIF);
    }
}

// The potential evapotranspiration, its zone index and its formulas; true
// when the formulas were evaluated in this period.
bool read_potential_et(SharedData& s, InterceptionPackage& p) {
    const View<float> pet = p.IPT_PET(s);
    // Nothing more is read with a flag of 0 or less, so the zone index and the formula records
    // belong in the input only when the flag is positive.
    if (p.IPT_PET_FLAG <= 0) {
        reuse_notice(s, "REUSING POT. EVT. DATA FROM LAST STRESS PERIOD");
        return false;
    }
    if (p.IPT_PET_FLAG == 1) {
        read_layer(s, p, pet, "  POTENTIAL EVAPORTANSP.", &ipt1_items::POTENTIAL_ET);
    } else if (p.IPT_PET_FLAG == 2) {
        p.EPF = read_factor(s, p, "MULTIPLYING FACTOR ON PET ARRAYS .............(EPF)", ipt1_items::EPF);
        scale(pet, area(s), p.EPF);
    }
    // Read after the potential or its factor and before the formula index. Zone 0 is accepted as
    // well as 1 to IPT_ET_ZONE_COUNT.
    if (p.IPT_ET_ZONE_COUNT > 0) {
        const View<std::int32_t> zones = p.IPT_ET_ZONE_INDEX(s);
        read_int_layer(s, p, zones, "     ET ZONE INDEX ARRAY");
        areal_check_column_values(s, zones, "IPT1", "ET ZONE INDEX", 0, p.IPT_ET_ZONE_COUNT, "IPT_ET_ZONE_COUNT");
    }
    // The formulas come last so that in their own columns they replace what was just read or
    // scaled. The other columns keep it.
    if (p.IPET != 1) return false;
    read_int_layer(s, p, p.IPT_PET_FORMULA_INDEX(s), "       PET FORMULA INDEX");
    IPT1_READ_MET_CONSTANTS(s, p);
    // Tells the caller that the formula columns hold fresh values, with neither the crop
    // coefficient nor the area in them yet.
    return true;
}

void read_et_parameters(SharedData& s, InterceptionPackage& p) {
    if (p.IPT_ETPAR_FLAG <= 0) {
        reuse_notice(s, "REUSING ET PARAMETERS FROM LAST STRESS PERIOD");
        return;
    }
    read_layer(s, p, p.IPT_C1(s), "CONSTANT C1 FOR ET CALC.");
    read_layer(s, p, p.IPT_C2(s), "CONSTANT C2 FOR ET CALC.");
    read_layer(s, p, p.IPT_C3(s), "CONSTANT C3 FOR ET CALC.");
    // C1 and C2 stay as read; C3 takes the column area only when ITC3EP is 0.
    if (p.ITC3EP == 0) times_area(s, p.IPT_C3(s));
}

void read_root_distribution(SharedData& s, InterceptionPackage& p) {
    if (p.IPT_ROOT_FLAG <= 0)
        reuse_notice(s, "REUSING RDFI PARAMETERS FROM LAST STRESS PERIOD");
    else
        read_cells(s, p, p.IPT_ROOT_DISTRIBUTION(s), "ROOT ZONE DISTRO. FUNCTN", s.NLAY, &ipt1_items::ROOT_DISTRIBUTION);
}

// The crop coefficient stays folded into the potential evapotranspiration:
// a new coefficient divides the old one out of a potential that was not
// read in this period and multiplies itself in. A column whose potential a
// formula has just written holds no old coefficient and is not divided.
template <class FormulaCell>
void read_crop_coefficients(SharedData& s, InterceptionPackage& p, FormulaCell formula_cell) {
    // Only a negative flag keeps the coefficients. Zero is not a reuse here, as it is for the
    // other flags, but sets them to 1.
    if (p.IPT_CROP_FLAG < 0) {
        reuse_notice(s, "REUSING CROPC FROM LAST STRESS PERIOD");
        return;
    }
    const View<float> crop = p.IPT_CROP_COEFFICIENT(s);
    const View<float> pet = p.IPT_PET(s);
    if (p.IPT_CROP_FLAG == 0) {
        std::fill(crop.begin(), crop.end(), 1.0f);
        return;
    }
    // Keeps the division possible for a coefficient of 0: a potential of 4 is stored as 4e-15 and
    // comes back as 4. Beside an ordinary coefficient such as 0.8 the offset vanishes in 4-byte
    // rounding.
    constexpr float OFFSET = 1.0e-15f;
    // Must come before the read below, which overwrites the old coefficients. A stored potential
    // of 4.0 with an old coefficient of 0.8 goes back to 5.0, and a new one of 1.2 then makes it
    // 6.0. The first period has no earlier coefficient to take out.
    if (s.KPER >= 2 && p.IPT_PET_FLAG != 1) {
        for (std::size_t c = 1; c <= area(s); ++c)
            if (!formula_cell(c)) pet(c) = pet(c) / (crop(c) + OFFSET);
    }
    read_layer(s, p, crop, "        CROP COEFFICIENT", &ipt1_items::CROP_COEFFICIENT);
    // Covers the formula columns too. They were left out of the division but still need the new
    // coefficient.
    for (std::size_t c = 1; c <= area(s); ++c) pet(c) = pet(c) * (crop(c) + OFFSET);
}

void update_transpiration_fraction(SharedData& s, const InterceptionPackage& p) {
    const View<float> fraction = p.IPT_TRANSPIRATION_FRACTION(s);
    const View<float> c1 = p.IPT_C1(s), c2 = p.IPT_C2(s), lai = p.IPT_LAI(s);
    // Linear in the leaf area index and capped at 1. With C1 0.3 and C2 0.1, an index of 2 gives
    // 0.7, while an index of 4 would give 1.3 and is held at 1.
    for (std::size_t c = 1; c <= area(s); ++c) fraction(c) = std::min(1.0f, c1(c) * lai(c) + c2(c));
}

// ---------------------------------------------------------------- formulas

template <std::size_t N>
std::array<float, N> read_constants(const SharedData& s, const InterceptionPackage& p,
                                    const std::array<const char*, N>& labels) {
    // The routine's text buffer holds a line only in free form, where a
    // failed word stops in the parser: a fixed record shows it blank.
    static const std::string blank_buffer;
    std::array<float, N> v{};
    // The N constants share one record, so nine of them take 90 columns in fixed form. They are
    // listed only after the whole record has been converted.
    read_values(s, p.unit, std::span<float>(v), &blank_buffer);
    for (std::size_t k = 0; k < N; ++k) list(s, "(A,E13.5)", labels[k], v[k]);
    return v;
}

}  // namespace

// ---------------------------------------------------------------- views

namespace {
// Length 0 when the array is off, because its stored position then belongs to whatever was
// reserved next.
View<float> real_array(SharedData& s, int at, bool on, std::size_t n) { return s.ws.x_real(at, on ? n : 0); }
// Here n counts 8-byte values, half the number of elements reserved for them.
DoubleView double_array(SharedData& s, int at, bool on, int n) {
    return s.ws.x_double(at, on ? static_cast<std::size_t>(n) : 0);
}
// For the arrays with one value per cell in NLAY layers. The INDETR test is the one under which
// they were reserved.
View<float> cell_array(SharedData& s, const InterceptionPackage& p, int at) {
    return real_array(s, at, p.defined && p.INDETR >= 1, area(s) * static_cast<std::size_t>(s.NLAY));
}
}  // namespace

// Like the views below, built anew from the stored position at each call. The defined flag keeps
// it empty until IPT1_ALLOCATE has reserved the arrays, and the option tested has to match the one
// in ipt1_reserve_arrays.
View<float> InterceptionPackage::IPT_CANOPY_PARAMETER(SharedData& s) const {
    return real_array(s, IPT_CANOPY_PARAMETER_AT, defined && INDINS == 1, area(s));
}
View<float> InterceptionPackage::IPT_STORAGE_OLD(SharedData& s) const {
    return real_array(s, IPT_STORAGE_OLD_AT, defined && INDINS == 1, area(s));
}
View<float> InterceptionPackage::IPT_STORAGE(SharedData& s) const {
    return real_array(s, IPT_STORAGE_AT, defined && INDINS == 1, area(s));
}
View<float> InterceptionPackage::IPT_PRECIPITATION(SharedData& s) const {
    return real_array(s, IPT_PRECIPITATION_AT, defined && INDINS == 1, area(s));
}
View<float> InterceptionPackage::IPT_LAI(SharedData& s) const { return real_array(s, IPT_LAI_AT, defined, area(s)); }
View<float> InterceptionPackage::IPT_PET_BELOW_CANOPY(SharedData& s) const {
    return real_array(s, IPT_PET_BELOW_CANOPY_AT, defined, area(s));
}
View<float> InterceptionPackage::IPT_PET(SharedData& s) const { return real_array(s, IPT_PET_AT, defined, area(s)); }
View<float> InterceptionPackage::IPT_TRANSPIRATION_FRACTION(SharedData& s) const {
    return real_array(s, IPT_TRANSPIRATION_FRACTION_AT, defined && INDETR >= 1, area(s));
}
View<float> InterceptionPackage::IPT_C1(SharedData& s) const {
    return real_array(s, IPT_C1_AT, defined && INDETR >= 1, area(s));
}
View<float> InterceptionPackage::IPT_C2(SharedData& s) const {
    return real_array(s, IPT_C2_AT, defined && INDETR >= 1, area(s));
}
View<float> InterceptionPackage::IPT_C3(SharedData& s) const {
    return real_array(s, IPT_C3_AT, defined && INDETR >= 1, area(s));
}
View<float> InterceptionPackage::IPT_CROP_COEFFICIENT(SharedData& s) const {
    return real_array(s, IPT_CROP_COEFFICIENT_AT, defined && INDETR >= 1, area(s));
}
// Index arrays lie in the same workspace as the reals and are only viewed as integers.
View<std::int32_t> InterceptionPackage::IPT_PET_FORMULA_INDEX(SharedData& s) const {
    return s.ws.x_int(IPT_PET_FORMULA_INDEX_AT, defined && IPET == 1 ? area(s) : 0);
}
View<float> InterceptionPackage::IPT_WIND_SPEED(SharedData& s) const {
    return real_array(s, IPT_WIND_SPEED_AT, defined && IPET == 1, area(s));
}
View<std::int32_t> InterceptionPackage::IPT_ET_ZONE_INDEX(SharedData& s) const {
    return s.ws.x_int(IPT_ET_ZONE_INDEX_AT, defined && IPT_ET_ZONE_COUNT > 0 ? area(s) : 0);
}
// The length is worked out even when the view is off, so a negative zone count is held at 0 before
// it is cast to an unsigned size.
View<float> InterceptionPackage::IPT_ZONE_ET_RATES(SharedData& s) const {
    return real_array(s, IPT_ZONE_ET_RATES_AT, defined && IPT_ET_ZONE_COUNT > 0,
                      static_cast<std::size_t>(std::max(IPT_ET_ZONE_COUNT, 0)));
}

View<float> InterceptionPackage::IPT_ROOT_DISTRIBUTION(SharedData& s) const {
    return cell_array(s, *this, IPT_ROOT_DISTRIBUTION_AT);
}
View<float> InterceptionPackage::IPT_FIELD_CAPACITY(SharedData& s) const {
    return cell_array(s, *this, IPT_FIELD_CAPACITY_AT);
}
View<float> InterceptionPackage::IPT_WILTING_POINT(SharedData& s) const {
    return cell_array(s, *this, IPT_WILTING_POINT_AT);
}
View<float> InterceptionPackage::IPT_OXIC_LIMIT(SharedData& s) const { return cell_array(s, *this, IPT_OXIC_LIMIT_AT); }
View<float> InterceptionPackage::IPT_ANOXIC_POINT(SharedData& s) const {
    return cell_array(s, *this, IPT_ANOXIC_POINT_AT);
}
View<float> InterceptionPackage::IPT_ENERGY_LIMIT(SharedData& s) const {
    return cell_array(s, *this, IPT_ENERGY_LIMIT_AT);
}
View<float> InterceptionPackage::IPT_EVAPORATION_LIMIT(SharedData& s) const {
    return cell_array(s, *this, IPT_EVAPORATION_LIMIT_AT);
}

// Shows all NLAY + 1 planes that were reserved, whether or not the last one was read.
View<float> InterceptionPackage::IPT_SOIL_EVAP_DISTRIBUTION(SharedData& s) const {
    return real_array(s, IPT_SOIL_EVAP_DISTRIBUTION_AT, defined && INDETR >= 1,
                      area(s) * static_cast<std::size_t>(s.NLAY + 1));
}
View<float> InterceptionPackage::IPT_WORK_SHARE(SharedData& s) const {
    return real_array(s, IPT_WORK_SHARE_AT, defined && INDETR >= 1, static_cast<std::size_t>(s.NLAY + 1));
}
DoubleView InterceptionPackage::IPT_WORK_BASE_ET(SharedData& s) const {
    return double_array(s, IPT_WORK_BASE_ET_AT, defined && INDETR >= 1, s.NLAY + 1);
}
DoubleView InterceptionPackage::IPT_WORK_HEAD(SharedData& s) const {
    return double_array(s, IPT_WORK_HEAD_AT, defined && INDETR >= 1, s.NLAY + 1);
}
// One value per layer, without the extra place that the other work arrays have.
DoubleView InterceptionPackage::IPT_WORK_SATURATION(SharedData& s) const {
    return double_array(s, IPT_WORK_SATURATION_AT, defined && INDETR >= 1, s.NLAY);
}
DoubleView InterceptionPackage::IPT_WORK_TRANSPIRATION(SharedData& s) const {
    return double_array(s, IPT_WORK_TRANSPIRATION_AT, defined && INDETR >= 1, s.NLAY + 1);
}
DoubleView InterceptionPackage::IPT_WORK_EVAPORATION(SharedData& s) const {
    return double_array(s, IPT_WORK_EVAPORATION_AT, defined && INDETR >= 1, s.NLAY + 1);
}

// ---------------------------------------------------------------- life cycle

void ipt1_set_column_activity(SharedData& s, InterceptionPackage& p) {
    const View<std::int32_t> ibound = s.IBOUND();
    const std::size_t n = area(s);
    // Rebuilt in full at each call, so the result follows IBOUND as it stands then and keeps
    // nothing from before.
    p.IBNDIPT.assign(n, 0);
    for (std::size_t c = 1; c <= n; ++c) {
        bool takes_part = false;
        // Layers follow one another in IBOUND, so layer k of column c is at (k - 1) x n + c. One
        // positive cell is enough and ends the search; a negative IBOUND does not count.
        for (int k = 1; k <= s.NLAY && !takes_part; ++k)
            takes_part = ibound(static_cast<std::size_t>(k - 1) * n + c) > 0;
        // These nodes come after the subsurface ones in IBOUND. An active one makes the column
        // take part even when no layer below does.
        if (s.OLF_NODE_COUNT > 0 && ibound(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT) + c) > 0)
            takes_part = true;
        // The vector counts from 0 and the column number from 1.
        p.IBNDIPT[c - 1] = takes_part ? 1 : 0;
    }
}

void IPT1_ALLOCATE(SharedData& s, InterceptionPackage& p) {
    p.unit = s.iunit(slots::IPT);
    list(s, BANNER, p.unit);
    areal_open_unit(s, p.unit, "INTERCEPTION AND COMPLEX ET (IPT) INPUT      ", "IPT", 1, 1);
    const std::string heading = read_record(p.unit);
    list(s, "(A)", heading);
    read_options(s, p, heading);
    echo_options(s, p);
    // With neither part wanted, clearing the slot switches the package off for code that tests the
    // slot. No output unit is opened and no array reserved.
    if (p.INDINS == 0 && p.INDETR == 0) {
        s.iunit(slots::IPT) = 0;
        return;
    }
    check_options(s, p);
    define_units(s, p);
    if (p.IPT_ET_ZONE_COUNT > 0)
        list(s, "(',','ET INPUT ZONALLY, IN TIME-SERIES TABLE',/,'MAXIMUM NUMBER OF ZONES OF ET IN SIMULATION IS ',I10)",
             p.IPT_ET_ZONE_COUNT);
    // Only sized here, with zeros; ipt1_set_column_activity fills it at the start of the static
    // input.
    allocate(p, p.IBNDIPT, area(s), "IBNDIPT");
    ipt1_reserve_arrays(s, p);
    allocate_transport_arrays(s, p);
    // Set once the reservations are done. Before this line each view has length 0, so no array may
    // be filled earlier.
    p.defined = true;
    list(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR INTERCEPTION',1X,'AND COMPLEX ET PACKAGE')",
         p.elements_reserved);
    // What the driver's gates and the zonal series read.
    s.INDINS = p.INDINS;
    s.INDETR = p.INDETR;
    s.IPT_ET_SERIES_SWITCH = p.IPT_ET_ZONE_COUNT > 0 ? 1 : 0;
}

void IPT1_READ_STATIC(SharedData& s, InterceptionPackage& p, const SoilFunctionArrays& soil,
                      const AirPhaseConstants& air) {
    list(s, BANNER, p.unit);
    ipt1_set_column_activity(s, p);
    // From here the records come in a fixed order: species fractions, canopy parameter, initial
    // storage, then the soil arrays.
    if (p.IFRACIPT == 1)
        areal_read_species_fractions(s, p.unit, "FRACTION OF SPECIES MASS REMOVED ALONG WITH ET", 46,
                                     View<float>(p.ETFRAC2.data(), p.ETFRAC2.size()));
    // Runs by the size of the vector and not by the option, so it does nothing when ETFRAC2 was
    // not allocated.
    for (std::size_t l = 0; l < p.ETFRAC2.size(); ++l)
        check_input_value(s, p.unit, ipt1_items::ETFRAC2, static_cast<double>(p.ETFRAC2[l]),
                          "ETFRAC2 OF SPECIES " + std::to_string(l + 1));
    if (p.INDINS == 1) {
        read_layer(s, p, p.IPT_CANOPY_PARAMETER(s), "CANOPY STORAGE PARAMETER", &ipt1_items::CANOPY_STORAGE);
        read_layer(s, p, p.IPT_STORAGE(s), "         INITIAL STORAGE", &ipt1_items::INITIAL_STORAGE);
    }
    if (p.INDETR >= 1) read_soil_arrays(s, p);
    // Both arrays turn from heights into volumes: a storage of 0.001 on an area of 5000 becomes 5.
    // The precipitation gets the same factor, which keeps the three comparable.
    if (p.INDINS == 1) {
        times_area(s, p.IPT_CANOPY_PARAMETER(s));
        times_area(s, p.IPT_STORAGE(s));
    }
    // Called for any INDETR, since it does nothing for 0, and has to follow read_soil_arrays.
    convert_thresholds(s, p, soil, air);
    // Complex ET reads the cell saturations; a flow package other than the
    // block-centred one keeps none without transport.
    if (p.INDETR >= 1 && s.SATURATION_FLAG != 1)
        refuse(s, "IPT: complex ET without cell saturations",
               "(1X,'IPT1 ERROR: COMPLEX ET (INDETR =',I3,') NEEDS THE CELL SATURATIONS OF VARIABLY',"
               "' SATURATED LAYERS OR OF A TRANSPORT RUN.  STOPPING')",
               p.INDETR);
}

void IPT1_READ_PERIOD(SharedData& s, InterceptionPackage& p) {
    list(s, BANNER, p.unit);
    list(s, "(A,/,A)", "   ***** READING TRANSIENT INTERCEPTION AND ET DATA",
         "   ------------------------------------------------");
    read_flags(s, p);
    if (p.INDINS == 1) read_precipitation(s, p);
    read_leaf_area_index(s, p);
    // The potential comes before the crop coefficients because these are multiplied into it.
    const bool formulas = read_potential_et(s, p);
    const View<std::int32_t> formula_index = p.IPT_PET_FORMULA_INDEX(s);
    // The test of formulas comes first on purpose of order: without IPET 1 the index view has
    // length 0 and must not be indexed.
    auto formula_cell = [&](std::size_t c) { return formulas && (formula_index(c) == 1 || formula_index(c) == 2); };
    if (p.INDETR >= 1) {
        read_et_parameters(s, p);
        read_root_distribution(s, p);
        read_crop_coefficients(s, p, formula_cell);
    }
    // Only an array read in this period lacks the area; a scaled or kept one already has it.
    if (p.INDINS == 1 && p.IPT_PREC_FLAG == 1) times_area(s, p.IPT_PRECIPITATION(s));
    // Works from C1, C2 and the leaf area index, so it has to come after all three have been
    // brought up to date.
    if (p.INDETR >= 1 && p.IPT_ETPAR_FLAG > 0) update_transpiration_fraction(s, p);
    // The formulas give rates per unit area: their columns take the area
    // also in a period whose potential was scaled or kept, not read.
    if (p.IPT_PET_FLAG == 1)
        times_area(s, p.IPT_PET(s));
    else if (formulas)
        times_area_where(s, p.IPT_PET(s), formula_cell);
}

void IPT1_READ_MET_CONSTANTS(SharedData& s, InterceptionPackage& p) {
    const std::size_t n = area(s);
    // Borrows the shared buffer BUFF, so what it held before the call is lost. The first NCOL x
    // NROW elements are used.
    const View<float> scratch(s.BUFF().data(), n);
    const View<float> pet = p.IPT_PET(s);
    // Holds the wind speed at first and the aerodynamic resistance later, so it no longer contains
    // speeds when the routine returns.
    const View<float> wind = p.IPT_WIND_SPEED(s);
    const View<std::int32_t> formula = p.IPT_PET_FORMULA_INDEX(s);

    // Constants and arrays alternate in the input: five constants, moisture coefficient, wind
    // speed, nine constants, crop height, canopy resistance. All of them are read even if the
    // index array uses only one of the two formulas.
    const auto first = read_constants<5>(s, p,
                                          {" DENSITY OF AIR (RHOA) ............................  =  ",
                                           " ATMOSPHERIC PRESSURE FOR ET CALCULATION (PA)......  =  ",
                                           " RATIO OF MOL.WT. OF H2O VAPOR TO DRY AIR (EPSA)...  =  ",
                                           " SATURATED VAPOR PRESSURE (VPSAT) .................  =  ",
                                           " RELATIVE HUMIDITY (RELHUM) .......................  =  "});
    p.RHOA = first[0];
    p.PA = first[1];
    p.EPSA = first[2];
    p.VPSAT = first[3];
    p.RELHUM = first[4];

    // Mass transfer, in 4-byte arithmetic: RHOA q coefficient wind.
    const float q = p.EPSA * p.VPSAT / (p.PA - (1.0f - p.EPSA) * p.VPSAT) - p.VPSAT * p.RELHUM;
    read_layer(s, p, scratch, "B-G MOISTURE COEFFICIENT");
    const float factor = q * p.RHOA;
    for (std::size_t c = 1; c <= n; ++c) scratch(c) = scratch(c) * factor;
    read_layer(s, p, wind, "              WIND SPEED");
    for (std::size_t c = 1; c <= n; ++c) scratch(c) = scratch(c) * wind(c);
    // Stored now because the scratch array is needed again for the crop height. Columns with
    // another index keep the potential they had.
    for (std::size_t c = 1; c <= n; ++c)
        if (formula(c) == 1) pet(c) = scratch(c);

    const auto second = read_constants<9>(s, p,
                                           {" LATENT HEAT OF VAPORIZATION OF WATER (HLAT).......  =  ",
                                            " SPECIFIC HEAT OF AIR AT CONST. PRESSURE (SPHT)....  =  ",
                                            " VAPOR PRESSURE OF AIR (VAPAIR) ...................  =  ",
                                            " MEAN GROUND TEMPERATURE (TG) .....................  =  ",
                                            " NET LONGWAVE RADIATION (RL) ......................  =  ",
                                            " NET SHORTWAVE RADIATION (RS) .....................  =  ",
                                            " NET ENERGY LOSSES TO GROUND (GEE).................  =  ",
                                            " HEIGHT OF WIND SPEED MEASUREMENT (ZU).............  =  ",
                                            " HEIGHT OF HUMIDITY MEASUREMENT (ZE) ..............  =  "});
    p.HLAT = second[0];
    p.SPHT = second[1];
    p.VAPAIR = second[2];
    p.TG = second[3];
    p.RL = second[4];
    p.RS = second[5];
    p.GEE = second[6];
    p.ZU = second[7];
    p.ZE = second[8];

    // Penman-Monteith form: the slope of the vapour-pressure curve in 4-byte
    // arithmetic (divided by TG + 237.3 once), the rest in 8-byte.
    const float slope = 4098.0f * p.VPSAT / (p.TG + 237.3f);
    // Crop height and then canopy resistance pass through the same scratch array, so the height
    // has to be used up in the loop below before the next read.
    read_layer(s, p, scratch, "             CROP HEIGHT");
    for (std::size_t c = 1; c <= n; ++c) {
        const double h = scratch(c);
        const double u = wind(c);
        // A finite result needs a wind speed and crop height above 0, and ZU and ZE above 0.67
        // times the height, which is 1.005 for a height of 1.5. The formula is worked out for each
        // column, but only those with index 2 pass it on.
        const double resistance = std::log((p.ZU - 0.67 * h) / (0.123 * h)) *
                                  std::log((p.ZE - 0.67 * h) / (0.0123 * h)) / (0.1681 * u);
        wind(c) = static_cast<float>(resistance);
    }
    read_layer(s, p, scratch, "MONTEITH CANOPY RESISTN.");
    const double hlat = p.HLAT;
    // The cast on the first term is enough to carry the whole sum in 8 bytes; the next line does
    // the same for the difference.
    const double radiation = static_cast<double>(p.RL) + p.RS - p.GEE;
    const double deficit = static_cast<double>(p.VPSAT) - p.VAPAIR;
    // Takes the aerodynamic resistance from wind and the canopy resistance from scratch. Both are
    // copied out before scratch is overwritten by the result.
    for (std::size_t c = 1; c <= n; ++c) {
        const double ra = wind(c);
        const double rs = scratch(c);
        const double value = ((static_cast<double>(p.RHOA) * p.SPHT / ra) * deficit + radiation * slope) /
                             ((rs / ra + 1.0) * hlat + slope) / hlat;
        scratch(c) = static_cast<float>(value);
    }
    // The potential is still a rate per unit area here. IPT1_READ_PERIOD adds the crop
    // coefficient, with complex ET on, and then the column area.
    for (std::size_t c = 1; c <= n; ++c)
        if (formula(c) == 2) pet(c) = scratch(c);
}

}  // namespace pelorin
