/*
 * Writes the flow imbalance of each node of the global system to the nodal balance file, first as
 * net flows and then as percentages of the flow through the node. Each of the two passes walks the
 * domains in global node order, with one running node counter shared by all of them. Values are
 * gathered in a buffer, saved as a layer-array record and then overwritten by the next part, so
 * each fill must be followed by its save.
 */
#include "observations/nfb.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace {

// Labels of the records, absolute errors first: subsurface, overland,
// channel, multi-node wells.
constexpr const char* LABELS[2][4] = {
    {"       ABS ERROR", "   OLF ABS ERROR", "   CHF ABS ERROR", "  FWL5 ABS ERROR"},
    {"       REL ERROR", "   OLF REL ERROR", "   CHF REL ERROR", "  FWL5 REL ERROR"},
};
// The values index the first dimension of LABELS.
enum Kind { ABSOLUTE = 0, RELATIVE = 1 };

// The smallest flow magnitude a relative error is taken against.
constexpr float MAGNITUDE_FLOOR = 1.0e-10f;

float error_at(SharedData& s, Kind kind, int node) {
    // A net flow of 0.5 against a magnitude of 200 gives 100 * 0.5 / 200 = 0.25 percent. At a node
    // without flow the floor keeps the divisor above 0, and the result is 0.
    const float net = alistmb(s, node, 1);
    if (kind == ABSOLUTE) return net;
    const double magnitude = std::max(static_cast<double>(MAGNITUDE_FLOOR), static_cast<double>(alistmb(s, node, 2)));
    return static_cast<float>(100.0 * static_cast<double>(net) / magnitude);
}

void save(SharedData& s, std::span<const float> values, const char* label, int ncol, int nrow, int layer) {
    UTIL_SAVE_LAYER_ARRAY(values, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, ncol, nrow, layer, s.NODAL_BALANCE_UNIT);
}

// The records of one kind, domain by domain; `node` runs over the global
// node order.
void save_errors(SharedData& s, Kind kind, const std::function<bool(std::string_view)>& allocation_fails) {
    const int ncr = s.cells_per_layer();
    int node = 0;
    const View<float> buff = s.BUFF();
    const auto fill = [&](std::span<float> into) {
        // The counter moves on before it is used, so the first node is 1 and a later call
        // continues where the last one ended.
        for (float& v : into) v = error_at(s, kind, ++node);
    };
    for (int k = 1; k <= s.NLAY; ++k) {
        fill({buff.data(), static_cast<std::size_t>(ncr)});
        save(s, {buff.data(), static_cast<std::size_t>(ncr)}, LABELS[kind][0], s.NCOL, s.NROW, k);
    }
    // Overland nodes form one layer of the same size as a subsurface layer, so BUFF can be reused.
    if (s.OLF_NODE_COUNT != 0) {
        fill({buff.data(), static_cast<std::size_t>(ncr)});
        save(s, {buff.data(), static_cast<std::size_t>(ncr)}, LABELS[kind][1], s.NCOL, s.NROW, 1);
    }
    if (s.MXCHN > 0) {
        std::vector<float> channel(static_cast<std::size_t>(s.MXCHN));
        fill(channel);
        save(s, channel, LABELS[kind][2], s.MXCHN, 1, 1);
    }
    if (s.iunit(slots::WL5) != 0) {
        std::vector<float> wells;   // BUFF1D2, released after each use
        // A negative node count is taken as 0, which leads to a record of zero length.
        allocate_package_array(s, wells, static_cast<std::size_t>(std::max(s.WL5_NODE_COUNT, 0)), "BUFF1D2",
                               allocation_fails);
        fill(wells);
        save(s, wells, LABELS[kind][3], static_cast<int>(wells.size()), 1, 1);
    }
}

}  // namespace

void NFB_SAVE(SharedData& s, const std::function<bool(std::string_view)>& allocation_fails) {
    write_listing(s, "(/1X,'NODAL FLUX BALANCE WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I10,"
                     "', STRESS PERIOD',I6)",
                  s.NODAL_BALANCE_UNIT, s.KSTP, s.KPER);
    save_errors(s, ABSOLUTE, allocation_fails);
    save_errors(s, RELATIVE, allocation_fails);
}

}  // namespace pelorin
