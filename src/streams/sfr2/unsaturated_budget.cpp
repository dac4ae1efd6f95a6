// The unsaturated zone beneath streams at the start of a period, its
// budget at the end of each transient step, and its volumetric table.
#include <algorithm>
#include <cmath>
#include <string>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr2/unsaturated_flow.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace uz_budget_detail {

// Water above θr held by a cell's live waves, per unit area.
double cell_storage(const UzReach& r, int cell) {
    // The first slot of a cell holds the bottom wave, which has the greatest depth, and higher
    // slots lie nearer the streambed. Wave k fills the layer between its own depth and that of the
    // next wave. With residual 0.1, depths 10 and 4 and contents 0.2 and 0.3, the sum is 0.1 * 6 +
    // 0.2 * 4 = 1.4.
    const int o = r.first_slot(cell);
    const int n = r.wave_count(r.cell(cell));
    const UzWaveArrays& w = r.stored;
    double s = 0.0;
    for (int k = 1; k <= n - 1; ++k)
        s += (w.content(w.at(o + k - 1)) - r.soil.residual) * (w.depth(w.at(o + k - 1)) - w.depth(w.at(o + k)));
    // The top wave reaches up to the streambed at depth 0, so its own depth is its thickness.
    s += (w.content(w.at(o + n - 1)) - r.soil.residual) * w.depth(w.at(o + n - 1));
    return s;
}

// A cell beyond the wetted ones still counts while it holds water, so that water left from a
// higher stage stays in the budget sums.
bool cell_active(const UzReach& r, const Sfr2Package& p, int cell) {
    return r.holds_water(cell) || cell <= p.SFR2_UZ_WETTED_CELLS;
}

// The content goes back to the residual and not to 0, because storage is counted above the
// residual.
void clear_slot(UzWaveArrays& w, int slot, double residual) {
    const std::size_t e = w.at(slot);
    w.depth(e) = 0.0;
    w.content(e) = residual;
    w.flux(e) = 0.0;
    w.speed(e) = 0.0;
    w.lead(e) = 0;
    w.trail(e) = 0;
}

// The water table rose into the zone of a cell: the fronts it passed join
// the bottom wave, and the followers of an absorbed set leader move on as
// leaders of their own.
void absorb_risen_fronts(UzReach& r, Sfr2Package& p, SharedData& s, int cell, double h, double rise, double zb) {
    UzWaveArrays& w = r.stored;
    const int o = r.first_slot(cell);
    const std::size_t e = r.cell(cell);
    const int nw = r.wave_count(e);
    int j = 0;
    // zb minus the depth is the elevation of a front: at zb 100 a front of depth 8 lies at 92 and
    // is passed when h is 93. Depths fall with the slot number, so the last match marks the end of
    // the passed fronts.
    for (int k = o + 1; k <= o + nw - 1; ++k)
        if (zb - w.depth(w.at(k)) <= h) j = k;
    // No front was passed, so the bottom wave just gets shorter by the rise.
    if (j == 0) {
        w.depth(w.at(o)) -= rise;
        return;
    }
    View<std::int32_t> save = slice_view(s.ws, p.SFR2_UZ_TRAIL_SAVE);
    const int last = o + r.slots_per_cell() - 1;
    // The counts are copied before the waves move down, because the loop at the end looks them up
    // by their old slot numbers.
    for (int k = o; k <= last; ++k) save(static_cast<std::size_t>(k)) = w.trail(w.at(k));
    // The bottom wave stays and the fronts up to j disappear: with 4 waves and j = o + 2, two go
    // and two remain.
    const int gone = j - o;
    r.wave_count(e) = nw - gone;
    const std::size_t b = w.at(o), top = w.at(j);
    // The last front passed now stands directly above the water table, so the bottom wave takes
    // over its content and flux.
    w.content(b) = w.content(top);
    w.flux(b) = w.flux(top);
    w.depth(b) = static_cast<double>(static_cast<float>(w.depth(b))) - rise;
    w.speed(b) = 0.0;
    w.lead(b) = 0;
    w.trail(b) = 0;
    // Goes upward so that a slot is read before a wave from higher up is written into it. The wave
    // of slot j + 1 lands in o + 1, just above the bottom wave.
    for (int k = j + 1; k <= o + nw - 1; ++k) {
        const std::size_t from = w.at(k), to = w.at(k - gone);
        w.depth(to) = w.depth(from);
        w.content(to) = w.content(from);
        w.flux(to) = w.flux(from);
        w.speed(to) = w.speed(from);
        w.lead(to) = w.lead(from);
        w.trail(to) = w.trail(from);
    }
    for (int k = o + 1; k <= j; ++k) {
        // The follower count of a set is read from the slot after the front k, and the followers
        // fill slots k + 1 to k + m. The bound on k + 1 keeps the lookup within the cell.
        const int m = k + 1 <= last ? save(static_cast<std::size_t>(k + 1)) : 0;
        // Starts above j because the followers up to j were absorbed as well, and stops at the
        // last live wave of the old numbering.
        for (int f = std::max(k + 1, j + 1); f <= k + m && f <= o + nw - 1; ++f) {
            const std::size_t at = w.at(f - gone), below = w.at(f - gone - 1);
            w.lead(at) = 1;
            w.trail(at) = 0;
            const double ta = w.content(at), tb = w.content(below);
            // A sharp front moves at the flux difference over the content difference across it.
            // With equal contents that would be 0 over 0, so the characteristic speed at that
            // content is used.
            w.speed(at) = std::fabs(ta - tb) >= 1.0e-30 ? (r.soil.flux(ta) - r.soil.flux(tb)) / (ta - tb)
                                                       : r.soil.characteristic_speed(ta);
        }
    }
}

// Water held above depth z in a cell (the integral of the wave contents
// from the streambed down to z), per unit area.
double held_above(const UzReach& r, int cell, double z) {
    // Runs from the top wave down and cuts each layer at z. Unlike cell_storage it counts the full
    // content, residual included. With depths 10 and 4, contents 0.2 and 0.3 and z = 6, the result
    // is 4 * 0.3 + 2 * 0.2 = 1.6.
    const int o = r.first_slot(cell);
    const int n = r.wave_count(r.cell(cell));
    const UzWaveArrays& w = r.stored;
    double total = 0.0;
    for (int k = n; k >= 1; --k) {
        const double upper = k == n ? 0.0 : w.depth(w.at(o + k));
        const double lower = w.depth(w.at(o + k - 1));
        const double span = std::min(lower, z) - upper;
        // The span is negative for a wave that lies wholly below z, and such a wave adds nothing.
        if (span > 0.0) total += span * w.content(w.at(o + k - 1));
    }
    return total;
}

void fill_profiles(SharedData& s, const UzReach& r, int cells, float length) {
    StreamLakeInterface& i = s.stream_lake;
    View<float> depth = slice_view(s.ws, i.SFR2_UZ_PROFILE_DEPTH);
    View<float> content = slice_view(s.ws, i.SFR2_UZ_PROFILE_CONTENT);
    View<float> cell1 = slice_view(s.ws, i.SFR2_UZ_PROFILE_CELL1);
    const double d = r.stored.depth(r.stored.at(1));
    // Dividing by slightly more than 20 keeps the twentieth point inside the zone despite
    // rounding: a thickness of 20 gives steps of 0.99995 and a last point at 19.999.
    const float step = static_cast<float>(d / 20.001);
    // Written as a negation so that a step that is not a number also ends here, as does a zone of
    // no thickness.
    if (!(step > 0.0f)) return;
    float z = step;
    for (int j = 1; j < i.UZ_PROFILE_POINTS && static_cast<double>(z) <= d; ++j) {
        // Points are stored one after another with reach_dim entries for each: with reach_dim 50,
        // point 2 of reach 3 is entry 53.
        const std::size_t at = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r.reach_dim) +
                               static_cast<std::size_t>(r.reach);
        double water = 0.0, width = 0.0, first = 0.0;
        for (int c = 1; c <= cells; ++c) {
            const double w = r.flow_width(r.cell(c)) * static_cast<double>(length);
            // The difference of two sums from the streambed down is the water within this one
            // step.
            const double held = (held_above(r, c, z) - held_above(r, c, static_cast<double>(z - step))) * w;
            water += held;
            width += w;
            if (c == 1) first = held;
        }
        // Dividing by total width times step turns the water of the cells into a mean content
        // weighted by cell width. A reach without width gets 0 and no division.
        const double per = width * static_cast<double>(step);
        const double w1 = r.flow_width(r.cell(1)) * static_cast<double>(length) * static_cast<double>(step);
        depth(at) = z;
        content(at) = per > 0.0 ? static_cast<float>(water / per) : 0.0f;
        cell1(at) = w1 > 0.0 ? static_cast<float>(first / w1) : 0.0f;
        z += step;
    }
}

// ---------------------------------------------------------------- start state

// The water table beneath a reach and whether its zone is active.
struct WaterTable {
    bool active = false;
    double h = 0.0;
};

// Finds the level of the water table by going down from the layer of the reach. With bottoms at 50
// and 20 and heads of 45 and 30, the upper cell is dry and the table lies at 30 in the lower one.
WaterTable water_table(SharedData& s, int layer, int row, int column) {
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();
    WaterTable t;
    // An inactive or constant-head cell at the reach itself ends the search, and the zone counts
    // as inactive.
    if (ibound(static_cast<std::size_t>(s.node(layer, row, column))) <= 0) return t;
    const View<float> bottom = s.BOTTOM();
    for (int k = layer; k <= s.NLAY; ++k) {
        const auto n = static_cast<std::size_t>(s.node(k, row, column));
        const int slab = BCF4_BOTTOM_SLAB(s, k);
        const double head = hnew.get(n);
        // A layer without a bottom elevation holds its water table.
        if (slab < 1 || head > static_cast<double>(bottom(bcf4_slab_cell(s, slab, row, column)))) {
            t.h = head;
            // The cell that holds the table may be a deeper one with its own IBOUND, so the state
            // is taken from there.
            t.active = ibound(n) > 0;
            return t;
        }
    }
    // No cell of the column holds a table, so it is put at the bottom of the last layer. That
    // layer has a bottom elevation here, because the loop would have returned otherwise.
    const int slab = BCF4_BOTTOM_SLAB(s, s.NLAY);
    t.h = bottom(bcf4_slab_cell(s, slab, row, column));
    t.active = true;
    return t;
}

// Decides where the first wave gets its content: from the infiltration of the steady period
// before, from the residual content, or from the initial content in the input. SFR2_READ_PERIOD
// asks for a start state after period 1 just when a steady period gives way to a transient one, so
// KPER > 1 is enough to tell the first case.
enum class StartKind { TransientAfterSteady, SteadyFirst, TransientFirst };

}  // namespace uz_budget_detail

BandTable SFR2_XSEC_WETTED_PERIMETER_TABLE(const float* section16, int segment, int cells) {
    const float* x = section16;
    // The section is eight x values followed by the eight z values of the same points.
    const float* z = section16 + 8;
    float zmax = z[0], zmin = z[0];
    for (int k = 1; k < 8; ++k) {
        zmax = std::max(zmax, z[k]);
        zmin = std::min(zmin, z[k]);
    }
    // The bands are equally deep: heights from 0 to 4 and 8 cells give bands of 0.5. Depths are
    // compared with z as given, so the table rests on heights measured from a lowest point of 0.
    const float band = (zmax - zmin) / static_cast<float>(cells);
    // Wetted perimeter below depth d.
    auto perimeter = [&](float d) {
        float p = 0.0f;
        for (int k = 1; k < 8; ++k) {
            const float xa = x[k - 1], za = z[k - 1], xb = x[k], zb = z[k];
            if (!(za < d) && !(zb < d)) continue;
            const float dx = xb - xa, dz = zb - za;
            // Coinciding points have no length and no slope, so the pair is reported and skipped.
            // The perimeter is worked out once per band, which means the message can repeat.
            if (std::fabs(dx) < 1.0e-30f && std::fabs(dz) < 1.0e-30f) {
                fio::check_write(fio::write(0, "(1X,A,A,I6)", std::string("two crossection points are identical,"),
                                            std::string(" check input. Segment number "), segment));
                continue;
            }
            const float length = std::sqrt(dx * dx + dz * dz);
            if (za < d && zb < d) p += length;
            else {
                const float below = za < d ? za : zb, above = za < d ? zb : za;
                // Only the part of a sloping side below d is wetted. For a length of 5 between
                // heights 0 and 4, a depth of 1 wets 1.25. The divisor is positive because one end
                // lies below d and the other does not.
                p += length * (d - below) / (above - below);
            }
        }
        return p;
    };
    BandTable t;
    float previous = 0.0f;
    for (int k = 1; k <= cells; ++k) {
        const float d = static_cast<float>(k) * band;
        const float p = perimeter(d);
        t.depth.push_back(d);
        // Each band keeps what it adds to the perimeter: perimeters of 10, 12 and 15 give widths
        // of 10, 2 and 3. The widths up to a band therefore add up to the perimeter at its depth.
        t.width.push_back(p - previous);
        previous = p;
    }
    return t;
}

void SFR2_UZ_START_STATE(SharedData& s, Sfr2Package& p) {
    using namespace uz_budget_detail;
    StreamLakeInterface& i = s.stream_lake;
    Workspaces& ws = s.ws;
    SegmentArrays a = sfr2_segment_arrays(s, p);
    const StartKind kind = s.KPER > 1 ? StartKind::TransientAfterSteady
                           : s.ISS == 1 ? StartKind::SteadyFirst
                                        : StartKind::TransientFirst;
    const View<double> initial = slice_view(ws, p.SFR2_UZ_START_CONTENT);
    View<float> band_depth = slice_view(ws, p.SFR2_UZ_BAND_DEPTH);
    for (int l = 1; l <= i.NSTRM; ++l) {
        UzReach r = uz_reach(s, p, l);
        UzWaveArrays& w = r.stored;
        const UzSoil& soil = r.soil;
        const int seg = i.reach_index(ws, 4, l);
        const int icalc = a.code(1, seg);
        const double b = i.reach_value(ws, 4, l), len = i.reach_value(ws, 1, l), width = i.reach_value(ws, 5, l);
        const WaterTable table =
            water_table(s, i.reach_index(ws, 1, l), i.reach_index(ws, 2, l), i.reach_index(ws, 3, l));
        // With no usable water table the first cell is left empty and the reach gets no further
        // setup.
        if (!table.active) {
            const std::size_t e = w.at(1);
            w.depth(e) = 0.0;
            w.flux(e) = 0.0;
            w.speed(e) = 0.0;
            w.content(e) = soil.residual;
            r.storage(r.cell(1)) = 0.0;
            r.old_rate(r.cell(1)) = 0.0;
            continue;
        }
        if (icalc != 1 && icalc != 2) continue;
        const int cells = icalc == 2 ? r.cells : 1;
        std::vector<double> cell_width(static_cast<std::size_t>(cells), width);
        // ICALC 2 splits the section into one cell per depth band, each with its own wetted width.
        // ICALC 1 has a single cell as wide as the stream.
        if (icalc == 2) {
            const BandTable bands = SFR2_XSEC_WETTED_PERIMETER_TABLE(&a.section(1, seg), seg, r.cells);
            for (int k = 1; k <= r.cells; ++k) {
                band_depth(r.cell(k)) = bands.depth[static_cast<std::size_t>(k - 1)];
                r.flow_width(r.cell(k)) = bands.width[static_cast<std::size_t>(k - 1)];
                cell_width[static_cast<std::size_t>(k - 1)] = r.flow_width(r.cell(k));
            }
        } else {
            r.flow_width(r.cell(1)) = width;
        }
        // Slots without a live wave must hold the residual content; the bottom wave is filled in
        // afterwards.
        for (int k = 1; k <= r.slots; ++k) w.content(w.at(k)) = soil.residual;
        const double h = table.h;
        for (int k = 1; k <= cells; ++k) {
            const std::size_t e = w.at(r.first_slot(k)), c = r.cell(k);
            // The water table stands at or above the bottom of the streambed, so there is no
            // unsaturated thickness to fill.
            if (!(h < b)) {
                w.depth(e) = 0.0;
                w.flux(e) = 0.0;
                w.speed(e) = 0.0;
                if (icalc == 1) r.storage(c) = 0.0;
                continue;
            }
            const double d = b - h, area = cell_width[static_cast<std::size_t>(k - 1)] * len;
            w.depth(e) = d;
            w.speed(e) = 0.0;
            r.wave_count(c) = 1;
            if (kind == StartKind::TransientAfterSteady) {
                const double q = r.infiltration(c);
                if (q > 0.0) {
                    // A zone in steady flow carries the same rate throughout, so one wave with
                    // flux q and the content that passes q describes it. A content of 0.25 over a
                    // residual of 0.15, a thickness of 10 and an area of 200 store 200.
                    const double theta = soil.content(q);
                    w.flux(e) = q;
                    w.content(e) = theta;
                    const double excess = icalc == 1 ? static_cast<float>(std::max(theta - soil.residual, 0.0))
                                                     : theta - soil.residual;
                    r.storage(c) = excess * d * area;
                    r.old_rate(c) = q;
                } else {
                    w.flux(e) = 0.0;
                    w.content(e) = soil.residual;
                    r.storage(c) = 0.0;
                    r.old_rate(c) = 0.0;
                }
            } else if (kind == StartKind::SteadyFirst) {
                // A steady period does not track storage, so the zone starts empty above the
                // residual. A later change to transient flow builds the state again.
                w.content(e) = soil.residual;
                w.flux(e) = 0.0;
                r.storage(c) = 0.0;
                r.old_rate(c) = 0.0;
            } else {
                w.content(e) = initial(static_cast<std::size_t>(l));
                float excess = static_cast<float>(initial(static_cast<std::size_t>(l)) - soil.residual);
                if (excess < 0.0f) excess = 0.0f;
                r.storage(c) = static_cast<double>(excess) * d * area;
                const float span = static_cast<float>(soil.saturated - soil.residual);
                // The flux follows from the share of the pore range that is filled, raised to
                // epsilon: with a conductivity of 2, an excess of 0.1 in a range of 0.2 and
                // epsilon 4 it is 2 * 0.0625 = 0.125. Without a range or an excess it is 0, which
                // also avoids dividing by 0.
                w.flux(e) = !(span > 0.0f) || excess == 0.0f
                                ? 0.0
                                : static_cast<double>(soil.vertical_k) *
                                      std::pow(static_cast<double>(excess) / (soil.saturated - soil.residual),
                                               soil.epsilon);
            }
        }
        // The transient start does not set an old rate itself. The budget compares this value with
        // the new infiltration to see whether the inflow changed.
        r.old_rate(r.cell(1)) = w.flux(w.at(1));
    }
}

// ---------------------------------------------------------------- budget of a reach

UzReachBudget SFR2_UZ_BUDGET_REACHES(SharedData& s, Sfr2Package& p, int reach, double h, double h0, double f,
                                     double zb, float length, int icalc, float& buff_cell, double& rate_in,
                                     double& rate_out, int leakage_mode) {
    using namespace uz_budget_detail;
    UzReach r = uz_reach(s, p, reach);
    View<float> budget = slice_view(s.ws, p.SFR2_UZ_BUDGET);
    const double delt = s.DELT;
    const int cells = icalc == 2 ? r.cells : 1;
    const double rise = h - h0;
    // Negative means the water table lies below zb. The signs before and after the step select the
    // case: both negative moves the waves, a change to negative restarts the zone, a change from
    // negative empties it, and neither negative means direct contact. The quasi-steady case is
    // tested first because it is a special form of the first.
    const float dold = static_cast<float>(h0 - zb), dnew = static_cast<float>(h - zb);
    const double l = length;
    UzReachBudget out;
    // The plan area of the cell, which turns a depth of water into a volume.
    auto volume = [&](int c) { return r.cell_width(r.cell(c)) * l; };
    // Entries 1 to 3 collect volumes over the run for infiltration, storage change and recharge;
    // entries 4 to 6 are the same terms as rates. The view counts from 1, so entry 1 is budget[0]
    // in the table routines.
    auto add_to_budget = [&]() {
        budget(1) += static_cast<float>(f * delt);
        budget(4) += static_cast<float>(f);
        budget(2) += static_cast<float>(out.storage_change);
        budget(3) += static_cast<float>(out.recharge);
        budget(5) += static_cast<float>(out.storage_change / delt);
        budget(6) += static_cast<float>(out.recharge / delt);
    };
    auto sum_active = [&]() {
        for (int c = 1; c <= cells; ++c) {
            if (!cell_active(r, p, c)) continue;
            out.recharge += r.rate_to_wt(r.cell(c));
            out.storage_change += r.storage_change(r.cell(c));
            out.storage += r.storage(r.cell(c));
        }
        out.cell_flow = out.recharge / delt;
        buff_cell += static_cast<float>(out.recharge / delt);
        // Recharge from the zone enters the aquifer, so it goes to the inflow side.
        rate_in += out.recharge / delt;
    };

    bool one_wave = true;
    double rate_change = 0.0;
    for (int c = 1; c <= cells; ++c) {
        if (r.wave_count(r.cell(c)) != 1) one_wave = false;
        rate_change += std::fabs(r.infiltration(r.cell(c)) - r.old_rate(r.cell(c)));
    }
    if (dnew < 0.0f && std::fabs(static_cast<float>(rise)) < 0.0002f && one_wave && rate_change < 1.0e-9) {
        // Quasi-steady: what enters the zone leaves it at the water table
        // within the step, and the zone's table books both.
        for (int c = 1; c <= cells; ++c) {
            const std::size_t e = r.cell(c), b = r.stored.at(r.first_slot(c));
            r.rate_to_wt(e) = r.infiltration(e) * volume(c) * delt;
            // The wave must still follow the water table, or the small changes would add up unseen
            // over many quasi-steady steps.
            r.stored.depth(b) -= rise;
            r.storage_change(e) = 0.0;
            r.old_rate(e) = r.infiltration(e);
            r.storage(e) = r.stored.depth(b) * (r.stored.content(b) - r.soil.residual) * volume(c);
        }
        sum_active();
        add_to_budget();
    } else if (dnew < 0.0f && dold < 0.0f) {
        SFR2_UZFLOW_BUDGET(r, p, delt, h, h0, zb, length, icalc);
        for (int c = 1; c <= cells; ++c) {
            if (!cell_active(r, p, c)) continue;
            // Runs after the waves have moved, since a front is judged by its depth at the end of
            // the step. A falling table passes no fronts.
            if (h > h0) absorb_risen_fronts(r, p, s, c, h, rise, zb);
            const double stored = std::max(0.0, cell_storage(r, c));
            const double now = stored * volume(c);
            const std::size_t e = r.cell(c);
            // The change has to be taken before the old storage is overwritten on the next line.
            r.storage_change(e) = static_cast<float>(now - r.storage(e));
            r.storage(e) = now;
        }
        sum_active();
        add_to_budget();
    } else if (dnew < 0.0f) {
        // The water table dropped below the streambed during the step: the
        // profile starts again from the new thickness.
        for (int c = 1; c <= cells; ++c) {
            // The cell starts with a single empty wave, so slots further up are not live and need
            // not be cleared here.
            r.wave_count(r.cell(c)) = 1;
            r.storage_change(r.cell(c)) = 0.0;
            const int o = r.first_slot(c);
            for (int k = o; k < o + std::min(6, r.slots_per_cell()); ++k) clear_slot(r.stored, k, r.soil.residual);
        }
        SFR2_UZFLOW_BUDGET(r, p, delt, h, h0, zb, length, icalc);
        for (int c = 1; c <= cells; ++c) {
            if (!cell_active(r, p, c)) continue;
            const double now = cell_storage(r, c) * volume(c);
            // The zone held nothing while the table was above the streambed, so the new storage is
            // the whole change.
            r.storage_change(r.cell(c)) = now;
            r.storage(r.cell(c)) = now;
        }
        sum_active();
        add_to_budget();
    } else if (dold >= 0.0f) {
        // Connected before and now: the leakage reaches the aquifer at once.
        for (int c = 1; c <= cells; ++c) {
            const std::size_t b = r.stored.at(r.first_slot(c));
            r.stored.depth(b) = 0.0;
            r.stored.content(b) = r.soil.residual;
            r.storage(r.cell(c)) = 0.0;
            r.storage_change(r.cell(c)) = 0.0;
        }
        // Positive f flows into the aquifer. A negative f is subtracted, so f = -3 raises the
        // outflow by 3. The zone's own table books nothing in this case.
        if (f >= 0.0) rate_in += f;
        else rate_out -= f;
        out.cell_flow = f;
        buff_cell += static_cast<float>(f);
    } else {
        // The water table rose to the streambed: the zone loses what it
        // held, and the recharge of the step moves from storage.
        for (int c = 1; c <= cells; ++c) {
            if (!cell_active(r, p, c)) continue;
            // Has to come before the storage is set to 0, as it records what the zone loses.
            r.storage_change(r.cell(c)) = -r.storage(r.cell(c));
            r.storage(r.cell(c)) = 0.0;
        }
        SFR2_UZFLOW_BUDGET(r, p, delt, h, h0, zb, length, icalc);
        for (int c = 1; c <= cells; ++c) {
            if (!cell_active(r, p, c)) continue;
            const int o = r.first_slot(c);
            for (int k = o; k < o + r.slots_per_cell(); ++k) clear_slot(r.stored, k, r.soil.residual);
            r.wave_count(r.cell(c)) = 1;
            r.old_rate(r.cell(c)) = 0.0;
            out.recharge += r.rate_to_wt(r.cell(c));
            out.storage_change += r.storage_change(r.cell(c));
        }
        // The stream is in contact with the aquifer at the end of the step, so f counts as direct
        // leakage and the drained water comes on top of it as inflow.
        const double v = out.recharge / delt;
        if (f >= 0.0) rate_in += f + v;
        else {
            rate_out -= f;
            rate_in += v;
        }
        // The same amount leaves storage and becomes recharge, which keeps the zone's table in
        // balance. Infiltration is not booked, because f went straight to the aquifer.
        budget(2) -= static_cast<float>(out.recharge);
        budget(3) += static_cast<float>(out.recharge);
        budget(5) -= static_cast<float>(v);
        budget(6) += static_cast<float>(v);
        out.cell_flow = f + v;
        buff_cell += static_cast<float>(f + v);
    }

    // The two cases that end with the water table at or above the streambed do not sum storage, so
    // 0 is stored for them.
    s.stream_lake.reach_value(s.ws, 23, reach) = static_cast<float>(out.storage);
    // A profile is made for the gage package alone, and just while the water table lies below the
    // streambed.
    if (leakage_mode != 0 && s.iunit(slots::GAG) >= 1 && h < zb) fill_profiles(s, r, cells, length);
    return out;
}

// ---------------------------------------------------------------- table

BalanceRates SFR2_UZ_BUDGET_RATES(const float* budget) {
    // The pointer counts from 0, so these are entries 4, 6 and 5 of the budget view. The storage
    // change enters with its sign reversed, because a gain in storage takes up inflow.
    return BalanceRates{}.add_in(budget[3]).add_out(budget[5]).add_net(-static_cast<double>(budget[4]));
}

void SFR2_UZ_BUDGET_TABLE_PRINT(int kstp, int kper, const float* budget, int list_unit) {
    const double b1 = budget[0], b2 = budget[1], b3 = budget[2], b4 = budget[3], b5 = budget[4], b6 = budget[5];
    // A gain in storage is put on the outflow side and a loss on the inflow side. Infiltration of
    // 100, a gain of 30 and recharge of 70 give 100 on both sides; with a loss of 20 and recharge
    // of 120 both are 120.
    double cin = b1, cout = b3, rin = b4, rout = b6;
    if (b2 > 0.0) cout += b2;
    else cin -= b2;
    if (b5 > 0.0) rout += b5;
    else rin -= b5;
    auto percent = [](double in, double out) {
        const float sum = static_cast<float>(in + out);
        if (std::fabs(sum) <= 1.0e-20f) return 0.0f;
        return static_cast<float>(100.0f * static_cast<float>(in - out) / sum * 0.5f);
    };
    // Fixed form within [0.1, high), exponent form outside it.
    auto field = [](double v, double tested, double high) {
        // The size is tested apart from the value because signed terms are passed with their
        // absolute value; a negative number tested directly would fall below 0.1 and print in
        // exponent form. A value of 0 stays in fixed form.
        const bool exponent =
            std::fabs(v) > 1.0e-20 && (tested >= high || tested < static_cast<double>(0.1f));
        return fio::format(exponent ? "(1P,E18.4)" : "(F18.4)", v);
    };
    const double high = static_cast<double>(9.99999e11f), high_difference = static_cast<double>(9.99999e10f);
    auto put = [&](const std::string& line) { fio::check_write(fio::write_line(list_unit, line)); };
    // A 1 in the first column starts a new page under Fortran carriage control.
    put("1");
    put(fio::format("(2X,A,A,I4,A,I4)", std::string("VOLUMETRIC BUDGET FOR UNSATURATED ZONE BENEATH "),
                    std::string("STREAMS AT END OF TIME STEP"), kstp, std::string(" STRESS PERIOD"), kper));
    put("  " + std::string(96, '-'));
    put(" ");
    put("    CUMULATIVE VOLUMES" + std::string(13, ' ') + "L**3" + std::string(4, ' ') + "RATES FOR THIS TIME STEP" +
        std::string(9, ' ') + "L**3/T");
    put("    " + std::string(18, '-') + std::string(21, ' ') + std::string(24, '-'));
    put("");
    put(std::string(11, ' '));
    auto row = [&](const char* label, const std::string& a, const std::string& b) {
        put(std::string("   ") + label + " =" + a + "     " + label + " =" + b);
    };
    row("       STREAM LOSS", field(b1, b1, high), field(b4, b4, high));
    row(" CHANGE IN STORAGE", field(b2, std::fabs(b2), high), field(b5, std::fabs(b5), high));
    row("    RECHARGE TO GW", field(b3, b3, high), field(b6, b6, high));
    put(" ");
    put(std::string(13, ' ') + "TOTAL IN =" + field(cin, cin, high) + std::string(15, ' ') + "TOTAL IN =" +
        field(rin, rin, high));
    put(" ");
    put(std::string(12, ' ') + "TOTAL OUT =" + field(cout, cout, high) + std::string(14, ' ') + "TOTAL OUT =" +
        field(rout, rout, high));
    const double cdiff = cin - cout, rdiff = rin - rout;
    put(" ");
    put(std::string(13, ' ') + "IN - OUT =" + field(cdiff, std::fabs(cdiff), high_difference) +
        std::string(15, ' ') + "IN - OUT =" + field(rdiff, std::fabs(rdiff), high_difference));
    put(" ");
    put(fio::format("(1X,A,1X,F15.2,5X,A,2X,F15.2)", std::string(" PERCENT DISCREPANCY ="), percent(cin, cout),
                    std::string(" PERCENT DISCREPANCY ="), percent(rin, rout)));
    put("");
    put("");
    put("");
}

}  // namespace pelorin
