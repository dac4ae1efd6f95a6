// Environmental heads (see envhead.hpp).
#include "observations/envhead.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/printers.hpp"

namespace pelorin {

namespace envhead_detail {

// Sixteen characters, passed as the identifying text with each environmental-head array printed or
// saved here.
const std::string LABEL = "ENVIRONMENTAL HD";

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    // The result of the write goes straight to check_write, so a listing line that cannot be
    // written is not passed over.
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// f(s) of the density species, 4-byte.
std::vector<float> density_factors(SharedData& s) {
    // The species lie in groups of three: element 3k-2 is the reference concentration and 3k-1 the
    // density. With RFRESH 1000, density 1025 and concentration 35 the factor is (25 / 1000) / 35,
    // about 0.000714 per unit of concentration.
    const View<float> ref = s.DENSITY_SPECIES_REF();
    std::vector<float> f;
    // Both limits count: NDENS sets the number of species, and the array size keeps the loop
    // inside complete groups of three. With NDENS below 1 the result is empty and excess() then
    // returns 0.
    for (int k = 1; k <= s.NDENS && 3 * static_cast<std::size_t>(k) <= ref.size(); ++k) {
        const float c = ref(3 * k - 2), rho = ref(3 * k - 1);
        f.push_back(((rho - s.RFRESH) / s.RFRESH) / c);
    }
    return f;
}

// Sum over the density species of f(s) C(n, s) w(s), 8-byte, with w the weight of the node.
double excess(SharedData& s, const std::vector<float>& f, int n) {
    // Factor k (from 0) is paired with concentration species k + 1, so the density species must be
    // the first species of the run, in the order of the reference array.
    double sum = 0.0;
    for (std::size_t k = 0; k < f.size(); ++k)
        sum += static_cast<double>(f[k]) * s.conc(n, static_cast<int>(k) + 1);
    return sum;
}

void print_values(const SharedData& s, std::span<const float> values, int ncol, int nrow, int layer) {
    // The sign picks the layout and the magnitude the format number: -3 prints strips with format
    // 3, while 3 prints wrapped rows with format 3. Zero goes to the wrapped form.
    const int c = s.CONC_PRINT_FORMAT;
    if (c < 0)
        UTIL_PRINT_LAYER_STRIPS(values, LABEL, s.KSTP, s.KPER, ncol, nrow, layer, -c, s.LIST_UNIT);
    else
        UTIL_PRINT_LAYER_WRAP(values, LABEL, s.KSTP, s.KPER, ncol, nrow, layer, c, s.LIST_UNIT);
}

// Subsurface environmental heads into BUFF.
void subsurface_heads(SharedData& s, const std::vector<float>& f) {
    const View<float> buff = s.BUFF();
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> top = s.TRANSPORT_TOP(), bottom = s.TRANSPORT_BOTTOM();
    const DoubleView hnew = s.HNEW();
    const int per_layer = s.cells_per_layer();
    // Half the thickness of an active cell, nothing for an inactive one.
    const auto half = [&](int n) {
        // Testing IBOUND here makes an inactive cell add nothing to the column sum, although the
        // layers below it still carry what has gathered above.
        const float t = ibound(n) != 0 ? top(n) - bottom(n) : 0.0f;
        return static_cast<double>(t) / 2.0;
    };
    // The outer loop runs over the cells of one layer and the inner one goes down the column,
    // because the sum e of a layer builds on that of the layer above.
    for (int m = 1; m <= per_layer; ++m) {
        float e = 0.0f;   // held in 4 bytes from one layer to the next
        for (int k = 1; k <= s.NLAY; ++k) {
            const int n = (k - 1) * per_layer + m;
            // This choice is local to the cell: nothing is carried between layers, and the
            // correction is added rather than subtracted.
            if (s.NOBOY == 2) {
                buff(n) = static_cast<float>(hnew.get(n) + excess(s, f, n) * half(n));
                continue;
            }
            if (k == 1) {
                e = static_cast<float>(excess(s, f, n) * half(n));
            } else {
                // From centre to centre the path crosses the lower half of the cell above and the
                // upper half of this one. With two active cells 10 thick and an excess of 0.01, e
                // is 0.05 in layer 1 and 0.05 + 0.05 + 0.05 = 0.15 in layer 2, the excess over the
                // 15 of depth to its centre.
                const int above = n - per_layer;
                e = static_cast<float>(static_cast<double>(e) + excess(s, f, above) * half(above) +
                                       excess(s, f, n) * half(n));
            }
            buff(n) = static_cast<float>(hnew.get(n) - static_cast<double>(e));
        }
    }
}

// Reads BUFF, so it must run after subsurface_heads and before the steps that overwrite BUFF: the
// CNOFLO marking in subsurface_output and the overland values in overland_heads.
void observation_points(SharedData& s) {
    if (s.iunit(slots::OBS) == 0) return;
    const View<float> pts = s.OBS_POINTS();
    const View<float> env = s.OBS_ENV_HEADS();
    const View<float> buff = s.BUFF();
    const int cells = s.SUBSURFACE_NODE_COUNT;
    for (int k = 1; k <= s.NOBSW && static_cast<std::size_t>(k) <= env.size(); ++k) {
        const int n = static_cast<int>(pts(2 * k));
        // Points on surface or well nodes have no value in the subsurface part of BUFF; their
        // entry in OBS_ENV_HEADS stays as it was.
        if (n < 1 || n > cells) continue;
        int layer = 0, row = 0, column = 0;
        UTIL_NODE_TO_LRC(layer, row, column, n, s.cells_per_layer(), s.NCOL);
        env(k) = buff(s.node(layer, row, column));
    }
}

void subsurface_output(SharedData& s, float cnoflo) {
    const View<float> buff = s.BUFF();
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.cells_per_layer();
    const auto layer_of = [&](int k) {
        return std::span<const float>(buff.data() + static_cast<std::size_t>(k - 1) * per_layer,
                                      static_cast<std::size_t>(per_layer));
    };
    for (int k = 1; k <= s.NLAY; ++k) {
        // Column 5 of the layer's output flags controls printing and column 6, tested below,
        // controls saving.
        if (s.ioflg(k, 5) == 0) continue;
        for (int m = 1; m <= per_layer; ++m) {
            const int n = (k - 1) * per_layer + m;
            // The marker is written into BUFF itself, not a copy, so the computed head of an
            // inactive cell is gone after this.
            if (ibound(n) == 0) buff(n) = cnoflo;
        }
        print_values(s, layer_of(k), s.NCOL, s.NROW, k);
    }
    if (s.CONC_SAVE_UNIT <= 0) return;
    bool noticed = false;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, 6) <= 0) continue;
        // The notice appears once per call, ahead of the first layer saved, and not at all when no
        // layer is flagged.
        if (!noticed) {
            list(s, "('0','ENVIRON HEADS WILL BE SAVED ON UNIT',I3,' AT END OF TIME STEP',1X,I10,', STRESS PERIOD',I6)",
                 s.CONC_SAVE_UNIT, s.KSTP, s.KPER);
            noticed = true;
        }
        save_layer_array(layer_of(k), LABEL, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.NCOL, s.NROW, k, s.CONC_SAVE_UNIT,
                         s.CONC_SAVE_FORMAT, s.CONC_SAVE_LABEL_FLAG);
    }
}

// Head of surface node n less the excess over its water depth above `bed`;
// CNOFLO where the node is inactive.
float surface_head(SharedData& s, const std::vector<float>& f, int n, double bed, float cnoflo) {
    // The activity test comes first, so the head of an inactive node is never used.
    if (s.IBOUND()(n) == 0) return cnoflo;
    const double head = s.HNEW().get(n);
    const auto h = static_cast<float>(head);
    // The depth is cut off at 0, so a head below the bed is left uncorrected. With head 12, bed 10
    // and excess 0.025 the result is 12 - 0.025 * 2 = 11.95.
    return static_cast<float>(static_cast<double>(h) - excess(s, f, n) * std::max(0.0, head - bed));
}

// Print and save of one surface domain.
void surface_output(SharedData& s, std::span<const float> values, int ncol, int row, const char* what) {
    // The row count follows from the array length: an overland array gives the grid rows, and a
    // channel array, printed with ncol equal to its length, gives one row.
    if (s.ioflg(row, 5) != 0) print_values(s, values, ncol, static_cast<int>(values.size()) / ncol, 1);
    if (s.CONC_SAVE_UNIT > 0 && s.ioflg(row, 6) != 0) {
        list(s, std::string("(1X/1X,'") + what +
                    " ENVIRON. HEADS WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I10,', STRESS PERIOD',I6)",
             s.CONC_SAVE_UNIT, s.KSTP, s.KPER);
        save_layer_array(values, LABEL, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, ncol, static_cast<int>(values.size()) / ncol,
                         1, s.CONC_SAVE_UNIT, s.CONC_SAVE_FORMAT, s.CONC_SAVE_LABEL_FLAG);
    }
}

// Borrows the first layer of BUFF for the overland nodes, which destroys the subsurface heads of
// layer 1 there; it therefore has to follow their output and the observation points.
void overland_heads(SharedData& s, const std::vector<float>& f, int conc_output_flag, float cnoflo) {
    const int row = s.overland_output_row();
    if (s.OLF_NODE_COUNT <= 0 || (s.ioflg(row, 5) == 0 && s.ioflg(row, 6) == 0)) return;
    const int per_layer = s.cells_per_layer();
    const View<float> buff = s.BUFF();
    if (s.NDENS >= 1) {
        const DoubleView bed = s.OLF_STATIC_PLANE(1);
        for (int m = 1; m <= per_layer; ++m)
            buff(m) = surface_head(s, f, s.SUBSURFACE_NODE_COUNT + m, bed.get(m), cnoflo);
    }
    // The flag holds back only printing and saving; the heads above are computed without it.
    if (conc_output_flag != 0)
        surface_output(s, std::span<const float>(buff.data(), static_cast<std::size_t>(per_layer)), s.NCOL, row,
                       "OVERLAND");
}

// Channel nodes follow the subsurface and overland nodes in the global order, hence the two counts
// added to j. The values go to the channel buffer, so BUFF is left alone.
void channel_heads(SharedData& s, const std::vector<float>& f, int conc_output_flag, float cnoflo) {
    const int row = s.channel_output_row();
    if (s.MXCHN < 1 || (s.ioflg(row, 5) == 0 && s.ioflg(row, 6) == 0)) return;
    const View<float> chf_buff = s.CHF_OUT_BUFFER();
    if (s.NDENS >= 1) {
        const DoubleView bed = s.SEGPROP_COLUMN(5);
        for (int j = 1; j <= s.MXCHN; ++j)
            chf_buff(j) = surface_head(s, f, s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + j, bed.get(j), cnoflo);
    }
    if (conc_output_flag != 0)
        surface_output(s, std::span<const float>(chf_buff.data(), static_cast<std::size_t>(s.MXCHN)), s.MXCHN, row,
                       "CHANNEL");
}

}  // namespace envhead_detail

using namespace envhead_detail;

void ENVHEAD_OUTPUT(SharedData& s, const TransportPackage& tra1, int conc_output_flag) {
    // A nonzero NOBOY is enough to enter, even at a step without concentration output, so that
    // OBS_ENV_HEADS holds the heads of the current step for the observation output.
    if (conc_output_flag != 0 || s.NOBOY != 0) {
        list(s, "()");
        list(s, "(10X,A)", std::string("ENVIRONMENTAL HEAD OUTPUT"));
        list(s, "(10X,A)", std::string("-------------------------"));
        list(s, "(1X)");
        // The factors are formed once and shared by the three domains. The order of the calls
        // below matters, since they pass results through BUFF and overwrite it.
        const std::vector<float> f = density_factors(s);
        subsurface_heads(s, f);
        observation_points(s);
        if (conc_output_flag != 0) subsurface_output(s, tra1.CNOFLO);
        overland_heads(s, f, conc_output_flag, tra1.CNOFLO);
        channel_heads(s, f, conc_output_flag, tra1.CNOFLO);
    }
    list(s, "('1')");
}

}  // namespace pelorin
