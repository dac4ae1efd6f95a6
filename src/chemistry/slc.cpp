// Salt-chemistry input and the chemistry step's seam.
#include "chemistry/slc.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "basic/slots.hpp"
#include "transport/tra1.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// Reads the salt-chemistry input, sizes the arrays that go with it, and passes each chemistry step
// on to a replaceable function. SLC_ALLOCATE must run first: it resets the package, settles the
// iteration limits and species counts, and only then allocates, because those numbers set the
// array sizes. SLC_READ_PERIOD refills four of these arrays from the same unit, so the file is
// consumed strictly in the order of the read calls. SLC_CHEMISTRY_HOOK sends its arguments to
// whatever step slc_chemistry_step() holds at that moment. Results also reach the rest of the
// model through SharedData (NIMSPCSU, hphi3, SLC_ACTIVE) and the transport's limits.
const std::array<std::string_view, SLC_MAX_IMMOBILE> SLC_IMMOBILE_LABELS = {
    "SORBED CA               ", "SORBED MG               ", "SORBED NA               ", "SORBED K                ",
    "CALCITE                 ", "GYPSUM                  ", "DOLOMITE                ", "HYDROMAGNESITE          ",
    "NESQUEHONITE            ", "SEPIOLITE               "};

namespace slc_detail {

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// Sizes one array, or stops with "allocating <name> failed".
template <class T>
void allocate(const SharedData& s, std::vector<T>& v, long long count, T value, const char* name) {
    try {
        // Cast to size_t, a negative count would become a huge size and assign would throw
        // std::length_error, which the handler below does not catch. Throwing bad_alloc here leads
        // to the same message and stop.
        if (count < 0) throw std::bad_alloc();
        v.assign(static_cast<std::size_t>(count), value);
    } catch (const std::bad_alloc&) {
        const std::string text = std::string("allocating ") + name + " failed";
        list(s, "(1X,A)", text);
        stop_run(EXIT_INPUT_ERROR, text);
    }
}

template <class... A>
void read_free(int unit, A&... items) {
    fio::check_read(fio::read(unit, "*", items...));
}

// The soil parameters in their input order, with the slot each fills.
struct SoilParameter {
    std::string_view label;
    int slot;
    // Refers to a namespace-scope constant, which lives for the whole run, so the constexpr table
    // can hold the reference.
    const InputItem& item;
};
// Row order is file order, while slot is the 1-based block of ChPar3 that receives the values. CEC
// is read second but fills slot 4. Slots 2 and 3 have no row here and keep the 0 they were
// allocated with.
constexpr SoilParameter SOIL_PARAMETERS[] = {
    {"Bulk Density (g/cm^3)   ", 1, slc_items::BULK_DENSITY},   {"CEC (meq/kg soil)       ", 4, slc_items::CEC},
    {"Gapon Sel Coeff Ca/Mg   ", 8, slc_items::GAPON_CA_MG},    {"Gapon Sel Coeff Ca/Na   ", 9, slc_items::GAPON_CA_NA},
    {"Gapon Sel Coeff Ca/K    ", 10, slc_items::GAPON_CA_K},    {"Cal SA (m^2/l soil mat) ", 5, slc_items::CALCITE_AREA},
    {"Dol SA (m^2/l soil mat) ", 6, slc_items::DOLOMITE_AREA}, {"DOC (umol/l)            ", 7, slc_items::DOC},
};

// The layers of a cell array, each checked as it is read when an item is given.
void read_layers(SharedData& s, int unit, std::span<float> values, std::string_view label,
                 const InputItem* item = nullptr) {
    const std::size_t layer_size = static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW);
    for (int k = 1; k <= s.NLAY; ++k) {
        // Layers lie one after another: with 100 cells per layer, k = 2 covers elements 100 to
        // 199.
        const std::span<float> layer = values.subspan((k - 1) * layer_size, layer_size);
        UTIL_READ_REAL_ARRAY_2D(s, layer, label, s.NROW, s.NCOL, k, unit, s.LIST_UNIT);
        // A null item, as for TCent3, leaves the layer unchecked.
        if (item != nullptr) check_input_array(s, *item, k, layer, s.NROW, s.NCOL);
    }
}

// Reads the three counts and reconciles them with the transport's limits. It has to come before
// any allocation, since MXOUTIT and NT size the arrays.
void read_options(SharedData& s, SaltChemistryPackage& p, TransportPackage& tra1) {
    std::int32_t mxoutitr = 0, nnotcvr = 0, nimspcsu = 0;
    fio::check_read(fio::read(p.unit, "(6I5)", mxoutitr, nnotcvr, nimspcsu));
    // Taken before anything else is read from the unit, so both refusals below point at this
    // record.
    const std::string place = input_place(p.unit);
    p.MXOUTITR = mxoutitr;
    p.NNOTCVR = nnotcvr;
    p.NIMSPCSU = nimspcsu;
    list(s, "(5X,A,I10)", std::string("# OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) = "), mxoutitr);
    list(s, "(5X,A,I10)", std::string("# OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) = "), nnotcvr);
    list(s, "(5X,A,I10)", std::string("# OF IMMOBILE SPECIES OF REACTION .....(NIMSPCSU) = "), nimspcsu);
    // The immobile species are the fixed list of ten; a negative count would
    // make the component arrays shorter than the transported species.
    if (nimspcsu < 0 || nimspcsu > SLC_MAX_IMMOBILE)
        refuse_input(s, place,
                     "SLC: NUMBER OF IMMOBILE SPECIES (NIMSPCSU) = " + std::to_string(nimspcsu) + " IS OUTSIDE 0 TO " +
                         std::to_string(SLC_MAX_IMMOBILE));
    // The reactions sized the tables of their outer test in the define pass,
    // for the outer iterations known then: a raise here would outgrow them.
    if (p.MXOUTITR > tra1.MXOUTIT && s.iunit(slots::RCT) >= 1)
        refuse_input(s, place,
                     "MXOUTITR IS " + std::to_string(p.MXOUTITR) + ", ABOVE THE " + std::to_string(tra1.MXOUTIT) +
                         " OUTER ITERATIONS OF THE TRANSPORT AND THE REACTION FILE (RCT); GIVE THE REACTION FILE"
                         " THE SAME MXOUTITR");
    // After this line and the next, both limits hold the larger value: 5 here against 1 in the
    // transport gives 5 and 5, while 5 against 8 gives 8 and 8. With the reaction file active, a
    // raise has already been refused above.
    if (p.MXOUTITR > tra1.MXOUTIT) tra1.MXOUTIT = p.MXOUTITR;
    p.MXOUTITR = std::max(p.MXOUTITR, tra1.MXOUTIT);
    // The transport's retry limit is only ever raised; NNOTCVR keeps the value from the file.
    if (p.NNOTCVR > tra1.NNOTCV) tra1.NNOTCV = p.NNOTCVR;
    p.NT = s.NSPECI + p.NIMSPCSU;
    s.NIMSPCSU = p.NIMSPCSU;
}

// Expects the iteration limit as read_options left it. With mxoutit = 5 and NT = 7, SLCCG gets 35
// elements and LRCHSLC 105.
void allocate_component_arrays(SharedData& s, SaltChemistryPackage& p, int mxoutit) {
    const long long cells = s.SUBSURFACE_NODE_COUNT;
    // With at most two outer iterations no tolerances are read, so the tolerance arrays shrink to
    // a single component. This threshold must match the test in SLC_ALLOCATE.
    const int t = mxoutit <= 2 ? 1 : p.NT;
    p.tolerance_components = t;
    // Widening before the multiplication keeps a large grid times many components from overflowing
    // int.
    allocate(s, p.BUFFRSLC, static_cast<long long>(s.TOTAL_NODE_COUNT) * t, 0.0, "BUFFRSLC");
    allocate(s, p.SLCTOL, t, 0.0f, "SLCTOL");
    allocate(s, p.SLCCG, static_cast<long long>(mxoutit) * t, 0.0f, "SLCCG");
    allocate(s, p.LRCHSLC, 3LL * mxoutit * t, 0, "LRCHSLC");
    allocate(s, p.CSLCTLOS, p.NT, 0.0, "CSLCTLOS");
    allocate(s, p.CSLCTGAN, p.NT, 0.0, "CSLCTGAN");
    allocate(s, p.CSLCLOS, p.NIMSPCSU, 0.0, "CSLCLOS");
    allocate(s, p.CSLCGAN, p.NIMSPCSU, 0.0, "CSLCGAN");
    // DCONC3 and hphi3 are read (by the species budget and the complex
    // evapotranspiration) before the step has written them: no change and a
    // factor of 1 until it does.
    allocate(s, p.DCONC3, cells * p.NT, 0.0, "DCONC3");
    const long long immobile = p.NIMSPCSU < 1 ? 1 : cells * p.NIMSPCSU;
    allocate(s, p.BIOSU, immobile, 0.0, "BIOSU");
    allocate(s, p.BOLDU, immobile, 0.0, "BOLDU");
}

// Called only when MXOUTIT exceeds 2, when SLCTOL has NT entries. The length of the span decides
// how many values the single read takes, and the checks follow once all are in.
void read_tolerances(SaltChemistryPackage& p, const SharedData& s) {
    std::span<float> tolerances(p.SLCTOL);
    read_free(p.unit, tolerances);
    for (std::size_t k = 0; k < tolerances.size(); ++k)
        check_input_value(s, p.unit, slc_items::SLCTOL, static_cast<double>(tolerances[k]),
                          "SALTCHEM TOLERANCE OF COMPONENT " + std::to_string(k + 1));
    list(s, "(10X,A,1X,A)", std::string("OUTER ITERATION CONCENTRATION TOLERANCE FOR"),
         std::string("SALTCHEM COMPONENTS:"));
    list(s, "(10X,20G12.4)", std::span<const float>(p.SLCTOL));
}

// The four flags come first in the file and the three limits after them, so the two reads cannot
// be swapped.
void read_flags_and_limits(SaltChemistryPackage& p, const SharedData& s) {
    read_free(p.unit, p.KodPr, p.lRate, p.lSilic, p.lKRed);
    list(s, "(A,L2)", std::string("Printing flag (KodPr) = "), p.KodPr);
    list(s, "(A,L2)", std::string("Kinetic calicte and dolomite flag (lRate) = "), p.lRate);
    list(s, "(A,L2)", std::string("Silica content calculated flag (lSilic) = "), p.lSilic);
    list(s, "(A,L2)", std::string("Reduction in conductivity due to sodium conc flag (lKRed) = "), p.lKRed);
    read_free(p.unit, p.courant_limit, p.time_factor, p.pitzer_threshold);
    list(s, "(A,F10.3)", std::string("Max time step to keep Courant # < 1 "), p.courant_limit);
    list(s, "(A,F10.3)", std::string("Time conversion factor = "), p.time_factor);
    list(s, "(A,F10.3)", std::string("Threshold ionic strength for using Pitzer = "), p.pitzer_threshold);
}

// Allocates the grid-shaped arrays, then reads the immobile species followed by the soil
// parameters. The arrays refilled every period are only sized here. BIOSU and BOLDU must already
// exist.
void read_static_arrays(SharedData& s, SaltChemistryPackage& p) {
    const long long column_cells = static_cast<long long>(s.NCOL) * s.NROW;
    const long long cells = column_cells * s.NLAY;
    allocate(s, p.ChPar3, cells * 10, 0.0f, "ChPar3");
    allocate(s, p.hphi50, column_cells, 0.0f, "hphi50");
    allocate(s, p.p, column_cells, 0.0f, "p");
    allocate(s, p.TCent3, cells, 0.0f, "TCent3");
    allocate(s, p.CO23, cells, 0.0f, "CO23");
    allocate(s, s.hphi3, cells, 1.0f, "hphi3");

    std::vector<float> buff(static_cast<std::size_t>(cells));
    // The smaller count keeps the copy inside both the buffer and the species' column: 900
    // subsurface nodes in a grid of 1000 cells give n = 900, and the last 100 values read are not
    // copied.
    const std::size_t n = std::min(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT), buff.size());
    for (int j = 1; j <= p.NIMSPCSU; ++j) {
        UTIL_READ_REAL_ARRAY_3D(s, buff, SLC_IMMOBILE_LABELS[static_cast<std::size_t>(j - 1)], s.NROW, s.NCOL,
                                s.NLAY, p.unit, s.LIST_UNIT);
        // For j = 3 and n = 900 the species starts at element 1800.
        const std::size_t at = (static_cast<std::size_t>(j) - 1) * n;
        for (std::size_t k = 0; k < n; ++k) p.BIOSU[at + k] = static_cast<double>(buff[k]);
        // The amounts at the start of the first step equal the amounts just read.
        std::copy_n(p.BIOSU.begin() + static_cast<long>(at), n, p.BOLDU.begin() + static_cast<long>(at));
    }
    std::span<float> chpar(p.ChPar3);
    // Each parameter gets its own block of cells: with 1000 cells, slot 8 covers elements 7000 to
    // 7999.
    for (const SoilParameter& q : SOIL_PARAMETERS)
        read_layers(s, p.unit, chpar.subspan(static_cast<std::size_t>((q.slot - 1) * cells),
                                             static_cast<std::size_t>(cells)),
                    q.label, &q.item);
}

// Matches SlcChemistryStep exactly so that it can be the default. With it in use, DCONC3 stays 0
// and hphi3 stays 1 as allocated, as far as this package is concerned.
void step_changes_nothing(int, float, float, int, int, int, int, int, int, DoubleView, DoubleView,
                          std::span<double>, std::span<double>, View<float>, DoubleView, std::span<double>,
                          std::span<const float>, std::span<const float>, std::span<const float>, std::span<float>,
                          std::span<const float>, std::span<const float>, float, float, float, bool, bool, bool,
                          bool) {}

}  // namespace slc_detail

using namespace slc_detail;

void SLC_ALLOCATE(SharedData& s, SaltChemistryPackage& p, TransportPackage& tra1) {
    // Drops the arrays and settings of any earlier use, so it must precede every assignment to p.
    p = SaltChemistryPackage{};
    p.unit = s.iunit(slots::SLC);
    s.SLC_ACTIVE = 1;
    list(s, "(A,I2)", std::string("SALTCHEM PACKAGE IS ACTIVE AND USING UNIT "), p.unit);
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "INPUT FILE FOR SALTCHEM (SLC) PACKAGE        ", "SLC", 1, 1, p.unit);
    read_options(s, p, tra1);
    // Uses the transport's limit after read_options may have raised it, not the value the
    // transport started with.
    allocate_component_arrays(s, p, tra1.MXOUTIT);
    // With a limit of 2 or less the file must hold no tolerances, because the next read takes the
    // flags directly.
    if (tra1.MXOUTIT > 2) read_tolerances(p, s);
    p.loss = p.gain = 0.0;
    read_flags_and_limits(p, s);
    read_static_arrays(s, p);
}

// Needs the arrays sized by SLC_ALLOCATE and overwrites them in place, so the previous period's
// values are lost. Of the four, only CO23 is checked against a domain here.
void SLC_READ_PERIOD(SharedData& s, SaltChemistryPackage& p) {
    list(s, "(A,I2)", std::string("READING SALTCHEM PACKAGE INPUT USING UNIT "), p.unit);
    UTIL_READ_REAL_ARRAY_2D(s, p.hphi50, "Param hphi50 (length)   ", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    UTIL_READ_REAL_ARRAY_2D(s, p.p, "Param p                 ", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    read_layers(s, p.unit, p.TCent3, "Temp (degrees C)        ");
    read_layers(s, p.unit, p.CO23, "CO2(vol frac gas phase) ", &slc_items::CO2);
}

// Returns a reference to the one shared pointer, so assigning through it replaces the step for
// later hook calls. The local static is set on first use, which lets other code assign it during
// start-up. It must not be set to null, as the hook calls it without a test.
SlcChemistryStep& slc_chemistry_step() {
    static SlcChemistryStep step = &step_changes_nothing;
    return step;
}

// Arguments are forwarded by position. Many neighbours share a type, such as BOLDU and BIOSU or
// the four flags, so a swapped pair would still compile; keep the order equal to that of
// SlcChemistryStep.
void SLC_CHEMISTRY_HOOK(int outer_iteration, float time, float delt, int ncol, int nrow, int nlay, int total_nodes,
                        int nspeci, int nt, DoubleView conc_old, DoubleView conc, std::span<double> BOLDU,
                        std::span<double> BIOSU, View<float> porosity, DoubleView saturation,
                        std::span<double> DCONC3, std::span<const float> ChPar3, std::span<const float> TCent3,
                        std::span<const float> CO23, std::span<float> hphi3, std::span<const float> hphi50,
                        std::span<const float> p, float courant_limit, float time_factor, float pitzer_threshold,
                        bool KodPr, bool lRate, bool lSilic, bool lKRed) {
    slc_chemistry_step()(outer_iteration, time, delt, ncol, nrow, nlay, total_nodes, nspeci, nt, conc_old, conc,
                         BOLDU, BIOSU, porosity, saturation, DCONC3, ChPar3, TCent3, CO23, hphi3, hphi50, p,
                         courant_limit, time_factor, pitzer_threshold, KodPr, lRate, lSilic, lKRed);
}

}  // namespace pelorin
