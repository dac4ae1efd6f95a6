// Interbed storage: input, cell terms, budget with the compaction and
// preconsolidation updates, and the subsidence output (see ibs1.hpp).
#include "aquifer/ibs1.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "aquifer/interbed_kernels.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/printers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// The length is multiplied in std::size_t, and it depends on interbed_layers, so the view has the
// right extent only once read_layer_flags has filled that list.
View<float> IbsPackage::array(SharedData& s, int at) const {
    return s.ws.x_real(at, static_cast<std::size_t>(slab_count()) * static_cast<std::size_t>(s.cells_per_layer()));
}

// Slabs lie one after another, so with at = 1001 and 200 cells per layer slab 3 starts at 1001 + 2
// * 200 = 1401. The slab number counts interbed layers, not model layers; interbed_layers[slab -
// 1] gives the model layer.
View<float> IbsPackage::slab(SharedData& s, int at, int slab) const {
    const int nrc = s.cells_per_layer();
    return s.ws.x_real(at + (slab - 1) * nrc, static_cast<std::size_t>(nrc));
}

namespace {

constexpr int PROMPT_LENGTH = 45;
// All four labels are exactly 16 characters, padded on the left where the words are shorter; keep
// that width when changing one.
constexpr std::string_view LABEL = "INTERBED STORAGE";
constexpr std::string_view SUBSIDENCE_LABEL = "      SUBSIDENCE";
constexpr std::string_view COMPACTION_LABEL = "      COMPACTION";
constexpr std::string_view CRITICAL_HEAD_LABEL = "   CRITICAL HEAD";

// Positions of the six flags in their record.
enum Flag { ISUBPR = 0, ICOMPR, IHCPR, ISUBSV, ICOMSV, IHCSV };
// Indexed by Flag, so the names must stay in the order of the enumerators.
constexpr const char* FLAG_NAMES[6] = {"ISUBPR", "ICOMPR", "IHCPR", "ISUBSV", "ICOMSV", "IHCSV"};

void list_banner(const SharedData& s, int unit) {
    write_listing(s, "(1X/1X,'IBS1 -- INTERBED STORAGE PACKAGE, VERSION 1,',' 06/02/88',' INPUT READ FROM UNIT',I3)",
                  unit);
}

// The node of layer k, row i, column j and the cell's place in a slab.
struct Cell {
    // 1-based over the whole grid: with 200 cells per layer, cell 7 of layer 3 is node 407. It
    // indexes IBOUND, heads, HDIAG, RHS and BUFF.
    int node;
    int in_layer;   // 1-based place in a slab (and in DELR, DELC)
    int column;
};

// Calls f(slab, cell) for every cell of every interbed layer that takes part
// (IBOUND above 0).
template <class F>
void for_each_active_cell(SharedData& s, const IbsPackage& p, F&& f) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int nrc = s.cells_per_layer();
    for (int slab = 1; slab <= p.slab_count(); ++slab) {
        const int k = p.interbed_layers[static_cast<std::size_t>(slab - 1)];
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            // Skipped cells get no storage term and no released volume, and their compaction and
            // preconsolidation head stay as they were.
            if (ibound(static_cast<std::size_t>(n)) <= 0) continue;
            // The column follows from the place in the slab: with NCOL = 10, cell 23 gives 22 % 10
            // + 1 = 3.
            f(slab, Cell{n, c, (c - 1) % s.NCOL + 1});
        }
    }
}

// The ring area of axisymmetric runs (DELC of the cell becomes the ring's
// circumference), else DELR x DELC, in 8 bytes.
double cell_area(SharedData& s, int in_layer, int column) {
    // The view writes through to the shared DELC, so an axisymmetric run leaves the circumference
    // there for later readers. Setting it again gives the same value, because it is computed from
    // the node radius and not from the old DELC.
    View<float> delc = s.DELC();
    if (s.AXISYMMETRIC_FLAG > 0)
        delc(static_cast<std::size_t>(in_layer)) = interbed_ring_circumference(s.NODE_RADIUS()(static_cast<std::size_t>(column)));
    return static_cast<double>(s.DELR()(static_cast<std::size_t>(in_layer))) *
           static_cast<double>(delc(static_cast<std::size_t>(in_layer)));
}

void read_first_record(SharedData& s, IbsPackage& p) {
    fio::Io r = s.FREE_FORMAT_FLAG != 0 ? fio::read_list(p.unit, p.IBS_CBC_UNIT, p.IBS_OUTPUT_CONTROL_FLAG)
                                        : fio::read(p.unit, "(2I10)", p.IBS_CBC_UNIT, p.IBS_OUTPUT_CONTROL_FLAG);
    fio::check_read(r);
}

void read_layer_flags(SharedData& s, IbsPackage& p) {
    // One flag per model layer, including those without interbeds.
    std::vector<std::int32_t> flags(static_cast<std::size_t>(s.NLAY), 0);
    std::span<std::int32_t> items(flags);
    // The fixed format holds 40 flags to a record; with more layers the format is used again on
    // the next record.
    fio::Io r = s.FREE_FORMAT_FLAG != 0 ? fio::read_list(p.unit, items) : fio::read(p.unit, "(40I2)", items);
    fio::check_read(r);
    p.IBS_LAYER_FLAG.assign(flags.begin(), flags.end());
    // Cleared first so that a repeated read does not append to an older list. Flags 0 1 0 1 give
    // the list {2, 4}: slab 1 is model layer 2 and slab 2 is model layer 4.
    p.interbed_layers.clear();
    for (int k = 1; k <= s.NLAY; ++k)
        if (flags[static_cast<std::size_t>(k - 1)] > 0) p.interbed_layers.push_back(k);
    const std::vector<std::int32_t> layers(p.interbed_layers.begin(), p.interbed_layers.end());
    write_listing(s, "(1X,'INTERBED STORAGE IN LAYER(S) ',80I2)", std::span<const std::int32_t>(layers));
}

void read_output_options(SharedData& s, IbsPackage& p) {
    // Unlike the first record and the layer flags, this record is read in six 10-column fields
    // even when FREE_FORMAT_FLAG is set.
    fio::check_read(fio::read(p.unit, "(6I10)", p.IBS_SUBSIDENCE_PRINT_CODE, p.IBS_COMPACTION_PRINT_CODE,
                              p.IBS_CRITICAL_HEAD_PRINT_CODE, p.IBS_SUBSIDENCE_UNIT, p.IBS_COMPACTION_UNIT,
                              p.IBS_CRITICAL_HEAD_UNIT));
    write_listing(s, "('0','    SUBSIDENCE PRINT FORMAT IS NUMBER',I4)", p.IBS_SUBSIDENCE_PRINT_CODE);
    write_listing(s, "('     COMPACTION PRINT FORMAT IS NUMBER',I4)", p.IBS_COMPACTION_PRINT_CODE);
    write_listing(s, "('  CRITICAL HEAD PRINT FORMAT IS NUMBER',I4)", p.IBS_CRITICAL_HEAD_PRINT_CODE);
    struct SaveFile {
        int unit;
        const char* line;
        const char* prompt;
        const char* type;
    };
    // The units are copied into this table, so it has to be built after the options record has
    // been read.
    const SaveFile files[3] = {
        {p.IBS_SUBSIDENCE_UNIT, "('0','    UNIT FOR SAVING SUBSIDENCE IS',I4,'DEFAULT EXTENSION IS IB1')",
         "BINARY FILE NAME TO SAVE IBS SUBSIDENCE", "IB1"},
        {p.IBS_COMPACTION_UNIT, "(1X,'    UNIT FOR SAVING COMPACTION IS',I4,'DEFAULT EXTENSION IS IB2')",
         "BINARY FILE NAME TO SAVE IBS COMPACTION", "IB2"},
        {p.IBS_CRITICAL_HEAD_UNIT, "(1X,' UNIT FOR SAVING CRITICAL HEAD IS',I4,'DEFAULT EXTENSION IS IB3')",
         "BINARY FILE NAME TO SAVE IBS CRITICAL HEAD", "IB3"},
    };
    for (const SaveFile& f : files) {
        // A unit of 0 or less means that the quantity has no save file; read_flag_record later
        // refuses a save flag for it.
        if (f.unit <= 0) continue;
        write_listing(s, f.line, f.unit);
        open_package_unit(s, f.unit, f.prompt, PROMPT_LENGTH, f.type, 0, 0);
    }
}

// The flag record of a step, listed; a save flag without a save unit stops
// the run before anything of the step is written.
void read_flag_record(SharedData& s, IbsPackage& p, bool adaptive) {
    // The record goes into a local array first and reaches p.flags only after the save units have
    // been checked.
    std::array<std::int32_t, 6> f{};
    fio::check_read(fio::read(p.unit, "(6I10)", std::span<std::int32_t>(f)));
    write_listing(s, "('0','FLAGS FOR PRINTING AND STORING SUBSIDENCE, ',1X,'COMPACTION, AND CRITICAL HEAD:')");
    write_listing(s, "(A)", std::string("   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV   "));
    write_listing(s, "(1X,A)", std::string(60, '-'));
    write_listing(s, "(I6,5I10)", std::span<const std::int32_t>(f));
    if (adaptive) write_listing(s, "(1X,'THE ABOVE FLAGS ARE READ ONCE EACH STRESS PERIOD AS ATO IS USED')");
    // Same order as the save flags ISUBSV, ICOMSV, IHCSV, which the loop below relies on: i = 1
    // pairs ICOMSV with the compaction unit.
    const int units[3] = {p.IBS_SUBSIDENCE_UNIT, p.IBS_COMPACTION_UNIT, p.IBS_CRITICAL_HEAD_UNIT};
    for (int i = 0; i < 3; ++i) {
        const int flag = ISUBSV + i;
        if (f[static_cast<std::size_t>(flag)] > 0 && units[i] <= 0)
            stop_with_listing(s, "interbed save flag without a save unit",
                              "(1X,'IBS1: ',A,' IS',I4,' BUT ITS SAVE UNIT IS',I4,': NO FILE TO SAVE ON')",
                              std::string(FLAG_NAMES[flag]), f[static_cast<std::size_t>(flag)], units[i]);
    }
    for (int i = 0; i < 6; ++i) p.flags[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
}

// The step's flags by the defaults, the flag records and adaptive time
// stepping's output steps.
void set_step_flags(SharedData& s, IbsPackage& p) {
    p.flags = {};
    // The default is to print subsidence at the last step of the period and nothing else. A flag
    // record replaces all six values, this one included.
    p.flags[ISUBPR] = s.KSTP == s.NSTP ? 1 : 0;
    const bool records = p.IBS_OUTPUT_CONTROL_FLAG >= 1;
    // Without adaptive time stepping a flag record is consumed at every step, so the input needs
    // one record per step.
    if (s.iunit(slots::ATO) < 1) {
        if (records) read_flag_record(s, p, false);
        return;
    }
    // A reference, so that setting it to 0 below clears the output request in the shared data once
    // it has been served.
    int& output_step = s.ATO_OUTPUT_STEP[1];
    if (!records) {
        // Under adaptive stepping the end of the period is also recognised by IATOEND, in addition
        // to the KSTP == NSTP test of the default.
        if (s.IATOEND == 1) p.flags[ISUBPR] = 1;
        return;
    }
    // The record is read at the first step even when no output is due there, because later steps
    // of the period take their flags from the saved copy. If the first step is not an output step,
    // its flags are then cleared.
    if (s.KSTP == 1) {
        read_flag_record(s, p, true);
        p.IBS_SAVED_FLAGS = p.flags;
        if (output_step == 1)
            output_step = 0;
        else
            p.flags = {};
        return;
    }
    // At an output step the saved record replaces the default; at other steps the default set at
    // the top stands.
    if (output_step == 1) {
        p.flags = p.IBS_SAVED_FLAGS;
        output_step = 0;
    }
}

void print_layer(SharedData& s, std::span<const float> values, std::string_view label, int layer, int code) {
    // The sign of the print code chooses the layout and its size is the format number: -5 prints
    // strips with format 5, while 5 prints wrapped rows with format 5. Code 0 goes to the wrapped
    // form.
    if (code < 0)
        UTIL_PRINT_LAYER_STRIPS(values, label, s.KSTP, s.KPER, s.NCOL, s.NROW, layer, -code, s.LIST_UNIT);
    else
        UTIL_PRINT_LAYER_WRAP(values, label, s.KSTP, s.KPER, s.NCOL, s.NROW, layer, code, s.LIST_UNIT);
}

void save_layer(SharedData& s, std::span<const float> values, std::string_view label, int layer, int unit) {
    UTIL_SAVE_LAYER_ARRAY(values, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.NCOL, s.NROW, layer, unit);
}

// Borrows the elements without copying them; the values belong to the X array or to BUFF, so a
// span taken from a temporary slab view stays usable after that view is gone.
std::span<const float> as_span(const View<float>& v) { return {v.data(), v.size()}; }

}  // namespace

void IBS1_ALLOCATE(SharedData& s, IbsPackage& p) {
    p.unit = s.iunit(slots::IBS);
    list_banner(s, p.unit);
    open_package_unit(s, p.unit, "INPUT FILE FOR INTERBED-STORAGE (IBS) PACKAGE", PROMPT_LENGTH, "IBS", 1, 1);
    if (s.ISS != 0) {
        write_listing(s, "(1X,'INTERBED STORAGE INAPPROPRIATE FOR STEADY-STATE',' PROBLEM.'/1X,"
                         "'OPTION CANCELLED, SIMULATION CONTINUING.')");
        // The slot is zeroed so that the shared unit table shows the package as off. The return
        // comes before any record is read or any X space is reserved.
        s.iunit(slots::IBS) = 0;
        return;
    }
    read_first_record(s, p);
    if (p.IBS_CBC_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", p.IBS_CBC_UNIT);
        open_package_unit(s, p.IBS_CBC_UNIT, "BINARY FILE NAME TO SAVE IBS C-B-C FLO TERMS?", PROMPT_LENGTH, "CBI",
                          0, 0);
    }
    if (p.IBS_OUTPUT_CONTROL_FLAG >= 1)
        write_listing(s, "(1X,'OUTPUT CONTROL RECORDS FOR IBS1 PACKAGE WILL BE ','READ EACH TIME STEP.')");
    // Must come before the reservation, since the slab count is known only from the layer flags.
    read_layer_flags(s, p);
    const int first = s.ws.X_NEXT_FREE;
    // With 2 interbed layers of 200 cells n is 400, and the four arrays together ask for 1600
    // elements. With no flagged layer n is 0.
    const int n = p.slab_count() * s.cells_per_layer();
    p.IBS_PRECONSOLIDATION_HEAD_AT = s.ws.reserve_x(n);
    p.IBS_ELASTIC_STORAGE_AT = s.ws.reserve_x(n);
    p.IBS_VIRGIN_STORAGE_AT = s.ws.reserve_x(n);
    p.IBS_COMPACTION_AT = s.ws.reserve_x(n);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED FOR INTERBED STORAGE')", s.ws.X_NEXT_FREE - first);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void IBS1_READ_STATIC(SharedData& s, IbsPackage& p) {
    list_banner(s, p.unit);
    struct Input {
        int at;
        std::string_view name;
        const InputItem& item;
    };
    // The order of this table is the order of the arrays in the input file, and all four are read
    // for one interbed layer before the next layer begins.
    const Input arrays[4] = {{p.IBS_PRECONSOLIDATION_HEAD_AT, "   PRECONSOLIDATION HEAD", ibs1_items::PRECONSOLIDATION_HEAD},
                             {p.IBS_ELASTIC_STORAGE_AT, "ELASTIC INTERBED STORAGE", ibs1_items::ELASTIC_STORAGE},
                             {p.IBS_VIRGIN_STORAGE_AT, " VIRGIN INTERBED STORAGE", ibs1_items::VIRGIN_STORAGE},
                             {p.IBS_COMPACTION_AT, "     STARTING COMPACTION", ibs1_items::STARTING_COMPACTION}};
    for (int slab = 1; slab <= p.slab_count(); ++slab) {
        const int k = p.interbed_layers[static_cast<std::size_t>(slab - 1)];
        for (const Input& a : arrays) {
            View<float> v = p.slab(s, a.at, slab);
            UTIL_READ_REAL_ARRAY_2D(s, {v.data(), v.size()}, a.name, s.NROW, s.NCOL, k, p.unit, s.LIST_UNIT);
            // Checked before the storages are multiplied by area, so the limits apply to the
            // coefficients as entered.
            check_input_array(s, a.item, k, std::span<const float>(v.data(), v.size()), s.NROW, s.NCOL);
        }
    }
    const int nrc = s.cells_per_layer();
    DoubleView hnew = s.HNEW();
    View<float> delr = s.DELR();
    View<float> delc = s.DELC();
    for (int slab = 1; slab <= p.slab_count(); ++slab) {
        const int k = p.interbed_layers[static_cast<std::size_t>(slab - 1)];
        View<float> hc = p.slab(s, p.IBS_PRECONSOLIDATION_HEAD_AT, slab);
        View<float> se = p.slab(s, p.IBS_ELASTIC_STORAGE_AT, slab);
        View<float> sv = p.slab(s, p.IBS_VIRGIN_STORAGE_AT, slab);
        for (int c = 1; c <= nrc; ++c) {
            const auto i = static_cast<std::size_t>(c);
            const double h = hnew(static_cast<std::size_t>((k - 1) * nrc + c));
            // A starting head below the entered value means that the interbeds have already been
            // loaded that far: with hc = 50 and a head of 45, hc becomes 45, while a head of 60
            // leaves it at 50. Without this the first step would release virgin water for past
            // drawdown. Inactive cells are treated alike.
            if (h < static_cast<double>(hc(i))) hc(i) = static_cast<float>(h);
            if (s.AXISYMMETRIC_FLAG > 0)
                delc(i) = interbed_ring_circumference(s.NODE_RADIUS()(static_cast<std::size_t>((c - 1) % s.NCOL + 1)));
            // Done in place, so it must run once per read. A coefficient of 0.001 on a 100 by 200
            // cell becomes 20, a volume per unit of head. In axisymmetric runs DELC has to hold
            // the circumference by now.
            se(i) = se(i) * delr(i) * delc(i);
            sv(i) = sv(i) * delr(i) * delc(i);
        }
    }
    // Zero stands for elastic with no change of range; the first iteration of a step overwrites
    // the entry of each active cell.
    p.IBS_ITERATION_RANGE.assign(static_cast<std::size_t>(p.slab_count()) * static_cast<std::size_t>(nrc), 0);
    // Reset before the early return, so that codes and units from an earlier read do not survive
    // when there is no options record.
    p.IBS_SUBSIDENCE_PRINT_CODE = p.IBS_COMPACTION_PRINT_CODE = p.IBS_CRITICAL_HEAD_PRINT_CODE = 0;
    p.IBS_SUBSIDENCE_UNIT = p.IBS_COMPACTION_UNIT = p.IBS_CRITICAL_HEAD_UNIT = 0;
    if (p.IBS_OUTPUT_CONTROL_FLAG < 1) return;
    read_output_options(s, p);
}

void IBS1_FORMULATE(SharedData& s, IbsPackage& p) {
    // A steady period has no storage: its heads must not depend on the step
    // length or on the heads of the step start.
    if (s.ISS != 0) return;
    const float r = interbed_reciprocal_step(s.DELT);
    View<float> hdiag = s.HDIAG();
    View<float> rhs = s.RHS();
    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    const int nrc = s.cells_per_layer();
    for_each_active_cell(s, p, [&](int slab, const Cell& c) {
        const auto i = static_cast<std::size_t>(c.in_layer);
        const auto n = static_cast<std::size_t>(c.node);
        float d = hdiag(n), b = rhs(n);
        const float hc = p.slab(s, p.IBS_PRECONSOLIDATION_HEAD_AT, slab)(i);
        // The range comes from the current iterate and the state kept between iterations, so KITER
        // must restart at 1 in each step. Here hc is still the value from the step start;
        // IBS1_BUDGET moves it only afterwards.
        const bool virgin = interbed_iteration_range(hnew(n), hc, s.KITER, p.range_of(slab, c.in_layer, nrc));
        // Take se = 20, sv = 200, r = 0.1, hc = 50 and a step-start head of 52. In the virgin
        // range RHS loses 50 * (20 - 2) + 2 * 52 = 1004 and HDIAG loses 20, so a head of 48 gives
        // an inflow of -960 + 1004 = 44.
        interbed_formulate_cell(d, b, hold(n), hc, p.slab(s, p.IBS_ELASTIC_STORAGE_AT, slab)(i),
                                p.slab(s, p.IBS_VIRGIN_STORAGE_AT, slab)(i), r, virgin);
        hdiag(n) = d;
        rhs(n) = b;
    });
}

void IBS1_BUDGET(SharedData& s, IbsPackage& p) {
    const bool save = s.ICBCFL != 0 && p.IBS_CBC_UNIT > 0;
    View<float> buff = s.BUFF();
    // Nodes outside the active interbed cells are not written below, so without the clearing the
    // saved record would carry leftovers of BUFF's last use.
    if (save)
        for (float& v : buff) v = 0.0f;
    const float r = interbed_reciprocal_step(s.DELT);
    double released = 0.0, stored = 0.0;
    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    // A steady period leaves the interbeds as they are: no flow, no
    // compaction, no change of the preconsolidation heads.
    const bool transient = s.ISS == 0;
    if (transient) {
        for_each_active_cell(s, p, [&](int slab, const Cell& c) {
            const auto i = static_cast<std::size_t>(c.in_layer);
            const auto n = static_cast<std::size_t>(c.node);
            // The range is taken from the final head alone, not from the iteration state. With the
            // numbers of the formulation, 50 * 180 + 20 * 52 - 200 * 48 = 440: 40 elastic down to
            // hc and 400 virgin below it.
            const double dv = interbed_released_volume(hnew(n), hold(n),
                                                       p.slab(s, p.IBS_PRECONSOLIDATION_HEAD_AT, slab)(i),
                                                       p.slab(s, p.IBS_ELASTIC_STORAGE_AT, slab)(i),
                                                       p.slab(s, p.IBS_VIRGIN_STORAGE_AT, slab)(i));
            const double area = cell_area(s, c.in_layer, c.column);
            float& compaction = p.slab(s, p.IBS_COMPACTION_AT, slab)(i);
            // Volume over area gives a length: 440 / 20000 = 0.022 of added compaction. A negative
            // dv, when heads recover, lowers the compaction again.
            compaction = static_cast<float>(static_cast<double>(compaction) + dv / area);
            if (save) buff(n) = static_cast<float>(static_cast<double>(buff(n)) + dv * static_cast<double>(r));
            // Water released by the interbeds enters the node, as the flow
            // package's storage does.
            BUDGET_ADD_NODE_FLOW(s, c.node, dv / s.DELT);
            if (dv > 0.0) released += dv;
            // Uptake is accumulated as a positive number, so released and stored are both
            // non-negative and a dv of 0 adds to neither.
            if (dv < 0.0) stored -= dv;
        });
    }
    // Outside the transient branch on purpose of the record sequence: a steady period still writes
    // its record, filled with zeros, and still adds its zero budget term below.
    if (save)
        UBUDSV(s, s.KSTP, s.KPER, LABEL, p.IBS_CBC_UNIT, as_span(buff), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
               s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM_VOLUMES(s, LABEL, static_cast<float>(released * static_cast<double>(r)),
                            static_cast<float>(stored * static_cast<double>(r)), released, stored);
    if (!transient) return;
    // Has to follow the release loop, which needs hc from the step start. After a final head of 48
    // hc drops from 50 to 48, so a later recovery is elastic.
    for_each_active_cell(s, p, [&](int slab, const Cell& c) {
        float& hc = p.slab(s, p.IBS_PRECONSOLIDATION_HEAD_AT, slab)(static_cast<std::size_t>(c.in_layer));
        hc = interbed_preconsolidation_after(hnew(static_cast<std::size_t>(c.node)), hc);
    });
}

void IBS1_OUTPUT(SharedData& s, IbsPackage& p) {
    // Called before any output test, because under output control it may consume a record from the
    // package file and its flags decide everything below.
    set_step_flags(s, p);
    const int nrc = s.cells_per_layer();
    if (p.flags[ISUBPR] > 0 || p.flags[ISUBSV] > 0) {
        // BUFF serves as scratch space here, and only its first layer is overwritten.
        View<float> buff = s.BUFF();
        for (int c = 1; c <= nrc; ++c) {
            float sum = 0.0f;
            // Adds up the interbed layers over one row and column: compactions of 0.02 and 0.05
            // give a subsidence of 0.07. IBOUND is not tested, so inactive cells contribute the
            // compaction they hold.
            for (int slab = 1; slab <= p.slab_count(); ++slab) sum += p.slab(s, p.IBS_COMPACTION_AT, slab)(static_cast<std::size_t>(c));
            buff(static_cast<std::size_t>(c)) = sum;
        }
        const std::span<const float> subsidence(buff.data(), static_cast<std::size_t>(nrc));
        // Subsidence is one map for the whole column of layers, and is labelled as layer 1.
        if (p.flags[ISUBPR] > 0) print_layer(s, subsidence, SUBSIDENCE_LABEL, 1, p.IBS_SUBSIDENCE_PRINT_CODE);
        if (p.flags[ISUBSV] > 0) save_layer(s, subsidence, SUBSIDENCE_LABEL, 1, p.IBS_SUBSIDENCE_UNIT);
    }
    struct Output {
        int flag;
        int at;
        std::string_view label;
        bool print;
        // A print code when print is true, where negative values are meaningful, otherwise the
        // unit of the save file.
        int code_or_unit;
    };
    const Output outputs[4] = {
        {ICOMPR, p.IBS_COMPACTION_AT, COMPACTION_LABEL, true, p.IBS_COMPACTION_PRINT_CODE},
        {ICOMSV, p.IBS_COMPACTION_AT, COMPACTION_LABEL, false, p.IBS_COMPACTION_UNIT},
        {IHCPR, p.IBS_PRECONSOLIDATION_HEAD_AT, CRITICAL_HEAD_LABEL, true, p.IBS_CRITICAL_HEAD_PRINT_CODE},
        {IHCSV, p.IBS_PRECONSOLIDATION_HEAD_AT, CRITICAL_HEAD_LABEL, false, p.IBS_CRITICAL_HEAD_UNIT},
    };
    for (const Output& o : outputs) {
        if (p.flags[static_cast<std::size_t>(o.flag)] <= 0) continue;
        for (int slab = 1; slab <= p.slab_count(); ++slab) {
            // The output carries the model layer number, not the slab number.
            const int k = p.interbed_layers[static_cast<std::size_t>(slab - 1)];
            const std::span<const float> values = as_span(p.slab(s, o.at, slab));
            if (o.print)
                print_layer(s, values, o.label, k, o.code_or_unit);
            else
                save_layer(s, values, o.label, k, o.code_or_unit);
        }
    }
}

}  // namespace pelorin
