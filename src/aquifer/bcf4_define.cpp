// Define step of the flow package: the option record, the layer codes with
// their checks, the derived switches other packages read, and the
// reservation of every flow-package array in X.
#include <string>
#include <string_view>

#include "aquifer/bcf4.hpp"
#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

// Largest NLAY that BCF4_DEFINE lets through; the test there comes before the layer codes are
// read.
constexpr int MAX_BCF_LAYERS = 999;
// A free-format option line is brought to exactly this many characters: shorter lines are filled
// with blanks, and text beyond column 132 is cut off and not parsed.
constexpr int OPTION_LINE_LENGTH = 132;

// Writes one record to the listing file and hands the write status to check_write, so callers
// don't test it themselves.
template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// Writes the message and stops the run with an input error.
template <class... A>
[[noreturn]] void fail(const SharedData& s, const char* note, std::string_view format, const A&... items) {
    list(s, format, items...);
    stop_run(EXIT_INPUT_ERROR, note);
}

// The result has exactly `width` characters, because resize cuts a longer text as well as filling
// a shorter one. The text is taken by value, so the caller's string stays as it was.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

void print_banner(const SharedData& s, int unit) {
    list(s, "(1X,/1X,'BCF4 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 4',', 7/9/92',' INPUT READ FROM UNIT',I3)",
         unit);
}

// Option record, fixed columns or free words (missing words read as 0).
void read_option_record(SharedData& s, Bcf4Package& p, int& iss) {
    s.BUDGET_HEADER_OPTION = 0;
    if (s.FREE_FORMAT_FLAG == 0) {
        // Fourteen fields of ten columns each, in the same order as the free-format words below. A
        // new option has to be added to both branches, and to the format as well.
        fio::check_read(fio::read(p.unit, "(2I10,F10.0,I10,F10.0,9I10)", iss, p.IBCFCB, p.DRY_CELL_HEAD, p.IWDFLG,
                                  p.WETTING_FACTOR, p.WETTING_INTERVAL, p.WETTED_HEAD_EQUATION, s.AXISYMMETRIC_FLAG,
                                  p.SOIL_FUNCTION_OPTION, p.KR_CENTRAL_OPTION, p.VERTICAL_K_FLAG,
                                  p.ANISOTROPY_BY_CELL_FLAG, p.CURVILINEAR_GRID_FLAG, s.BUDGET_HEADER_OPTION));
        return;
    }
    std::string line;
    fio::check_read(fio::read_line(p.unit, line));
    line.resize(OPTION_LINE_LENGTH, ' ');
    // Both lambdas share these positions by reference, so one word is looked for after the one
    // before it. The calls further down must therefore stay in record order.
    int cursor = 1, first = 0, last = 0;
    // The parser takes an integer and a real result together; only the one that matches the
    // requested word type is copied out.
    auto integer = [&](int& value) {
        int i = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line, cursor, first, last, WORD_INTEGER, i, r, s.LIST_UNIT, p.unit);
        value = i;
    };
    auto real = [&](float& value) {
        int i = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line, cursor, first, last, WORD_REAL, i, r, s.LIST_UNIT, p.unit);
        value = r;
    };
    integer(iss);
    integer(p.IBCFCB);
    real(p.DRY_CELL_HEAD);
    integer(p.IWDFLG);
    real(p.WETTING_FACTOR);
    integer(p.WETTING_INTERVAL);
    integer(p.WETTED_HEAD_EQUATION);
    integer(s.AXISYMMETRIC_FLAG);
    integer(p.SOIL_FUNCTION_OPTION);
    integer(p.KR_CENTRAL_OPTION);
    integer(p.VERTICAL_K_FLAG);
    integer(p.ANISOTROPY_BY_CELL_FLAG);
    integer(p.CURVILINEAR_GRID_FLAG);
    integer(s.BUDGET_HEADER_OPTION);
}

// SOIL_FUNCTION_OPTION 0..7 to SOIL_FUNCTION_CODE; above 7 gives 0.
int soil_code_of_option(int option) {
    // Codes above 10 select air-phase flow: options 3, 4 and 6 become 11, 12 and 13, while options
    // 1, 2, 5 and 7 become the water-phase codes 1, 2, 3 and 4. The tests on SOIL_FUNCTION_CODE
    // elsewhere rely on this split at 10.
    static constexpr int codes[8] = {0, 1, 2, 11, 12, 3, 13, 4};
    if (option > 7) return 0;
    // A negative option is returned unchanged, which keeps it from indexing the table. Later tests
    // treat it like 0, since they ask for `code <= 0`.
    if (option < 0) return option;
    return codes[option];
}

// Run mode 2 takes its flows from an existing file, so there the unit has to be positive. In the
// other modes a positive unit saves the flows, zero does neither, and a negative number asks for
// the constant-head flows to be printed.
void open_cell_by_cell_unit(SharedData& s, const Bcf4Package& p, std::string_view option_place) {
    if (s.RUN_MODE == 2) {
        if (p.IBCFCB <= 0)
            refuse_layout(s, option_place, "(1X,'BCF C-B-C FLOWS FILE (IBCFCB) MUST BE SUPPLIED.','  STOPPING!')");
        list(s, "(1X,'BCF CELL-BY-CELL FLOWS WILL BE READ FROM UNIT',I3)", p.IBCFCB);
        // A unit that is already connected is used as it stands; the file is opened here only when
        // nothing is attached to the unit.
        if (!fio::is_connected(p.IBCFCB)) {
            UTIL_OPEN_FILE(s, "BINARY FILE NAME TO READ BCF C-B-C FLO TERMS?", "CBB", 1, 0, p.IBCFCB);
        }
    } else if (p.IBCFCB > 0) {
        list(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.IBCFCB);
        if (!fio::is_connected(p.IBCFCB)) {
            UTIL_OPEN_FILE(s, "BINARY FILE NAME TO SAVE BCF C-B-C FLO TERMS?", "CBB", 0, 0, p.IBCFCB);
        }
    }
    if (p.IBCFCB < 0) list(s, "(1X,'CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED')");
}

// Besides printing, this settles the wetting interval. It runs before the layer codes are read, so
// the listing can report wetting as active and split_layer_code can still switch it off later with
// a warning.
void print_wetting_lines(const SharedData& s, Bcf4Package& p) {
    list(s, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", p.DRY_CELL_HEAD);
    if (p.IWDFLG == 0) {
        list(s, "(1X,'WETTING CAPABILITY IS NOT ACTIVE')");
        return;
    }
    // Raises an interval of 0 or below to 1, so that -3 becomes 1 and the listing shows the value
    // actually kept. With wetting off the function has already returned and the input value stays.
    if (p.WETTING_INTERVAL < 1) p.WETTING_INTERVAL = 1;
    list(s, "(1X,'WETTING CAPABILITY IS ACTIVE')");
    list(s, "(1X,'WETTING FACTOR=',F10.5,'     WETTING ITERATION INTERVAL=',I4)", p.WETTING_FACTOR,
         p.WETTING_INTERVAL);
    list(s, "(1X,'FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD AT WETTED CELLS=',I4)", p.WETTED_HEAD_EQUATION);
}

void check_axisymmetric_grid(const SharedData& s, std::string_view option_place) {
    if (s.AXISYMMETRIC_FLAG <= 0) return;
    // The refusal names the surface package that is on: channel flow, or
    // overland flow without channels.
    if (s.iunit(slots::CHF) > 0) refuse_layout(s, option_place, "(5X,'AXI-SYMMETRIC NOT ALLOWED WITH CHANNEL FLOW')");
    if (s.iunit(slots::OLF) > 0) refuse_layout(s, option_place, "(5X,'AXI-SYMMETRIC NOT ALLOWED WITH OVERLAND FLOW')");
    list(s, "(1X,'AXI-SYMMETRIC SIMULATION IS OPTED')");
    // The axisymmetric option keeps one node radius per column (reserve_arrays takes NCOL elements
    // for them), which leaves no room for a second row.
    if (s.NROW != 1) {
        refuse_layout(s, option_place,
                      "(1X,/1X,'YOU HAVE SPECIFIED MORE THAN 1 MODEL ROWS',/1X,"
                      "'NROW MUST BE 1 FOR AXI-SYMMETRIC SIMULATION')");
    }
}

// Must run before the layer table is printed: it also replaces the averaging name that
// split_layer_code prints for layers with LAYAVG 40. It uses the soil code from the option record,
// before the first layer's code can set it back to 0.
void print_method_lines(const SharedData& s, Bcf4Package& p) {
    if (s.SOIL_FUNCTION_CODE > 0) {
        list(s, "(1X,'REAL SOIL FUNCTIONS ARE BEING SIMULATED')");
        if (s.SOIL_FUNCTION_CODE <= 10) {
            list(s, "(1X,'SIMULATION IS FOR WATER PHASE FLOW WITH PASSIVE',1X,"
                    "'AIR PHASE ASSUMPTION - i.e., RICHARDS EQUATION')");
            // Index 4 belongs to LAYAVG 40, because names are looked up by LAYAVG / 10.
            p.averaging_names[4] = "ACTIVE WATER PHASE";
        } else {
            list(s, "(1X,'SIMULATION IS FOR AIR PHASE FLOW WITH PASSIVE',1X,'WATER PHASE ASSUMPTION')");
            p.averaging_names[4] = "ACTIVE AIR PHASE SIMULN.";
        }
    }
    list(s, s.KR_UPSTREAM_FLAG == 1 ? "(1X,'UPSTREAM DIFFERENCING USED FOR RELATIVE PERMEABILITY')"
                                    : "(1X,'CENTRAL DIFFERENCING USED FOR RELATIVE PERMEABILITY')");
    list(s, p.VERTICAL_K_FLAG == 0 ? "(1X,'LEAKANCE VALUES WILL BE READ IN BCF FILE')"
                                   : "(1X,'VERTICAL CONDUCTIVITY VALUES WILL BE READ IN BCF FILE')");
    list(s, p.ANISOTROPY_BY_CELL_FLAG == 0 ? "(1X,'ANISOTROPY WITHIN EACH LAYER IS UNIFORM')"
                                           : "(1X,'ANISOTROPY WITHIN EACH LAYER VARIES CELL-BY-CELL')");
    list(s, p.CURVILINEAR_GRID_FLAG == 0 ? "(1X,'RECTANGULAR KESTRAN GRID IS USED')"
                                         : "(1X,'CURVILINEAR GRID IS USED FOR THE SIMULATION')");
}

void read_layer_codes(SharedData& s, const Bcf4Package& p) {
    // The view covers just the first NLAY elements, so the read asks for exactly one code per
    // layer even if LAYCON is longer.
    std::span<int> codes(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY));
    if (s.FREE_FORMAT_FLAG == 0) {
        // Two columns per code and forty codes per record, so 45 layers need a second record
        // holding five codes.
        fio::check_read(fio::read(p.unit, "(40I2)", codes));
    } else {
        fio::check_read(fio::read_list(p.unit, codes));
    }
}

// Works on the full input code, with tens and units digits together. Once split_layer_code has
// run, LAYCON holds only the units digit and this test no longer applies; bcf4_is_pseudo_soil is
// used from then on.
bool is_pseudo_soil_code(int code) {
    return code == 40 || code == 43 || code == 44 || code == 50 || code == 53 || code == 54;
}

// The air conductivities are the water ones times VISW / VISG, the air
// suction divides by the water density and by the pressure of the air
// column: every density, viscosity, the pressure and gravity are above 0.
void check_air_phase_record(const SharedData& s, int unit) {
    // The refusals of the water density and the air viscosity keep their
    // own words.
    auto refuse_divisor = [&](const InputItem& item, float value, const char* words) {
        if (in_domain(item.accepts, value)) return;
        refuse_input(s, input_place(unit),
                     fio::format("('BCF4 AIR-PHASE RECORD: ',A,' =',G12.5,' MUST BE GREATER THAN 0.  STOPPING')",
                                 std::string(words), value));
    };
    refuse_divisor(bcf4_items::RHOWP, s.RHOWP, "STANDARD MASS DENSITY OF WATER (RHOWP)");
    check_input_value(s, unit, bcf4_items::RHOAP, s.RHOAP);
    check_input_value(s, unit, bcf4_items::VISW, s.VISW);
    refuse_divisor(bcf4_items::VISG, s.VISG, "STANDARD VISCOSITY OF AIR (VISG)");
    check_input_value(s, unit, bcf4_items::COMPWAT, s.COMPWAT);
    check_input_value(s, unit, bcf4_items::COMPAIR, s.COMPAIR);
    check_input_value(s, unit, bcf4_items::ATMGP, s.ATMGP);
    check_input_value(s, unit, bcf4_items::GRAV, s.GRAV);
}

// Reads the one record of fluid constants that follows the layer codes. BCF4_DEFINE calls this
// only when the first layer is pseudo-soil and the soil code is above 10; otherwise the record
// must not be in the input, or the next read would meet it.
void read_air_phase_record(SharedData& s, const Bcf4Package& p) {
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(p.unit, "(8E10.3,I10)", s.RHOWP, s.RHOAP, s.VISW, s.VISG, s.COMPWAT, s.COMPAIR,
                                  s.ATMGP, s.GRAV, s.INITW));
    } else {
        fio::check_read(fio::read_list(p.unit, s.RHOWP, s.RHOAP, s.VISW, s.VISG, s.COMPWAT, s.COMPAIR, s.ATMGP,
                                       s.GRAV, s.INITW));
    }
    list(s, "(1X,/10X,'STANDARD MASS DENSITY OF WATER (RHOWP):   ',G12.6)", s.RHOWP);
    list(s, "(10X,'STANDARD MASS DENSITY OF AIR (RHOAP):     ',G12.6)", s.RHOAP);
    list(s, "(10X,'STANDARD VISCOSITY OF WATER (VISW):       ',G12.6)", s.VISW);
    list(s, "(10X,'STANDARD VISCOSITY OF AIR (VISG):         ',G12.6)", s.VISG);
    list(s, "(10X,'COMPRESSIBILITY OF WATER (COMPWAT):       ',G12.6)", s.COMPWAT);
    list(s, "(10X,'COMPRESSIBILITY FACTOR OF AIR (COMPAIR):  ',G12.6)", s.COMPAIR);
    list(s, "(10X,'STANDARD ATMOSHPERIC GAS PRESSURE (ATMGP):',G12.6)", s.ATMGP);
    list(s, "(10X,'GRAVITATIONAL ACCELERATION (GRAV):        ',G12.6)", s.GRAV);
    list(s, "(10X,'INDEX FOR WATER PHASE HEAD INPUT (INITW): ',I12)", s.INITW);
    // Checked after the echo, so that a refused value can be found in the listing among the
    // others.
    check_air_phase_record(s, p.unit);
}

// Splits, checks and counts the code of layer k (the layer table's row);
// a refusal names the layer-code record at `place`.
void split_layer_code(SharedData& s, Bcf4Package& p, int k, std::string_view place) {
    // A working copy: LAYCON keeps the input value until the checks on the digits have passed, so
    // the refusal below can quote what was typed.
    int code = s.LAYCON[k - 1];
    // Averaging 30 is turned into 20 for types 0 and 2. Code 30 thus ends as type 0 with LAYAVG 20
    // and escapes the IAPART requirement further down, while 33 keeps LAYAVG 30 and has to meet
    // it.
    if (code == 30) code = 20;
    if (code == 32) code = 22;
    if (code == 42 || code == 52)
        refuse_layout(s, place, "(A,A)", " ERROR -- LAYCON 42 OR 52 IS NOT SUPPORTED", " STOPPING");
    // A units digit outside 0..4 names no aquifer type: such a layer would
    // get no conductance and no storage.
    if (code % 10 < 0 || code % 10 > 4) {
        refuse_layout(s, place,
                      "(1X,'ERROR -- LAYER',I4,': INPUT LAYCON',I6,' HAS AN AQUIFER TYPE (UNITS',"
                      "' DIGIT) OTHER THAN 0 TO 4',' STOPPING')",
                      k, s.LAYCON[k - 1]);
    }
    int& laycon = s.LAYCON[k - 1];
    int& layavg = s.LAYAVG[k - 1];
    // The tens digit goes to LAYAVG and the units digit to LAYCON: 43 becomes 40 and 3. From here
    // on LAYCON no longer tells a pseudo-soil layer from an ordinary one; LAYAVG has to be asked.
    layavg = (code / 10) * 10;
    laycon = code % 10;
    const bool pseudo_soil = layavg == 40 || layavg == 50;
    if (pseudo_soil && laycon == 1 && s.NLAY == 1) {
        // The type-1 top of a pseudo-soil grid is formed from the top of layer 2.
        refuse_layout(s, place,
                      "(1X,'ERROR -- INPUT LAYCON 41 OR 51 NEEDS A SECOND LAYER (NLAY IS 1)',' STOPPING')");
    }
    // One pseudo-soil layer switches wetting off for the whole grid. The flag is then 0, so the
    // warning appears once, and reserve_arrays sets aside no wetting arrays.
    if (pseudo_soil && p.IWDFLG != 0) {
        p.IWDFLG = 0;
        list(s, "(A,A)", " WARNING - IWDFLG MADE INACTIVE FOR LAYAVG",
             layavg == 40 ? "=40, WETDRY ARRAY DATA NOT REQUIRED" : "=50, WETDRY ARRAY DATA NOT REQUIRED");
    }
    // This leaves LAYAVG as one of 0, 10, 20, 30, 40 or 50, which keeps the name lookup below
    // within indexes 0 to 5. Input 63, for example, stays type 3 but gets averaging 0.
    if (layavg != 0 && layavg != 10 && layavg != 20 && layavg != 30 && !pseudo_soil) {
        list(s, "(1X,'INVALID LAYER AVERAGING TYPE',/1X,'CONVERTED TO HARMONIC MEAN')");
        layavg = 0;
    }
    if (s.iunit(slots::FWL) > 0 && !pseudo_soil) {
        refuse_layout(s, place, "(A,A)",
                      " ERROR -- INPUT LAYCON MUST BE 40,43,44,50,53 OR 54            IF FRACTURED WELL PACKAGE IS  USED",
                      "-- STOPPING");
    }
    list(s, "(1X,I9,I10,I10,'-',A24)", k, laycon, layavg, padded(p.averaging_names[layavg / 10], 24));

    const int type = (pseudo_soil && laycon == 0) ? 3 : laycon;   // forced layers count as type 3
    if (layavg >= 30 && s.IAPART == 0) {
        refuse_layout(s, place, "(A,A)", " ERROR -- IAPART MUST BE NONZERO IF LAYAVG", ">=30, STOPPING");
    }
    // The two lists together cover types 0 to 4, so the initial -1 of a new entry does not survive
    // this step.
    if (bcf4_type_in(type, {1, 3, 4})) s.LAYER_CONVERTIBLE_FLAG[k - 1] = 1;
    if (bcf4_type_in(type, {0, 2})) s.LAYER_CONVERTIBLE_FLAG[k - 1] = 0;
    if (type == 1 && k > 1) {
        refuse_layout(s, place, "(1X,/1X,'AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')");
    }
    // These counts fix how many layer slabs of elevations are reserved. Type 1 has a bottom only,
    // type 2 a top only, types 3 and 4 have both and type 0 neither. Layer codes 1, 3, 0 give NBOT
    // 2 and NTOP 1.
    if (bcf4_type_in(type, {1, 3, 4})) ++s.NBOT;
    if (bcf4_type_in(type, {2, 3, 4})) ++s.NTOP;
    // A pseudo-soil layer of type 1 needs a top as well, which the line above does not count.
    // Codes 41 and 43 thus give NBOT 2 and NTOP 2.
    if (pseudo_soil && laycon == 1) ++s.NTOP;
}

// Variable saturation is all or nothing: the count of such layers must be 0 or NLAY. Codes 43, 43,
// 3 give 2 of 3 and are refused. It needs the split codes of the whole grid, and has to come
// before reserve_arrays, which uses NSOIL and VS_LAYER_COUNT.
void check_variably_saturated_layers(SharedData& s, std::string_view place) {
    s.NSOIL = 0;
    s.VS_LAYER_COUNT = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (bcf4_type_in(s.LAYCON[k - 1], {1, 3, 4})) ++s.NSOIL;
        if (bcf4_is_pseudo_soil(s, k)) ++s.VS_LAYER_COUNT;
    }
    if (s.VS_LAYER_COUNT == 0) return;
    if (s.VS_LAYER_COUNT == s.NLAY) {
        list(s, "(A)", " VARIABLY SATURATED FLOW OPTION IS USED FOR ALL LAYERS");
        return;
    }
    list(s, "(A,I3,A)", " VARIABLY SATURATED FLOW OPTION IS USED FOR ", s.VS_LAYER_COUNT, " LAYERS");
    list(s, "(1X,A,A)", "*** WARNING: IF VARIABLY SATURATED FLOW OPTION IS USED,",
         " ALL MODEL LAYERS MUST BE SIMULATED USING ");
    refuse_layout(s, place, "(12X,A)", "INPUT LAYCON OF EITHER 40,43,44,50,53 OR 54.  STOPPING !!");
}

// The leakance computed from vertical conductivities takes the thickness of
// both layers of every pair, so every layer needs a top and a bottom.
void check_vertical_conductivity_layers(const SharedData& s, const Bcf4Package& p, std::string_view place) {
    // A single layer has no neighbour below, so there is no leakance to compute and its elevations
    // are not asked for.
    if (p.VERTICAL_K_FLAG == 0 || s.NLAY < 2) return;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (BCF4_TOP_SLAB(s, k) > 0 && BCF4_BOTTOM_SLAB(s, k) > 0) continue;
        refuse_layout(s, place,
                      "(1X,'ERROR -- VERTICAL CONDUCTIVITY INPUT NEEDS A TOP AND A BOTTOM IN EVERY LAYER',"
                      "' (LAYCON 3 OR 4):',/1X,'LAYER',I4,' HAS LAYCON',I2,'.  STOPPING')",
                      k, s.LAYCON[k - 1]);
    }
}

// Reservation of every array of the package in X, in the fixed order.
void reserve_arrays(SharedData& s, Bcf4Package& p) {
    // Sizes here come from counts and flags set by the earlier steps (NBOT, NTOP, NSOIL, IWDFLG,
    // the soil code), so nothing may change those afterwards. The stored values are positions in
    // X, not pointers.
    Workspaces& ws = s.ws;
    const int start = ws.X_NEXT_FREE;
    const int nrc = s.NCOL * s.NROW;
    const int nodes = nrc * s.NLAY;
    // Arrays that this run does not need are pointed at this shared buffer. They take no space of
    // their own, and several of them overlay the same elements, so values cannot be kept there.
    const int buff = s.BUFF_AT;
    const bool transport_only = s.RUN_MODE == 2;
    const int code = s.SOIL_FUNCTION_CODE;
    // Returns the next free position without taking elements. An absent array therefore has the
    // same start as whatever is reserved next, and writing through its position would overwrite
    // that array.
    auto none = [&] { return ws.X_NEXT_FREE; };

    s.STORAGE_PRIMARY_AT = s.ISS == 0 ? ws.reserve_x(nodes) : none();
    // Transport-only runs keep the secondary storage too: the transport
    // storage terms take the drainable porosity of convertible layers from it.
    s.STORAGE_SECONDARY_AT = s.ISS != 0 ? none() : ws.reserve_x(nrc * s.secondary_slab_count());
    s.ANISOTROPY_AT = transport_only ? buff : ws.reserve_x(nodes);
    s.HYD_COND_ROW_AT = transport_only ? buff : ws.reserve_x(nrc * s.NBOT);
    if (p.IWDFLG == 0) {
        s.WETDRY_AT = none();
        p.COND_VERT_WET_AT = none();
    } else {
        s.WETDRY_AT = transport_only ? buff : ws.reserve_x(nrc * s.NBOT);
        // One slab for each pair of neighbouring layers, hence NLAY - 1; a single layer gives a
        // size of 0.
        p.COND_VERT_WET_AT = transport_only ? buff : ws.reserve_x(nrc * (s.NLAY - 1));
    }
    s.BOTTOM_AT = ws.reserve_x(nrc * s.NBOT);
    s.TOP_AT = ws.reserve_x(nrc * s.NTOP);
    s.NODE_RADIUS_AT = s.AXISYMMETRIC_FLAG > 0 ? ws.reserve_x(s.NCOL) : none();

    // Saturations are kept in any run mode other than 0, or when the layers are variably
    // saturated. With the flag at 0 both positions are only placeholders until
    // BCF4_KEEP_SATURATION reserves them.
    s.SATURATION_FLAG = (s.RUN_MODE != 0 || s.VS_LAYER_COUNT > 0) ? 1 : 0;
    s.SATURATION_AT = s.SATURATION_FLAG == 1 ? ws.reserve_x_double(nodes) : none();
    s.SATURATION_OLD_AT = s.SATURATION_FLAG == 1 ? ws.reserve_x_double(nodes) : none();

    s.COND_ROW_BASE_AT = transport_only ? buff : ws.reserve_x(nodes);
    s.COND_COL_BASE_AT = transport_only ? buff : ws.reserve_x(nodes);
    // Own space is given to soil codes from 1 up unless the run is transport-only, and to codes of
    // 0 or below only in run mode 1. So code 0 in mode 0 uses the shared buffer, and mode 2 does
    // so whatever the code is.
    const bool vertical_base = (code >= 1 && !transport_only) || (code <= 0 && s.RUN_MODE == 1);
    s.COND_VERT_BASE_AT = vertical_base ? ws.reserve_x(nodes) : buff;

    if (code <= 0) {
        p.SOIL_ALPHA_AT = p.SOIL_BETA_AT = p.SOIL_RESIDUAL_SAT_AT = buff;
    } else if (is_tabular_soil_code(code)) {
        // Three values per table entry, with a separate table for each cell: 2 layers of 100 cells
        // with 20 entries take 3 x 2 x 100 x 20 = 12000 elements. The three work arrays hold a
        // single table length each.
        p.SOIL_TABLE_AT = ws.reserve_x(3 * s.NLAY * nrc * s.SOIL_TABLE_SIZE);
        p.SOIL_TABLE_WORK_HEAD_AT = ws.reserve_x(s.SOIL_TABLE_SIZE);
        p.SOIL_TABLE_WORK_SAT_AT = ws.reserve_x(s.SOIL_TABLE_SIZE);
        p.SOIL_TABLE_WORK_KR_AT = ws.reserve_x(s.SOIL_TABLE_SIZE);
        // Tabular functions use no parameter arrays, so these positions are set to 1, the first
        // element of X, only to have a valid value. The other branch does the same for the table
        // positions.
        p.SOIL_ALPHA_AT = p.SOIL_BETA_AT = p.SOIL_RESIDUAL_SAT_AT = 1;
    } else {
        p.SOIL_TABLE_AT = p.SOIL_TABLE_WORK_HEAD_AT = p.SOIL_TABLE_WORK_SAT_AT = p.SOIL_TABLE_WORK_KR_AT = 1;
        p.SOIL_ALPHA_AT = ws.reserve_x(nrc * s.NSOIL);
        p.SOIL_BETA_AT = ws.reserve_x(nrc * s.NSOIL);
        p.SOIL_RESIDUAL_SAT_AT = ws.reserve_x(nrc * s.NSOIL);
        if (code == 4) {
            p.SOIL_S_STAR_AT = ws.reserve_x(nrc * s.NSOIL);
            p.SOIL_D_STAR_AT = ws.reserve_x(nrc * s.NSOIL);
        }
    }
    const bool brooks_corey = (code == 2 || code == 12) && !transport_only;
    p.SOIL_BROOKS_COREY_N_AT = brooks_corey ? ws.reserve_x(nrc * s.NSOIL) : buff;
    if (code > 10) {
        // Air-phase runs describe the passive water either by one water-table elevation per row
        // and column (INITW 0) or by a head in each cell. Only the chosen form gets space.
        if (s.INITW == 0) {
            p.WATER_TABLE_ELEVATION_AT = ws.reserve_x(nrc);
            p.AMBIENT_WATER_HEAD_AT = buff;
        } else {
            p.AMBIENT_WATER_HEAD_AT = ws.reserve_x(nodes);
            p.WATER_TABLE_ELEVATION_AT = buff;
        }
        p.STORAGE_PRIMARY_BASE_AT = ws.reserve_x(nodes);
    } else {
        p.WATER_TABLE_ELEVATION_AT = p.AMBIENT_WATER_HEAD_AT = p.STORAGE_PRIMARY_BASE_AT = buff;
    }
    p.MOBILE_FRACTION_AT = s.IDUAL != 0 ? ws.reserve_x(nodes) : buff;
    if (s.iunit(slots::TMP) != 0) {
        p.TMP1_BASE_HYD_COND_AT = ws.reserve_x(nodes);
        p.TMP1_BASE_COND_ROW_AT = ws.reserve_x(nodes);
        p.TMP1_BASE_COND_VERT_AT = ws.reserve_x(nodes);
        p.TMP1_BASE_STORAGE_PRIMARY_AT = ws.reserve_x(nodes);
        p.TMP1_BASE_STORAGE_SECONDARY_AT = ws.reserve_x(nodes);
        p.TMP1_BASE_HEAD_AT = ws.reserve_x_double(nodes);
    } else {
        p.TMP1_BASE_HYD_COND_AT = p.TMP1_BASE_COND_ROW_AT = p.TMP1_BASE_COND_VERT_AT = none();
        p.TMP1_BASE_STORAGE_PRIMARY_AT = p.TMP1_BASE_STORAGE_SECONDARY_AT = p.TMP1_BASE_HEAD_AT = none();
    }

    p.elements_reserved = ws.X_NEXT_FREE - start;
    list(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY BCF')", p.elements_reserved);
    // Positions in X count from 1, so the number in use is one less than the next free position.
    list(s, "(1X,I8,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

}  // namespace

// Reads the package input strictly in record order: options, table size if the option needs it,
// layer codes, then the air-phase constants if they apply. Reservation comes last, because its
// sizes depend on what the checks leave behind.
void BCF4_DEFINE(SharedData& s, Bcf4Package& p) {
    p.unit = s.iunit(slots::BCF);
    print_banner(s, p.unit);
    if (!fio::is_connected(p.unit)) {
        UTIL_OPEN_FILE(s, "INPUT FOR BLOCK-CENTERED FLOW (BCF) PACKAGE  ", "BCF", 1, 1, p.unit);
    }
    if (s.iunit(slots::GFD) > 0) {
        // Both flow packages would fill the same conductance and storage arrays.
        fail(s, "BCF and GFD both on",
             "(1X,'ERROR -- THE BCF AND GFD FLOW PACKAGES CANNOT BOTH BE USED IN ONE RUN.  STOPPING!')");
    }

    int iss = 0;
    read_option_record(s, p, iss);
    // Taken right after the read, since later records move the unit on while checks made much
    // later still have to name the option record.
    const std::string option_place = input_place(p.unit);
    check_soil_function_option(s, p.unit, p.SOIL_FUNCTION_OPTION);
    std::string table_size_place;
    // Options 5 and 6 are the tabular ones (codes 3 and 13); for the others this record is not
    // read and must not be in the input.
    if (p.SOIL_FUNCTION_OPTION == 5 || p.SOIL_FUNCTION_OPTION == 6) {
        fio::check_read(fio::read_list(p.unit, s.SOIL_TABLE_SIZE));
        table_size_place = input_place(p.unit);
    }
    s.SOIL_FUNCTION_CODE = soil_code_of_option(p.SOIL_FUNCTION_OPTION);
    s.KR_UPSTREAM_FLAG = p.KR_CENTRAL_OPTION == 0 ? 1 : 0;

    // Any nonzero input counts as steady state and is stored as 1.
    s.ISS = iss != 0 ? 1 : 0;
    s.FLOW_DEFINED_STEADY = s.ISS;
    list(s, s.ISS != 0 ? "(1X,'STEADY-STATE SIMULATION')" : "(1X,'TRANSIENT SIMULATION')");
    open_cell_by_cell_unit(s, p, option_place);
    print_wetting_lines(s, p);
    check_axisymmetric_grid(s, option_place);
    print_method_lines(s, p);

    if (s.NLAY > MAX_BCF_LAYERS) {
        fail(s, "too many layers", "(1X,/1X,'YOU HAVE SPECIFIED MORE THAN 1000 MODEL LAYERS')");
    }
    read_layer_codes(s, p);
    const std::string codes_place = input_place(p.unit);
    // The first layer stands for the whole grid, as mixed grids are refused later. This has to
    // come before the split, which removes the tens digit. With option 3 and a first code of 3,
    // soil code 11 drops to 0 and no air-phase record is read.
    if (is_pseudo_soil_code(s.LAYCON[0])) {
        if (s.SOIL_FUNCTION_CODE > 10) read_air_phase_record(s, p);
    } else {
        s.SOIL_FUNCTION_CODE = 0;
    }
    check_soil_table_size(s, table_size_place, s.SOIL_FUNCTION_CODE, s.SOIL_TABLE_SIZE);

    list(s, "(6X,'LAYER  AQUIFER TYPE    INTERBLOCK T')");
    list(s, "(6X,A)", std::string(37, '-'));
    // The vector only grows; new entries start at -1 and are set to 0 or 1 by the loop below.
    if (static_cast<int>(s.LAYER_CONVERTIBLE_FLAG.size()) < s.NLAY) {
        s.LAYER_CONVERTIBLE_FLAG.resize(static_cast<std::size_t>(s.NLAY), -1);
    }
    // split_layer_code only adds to these counts, so they have to start from 0.
    s.NBOT = s.NTOP = 0;
    for (int k = 1; k <= s.NLAY; ++k) split_layer_code(s, p, k, codes_place);
    // The wetting factor counts only while wetting stays on, which a
    // variably saturated layer switches off.
    if (p.IWDFLG != 0) check_input_value_at(s, option_place, bcf4_items::WETTING_FACTOR, p.WETTING_FACTOR);
    check_variably_saturated_layers(s, codes_place);
    check_vertical_conductivity_layers(s, p, codes_place);
    reserve_arrays(s, p);
}

// Turns on saturation storage after BCF4_DEFINE for a run that did not ask for it. A second call,
// or a run that already keeps saturations, returns at once, so the arrays are not reserved twice.
void BCF4_KEEP_SATURATION(SharedData& s) {
    if (s.SATURATION_FLAG == 1) return;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[static_cast<std::size_t>(k - 1)];
        // Types 0 and 2 are passed over; the other types need both a top and a bottom elevation
        // slab to go on.
        if (!bcf4_type_in(type, {1, 3, 4})) continue;
        if (BCF4_TOP_SLAB(s, k) >= 1 && BCF4_BOTTOM_SLAB(s, k) >= 1) continue;
        fail(s, "complex ET on a layer without elevations",
             "(1X,/1X,'COMPLEX ET NEEDS THE CELL SATURATIONS OF LAYER',I4,' (TYPE',I2,"
             "'), WHICH KEEPS NO TOP ELEVATION IN A FLOW-ONLY RUN -- STOPPING')",
             k, type);
    }
    const int nodes = s.NCOL * s.NROW * s.NLAY;
    s.SATURATION_FLAG = 1;
    // Replaces the placeholder position left by reserve_arrays, which by now may be the start of
    // another array.
    s.SATURATION_AT = s.ws.reserve_x_double(nodes);
    s.SATURATION_OLD_AT = s.ws.reserve_x_double(nodes);
}

}  // namespace pelorin
