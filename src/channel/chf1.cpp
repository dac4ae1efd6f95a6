// The channel package's define step (see chf1.hpp): options, dimensions,
// budget files, the reservation in X and the tables outside X.
#include "channel/chf1.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "channel/chf1_input.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using namespace chf1;

// Reads the head of the channel input file and turns it into settings, shared extents, offsets
// into the X workspace and tables of the package's own. CHF1_DEFINE drives the helpers, and their
// order matters: dimensions and options come first, the shared extents are set from them, the
// table sizes are checked, and only then is storage reserved, because the reservations multiply
// those extents. Too few reaches or segments switch the package off and return before anything is
// reserved. Structures of seven kinds share one numbering, formed by adding up the maxima of the
// kinds in order.
int ChannelPackage::structures_before(int kind) const {
    const int maxima[CHF_STRUCTURE_KINDS] = {MXQH, MXQH1H2, MXQHUHD, MXQ1H1Q2H2, MXSTRCH, MXQT, MXQDAR};
    int n = 0;
    for (int k = 1; k < kind; ++k) n += maxima[k - 1];
    return n;
}

// Searches from the last kind down, so a kind whose maximum is 0 is passed over: with MXQH = 3,
// MXQH1H2 = 0 and MXQHUHD = 2, number 4 is kind 3, index 1, and number 3 is kind 1, index 3. A
// number of 0 or less gives kind 0 and index 0. A number above NSTRUCT is not caught here and
// comes back as kind 7 with an index beyond MXQDAR, so callers must keep to the range.
int ChannelPackage::structure_kind(int number, int& index) const {
    for (int kind = CHF_STRUCTURE_KINDS; kind >= 1; --kind) {
        const int before = structures_before(kind);
        if (number > before) {
            index = number - before;
            return kind;
        }
    }
    index = 0;
    return 0;
}

namespace {

constexpr float WEIR_COEFFICIENT_FLOOR = 1.0e-10f;

// The values of record 1 as read.
struct Dimensions {
    // The counts stay as read, negative ones included, until CHF1_DEFINE has tested and bounded
    // them; the echo on the listing shows these raw values.
    int segments = 0, reaches = 0, junctions = 0, branches = 0, point_sources = 0, special_boundaries = 0;
    int sections = 0, points = 0, structures = 0, links = 0, bodies = 0, recharge = 0;
};

// Where the records of the head of the file stand, for the refusals of
// their values once all of them are read.
struct HeadPlaces {
    // Each place is taken right after its record is read, since input_place is given only the
    // unit. The place of the structure maxima stays empty when ISTRUCTR is 0.
    std::string dimensions, options, structure_maxima;
};

void print_banner(const SharedData& s, int unit) {
    listing(s, "('0','CHF1 -- CHANNEL FLOW PACKAGE, VERSION 2.2 05/05/03 ','INPUT READ FROM UNIT',I3/)", unit);
}

// A fixed-column record of the head of the file: read as a line, then
// converted; a value that cannot be converted shows the line.
template <class... A>
void read_fixed_record(int unit, std::string_view format, A&&... items) {
    // The text is kept apart from the conversion so that the offending line can still be shown
    // when a field is malformed.
    std::string record;
    check_record(fio::read_line(unit, record));
    if (fio::read_from(record, format, items...) == fio::Io::Ok) return;
    console(std::string("ERROR: IN READING THE DATA FROM THE FOLLOWING LINE"));
    console(without_trailing_blanks(record));
    console(std::string("INPUT FILE READING ERROR"));
    fio::report_read_failure(fio::Io::Error);
    stop_run(EXIT_INPUT_ERROR, "channel option record");
}

void read_dimensions(const SharedData& s, int unit, Dimensions& d) {
    if (s.FREE_FORMAT_FLAG == 0) {
        // Twelve fields of ten columns each, segments in columns 1 to 10 and reaches in 11 to 20.
        // The argument order is the record layout.
        read_fixed_record(unit, "(12I10)", d.segments, d.reaches, d.junctions, d.branches, d.point_sources,
                          d.special_boundaries, d.sections, d.points, d.structures, d.links, d.bodies, d.recharge);
        return;
    }
    std::string record = read_record(unit);
    LineWords w(record, unit, s.LIST_UNIT);
    // Words are taken strictly in sequence, so this list must keep the same order as the fixed
    // form above.
    for (int* v : {&d.segments, &d.reaches, &d.junctions, &d.branches, &d.point_sources, &d.special_boundaries,
                   &d.sections, &d.points, &d.structures, &d.links, &d.bodies, &d.recharge})
        *v = w.integer();
}

// Record 2; ISCHEMEC goes to `scheme`. The free form has no viscosity
// word, and no solute-file word in flow-only runs.
void read_options(const SharedData& s, ChannelPackage& p, int& scheme) {
    if (s.FREE_FORMAT_FLAG == 0) {
        // Unlike the free form, the fixed form has ICHCBT and VISCCH in every run mode, so their
        // columns must be present in flow-only runs too.
        read_fixed_record(p.unit, "(3I10,2F10.0,I10,F10.0,4I10)", p.ICHCB, p.ICHCBT, p.IRFTYPC, p.GRAVCH, p.VISCCH,
                          scheme, p.CWEIRCH, p.IMPGCH, p.IOBKRCH, p.KRSILCH, p.IPRSMN);
        check_input_value(s, p.unit, chf1_items::ISCHEMEC, static_cast<std::int32_t>(scheme));
        return;
    }
    std::string record = read_record(p.unit);
    LineWords w(record, p.unit, s.LIST_UNIT);
    p.ICHCB = w.integer();
    // Taking this word in a flow-only run would shift the rest of the record by one: the roughness
    // law would land in ICHCBT and gravity in IRFTYPC.
    if (s.RUN_MODE != 0) p.ICHCBT = w.integer();
    p.IRFTYPC = w.integer();
    p.GRAVCH = w.real();
    scheme = w.integer();
    // Checked before the next word is read and before CHF1_DEFINE copies it to ICHFCPL, which
    // later decides whether the exchange arrays are reserved.
    check_input_value(s, p.unit, chf1_items::ISCHEMEC, static_cast<std::int32_t>(scheme));
    p.CWEIRCH = w.real();
    p.IMPGCH = w.integer();
    p.IOBKRCH = w.integer();
    p.KRSILCH = w.integer();
    p.IPRSMN = w.integer();
}

void read_structure_maxima(const SharedData& s, ChannelPackage& p) {
    // Record order. The first two size the tables and are no structure kinds; the other seven
    // follow the order of the kinds, as in structures_before.
    int* const maxima[] = {&p.MXQHIPT, &p.MXZDST, &p.MXQH,   &p.MXQH1H2, &p.MXQHUHD,
                           &p.MXQ1H1Q2H2, &p.MXSTRCH, &p.MXQT, &p.MXQDAR};
    if (s.FREE_FORMAT_FLAG == 0) {
        read_fixed_record(p.unit, "(9I10)", *maxima[0], *maxima[1], *maxima[2], *maxima[3], *maxima[4], *maxima[5],
                          *maxima[6], *maxima[7], *maxima[8]);
        return;
    }
    std::string record = read_record(p.unit);
    LineWords w(record, p.unit, s.LIST_UNIT);
    for (int* v : maxima) *v = w.integer();
}

void echo_options(const SharedData& s, const ChannelPackage& p) {
    // The scheme is printed from the shared ICHFCPL and the weir coefficient after its
    // replacement, so both must be settled before this call.
    listing(s,
            "(' GRAVITATIONAL ACCELERATION USED FOR CHF ...........  =  ',E13.7"
            "/' KINEMATIC VISCOSITY USED FOR CHF ..................  =  ',E13.7"
            "/' GROUNDWATER INTERACTION SCHEME FOR CHF (ISCHEMEC)..  =  ',I13"
            "/' WEIR DISCHARGE COEFFICIENT FOR CHF TO OLF FLOW ....  =  ',E13.7"
            "/' IMPLICIT TREATMENT OF GRADIENT TERM (IMPGCH) ........=  ',I13"
            "/' TREATMENT OF OBSTRH IN Kr TERM (IOBKRCH)  ...........=  ',I13"
            "/' TREATMENT OF DEPTH FOR Kr TERM (KRSILCH)  ...........=  ',I13"
            "/' PRESSURIZED TREATMENT OF FULL PIPES (IPRSMN).........=  ',I13)",
            p.GRAVCH, p.VISCCH, s.ICHFCPL, p.CWEIRCH, p.IMPGCH, p.IOBKRCH, p.KRSILCH, p.IPRSMN);
}

void echo_dimensions(const SharedData& s, const ChannelPackage& p, const Dimensions& d) {
    // The label MXCHN goes with the number of reaches here and MXSEG with the segments, while the
    // shared field MXCHN holds the segments. The arguments follow the labels, not the order of
    // record 1.
    listing(s,
            "(' MAXIMUM NUMBER OF CHANNEL REACHES............(MXCHN)  =  ',I10"
            "/' MAXIMUM NUMBER OF CHANNEL SEGMENTS...........(MXSEG)  =  ',I10"
            "/' MAXIMUM NUMBER OF CHANNEL JUNCTIONS..........(MXJUN)  =  ',I10"
            "/' MAXIMUM NUMBER OF POINT SOURCES/SINKS......(MXPNTLD)  =  ',I10"
            "/' MAXIMUM NUMBER OF BRANCHES AT JUNCTIONS......(MXBRN)  =  ',I10"
            "/' MAXIMUM NUMBER OF SPECIAL TYPE BOUNDARIES...(MXZDGC)  =  ',I10"
            "/' MAXIMUM NUMBER OF GENERAL SECTION TYPES....(MXSEC_T)  =  ',I10"
            "/' MAXIMUM NUMBER OF INTERPOLATION POINTS......(MXPT_T)  =  ',I10"
            "/' INDEX FOR PRESENCE OF STRUCTURES .........(ISTRUCTR)  =  ',I10"
            "/' NUMBER OF DIRECT FLOW LINKS IN MODEL........(NLINKS)  =  ',I10"
            "/' NUMBER OF SURFACE WATER BODIES TREATED......(NSBODY)  =  ',I10"
            "/' INDEX FOR APPLYING RECHARGE ONTO CHANNELS...(ICHRCH)  =  ',I10)",
            d.reaches, d.segments, d.junctions, d.point_sources, d.branches, d.special_boundaries, d.sections,
            d.points, d.structures, d.links, d.bodies, d.recharge);
    // Without structures these maxima were not read, so there is nothing to echo.
    if (p.ISTRUCTR == 0) return;
    listing(s,
            "(' MAX INTERPOLATION PTS FOR ALL STRUCTURES...(MXQHIPT)  =  ',I10"
            "/' MAXIMUM NUMBER OF BOUNDARY Q-H STRUCTURES...(MXZDST)  =  ',I10"
            "/' MAXIMUM NUMBER OF IN-STREAM Q-H STRUCTURES....(MXQH)  =  ',I10"
            "/' MAXIMUM NO. OF IN-STREAM Q-H1H2 STRUCTURES.(MXQH1H2)  =  ',I10"
            "/' MAXIMUM NO. OF IN-STREAM Q-HUHD STRUCTURES.(MXQHUHD)  =  ',I10"
            "/' MAXIMUM NO. OF Q1H1+Q2H2 STRUCTURES.....(MXQ1H1Q2H2)  =  ',I10"
            "/' MAXIMUM NO. OF CHANNEL STRUCTURES..........(MXSTRCH)  =  ',I10"
            "/' MAXIMUM NO. OF Q-T STRUCTURES.................(MXQT)  =  ',I10"
            "/' MAXIMUM NO. OF DARCY TYPE STRUCTURES........(MXQDAR)  =  ',I10)",
            p.MXQHIPT, p.MXZDST, p.MXQH, p.MXQH1H2, p.MXQHUHD, p.MXQ1H1Q2H2, p.MXSTRCH, p.MXQT, p.MXQDAR);
}

// A dimension that sizes workspace or a numbering must not be negative.
void check_not_negative(const SharedData& s, std::string_view place, const char* name, int value) {
    if (value >= 0) return;
    refuse_layout(s, place, "(A,': ',A,'(',I8,') IS LESS THAN 0')", std::string(ID), std::string(name), value);
}

// MXPT_T of record 1, then the structure maxima of their own record.
void check_dimensions(const SharedData& s, const ChannelPackage& p, const HeadPlaces& at) {
    // Runs before any storage is laid out. A negative MXPT_T would otherwise enter the
    // reservations as a factor.
    check_not_negative(s, at.dimensions, "MXPT_T", p.MXPT_T);
    const std::pair<const char*, int> maxima[] = {
        {"MXQHIPT", p.MXQHIPT}, {"MXZDST", p.MXZDST},   {"MXQH", p.MXQH},       {"MXQH1H2", p.MXQH1H2},
        {"MXQHUHD", p.MXQHUHD}, {"MXQ1H1Q2H2", p.MXQ1H1Q2H2}, {"MXSTRCH", p.MXSTRCH}, {"MXQT", p.MXQT},
        {"MXQDAR", p.MXQDAR}};
    // A negative maximum would also spoil the numbering: MXQH = -2 with MXQH1H2 = 3 would add up
    // to one structure. The allocation helpers turn negative extents into 0, so they would not
    // reveal it.
    for (const auto& [name, value] : maxima) check_not_negative(s, at.structure_maxima, name, value);
}

// Used only before the reservations, with CHF1_DEFINE returning straight after, so a run that goes
// on without channels holds no channel arrays in X.
void switch_off(SharedData& s) {
    s.iunit(slots::CHF) = 0;
    s.ICHFCPL = 0;
    s.NREACH = 0;
}

void define_units(SharedData& s, const ChannelPackage& p) {
    if (p.ICHCB != 0) {
        // The sign only selects the form of the file: ICHCB = -45 still means unit 45, opened with
        // the formatted flag set and announced as printed.
        const int u = std::abs(p.ICHCB);
        // Run mode 2 takes the budgets from an existing file; the other modes write them. This is
        // why the same unit is opened with a different prompt and direction.
        if (s.RUN_MODE == 2) {
            listing(s, "(1X,'CELL BUDGETS WILL BE READ FROM UNIT',I3/)", p.ICHCB);
            open_package_unit(s, u, "BINARY FILE TO READ CHANNEL C-B-C FLUX?", 45, "CH1", 1, p.ICHCB < 0 ? 1 : 0);
        } else {
            listing(s, "(1X,'CHANNEL CELL BUDGETS WILL BE SAVED ON UNIT',I4)", p.ICHCB);
            open_package_unit(s, u, "BINARY  FILE TO SAVE CHANNEL C-B-C FLUX ?", 45, "CH1", 0, p.ICHCB < 0 ? 1 : 0);
        }
        if (p.ICHCB < 0)
            listing(s, "(1X,'CHANNEL CELL BUDGETS WILL BE PRINTED TO OUTPUT FILE',1X,'(ICHCB =',I4,')')", p.ICHCB);
    }
    // Only a positive unit opens the solute file; a negative one counts as none, unlike ICHCB,
    // whose sign has a meaning.
    if (p.ICHCBT > 0) open_package_unit(s, p.ICHCBT, "BINARY TO SAVE CHANNEL SOLUTE C-B-C FLUX ?", 45, "TCH", 0, 0);
}

// The law of IRFTYPC on the listing; a law outside 0 to 3, or the computed
// friction factor without a viscosity, is refused at the option record.
void print_roughness_law(const SharedData& s, const ChannelPackage& p, std::string_view options_place) {
    listing(s, "(A)", std::string("     FOR CHANNEL FLOW:"));
    const char* law = nullptr;
    switch (p.IRFTYPC) {
        case 0: law = "Manning's equation will be used"; break;
        case 1: law = "Chezy's equation will be used"; break;
        case 2: law = "Darcy-Weisbach's equation will be used"; break;
        case 3: law = "Darcy-Weisbach's equation - f calculated"; break;
        default:
            // The refusal must end the run, because law is still null here and the listing below
            // builds a string from it.
            refuse_input_lines(s.LIST_UNIT, options_place,
                               "     Roughness type is undefined\n     IRFTYPC should be 0, 1, 2, or 3");
    }
    listing(s, "(5X,A)", std::string(law));
    // The computed friction factor divides by the viscosity, which the free
    // form cannot give.
    if (p.IRFTYPC == 3 && p.VISCCH <= 0.0f) {
        refuse_layout(s, options_place,
                      "(A,': IRFTYPC(',I2,') NEEDS A KINEMATIC VISCOSITY VISCCH ABOVE 0; VISCCH =',E13.5)",
                      std::string(ID), p.IRFTYPC, p.VISCCH);
    }
}

// The arrays in X in their order (see ChannelPackage).
void reserve_arrays(SharedData& s, ChannelPackage& p) {
    Workspaces& ws = s.ws;
    // Kept so that the package can report its own share of X at the end, whatever was reserved
    // before it.
    const int start = ws.X_NEXT_FREE;
    const int ld = s.MXCHN_DIM, nj = s.MXJUN_DIM, nb = s.MXBRN, np = s.MXPNTLD, nz = s.MXZDGC;
    auto reserve = [&s](const char* maximum_name, int maximum, int per_item) {
        return reserve_list_elements(s, ID, maximum_name, maximum, per_item);
    };
    // An array that is switched off takes no space but still gets an offset. Its view in
    // ChannelPackage must use the same condition to give length 0; if the two differ, the view
    // would cover elements that belong to other arrays.
    auto reserve_if = [&](bool on, const char* maximum_name, int maximum, int per_item, int otherwise) {
        return on ? reserve(maximum_name, maximum, per_item) : otherwise;
    };
    const bool computed_friction = p.IRFTYPC == 3;
    p.FRICTION_SEG_AT = reserve_if(computed_friction, "MXSEG", ld, 1, ws.X_NEXT_FREE);
    // One value for each pair of branches at each junction: 3 branches and 4 junctions take 3 * 3
    // * 4 = 36 elements.
    p.FRICTION_JUNC_AT = reserve_if(computed_friction, "MXBRN", nb * nb, nj, ws.X_NEXT_FREE);
    s.CHF_REACH_ENDS_AT = reserve("MXCHN", s.NREACH, 2);
    // X is counted in 4-byte elements, so an 8-byte value takes two. With 11 property columns a
    // segment needs 22 elements, and 100 segments need 2200.
    s.CHF_SEGPROP_AT = reserve("MXSEG", ld, 2 * CHF_SEG_COLUMNS);
    // The extra row is row 0 of the list, which runs from 0 to MXBRN: 3 branches and 5 junctions
    // take 4 * 5 = 20 elements.
    s.CHF_JUNCTION_LIST_AT = reserve("MXBRN", nb + 1, nj);
    p.IPNT_SEG_AT = reserve("MXPNTLD", np, 1);
    p.PNT_VALUES_AT = reserve("MXPNTLD", np, p.NPNTCOL);
    s.CHF_GW_CONNECT_AT = reserve("MXSEG", ld, 1);
    s.CHF_OUT_BUFFER_AT = reserve("MXSEG", ld, 1);
    p.TRANSPORT_FACE_FLOWS_AT = reserve("MXSEG", ld, 3);
    p.JUNCTION_FLOWS_AT = reserve("MXBRN", nb * nb, nj);
    // The same test on the recharge slot stands in the CHF_RECHARGE view; with recharge off,
    // offset 1 is only a placeholder.
    p.CHF_RECHARGE_AT = reserve_if(s.iunit(slots::RCH) >= 1, "MXSEG", ld, 1, 1);
    p.BC_SLOPE_AT = reserve("MXZDGC", nz, 2);
    p.BC_TYPE_AT = reserve("MXZDGC", nz, 1);
    p.BC_SEG_AT = reserve("MXZDGC", nz, 1);
    // Two elements per boundary for 8-byte values. In flow-only runs the offset falls back to
    // BC_SLOPE and the view is empty.
    p.BC_TRANSPORT_AT = reserve_if(s.RUN_MODE != 0, "MXZDGC", nz, 2, p.BC_SLOPE_AT);
    const bool bodies = p.NSBODY > 0;
    // Taken once, before the six water-body arrays, so that without bodies they all get this same
    // offset.
    const int here = ws.X_NEXT_FREE;
    p.WBODY_NPTS_AT = reserve_if(bodies, "NSBODY", p.NSBODY, 1, here);
    // The points of one body stand together, MXPT_T to a body: with 20 points, body 3 starts at
    // element 41.
    p.WBODY_DEPTH_AT = reserve_if(bodies, "MXPT_T", p.MXPT_T, p.NSBODY, here);
    p.WBODY_AREA_AT = reserve_if(bodies, "MXPT_T", p.MXPT_T, p.NSBODY, here);
    p.WBODY_PERIMETER_AT = reserve_if(bodies, "NSBODY", p.NSBODY, 1, here);
    p.WBODY_LEAKANCE_AT = reserve_if(bodies, "MXPT_T", p.MXPT_T, p.NSBODY, here);
    p.WBODY_LEAK_INDEX_AT = reserve_if(bodies, "NSBODY", p.NSBODY, 1, here);
    const bool sections = p.MXSEC_T > 0;
    p.SECTION_NPTS_AT = reserve_if(sections, "MXSEC_T", p.MXSEC_T, 1, 1);
    p.SECTION_DEPTH_AT = reserve_if(sections, "MXPT_T", p.MXPT_T, p.MXSEC_T, 1);
    p.SECTION_AREA_AT = reserve_if(sections, "MXPT_T", p.MXPT_T, p.MXSEC_T, 1);
    p.SECTION_PERIMETER_AT = reserve_if(sections, "MXPT_T", p.MXPT_T, p.MXSEC_T, 1);
    p.SECTION_TOP_WIDTH_AT = reserve_if(sections, "MXPT_T", p.MXPT_T, p.MXSEC_T, 1);
    p.SECTION_LEAKANCE_AT = reserve_if(sections, "MXPT_T", p.MXPT_T, p.MXSEC_T, 1);
    p.SECTION_LEAK_INDEX_AT = reserve_if(sections, "MXSEC_T", p.MXSEC_T, 1, 1);
    // One pair of work vectors serves both sections and water bodies, so either of them is enough
    // to reserve it. MXPT_T elements suffice because a vector holds one table at a time.
    p.SECTION_WORK_X_AT = reserve_if(sections || bodies, "MXPT_T", p.MXPT_T, 1, 1);
    p.SECTION_WORK_Y_AT = reserve_if(sections || bodies, "MXPT_T", p.MXPT_T, 1, 1);
    // Five arrays of 8-byte values make 10 elements per segment. CHF_EXCHANGE steps by 2 * LDSEG:
    // with 100 segments, array 3 starts 400 elements after the first.
    p.CHF_EXCHANGE_ARRAYS_AT = reserve_if(s.ICHFCPL == 2 || s.ICHFCPL == 3, "MXSEG", ld, 10, 1);
    p.elements_reserved = ws.X_NEXT_FREE - start;
    s.CHF_ARRAYS_RESERVED = 1;
}

template <class T>
void allocate_table(SharedData& s, const ChannelPackage& p, ChannelTable<T>& t, const char* name, int n1, int n2,
                    int n3 = 1) {
    // The bounded extents are stored because index() computes positions from them; they must match
    // the size allocated below.
    t.n1 = std::max(n1, 0);
    t.n2 = std::max(n2, 0);
    t.n3 = std::max(n3, 0);
    // Casting the first factor makes the whole product std::size_t. Extents of 2000, 2000 and 600
    // give 2.4E9 values, more than a 32-bit int can hold.
    allocate_package_array(s, t.values, static_cast<std::size_t>(t.n1) * t.n2 * t.n3, name, p.allocation_fails);
}

template <class T>
void allocate_vector(SharedData& s, const ChannelPackage& p, std::vector<T>& v, const char* name, int n) {
    allocate_package_array(s, v, ChannelPackage::count(n), name, p.allocation_fails);
}

// The tables outside X, structures first, links last.
void allocate_tables(SharedData& s, ChannelPackage& p) {
    const int mq = p.MXQHIPT;
    // Only the value 1 brings a structure number per segment; other nonzero values allocate the
    // structure tables without it.
    if (p.ISTRUCTR == 1) allocate_vector(s, p, p.ISTRUCTYP, "ISTRUCTYP", s.MXCHN_DIM);
    if (p.ISTRUCTR != 0) {
        allocate_vector(s, p, p.X_STRUCT, "X_STRUCT", mq);
        allocate_vector(s, p, p.Y_STRUCT, "Y_STRUCT", mq);
        // In this block a kind with maximum 0 keeps its tables empty, so code must test the
        // maximum before it indexes them.
        if (p.MXQH > 0) {
            allocate_vector(s, p, p.NQH, "NQH", p.MXQH);
            allocate_table(s, p, p.QHREL, "QHREL", mq, p.MXQH, 2);
        }
        if (p.MXZDST > 0) {
            allocate_vector(s, p, p.NIPTSBC, "NIPTSBC", p.MXZDST);
            allocate_table(s, p, p.BCQHR, "BCQHR", mq, p.MXZDST, 2);
        }
        if (p.MXQH1H2 > 0) {
            allocate_table(s, p, p.NQH1H2, "NQH1H2", p.MXQH1H2, 2);
            allocate_table(s, p, p.H1H2PTS, "H1H2PTS", mq, p.MXQH1H2, 2);
            // A discharge for each pair of heads, so the size grows with the square of MXQHIPT: 10
            // points and 4 structures take 400 values.
            allocate_table(s, p, p.QH12, "QH12", mq, mq, p.MXQH1H2);
        }
        if (p.MXQHUHD > 0) {
            allocate_table(s, p, p.NQHUHD, "NQHUHD", p.MXQHUHD, 2);
            allocate_table(s, p, p.HUHDPTS, "HUHDPTS", mq, p.MXQHUHD, 2);
            allocate_table(s, p, p.QHUD, "QHUD", mq, mq, p.MXQHUHD);
        }
        if (p.MXQ1H1Q2H2 > 0) {
            allocate_table(s, p, p.NQ1H1Q2H2, "NQ1H1Q2H2", p.MXQ1H1Q2H2, 2);
            allocate_table(s, p, p.Q1H1REL, "Q1H1REL", mq, p.MXQ1H1Q2H2, 2);
            allocate_table(s, p, p.Q2H2REL, "Q2H2REL", mq, p.MXQ1H1Q2H2, 2);
        }
        // Two rows per structure, one for each side: structure 3 has rows 5 and 6.
        if (p.MXSTRCH > 0) allocate_table(s, p, p.STRCHNL, "STRCHNL", 2 * p.MXSTRCH, CHF_SEG_COLUMNS);
        if (p.MXQT > 0) {
            allocate_vector(s, p, p.NQT, "NQT", p.MXQT);
            // The third layer holds the concentration and exists only in transport runs.
            allocate_table(s, p, p.QT, "QT", mq, p.MXQT, s.RUN_MODE != 0 ? 3 : 2);
        }
        if (p.MXQDAR > 0) allocate_vector(s, p, p.QDAR, "QDAR", p.MXQDAR);
    }
    if (s.NLINKS > 0) {
        allocate_vector(s, p, s.ILINKS, "ILINKS", 3 * s.NLINKS);
        if (s.RUN_MODE > 0) allocate_table(s, p, p.QLINKS, "QLINKS", s.NLINKS, 3);
    }
    // Allocated with or without structures, since it has an entry for each special boundary of any
    // type.
    allocate_vector(s, p, p.BC_QH_TABLE, "BC_QH_TABLE", s.MXZDGC);
}

}  // namespace

void CHF1_DEFINE(SharedData& s, ChannelPackage& p) {
    p.unit = s.iunit(slots::CHF);
    p.CHF_UPSTREAM_FLAG = 1;
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, "CHANNEL FLOW ROUTING (CHF) PACKAGE INPUT", 45, "CHF", 1, 1);
    // The first record is a title, copied to the listing. It must be consumed here, or the
    // dimensions would be read from it.
    check_listing_write(fio::write_line(s.LIST_UNIT, read_record(p.unit)));

    Dimensions d;
    HeadPlaces at;
    read_dimensions(s, p.unit, d);
    at.dimensions = input_place(p.unit);
    p.MXSEC_T = d.sections;
    p.MXPT_T = d.points;
    p.ISTRUCTR = d.structures;
    p.NSBODY = d.bodies;
    s.NLINKS = d.links;
    s.ICHRCH = d.recharge;
    int scheme = 0;
    read_options(s, p, scheme);
    at.options = input_place(p.unit);
    // Must precede echo_options and reserve_arrays, which both read the shared field.
    s.ICHFCPL = scheme;
    if (p.ISTRUCTR != 0) {
        read_structure_maxima(s, p);
        at.structure_maxima = input_place(p.unit);
    } else {
        p.MXZDST = p.MXQH = p.MXQH1H2 = p.MXQHUHD = p.MXQ1H1Q2H2 = p.MXSTRCH = p.MXQT = p.MXQDAR = 0;
    }
    if (s.NLINKS > 0 && p.ISTRUCTR == 0) {
        refuse_input_lines(s.LIST_UNIT, at.dimensions, " NEED STRUCTURES TO QUANTIFY THE LINKS\n SET ISTRUCTR . GT. 0");
    }
    // One kind past the last adds up all seven maxima: 3 Q-H and 2 Darcy structures alone give
    // NSTRUCT = 5.
    p.NSTRUCT = p.structures_before(CHF_STRUCTURE_KINDS + 1);
    // Zero and negative coefficients also become 1.0, and the echo then shows the value in use.
    if (p.CWEIRCH <= WEIR_COEFFICIENT_FLOOR) p.CWEIRCH = 1.0f;
    echo_options(s, p);

    if (d.reaches < 1) {
        console_text(" ERROR: MAXIMUM NUMBER OF CHANNELS IS ZERO.");
        console_text(" ERROR: NO OPEN CHANNEL FLOW WILL BE SIMULATED ");
        switch_off(s);
        return;
    }
    // Each reach is a chain of at least one segment, so 8 reaches cannot be formed from 5
    // segments. Equal counts pass.
    if (d.segments < d.reaches) {
        console_text(" ERROR: MAXIMUM NUMBER OF SEGMENTS IS LESS THAN MAXIMUM NUMBER OF CHANNELS.");
        console_text(" ERROR: NO OPEN CHANNEL FLOW WILL BE SIMULATED ");
        switch_off(s);
        return;
    }
    echo_dimensions(s, p, d);

    s.NREACH = d.reaches;
    // From here on MXCHN counts segments, the channel nodes of the global system, not reaches.
    s.MXCHN = d.segments;
    s.MXCHN_DIM = std::max(d.segments, 1);
    s.MXJUN = d.junctions;
    // A network without junctions keeps MXJUN = 0 but gets an extent of 1, so the junction arrays
    // still have one column.
    s.MXJUN_DIM = std::max(d.junctions, 1);
    // A negative count becomes 1 while 0 stays 0; the special boundaries below differ, as a
    // negative count becomes 0 there.
    s.MXBRN = d.branches < 0 ? 1 : d.branches;
    s.MXPNTLD = d.point_sources < 0 ? 1 : d.point_sources;
    s.MXZDGC = std::max(d.special_boundaries, 0);
    // With 3 species there are 5 columns: flux, transport flow and three concentrations, so
    // species n stands in column n + 2.
    p.NPNTCOL = s.RUN_MODE != 0 ? s.NSPECI + 2 : 1;
    check_dimensions(s, p, at);

    define_units(s, p);
    print_roughness_law(s, p, at.options);
    reserve_arrays(s, p);
    if (p.ISTRUCTR == 0) p.MXQHIPT = 0;
    allocate_tables(s, p);
    listing(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR CHANNEL FLOW')", p.elements_reserved);
    // X_NEXT_FREE is the 1-based position of the next free element, so the number in use is one
    // less. It covers all reservations so far, not only those of this package.
    listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);

    // Transport reads the channel face flows at the basic model's offset:
    // from here on that is the channel package's own array, which the
    // channel budget fills.
    if (s.RUN_MODE != 0) s.FACE_FLOW_CHF_AT = p.TRANSPORT_FACE_FLOWS_AT;
}

}  // namespace pelorin
