/*
 * Runs a flow model on its own copy of a fixture and reads its results back for the tests.
 * Construction enters the copied directory, start() defines and reads the model, and run() then
 * steps through the periods; the shared data and package states carry everything from one call to
 * the next. Each iteration assembles the equations and solves them either with the model's solver
 * or with the dense reference. The readers at the end stand apart from a run: they decode binary
 * output files into records, with or without length markers.
 */
#include "support/flow_model_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "aquifer/bcf4.hpp"
#include "basic/bas5.hpp"
#include "basic/bas5_output.hpp"
#include "basic/budget.hpp"
#include "basic/oc.hpp"
#include "basic/slots.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/wel1.hpp"
#include "driver/flow_output.hpp"
#include "driver/passes.hpp"
#include "driver/startup.hpp"
#include "newton/global_system.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/samg.hpp"
#include "solvers/sip1.hpp"
#include "support/dense_reference.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {

namespace {

bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

// The list packages' rows of the driver's period, formulate and budget orders.
void list_period_input(SharedData& s, Packages& pk) {
    if (on(s, slots::WEL)) WEL1_READ_PERIOD(s, pk.wel1);
    // One slot serves both drain variants, so DRN2_ACTIVE chooses between them here and in the
    // formulate and budget lists alike; the three choices must agree.
    if (on(s, slots::DRN)) pk.drn1.DRN2_ACTIVE != 0 ? DRN2_READ_PERIOD(s, pk.drn1) : DRN1_READ_PERIOD(s, pk.drn1);
    if (on(s, slots::RIV)) RIV1_READ_PERIOD(s, pk.riv1);
    if (on(s, slots::GHB)) GHB1_READ_PERIOD(s, pk.ghb1);
}

// Called in every iteration after the basic and BCF4 formulate calls, unlike the period input,
// which runs once a period.
void list_formulate(SharedData& s, Packages& pk) {
    if (on(s, slots::WEL)) WEL1_FORMULATE(s, pk.wel1);
    if (on(s, slots::DRN)) pk.drn1.DRN2_ACTIVE != 0 ? DRN2_FORMULATE(s, pk.drn1) : DRN1_FORMULATE(s, pk.drn1);
    if (on(s, slots::RIV)) RIV1_FORMULATE(s, pk.riv1);
    if (on(s, slots::GHB)) GHB1_FORMULATE(s, pk.ghb1);
}

void list_budgets(SharedData& s, Packages& pk) {
    if (on(s, slots::WEL)) WEL1_BUDGET(s, pk.wel1);
    if (on(s, slots::DRN)) pk.drn1.DRN2_ACTIVE != 0 ? DRN2_BUDGET(s, pk.drn1) : DRN1_BUDGET(s, pk.drn1);
    if (on(s, slots::RIV)) RIV1_BUDGET(s, pk.riv1);
    if (on(s, slots::GHB)) GHB1_BUDGET(s, pk.ghb1);
}

}  // namespace

// The working directory belongs to the whole process, so two runs must not be alive at once. It is
// changed last: if the copy or the edit throws, the destructor does not run, but the process has
// not moved yet.
FlowModelRun::FlowModelRun(const std::string& fixture,
                           const std::function<void(const std::filesystem::path&)>& edit)
    : dir_("flow-model"), previous_(std::filesystem::current_path()) {
    copy_fixture(fixture, dir_.path());
    if (edit) edit(dir_.path());
    fio::reset_for_tests();
    std::filesystem::current_path(dir_.path());
}

// This body runs before the members are destroyed, so the process has left the copied directory by
// the time dir_ goes.
FlowModelRun::~FlowModelRun() {
    fio::reset_for_tests();
    std::filesystem::current_path(previous_);
}

void FlowModelRun::start(const std::vector<std::string>& args) {
    // The start-up without its banner and pause: naming, then the basic
    // model's definition (name file, listing, header).
    NAME_RUN(s, args);
    BAS5_DEFINE(s);
    // Capturing starts only after the two calls above, so an exception from them leaves no capture
    // open. The captured text is dropped on both ways out.
    testing::internal::CaptureStdout();   // the console lines of the passes
    try {
        define_pass(s, pk, state);
        read_pass(s, pk, state);
    } catch (...) {
        // A stop in the passes ends the capture too, or the next test's
        // capture could not start.
        testing::internal::GetCapturedStdout();
        throw;
    }
    testing::internal::GetCapturedStdout();
}

// The loop counters are fields of the shared data, so the called routines and after_step see the
// current period and step. After a full run they stand one past the end: with NPER = 2, KPER is
// left at 3.
void FlowModelRun::run(const std::function<void(FlowModelRun&)>& after_step) {
    for (s.KPER = 1; s.KPER <= s.NPER; ++s.KPER) {
        BAS5_READ_PERIOD(s);
        list_period_input(s, pk);
        for (s.KSTP = 1; s.KSTP <= s.NSTP; ++s.KSTP) {
            time_step();
            if (after_step) after_step(*this);
        }
    }
    fio::flush_all();
}

void FlowModelRun::time_step() {
    BAS5_ADVANCE(s);
    BCF4_RESET_DRY_HEADS(s, p);
    const int cells = s.SUBSURFACE_NODE_COUNT;
    // The dense path takes its iteration limit from the test harness instead of the model's input.
    if (!use_model_solver) s.MXITER = max_iterations;
    s.CONVERGED_FLAG = 0;
    last_changes.clear();
    for (s.KITER = 1; s.KITER <= s.MXITER; ++s.KITER) {
        BAS5_FORMULATE(s);
        BCF4_FORMULATE(s, p);
        list_formulate(s, pk);
        // The hook sees the equations fully assembled but not yet solved, and what it changes in
        // them reaches either solver.
        if (after_formulate) after_formulate(*this);
        if (use_model_solver) {
            if (s.iunit(slots::PG4) >= 1 || s.iunit(slots::LMG) >= 1) {  // the driver's sparse path: grid rows, then all rows solved
                s.SOLVER_ROW_FIRST = 1;
                s.SOLVER_ROW_LAST = s.TOTAL_NODE_COUNT;
                UTIL_NR_LOAD_GW_COEFFICIENTS(s);
                if (s.iunit(slots::PG4) >= 1)
                    PCG4_SOLVE(s, pk.pcg4);
                else
                    SAMG_SOLVE(s, pk.samg);
            } else if (on(s, slots::PG2)) {
                PCG2_SOLVE(s, pk.pcg2);
            } else {
                SIP1_SOLVE(s, pk.sip1);
            }
            // Done before the convergence test, so the last iteration updates the saturation too;
            // the dense path keeps the same order.
            if (s.SATURATION_FLAG == 1) BCF4_UPDATE_SATURATION(s, p, CellElevations::Flow);
            last_iterations = s.KITER;
            if (s.CONVERGED_FLAG != 0) break;
            // Skips the dense solve below. On this path the solver has to set CONVERGED_FLAG, and
            // last_changes stays empty.
            continue;
        }
        CellSystem sys;
        sys.ncol = s.NCOL;
        sys.nrow = s.NROW;
        sys.nlay = s.NLAY;
        // Takes the first `cells` values of a view, leaving out whatever the arrays hold beyond
        // the subsurface nodes.
        auto copy = [&](View<float> v) { return std::vector<float>(v.begin(), v.begin() + cells); };
        sys.cond_row = copy(s.COND_ROW());
        sys.cond_col = copy(s.COND_COL());
        sys.cond_vert = copy(s.COND_VERT());
        sys.hdiag = copy(s.HDIAG());
        sys.rhs = copy(s.RHS());
        View<std::int32_t> ibound = s.IBOUND();
        sys.ibound.assign(ibound.begin(), ibound.begin() + cells);
        DoubleView hnew = s.HNEW();
        sys.head.resize(static_cast<std::size_t>(cells));
        // Model arrays count from 1 and the vectors from 0. This copy also keeps the old heads,
        // which the change below is measured against once HNEW is overwritten.
        for (int n = 1; n <= cells; ++n) sys.head[n - 1] = hnew(n);
        const std::vector<double> h = solve_cell_system(sys);
        double change = 0.0;
        for (int n = 1; n <= cells; ++n) {
            if (ibound(n) <= 0) continue;
            // The largest absolute head change of the iteration: heads going from 10 to 9.5 and
            // from 4 to 4.2 give 0.5.
            change = std::fmax(change, std::fabs(h[n - 1] - sys.head[n - 1]));
            hnew(n) = h[n - 1];
        }
        if (s.SATURATION_FLAG == 1) BCF4_UPDATE_SATURATION(s, p, CellElevations::Flow);
        last_iterations = s.KITER;
        last_changes.push_back(change);
        // A small change is not enough before min_iterations: with a minimum of 2, even a first
        // iteration that changes nothing is followed by another.
        if (s.KITER >= min_iterations && change < closure) {
            s.CONVERGED_FLAG = 1;
            break;
        }
    }
    // A loop that runs out leaves KITER one too high, for example 51 with MXITER = 50; a break
    // leaves it in range. The budget and output below are done in both cases.
    if (s.KITER > s.MXITER) s.KITER = s.MXITER;
    OC_READ_STEP(s);
    BUDGET_BEGIN_PHASE(s);
    BCF4_BUDGET(s, p);
    list_budgets(s, pk);
    BAS5_OUTPUT(s);
}

// Searches one entry fewer than BUDGET_TERM_COUNT, so a count of 4 covers entries 0 to 2. The
// label must match exactly, blanks included. The result refers into the run's own table, so copy
// it to keep values across steps.
const BudgetEntry& FlowModelRun::term(const std::string& label) const {
    for (int m = 0; m < s.BUDGET_TERM_COUNT - 1; ++m) {
        if (s.BUDGET_TABLE[static_cast<std::size_t>(m)].label == label) return s.BUDGET_TABLE[static_cast<std::size_t>(m)];
    }
    throw std::runtime_error("no budget term \"" + label + "\"");
}

// Node n lands at index n - 1, and fixed and inactive cells are included.
std::vector<double> FlowModelRun::heads() {
    std::vector<double> h(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT));
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) h[n - 1] = s.HNEW()(n);
    return h;
}

std::vector<std::string> FlowModelRun::listing() {
    // The listing is read back from disk, so buffered output must be written out first.
    fio::flush_all();
    std::vector<std::string> lines;
    for (const std::string& l : read_lines(fio::connected_path(s.LIST_UNIT))) lines.push_back(rtrim(l));
    return lines;
}

void replace_in_file(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text = read_text(file);
    const std::size_t at = text.find(from);
    // Throws when the text is missing, so an edit that no longer fits its fixture cannot pass
    // unnoticed. Only the first occurrence is replaced.
    if (at == std::string::npos) throw std::runtime_error("\"" + from + "\" not in " + file.string());
    text.replace(at, from.size(), to);
    write_text(file, text);
}

// ---------------------------------------------------------------- cell-by-cell files

namespace {

// Walks through a file held in memory. Framed files carry a 4-byte length before and after each
// record; in unframed ones the caller must know each length.
class ByteReader {
public:
    ByteReader(std::vector<unsigned char> bytes, bool framed) : b_(std::move(bytes)), framed_(framed) {}
    bool done() const { return pos_ >= b_.size(); }
    // The next record: of its marked length (framed), else of `length` bytes.
    std::vector<unsigned char> record(std::size_t length) {
        if (framed_) {
            const std::size_t n = static_cast<std::size_t>(i4_at(pos_));
            // For a 44-byte record at pos_, the data start at pos_ + 4, the closing marker is at
            // pos_ + 48 and the next record at pos_ + 52. The `length` argument is ignored here.
            std::vector<unsigned char> r = take(pos_ + 4, n);
            if (i4_at(pos_ + 4 + n) != static_cast<std::int32_t>(n)) throw std::runtime_error("record markers differ");
            pos_ += n + 8;
            return r;
        }
        std::vector<unsigned char> r = take(pos_, length);
        pos_ += length;
        return r;
    }
    const std::vector<unsigned char>& bytes() const { return b_; }
    std::size_t position() const { return pos_; }
    // Peeks without moving pos_, which lets a caller look at a header before choosing its length.
    std::int32_t i4_at(std::size_t at) const {
        if (at + 4 > b_.size()) throw std::runtime_error("cell-by-cell file ends inside a record");
        std::int32_t v;
        std::memcpy(&v, b_.data() + at, 4);
        return v;
    }

private:
    std::vector<unsigned char> take(std::size_t at, std::size_t n) const {
        if (at + n > b_.size()) throw std::runtime_error("cell-by-cell file ends inside a record");
        return {b_.begin() + static_cast<std::ptrdiff_t>(at), b_.begin() + static_cast<std::ptrdiff_t>(at + n)};
    }
    std::vector<unsigned char> b_;
    bool framed_;
    std::size_t pos_ = 0;
};

// Unlike the reader's i4_at, this does no range check: the caller must have at + 4 bytes in r. The
// copy avoids an unaligned read.
std::int32_t i4(const std::vector<unsigned char>& r, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, r.data() + at, 4);
    return v;
}
float r4(const std::vector<unsigned char>& r, std::size_t at) {
    float v;
    std::memcpy(&v, r.data() + at, 4);
    return v;
}
bool printable(const std::vector<unsigned char>& b, std::size_t from, std::size_t n) {
    if (from + n > b.size()) return false;
    for (std::size_t i = from; i < from + n; ++i) {
        if (b[i] < 0x20 || b[i] > 0x7e) return false;
    }
    return true;
}

}  // namespace

// Each record is a 44-byte header and then ncol * nrow floats without markers, so a 3 by 2 layer
// takes 44 + 24 = 68 bytes. Both parts are checked against the file's end before they are decoded.
std::vector<LayerRecord> read_layer_records(const std::filesystem::path& file) {
    constexpr std::size_t HEADER_BYTES = 44;
    const std::vector<unsigned char> b = read_bytes(file);
    std::vector<LayerRecord> records;
    std::size_t at = 0;
    while (at < b.size()) {
        if (at + HEADER_BYTES > b.size()) throw std::runtime_error("layer-array file ends inside a header");
        LayerRecord r;
        r.kstp = i4(b, at);
        r.kper = i4(b, at + 4);
        r.pertim = r4(b, at + 8);
        r.totim = r4(b, at + 12);
        r.label.assign(reinterpret_cast<const char*>(b.data() + at + 16), 16);
        r.ncol = i4(b, at + 32);
        r.nrow = i4(b, at + 36);
        r.layer = i4(b, at + 40);
        at += HEADER_BYTES;
        const std::size_t n = static_cast<std::size_t>(r.ncol) * static_cast<std::size_t>(r.nrow);
        if (at + 4 * n > b.size()) throw std::runtime_error("layer-array file ends inside a record");
        for (std::size_t i = 0; i < n; ++i) r.values.push_back(r4(b, at + 4 * i));
        at += 4 * n;
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<CbbRecord> read_cell_by_cell(const std::filesystem::path& file, bool framed, bool times_in_header) {
    ByteReader in(read_bytes(file), framed);
    std::vector<CbbRecord> records;
    while (!in.done()) {
        // Header: 44 bytes with the two times, 36 without (and for compact records).
        std::size_t header_length = 36;
        if (framed) {
            header_length = static_cast<std::size_t>(in.i4_at(in.position()));
        } else if (times_in_header) {
            const std::size_t at = in.position();
            // In a 36-byte header the label starts at byte 8 and the layer count, negative for
            // compact records, is at byte 32. In a 44-byte header those places hold the times with
            // the start of the label, and the column count, which is positive.
            const bool compact = printable(in.bytes(), at + 8, 16) && in.i4_at(at + 32) < 0;
            header_length = compact ? 36 : 44;
        }
        const std::vector<unsigned char> h = in.record(header_length);
        CbbRecord r;
        r.header_bytes = h.size();
        r.kstp = i4(h, 0);
        r.kper = i4(h, 4);
        std::size_t at = 8;
        // The length alone tells whether the times are present; they push the label and the sizes
        // back by 8 bytes.
        if (h.size() == 44) {
            r.pertim = r4(h, 8);
            r.totim = r4(h, 12);
            at = 16;
        }
        r.label.assign(reinterpret_cast<const char*>(h.data() + at), 16);
        r.ncol = i4(h, at + 16);
        r.nrow = i4(h, at + 20);
        r.nlay = i4(h, at + 24);
        const std::size_t cells = static_cast<std::size_t>(r.ncol) * r.nrow * std::abs(r.nlay);
        auto floats = [&](const std::vector<unsigned char>& v) {
            std::vector<float> out(v.size() / 4);
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = r4(v, 4 * i);
            return out;
        };
        // A positive layer count means a full array follows at once. Otherwise a 16-byte record
        // comes first, giving the type that decides the layout of the rest, and its times.
        if (r.nlay > 0) {
            r.values = floats(in.record(4 * cells));
        } else {
            const std::vector<unsigned char> t = in.record(16);
            r.type = i4(t, 0);
            r.delt = r4(t, 4);
            r.pertim = r4(t, 8);
            r.totim = r4(t, 12);
            if (r.type == 1) {
                r.values = floats(in.record(4 * cells));
            } else if (r.type == 3) {
                // One layer number per column and row, then one value for each. With 5 columns, 4
                // rows and -3 layers, cells is 60 and each of the two records has 4 * 60 / 3 = 80
                // bytes.
                const std::vector<unsigned char> layers = in.record(4 * cells / std::abs(r.nlay));
                for (std::size_t i = 0; i < layers.size() / 4; ++i) r.indicator.push_back(i4(layers, 4 * i));
                r.values = floats(in.record(4 * cells / std::abs(r.nlay)));
            } else if (r.type == 4) {
                r.values = floats(in.record(4 * cells / std::abs(r.nlay)));
            } else if (r.type == 2) {
                // A list gives its count in a record of its own, then one 8-byte record per entry,
                // a cell number and a value. A count of 0 leaves the list empty.
                const int count = i4(in.record(4), 0);
                for (int e = 0; e < count; ++e) {
                    const std::vector<unsigned char> entry = in.record(8);
                    r.list.emplace_back(i4(entry, 0), r4(entry, 4));
                }
            } else {
                // The size of an unknown type's data is not known, so the reader could not find
                // the next header.
                throw std::runtime_error("unexpected compact record type");
            }
        }
        records.push_back(std::move(r));
    }
    return records;
}

// Decodes the same header layout as read_layer_records, but goes through ByteReader and so also
// takes framed files, where the number of values follows from the record's marker.
std::vector<LayerArray> read_layer_arrays(const std::filesystem::path& file, bool framed) {
    ByteReader in(read_bytes(file), framed);
    std::vector<LayerArray> arrays;
    while (!in.done()) {
        const std::vector<unsigned char> h = in.record(44);
        LayerArray a;
        a.kstp = i4(h, 0);
        a.kper = i4(h, 4);
        a.pertim = r4(h, 8);
        a.totim = r4(h, 12);
        a.label.assign(reinterpret_cast<const char*>(h.data() + 16), 16);
        a.ncol = i4(h, 32);
        a.nrow = i4(h, 36);
        a.layer = i4(h, 40);
        const std::vector<unsigned char> v = in.record(4 * static_cast<std::size_t>(a.ncol) * static_cast<std::size_t>(a.nrow));
        for (std::size_t i = 0; i < v.size() / 4; ++i) a.values.push_back(r4(v, 4 * i));
        arrays.push_back(std::move(a));
    }
    return arrays;
}

}  // namespace pelorin::test
