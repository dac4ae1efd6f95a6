// Subsidence: the printed and saved results of a step and the budget table
// of the delay systems (see sub1.hpp).
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "aquifer/sub1.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/printers.hpp"

namespace pelorin {
namespace sub1_output_detail {

// Print flags (1-based) of the outputs; each save flag follows its print flag.
enum : int { SUBSIDENCE = 1, LAYER_COMPACTION = 3, SYSTEM_COMPACTION = 5, DISPLACEMENT = 7, ND_CRITICAL = 9,
             DELAY_CRITICAL = 11, DELAY_BUDGET = 13 };

// Binds the shared data and the package to one output-control slot, so the writers below need only
// an output's print flag to find its switches, format and unit. It holds references and owns no
// data.
struct StepOutput {
    SharedData& s;
    Sub1Package& p;
    int slot;

    // A slot outside the flag table answers false, so a step without output control asks for
    // nothing.
    bool on(int f) const { return p.flag(slot, f); }
    // Format and unit entry of an output whose print flag is f.
    int format(int f) const { return p.SUB_PRINT_FORMAT[static_cast<std::size_t>((f - 1) / 2)]; }
    // Print flag and save flag of an output share one entry: flags 5 and 6 both give index 2 by
    // integer division. DELAY_BUDGET (13) would give 6, past the six entries, so it must not be
    // passed here, to format() or to write().
    int unit(int f) const { return p.SUB_SAVE_UNIT[static_cast<std::size_t>((f - 1) / 2)]; }

    void print(std::span<const float> v, std::string_view label, int layer, int f) const {
        // The sign of the format code selects the layout: a negative code prints in strips, zero
        // or a positive one wraps the rows. The printer gets the magnitude, so -5 prints strips
        // with code 5.
        const int code = format(f);
        if (code < 0)
            UTIL_PRINT_LAYER_STRIPS(v, label, s.KSTP, s.KPER, s.NCOL, s.NROW, layer, -code, s.LIST_UNIT);
        else
            UTIL_PRINT_LAYER_WRAP(v, label, s.KSTP, s.KPER, s.NCOL, s.NROW, layer, code, s.LIST_UNIT);
    }
    void save(std::span<const float> v, std::string_view label, int layer, int f) const {
        UTIL_SAVE_LAYER_ARRAY(v, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.NCOL, s.NROW, layer, unit(f));
    }
    // Prints (flag f) and saves (flag f + 1) one layer array.
    void write(std::span<const float> v, std::string_view label, int print_layer, int save_layer, int f) const {
        if (on(f)) print(v, label, print_layer, f);
        // The switch is f + 1 but the unit is looked up with f. The two layer numbers are separate
        // because the per-system outputs print the model layer and save the system number in its
        // place.
        if (on(f + 1)) save(v, label, save_layer, f);
    }
    // The span is a window on BUFF, the scratch array shared with other routines, not a copy. Its
    // values last only until the next writer fills the same layer.
    std::span<float> buff_layer(int layer) const {
        const auto nrc = static_cast<std::size_t>(p.nrc);
        return {s.BUFF().data() + static_cast<std::size_t>(layer - 1) * nrc, nrc};
    }
    // Works for any per-system array of nrc values; the delay compaction is passed through it as
    // well.
    std::span<const float> nd(const std::vector<float>& a, int k) const {
        return {a.data() + p.at(k, 1), static_cast<std::size_t>(p.nrc)};
    }
    void heading(int k, const char* kind) const { write_listing(s, "(/1X,' SYSTEM',I4,A)", k, std::string(kind)); }
};

// Adds up the compaction of all systems cell by cell, whatever their layer, so each value is the
// total over the vertical column.
void write_subsidence(const StepOutput& o) {
    const std::span<float> b = o.buff_layer(1);
    // Only the first layer of BUFF is used as the accumulator, so only that part has to be
    // cleared.
    for (float& v : b) v = 0.0f;
    for (int k = 1; k <= o.p.SUB_ND_SYSTEM_COUNT; ++k)
        for (int c = 1; c <= o.p.nrc; ++c) b[static_cast<std::size_t>(c - 1)] += o.p.SUB_ND_COMPACTION[o.p.at(k, c)];
    for (int k = 1; k <= o.p.SUB_DELAY_SYSTEM_COUNT; ++k)
        for (int c = 1; c <= o.p.nrc; ++c)
            b[static_cast<std::size_t>(c - 1)] += o.p.SUB_DELAY_COMPACTION[o.p.at(k, c)];
    o.write(b, "      SUBSIDENCE", 1, 1, SUBSIDENCE);
}

void write_system_compaction(const StepOutput& o) {
    for (int k = 1; k <= o.p.SUB_ND_SYSTEM_COUNT; ++k) {
        if (o.on(SYSTEM_COMPACTION)) o.heading(k, " OF NO-DELAY BEDS:");
        // The saved record carries k as its layer number. No-delay system 1 and delay system 1
        // therefore both carry 1, and the label tells them apart.
        o.write(o.nd(o.p.SUB_ND_COMPACTION, k), "NDSYS COMPACTION", o.p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)],
                k, SYSTEM_COMPACTION);
    }
    for (int k = 1; k <= o.p.SUB_DELAY_SYSTEM_COUNT; ++k) {
        if (o.on(SYSTEM_COMPACTION)) o.heading(k, " OF DELAY BEDS:");
        o.write(o.nd(o.p.SUB_DELAY_COMPACTION, k), " DSYS COMPACTION",
                o.p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)], k, SYSTEM_COMPACTION);
    }
}

// Builds both results in the same BUFF: first the sums per layer, then, in place, the sums from
// the bottom up. The layer compaction has to be written before the second stage overwrites it.
void write_layer_compaction_and_displacement(const StepOutput& o) {
    SharedData& s = o.s;
    Sub1Package& p = o.p;
    for (char& m : p.SUB_LAYER_FLAG) m = 0;
    // All layers are cleared, also those without a system, because the displacement sums read
    // every one of them.
    for (float& v : s.BUFF()) v = 0.0f;
    auto add = [&](const std::vector<float>& compaction, int k, int layer) {
        p.SUB_LAYER_FLAG[static_cast<std::size_t>(layer - 1)] = 1;
        const std::span<float> b = o.buff_layer(layer);
        for (int c = 1; c <= p.nrc; ++c) b[static_cast<std::size_t>(c - 1)] += compaction[p.at(k, c)];
    };
    for (int k = 1; k <= p.SUB_ND_SYSTEM_COUNT; ++k)
        add(p.SUB_ND_COMPACTION, k, p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)]);
    for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k)
        add(p.SUB_DELAY_COMPACTION, k, p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)]);
    // A layer without any interbed system gets no compaction array, whereas the displacement below
    // is written for every layer.
    for (int layer = 1; layer <= s.NLAY; ++layer)
        if (p.SUB_LAYER_FLAG[static_cast<std::size_t>(layer - 1)] != 0)
            o.write(o.buff_layer(layer), "LAYER COMPACTION", layer, layer, LAYER_COMPACTION);
    if (!o.on(DISPLACEMENT) && !o.on(DISPLACEMENT + 1)) return;
    // Runs upward so that the layer below already holds its full sum. Compactions of 0.1, 0.2 and
    // 0.3 from top to bottom become 0.6, 0.5 and 0.3; running downward would leave the top layer
    // at 0.3.
    for (int layer = s.NLAY - 1; layer >= 1; --layer) {
        const std::span<float> b = o.buff_layer(layer);
        const std::span<float> below = o.buff_layer(layer + 1);
        for (std::size_t c = 0; c < b.size(); ++c) b[c] += below[c];
    }
    for (int layer = 1; layer <= s.NLAY; ++layer)
        o.write(o.buff_layer(layer), "  Z DISPLACEMENT", layer, layer, DISPLACEMENT);
}

// The no-delay critical heads once per layer: the heads of the layer's
// first system, under the list of all systems of that layer.
void write_no_delay_critical_heads(const StepOutput& o) {
    Sub1Package& p = o.p;
    // Here 1 means the layer is still to be written, the reverse of the flag's use for layer
    // compaction. With systems in layers 2, 1, 2, system 1 writes layer 2 and lists systems 1 and
    // 3, system 2 writes layer 1, and system 3 is skipped.
    for (char& m : p.SUB_LAYER_FLAG) m = 1;
    for (int m = 1; m <= p.SUB_ND_SYSTEM_COUNT; ++m) {
        const int layer = p.SUB_ND_LAYER[static_cast<std::size_t>(m - 1)];
        if (p.SUB_LAYER_FLAG[static_cast<std::size_t>(layer - 1)] == 0) continue;
        p.SUB_LAYER_FLAG[static_cast<std::size_t>(layer - 1)] = 0;
        int listed = 0;
        // The search can start at m: an earlier system in this layer would already have cleared
        // the flag.
        for (int k = m; k <= p.SUB_ND_SYSTEM_COUNT; ++k)
            if (p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)] == layer)
                p.SUB_ND_LAYER_SYSTEMS[static_cast<std::size_t>(listed++)] = k;
        if (o.on(ND_CRITICAL)) {
            std::string line = "  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:";
            write_listing(o.s, "(A)", std::string());
            for (int i = 0; i < listed; ++i) {
                // Breaks the list after every 20 numbers, so 45 systems take lines of 20, 20 and
                // 5. The last line is written after the loop and is not empty, since system m
                // itself is listed.
                if (i > 0 && i % 20 == 0) {
                    write_listing(o.s, "(A)", line);
                    line.clear();
                }
                char number[16];
                std::snprintf(number, sizeof number, "%3d", p.SUB_ND_LAYER_SYSTEMS[static_cast<std::size_t>(i)]);
                line += number;
            }
            write_listing(o.s, "(A)", line);
        }
        o.write(o.nd(p.SUB_ND_PRECONSOLIDATION_HEAD, m), "ND CRITICAL HEAD", layer, layer, ND_CRITICAL);
    }
}

void write_delay_critical_heads(const StepOutput& o) {
    Sub1Package& p = o.p;
    const std::span<float> b = o.buff_layer(1);
    // Counts on through all systems without a reset, in the order in which the string nodes are
    // numbered. It must advance for every cell with a string, active or not, or all later cells
    // would read the wrong string.
    std::size_t node = 0;
    const auto nn = static_cast<std::size_t>(p.NN);
    for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
        for (int c = 1; c <= p.nrc; ++c) {
            float& v = b[static_cast<std::size_t>(c - 1)];
            // A cell without a string owns no nodes: it shows 0 and leaves the node index where it
            // is. Since every cell is assigned one way or the other, the buffer needs no clearing
            // between systems.
            if (p.RNB[p.at(k, c)] < 1.0f) {
                v = 0.0f;
                continue;
            }
            // Takes the last node of the string, the one on the bed's centre plane. With NN = 10
            // the second string starts at index 10 and its value comes from index 19.
            v = p.SUB_DELAY_PRECONSOLIDATION_HEAD[node + nn - 1];
            node += nn;
        }
        if (o.on(DELAY_CRITICAL)) o.heading(k, " OF DELAY BEDS:");
        o.write(b, " D CRITICAL HEAD", p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)], k, DELAY_CRITICAL);
    }
}

// Storage change and boundary flow have opposite signs, so their sum is the imbalance, given as a
// percentage of the storage change. Storage -200 and flow 198 sum to -2, which is 1 percent. Zero
// storage returns 0 to avoid the division.
float discrepancy(float sum, float storage) { return storage == 0.0f ? 0.0f : 100.0f * sum / storage; }

void write_budget_row(const SharedData& s, const std::array<float, 4>& b, const char* totals, int k) {
    const float cum = b[0] + b[1];
    const float rate = b[2] + b[3];
    // The order matches the eight table columns: four for the volumes, then four for the rates.
    // For the totals row the percentages come from the summed terms, not from the percentages of
    // the systems.
    const float values[8] = {b[0], b[1], cum, discrepancy(cum, b[0]), b[2], b[3], rate, discrepancy(rate, b[2])};
    const std::span<const float> v(values);
    if (totals != nullptr)
        write_listing(s, "(A,8G15.5)", std::string(totals), v);
    else
        write_listing(s, "(I7,8G15.5)", k, v);
}

void write_delay_budget(const SharedData& s, const Sub1Package& p) {
    const std::string rule = "  " + std::string(8, '-') + "|" + std::string(56, '-') + "|" + std::string(56, '-') + "|";
    write_listing(s, "(/31X,'VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS')");
    write_listing(s, "(42X,'AT END OF TIME STEP',I3,' IN ','STRESS PERIOD',I3)", s.KSTP, s.KPER);
    write_listing(s, "(/A)",
                  std::string("          |   C U M U L A T I V E   V O L U M E S   L**3           | R A T E S   F O R  "
                              "T H I S  T I M E  S T E P   L**3/T  |"));
    write_listing(s, "(A)",
                  std::string("   SYSTEM |    CHANGE IN     BOUNDARY                    PERCENT   |    CHANGE IN     "
                              "BOUNDARY                    PERCENT   |"));
    write_listing(s, "(A)",
                  std::string("   NUMBER |     STORAGE        FLOW           SUM      DISCREPANCY |     STORAGE        "
                              "FLOW           SUM      DISCREPANCY |"));
    write_listing(s, "(A)", rule);
    std::array<float, 4> total{};
    for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
        const std::array<float, 4>& b = p.SUB_DELAY_BUDGET[static_cast<std::size_t>(k - 1)];
        write_budget_row(s, b, nullptr, k);
        for (std::size_t i = 0; i < 4; ++i) total[i] += b[i];
    }
    // With a single system the totals would only repeat its row.
    if (p.SUB_DELAY_SYSTEM_COUNT < 2) return;
    write_listing(s, "(A)", rule);
    write_budget_row(s, total, " TOTALS:", 0);
}

// The step that ends its period. Under adaptive time stepping NSTP holds
// the step bound, never reached by a period that ends on its length:
// adaptive time stepping marks the step that ends the period instead.
bool last_step_of_period(const SharedData& s, const Sub1Package& p) {
    return p.adaptive ? s.IATOEND == 1 : s.KSTP == s.NSTP;
}

}  // namespace sub1_output_detail

using namespace sub1_output_detail;

// Must run after SUB1_BUDGET of the same step, which updates the compactions, preconsolidation
// heads and budget terms written here. The writers share BUFF, but each fills what it needs first,
// so none relies on another's contents.
void SUB1_OUTPUT(SharedData& s, Sub1Package& p) {
    const int offset = p.SUB_STEP_OFFSET.empty() ? 0 : p.SUB_STEP_OFFSET[static_cast<std::size_t>(s.KPER - 1)];
    // Without adaptive stepping each step has its own slot: offset 10 and step 3 give slot 13.
    // With it, all steps of the period use the first slot, 11.
    const StepOutput o{s, p, offset + (p.adaptive ? 1 : s.KSTP)};
    if (o.on(SUBSIDENCE) || o.on(SUBSIDENCE + 1)) write_subsidence(o);
    // Subsidence depends on its own flags alone; everything below also needs IHDDFL to be 1.
    if (s.IHDDFL != 1) return;
    if (o.on(SYSTEM_COMPACTION) || o.on(SYSTEM_COMPACTION + 1)) write_system_compaction(o);
    if (o.on(LAYER_COMPACTION) || o.on(LAYER_COMPACTION + 1) || o.on(DISPLACEMENT) || o.on(DISPLACEMENT + 1))
        write_layer_compaction_and_displacement(o);
    if ((o.on(ND_CRITICAL) || o.on(ND_CRITICAL + 1)) && p.SUB_ND_SYSTEM_COUNT > 0) write_no_delay_critical_heads(o);
    if ((o.on(DELAY_CRITICAL) || o.on(DELAY_CRITICAL + 1)) && p.SUB_DELAY_SYSTEM_COUNT > 0)
        write_delay_critical_heads(o);
    // At the end of a transient period the table is written even if its flag is off; at other
    // steps the flag decides. Steady periods are left out because SUB1_BUDGET does not update the
    // delay budget in them.
    if (p.SUB_DELAY_SYSTEM_COUNT > 0 && s.ISS == 0 && (last_step_of_period(s, p) || o.on(DELAY_BUDGET)))
        write_delay_budget(s, p);
}

}  // namespace pelorin
