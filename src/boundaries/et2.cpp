/*
 * Takes water from at most one cell of each vertical column, at a rate that falls with depth along
 * a piecewise-linear curve. The define routine reads and checks the option line, then reserves the
 * arrays and keeps only their offsets in the package; the views turn these into arrays of the
 * shared workspaces, so they are of use only after the reservation. Each stress period refills an
 * array or keeps its earlier values, as the period flags say. The formulate and budget routines
 * share one cell loop and one flow function, so equations and budget follow the same curve, with
 * maximum rates handed in by the caller.
 */
#include "boundaries/et2.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/areal_columns.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

constexpr int OPTION_LINE_LENGTH = 200;
// The step is absolute and does not scale with the extinction depth. It needs 8-byte heads: near a
// head of 1000, neighbouring 4-byte values lie about 6e-5 apart, and adding this step would be
// lost.
constexpr double HEAD_STEP = static_cast<double>(1.0e-5f);  // absolute head step of the slope
const char* const SEGMENTS_LABEL = "     ET SEGMENTS";

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

std::size_t area(const SharedData& s) { return static_cast<std::size_t>(s.NCOL * s.NROW); }

// Comment lines ahead of the option line are skipped. The eight integers are positional, so the
// order of the assignments below is the input format, and a new item has to go at the end to keep
// existing input files readable.
void read_option_line(SharedData& s, EtSegmentsPackage& p) {
    std::string line;
    UTIL_READ_LINE_SKIP_COMMENTS(p.unit, s.LIST_UNIT, line, OPTION_LINE_LENGTH);
    std::array<std::int32_t, 8> v{};
    if (s.FREE_FORMAT_FLAG != 0) {
        LineWords words(line, p.unit, s.LIST_UNIT);
        for (std::int32_t& x : v) x = words.integer();
    } else {
        // Eight fields of ten columns take the first 80 characters of the line, so fixed-format
        // values must stay in their own columns.
        fio::check_read(fio::read_from(line, "(8I10)", std::span<std::int32_t>(v)));
    }
    p.ET2_OPTION = v[0];
    p.ET2_CBC_UNIT = v[1];
    p.NPETS = v[2];
    p.ET2_SEGMENT_COUNT = v[3];
    p.ET2_ZONE_COUNT = v[4];
    p.IFRACETS = v[5];
    p.ET2_MASS_FLUX_UNIT = v[6];
    p.ICCET2 = v[7];
}

// The domain check comes before the switch and stops the run for a code other than 1, 2 or 3, so
// the later routines can rely on a valid option.
void print_option(const SharedData& s, int option, std::string_view place) {
    if (!in_domain(et2_items::ET2_OPTION.accepts, option))
        refuse_layout(s, place, "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')");
    switch (option) {
        case 1: list(s, "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')"); break;
        case 2: list(s, "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')"); break;
        case 3:
            list(s, "(1X,'OPTION 3 -- EVAPOTRANSPIRATION FROM HIGHEST ACTIVE ','LAYER IN EACH VERTICAL COLUMN')");
            break;
        default: break;
    }
}

// A unit number of 0 or less switches that output off. With RUN_MODE 2 the flow file is opened to
// be read, with other modes to be written; the mass flux file matters to transport runs alone.
void define_units(SharedData& s, const EtSegmentsPackage& p) {
    if (p.ET2_CBC_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", p.ET2_CBC_UNIT);
        if (s.RUN_MODE == 2)
            areal_open_unit(s, p.ET2_CBC_UNIT, "BINARY FILE NAME TO READ ETS C-B-C FLO TERMS?", "CEZ", 1, 0);
        else
            areal_open_unit(s, p.ET2_CBC_UNIT, "BINARY FILE NAME TO SAVE ETS C-B-C FLO TERMS?", "CEZ", 0, 0);
    }
    if (s.RUN_MODE != 0 && p.ET2_MASS_FLUX_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLUX TERMS WILL BE RECORDED ON UNIT',I3)", p.ET2_MASS_FLUX_UNIT);
        areal_open_unit(s, p.ET2_MASS_FLUX_UNIT, "BINARY FILE TO SAVE \"ETS\" C-B-C MASS FLUXES ?", "TE2", 0, 0);
    }
}

// A count below 1 stops the run here, before reserve_arrays sizes PXDP and PETM from it. One
// segment is the plain linear function and needs no end points.
void print_segments(const SharedData& s, int segments, std::string_view place) {
    if (!in_domain(et2_items::ET2_SEGMENT_COUNT.accepts, segments))
        refuse_layout(s, place,
                      "(' ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT',/' LEAST ONE SEGMENT -- STOP "
                      "EXECUTION (GWF1ETS1ALP)')");
    if (segments >= 2)
        list(s, "(1X,I5,' SEGMENTS DEFINE EVAPOTRANSPIRATION RATE FUNCTION')", segments);
    else
        list(s, "(' EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR')");
}

// Stores the offset of each array. The order of the calls fixes the layout of X, and the
// conditions must stay the same as those in the views below, or a view would cover elements that
// were not reserved for it.
void reserve_arrays(SharedData& s, EtSegmentsPackage& p) {
    Workspaces& ws = s.ws;
    const int n = s.NCOL * s.NROW;
    // An array that is switched off gets the next free offset without moving it, so the following
    // reservation starts at the same element. Its view has length 0.
    auto reserve_if = [&ws](bool on, int count) { return on ? ws.reserve_x(count) : ws.X_NEXT_FREE; };
    const bool zones = p.ET2_ZONE_COUNT > 0;
    const bool transport = s.RUN_MODE != 0;
    const bool segments = p.ET2_SEGMENT_COUNT >= 2;
    p.ETSR_AT = ws.reserve_x(n);
    p.ETSX_AT = ws.reserve_x(n);
    p.ETSS_AT = ws.reserve_x(n);
    // One plane per inner end point: with 50 columns in the grid and 3 segments, PXDP and PETM
    // take 100 elements each. The last end point, at full depth and zero rate, is implied and not
    // stored.
    p.PXDP_AT = segments ? ws.reserve_x(n * (p.ET2_SEGMENT_COUNT - 1)) : 1;
    p.PETM_AT = segments ? ws.reserve_x(n * (p.ET2_SEGMENT_COUNT - 1)) : 1;
    // Reserved under every option, because option 3 has no layer input but still writes the layers
    // here for the compact budget record.
    p.IETS_AT = ws.reserve_ir(n);
    p.ET2_ZONE_INDEX_AT = reserve_if(zones, n);
    p.ZNETS_AT = reserve_if(zones, p.ET2_ZONE_COUNT);
    p.CROPCET2_AT = reserve_if(p.ICCET2 > 0, n);
    // Flow-only runs point at BUFF without owning it. The view is then empty, so nothing is
    // written there through it.
    p.ET2_MASS_FLUX_AT = transport ? ws.reserve_x(n) : s.BUFF_AT;
    p.ET2_SPECIES_FRACTION_AT = reserve_if(transport && p.IFRACETS != 0, s.NSPECI);
    list(s, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY ETS')", n);
}

// A negative flag keeps the array of the previous stress period, while 0 or more reads a new one.
// The segment flag governs PXDP and PETM together.
void read_flags(SharedData& s, EtSegmentsPackage& p) {
    std::array<std::int32_t, 6> v{};
    if (s.FREE_FORMAT_FLAG != 0)
        fio::check_read(fio::read_list(p.unit, std::span<std::int32_t>(v)));
    else
        fio::check_read(fio::read(p.unit, "(6I10)", std::span<std::int32_t>(v)));
    p.ET2_SURFACE_READ_FLAG = v[0];
    p.ET2_RATE_READ_FLAG = v[1];
    p.ET2_DEPTH_READ_FLAG = v[2];
    p.ET2_LAYER_READ_FLAG = v[3];
    p.ET2_SEGMENT_READ_FLAG = v[4];
    p.ET2_CROP_READ_FLAG = v[5];
}

// One array of the package; with an item, its values are checked.
void read_real(SharedData& s, const EtSegmentsPackage& p, View<float> values, const char* title,
               const InputItem* item = nullptr) {
    // The values are checked as they stand in the input, before a caller shifts or converts them,
    // so the limits of an item apply to input units.
    UTIL_READ_REAL_ARRAY_2D(s, span_of(values), title, s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    if (item != nullptr) check_input_array(s, *item, 0, span_of(values), s.NROW, s.NCOL);
}

// Leaves ETSR either as volumetric rates ready for et2_flow or, with zones, as zeros together with
// a new zone index. Reusing returns first, so rates converted in an earlier period are not
// converted again.
void read_rates(SharedData& s, EtSegmentsPackage& p, std::string_view flags_place) {
    if (p.ET2_RATE_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING ETSR FROM LAST STRESS PERIOD')");
        return;
    }
    // Parameters and newly read rates exclude each other. The message names the place of the flags
    // record, which the caller noted before more input was read.
    if (p.NPETS != 0) refuse_layout(s, flags_place, "(' Zones not available. Set NPETS=0')");
    const View<float> etsr = p.ETSR(s);
    if (p.ET2_ZONE_COUNT > 0) {
        const View<std::int32_t> index = p.ET2_ZONE_INDEX(s);
        UTIL_READ_INT_ARRAY_2D(s, span_of(index), "    ETS ZONE INDEX ARRAY", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        // Index 0 is accepted besides the zones 1 to ET2_ZONE_COUNT; anything else would point
        // outside the zonal values.
        areal_check_column_values(s, index, "ET2", "ETS ZONE INDEX", 0, p.ET2_ZONE_COUNT, "ET2_ZONE_COUNT");
        // The zonal rates come from the time series, so the rates of an earlier period must not
        // linger here.
        std::fill(etsr.begin(), etsr.end(), 0.0f);
        return;
    }
    read_real(s, p, etsr, " EVAPOTRANS. RATE (ETSR)", &et2_items::RATE);
    // The check above has to come first: it judges the rate per unit area as given, and this call
    // replaces the values in place.
    areal_to_volumetric(s, etsr);
}

// The input alternates by end point: PXDP and then PETM for the first, then the same pair for the
// second, and so on. A single segment has no inner end points and reads nothing, whatever the flag
// says.
void read_segments(SharedData& s, EtSegmentsPackage& p) {
    if (p.ET2_SEGMENT_COUNT < 2) return;
    if (p.ET2_SEGMENT_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING PXDP AND PETM FROM LAST STRESS PERIOD')");
        return;
    }
    const std::size_t n = area(s);
    const View<float> pxdp = p.PXDP(s), petm = p.PETM(s);
    for (int k = 1; k < p.ET2_SEGMENT_COUNT; ++k) {
        list(s, "(1X,/1X,' PXDP AND PETM ARRAYS FOR INTERSECTION ',I4,' OF HEAD/ET RELATION:')", k);
        // Plane k starts (k - 1) n elements into the array: with n = 50 the second end point fills
        // elements 51 to 100, counted from 1.
        const std::size_t at = static_cast<std::size_t>(k - 1) * n;
        read_real(s, p, View<float>(pxdp.data() + at, n), "EXTINCT. DEP. PROPORTION", &et2_items::DEPTH_PROPORTION);
        read_real(s, p, View<float>(petm.data() + at, n), "      ET RATE PROPORTION", &et2_items::RATE_PROPORTION);
    }
}

// The cells that take part, with their column and the column's proportions
// gathered into `pxdp` and `petm`.
template <class F>
void for_each_et_cell(SharedData& s, EtSegmentsPackage& p, F&& f) {
    const View<std::int32_t> layers = p.IETS(s);
    const std::size_t n = area(s);
    // With one segment this is 0 and the callback gets empty spans, which et2_flow does not touch
    // in that case. The lower bound keeps a count of 0 from becoming a huge unsigned size.
    const std::size_t inner = static_cast<std::size_t>(std::max(p.ET2_SEGMENT_COUNT - 1, 0));
    const View<float> all_pxdp = p.PXDP(s), all_petm = p.PETM(s);
    // The two buffers are filled anew for each cell, so a callback may use its spans during the
    // call but must not keep them.
    std::vector<float> pxdp(inner), petm(inner);
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int node = areal_et_node(s, p.ET2_OPTION, layers, i, j);
            // Node 0 means that the column has no cell to take water from.
            if (node == 0) continue;
            const auto c = static_cast<std::size_t>(areal_column(s, i, j));
            for (std::size_t k = 0; k < inner; ++k) {
                // Gathers values that lie a whole plane apart: with n = 50 and column 7, the end
                // points come from elements 7, 57, 107 and so on.
                pxdp[k] = all_pxdp(k * n + c);
                petm[k] = all_petm(k * n + c);
            }
            f(node, c, std::span<const float>(pxdp), std::span<const float>(petm));
        }
    }
}

// Option 3: the layer of every column's ET cell into IETS, so that the
// compact record names the cells that lost water.
void fill_et_layers(SharedData& s, EtSegmentsPackage& p) {
    // With option 3 IETS holds no input, so overwriting it loses nothing. With option 2 it holds
    // the layers that were read and must be left alone.
    if (p.ET2_OPTION != 3) return;
    const View<std::int32_t> iets = p.IETS(s);
    for (int i = 1; i <= s.NROW; ++i)
        for (int j = 1; j <= s.NCOL; ++j)
            iets(static_cast<std::size_t>(areal_column(s, i, j))) = areal_et_layer(s, 3, iets, i, j);
}

}  // namespace

// ---------------------------------------------------------------- views

View<float> EtSegmentsPackage::ETSR(SharedData& s) const { return s.ws.x_real(ETSR_AT, area(s)); }
View<float> EtSegmentsPackage::ETSX(SharedData& s) const { return s.ws.x_real(ETSX_AT, area(s)); }
View<float> EtSegmentsPackage::ETSS(SharedData& s) const { return s.ws.x_real(ETSS_AT, area(s)); }
// The length repeats the condition of reserve_arrays. With fewer than two segments the offset is
// only a placeholder, and the zero length keeps the view off the element it names.
View<float> EtSegmentsPackage::PXDP(SharedData& s) const {
    return s.ws.x_real(PXDP_AT, ET2_SEGMENT_COUNT >= 2 ? area(s) * static_cast<std::size_t>(ET2_SEGMENT_COUNT - 1) : 0);
}
View<float> EtSegmentsPackage::PETM(SharedData& s) const {
    return s.ws.x_real(PETM_AT, ET2_SEGMENT_COUNT >= 2 ? area(s) * static_cast<std::size_t>(ET2_SEGMENT_COUNT - 1) : 0);
}
View<std::int32_t> EtSegmentsPackage::IETS(SharedData& s) const { return s.ws.ir(IETS_AT, area(s)); }
View<std::int32_t> EtSegmentsPackage::ET2_ZONE_INDEX(SharedData& s) const {
    return s.ws.x_int(ET2_ZONE_INDEX_AT, ET2_ZONE_COUNT > 0 ? area(s) : 0);
}
View<float> EtSegmentsPackage::ZNETS(SharedData& s) const {
    return s.ws.x_real(ZNETS_AT, static_cast<std::size_t>(std::max(ET2_ZONE_COUNT, 0)));
}
View<float> EtSegmentsPackage::CROPCET2(SharedData& s) const {
    return s.ws.x_real(CROPCET2_AT, ICCET2 > 0 ? area(s) : 0);
}
View<float> EtSegmentsPackage::ET2_MASS_FLUX(SharedData& s) const {
    return s.ws.x_real(ET2_MASS_FLUX_AT, s.RUN_MODE != 0 ? area(s) : 0);
}
View<float> EtSegmentsPackage::ET2_SPECIES_FRACTION(SharedData& s) const {
    return s.ws.x_real(ET2_SPECIES_FRACTION_AT,
                       s.RUN_MODE != 0 && IFRACETS != 0 ? static_cast<std::size_t>(s.NSPECI) : 0);
}

// ---------------------------------------------------------------- life cycle

double et2_flow(float r, float top, float depth, double h, int segments, std::span<const float> pxdp,
                std::span<const float> petm) {
    // Works with the depth d of the head below the surface. For r = 10, top = 100 and depth = 5, a
    // single segment gives -10 at a head of 100 or more, -6 at 98 and 0 at 95 or below.
    const double rate = static_cast<double>(r), s = static_cast<double>(top), x = static_cast<double>(depth);
    if (h >= s) return -rate;
    const double d = s - h;
    // Written as a negated comparison so that a head that is not a number also ends here with no
    // flow. Past this line x > d > 0, so a zero extinction depth never reaches the divisions.
    if (!(x > d)) return 0.0;
    if (segments <= 1) return -rate * (1.0 - d / x);
    // Example with r = 10, top = 100, depth = 5 and one inner point (0.4, 0.25): the rate falls
    // from 10 to 2.5 over the first 2 units of depth and to 0 over the other 3. At a head of 99
    // the first segment gives -6.25; at 97 the second gives about -1.67.
    double n = 0.0, m = 1.0;  // the previous end point, as proportions of depth and rate
    for (int k = 1; k <= segments; ++k) {
        const bool last = k == segments;
        const double pk = last ? 1.0 : static_cast<double>(pxdp[static_cast<std::size_t>(k - 1)]);
        const double ek = last ? 0.0 : static_cast<double>(petm[static_cast<std::size_t>(k - 1)]);
        // Takes the first segment whose lower end reaches d. The segments before it ended above d,
        // so pk > n and the divisor below is positive, even where end points repeat. The last
        // segment ends at the full depth, which exceeds d.
        if (pk * x >= d || last) {
            // The slope is dQ/dh within the segment, negative where the rate falls with depth. The
            // next line is the straight line through the segment's upper end, where the head is s
            // - x n and the flow is -m r.
            const double slope = -(m - ek) * rate / ((pk - n) * x);
            return slope * h - (s - x * n) * slope - m * rate;
        }
        n = pk;
        m = ek;
    }
    return 0.0;
}

// Order matters here: the option line supplies the units, counts and switches for the steps after
// it, and both checks that can stop the run precede the reservation.
void GWF1ETS1ALP(SharedData& s, EtSegmentsPackage& p) {
    p.unit = s.iunit(slots::ET2);
    list(s, "(1X,/1X,'ET2 -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, VERSION 1,',' 5/2/2000',/9X,'INPUT READ FROM UNIT ',I4)",
         p.unit);
    p.ICCET2 = 0;
    areal_open_unit(s, p.unit, "INPUT FOR EVAPOTRANSPIRATION SEGMENTS (ET2)", "ET2", 1, 1);
    read_option_line(s, p);
    if (s.RUN_MODE != 0) {
        list(s, "(1X,/10X,'TRANSPORT MASS REMOVAL INDEX ..(IFRACETS) = ',I10)", p.IFRACETS);
        list(s, "(1X,/10X,'CELL-BY-CELL MASS FLUXS WILL BE SAVED ON UNIT ',I4)", p.ET2_MASS_FLUX_UNIT);
    }
    list(s, "(1X,/10X,'FLAG FOR READING CROP COEFF......(ICCET2) = ',I10)", p.ICCET2);
    if (p.ET2_ZONE_COUNT > 0)
        list(s, "(' ETSR (MAX ET FLUX) INPUT ZONALLY, IN TIME-SERIES ',"
                "' TABLE MAXIMUM NUMBER OF ZONES OF ETSR IN SIMULATION IS ',I10)",
             p.ET2_ZONE_COUNT);
    // Noted right after the option line, so that the refusals below name the place of that line.
    const std::string place = input_place(p.unit);
    print_option(s, p.ET2_OPTION, place);
    define_units(s, p);
    std::string unused;
    UTIL_PARAM_COUNT_ARRAY(-1, s.LIST_UNIT, unused, p.NPETS);
    print_segments(s, p.ET2_SEGMENT_COUNT, place);
    reserve_arrays(s, p);
    // Tells the rest of the program through the shared data that ETSR is to be built from the
    // zonal time series.
    s.ETS_SERIES_SWITCH = p.ET2_ZONE_COUNT > 0 ? 1 : 0;
}

// The species fractions stand ahead of the parameter definitions in the input, so the two readings
// cannot be swapped. A parameter is read in full before its type is checked.
void ET2_READ_PARAMETERS(SharedData& s, EtSegmentsPackage& p, int print_flag) {
    list(s, "(1X,/1X,'ET2  -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, ',' 9/1/87',' INPUT READ FROM UNIT',I3)", p.unit);
    if (p.IFRACETS == 1)
        areal_read_species_fractions(s, p.unit, "FRACTION OF SPECIES MASS REMOVED ALONG WITH ETS", 47,
                                     p.ET2_SPECIES_FRACTION(s), &et2_items::SPECIES_FRACTION);
    if (print_flag == 1) list(s, "(1X,/1X,/1X,I5,' Evapotranspiration segments parameters')", p.NPETS);
    for (int k = 1; k <= p.NPETS; ++k) {
        int number = 0;
        std::string type;
        // The instance counter lives in the package, so numbering carries on from one parameter to
        // the next instead of starting again for each.
        UPARARRRP(p.unit, s.LIST_UNIT, number, 0, type, print_flag, 0, p.next_instance_slot);
        if (without_trailing_blanks(type) != "ETS")
            refuse_layout(s, input_place(p.unit), "(1X,'Parameter type must be ETS')");
    }
}

// The blocks follow the order of the input file. An array skipped by its flag or by an option must
// have no data in the file, or the next array would read that data as its own.
void ET2_READ_PERIOD(SharedData& s, EtSegmentsPackage& p) {
    list(s, "('0','ET2  -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, ','VERSION 2.3, 5/05/05 INPUT READ FROM UNIT',I3,/)",
         p.unit);
    read_flags(s, p);
    const std::string flags_place = input_place(p.unit);
    if (p.ET2_SURFACE_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING ETSS FROM LAST STRESS PERIOD')");
    } else {
        const View<float> etss = p.ETSS(s);
        read_real(s, p, etss, "       ET SURFACE (ETSS)");
        // Surfaces are shifted by the same datum as the heads they are compared with. This belongs
        // to the reading branch alone; on reuse the shift would be applied a second time.
        for (float& v : etss) v -= s.DATUM_ADJUSTMENT;
    }
    read_rates(s, p, flags_place);
    if (p.ET2_DEPTH_READ_FLAG < 0)
        list(s, "(1X,/1X,'REUSING ETSX FROM LAST STRESS PERIOD')");
    else
        read_real(s, p, p.ETSX(s), " EXTINCTION DEPTH (ETSX)", &et2_items::EXTINCTION_DEPTH);
    // The layer flag counts for option 2 only; with the other options a layer array in the input
    // would not be consumed.
    if (p.ET2_OPTION == 2) {
        if (p.ET2_LAYER_READ_FLAG < 0) {
            list(s, "(1X,/1X,'REUSING IETS FROM LAST STRESS PERIOD')");
        } else {
            const View<std::int32_t> iets = p.IETS(s);
            UTIL_READ_INT_ARRAY_2D(s, span_of(iets), "   ET LAYER INDEX (IETS)", s.NROW, s.NCOL, 0, p.unit,
                                   s.LIST_UNIT);
            areal_check_column_values(s, iets, "ET2", "ET LAYER INDEX IETS", 1, s.NLAY, "NLAY");
        }
    }
    read_segments(s, p);
    if (p.ICCET2 > 0) {
        if (p.ET2_CROP_READ_FLAG < 0)
            list(s, "(1X,/1X,'REUSING CROPCET2 FROM LAST STRESS PERIOD')");
        else
            read_real(s, p, p.CROPCET2(s), "    CROP COEFFICIENT ET2", &et2_items::CROP_COEFFICIENT);
    }
}

// Replaces the flow curve by its tangent at the current head, so that the solver sees a flow that
// responds to head. For r = 10, top = 100, depth = 5, one segment and h = 98: q1 = -6 and d = -2,
// so HDIAG gains -2 and RHS gains -196 + 6 = -190.
void ET2_FORMULATE(SharedData& s, EtSegmentsPackage& p, View<float> rate) {
    const DoubleView hnew = s.HNEW();
    const View<float> etsx = p.ETSX(s), etss = p.ETSS(s);
    const View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    for_each_et_cell(s, p, [&](int n, std::size_t c, std::span<const float> pxdp, std::span<const float> petm) {
        const auto k = static_cast<std::size_t>(n);
        const double h = hnew.get(k);
        auto q = [&](double x) { return et2_flow(rate(c), etss(c), etsx(c), x, p.ET2_SEGMENT_COUNT, pxdp, petm); };
        const double q1 = q(h);
        // A forward difference. Above the surface both flows are -r, so d is 0 and the whole rate
        // goes to RHS; well below the extinction depth both are 0 and nothing is added.
        const float d = static_cast<float>((q(h + HEAD_STEP) - q1) / HEAD_STEP);
        hdiag(k) += d;
        // Uses the rounded d that went into HDIAG, so that both terms together still give q1 at
        // the head h.
        rhs(k) += static_cast<float>(static_cast<double>(d) * h - q1);
    });
}

// The nodal balance, BUFF and, for RUN_MODE 1, the mass flux array are filled whatever output_flag
// is; the flag governs only the record and the budget entry.
void ET2_BUDGET(SharedData& s, EtSegmentsPackage& p, View<float> rate, int output_flag) {
    const View<float> buff = s.BUFF();
    // Cells without evapotranspiration are not visited below, so without this they would show
    // whatever another user left in the shared buffer.
    std::fill(buff.begin(), buff.end(), 0.0f);
    const int mode = p.ET2_CBC_UNIT < 1 ? 0 : s.ICBCFL;
    const bool transport = s.RUN_MODE == 1;
    const View<float> mass_flux = p.ET2_MASS_FLUX(s);
    const DoubleView hnew = s.HNEW();
    const View<float> etsx = p.ETSX(s), etss = p.ETSS(s);
    double out = 0.0;
    for_each_et_cell(s, p, [&](int n, std::size_t c, std::span<const float> pxdp, std::span<const float> petm) {
        const double q = et2_flow(rate(c), etss(c), etsx(c), hnew.get(static_cast<std::size_t>(n)),
                                  p.ET2_SEGMENT_COUNT, pxdp, petm);
        buff(static_cast<std::size_t>(n)) = static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, n, q);
        // Flows out of the aquifer are negative, while the budget entry wants the outflow as a
        // positive total.
        out -= q;
        if (transport) mass_flux(c) = static_cast<float>(q);
    });
    if (output_flag == 0) return;
    const std::span<const float> values(buff.data(), buff.size());
    if (mode == 1)
        UBUDSV(s, s.KSTP, s.KPER, SEGMENTS_LABEL, p.ET2_CBC_UNIT, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM,
               s.TOTIM);
    if (mode == 2) {
        // Must come before the record is written, because the compact form stores one value per
        // column and relies on IETS for the layer.
        fill_et_layers(s, p);
        const View<std::int32_t> iets = p.IETS(s);
        UBDSV3(s.KSTP, s.KPER, SEGMENTS_LABEL, p.ET2_CBC_UNIT, values, std::span<const std::int32_t>(iets.data(), iets.size()),
               p.ET2_OPTION, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.DELT, s.PERTIM, s.TOTIM);
    }
    BUDGET_ADD_TERM(s, SEGMENTS_LABEL, 0.0, out);
}

}  // namespace pelorin
