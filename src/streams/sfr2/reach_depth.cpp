// Depth and streambed leakage of one reach.
#include "streams/sfr2/reach_depth.hpp"

#include <algorithm>
#include <cmath>

#include "streams/sfr2/depth_flow.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

// Finds the depth of one stream reach at which the flow in its middle, the streambed leakage and
// the channel's depth-flow relation agree. The solver copies the input into its members, makes a
// first estimate for the ICALC type, then either iterates on the depth or settles the reach
// directly, and last caps the leakage by the available flow. The steps communicate through those
// members, so their order matters. The leakage into an unsaturated zone is a separate function
// that the solver calls at trial depths and again at the final one.
float SFR2_REACH_LEAKAGE(double depth, double thickness, double conductivity, double width, double length,
                         const ReachUnsaturatedZone& uz) {
    const float gradient_k = static_cast<float>(conductivity * (depth / thickness + 1.0));
    const float capacity = static_cast<float>(uz.vertical_k * uz.area);
    double q = std::min(static_cast<double>(gradient_k) * width * length, static_cast<double>(capacity));
    if (std::fabs(q) > 1.0e-20) {
        const double area = width * length;
        const float change = static_cast<float>(std::fabs(q / area - uz.previous_leakage / area));
        // A change too small to matter keeps the previous leakage exactly, so rounding noise does
        // not pass for a new rate.
        if (change <= uz.tolerance) q = uz.previous_leakage;
        // With a capacity of 50 and 10 trailing waves the limit is 29, so a cell holding 30 waves
        // takes no more water.
        const int limit = uz.wave_capacity - 2 * uz.trailing_waves - 1;
        for (int c = 0; c < uz.cells; ++c)
            if (uz.wave_counts != nullptr && uz.wave_counts[c * uz.wave_count_stride] > limit) q = 0.0;
    }
    // A negative leakage also ends here, so the result is never below zero.
    if (q - uz.tolerance < -1.0e-20) return 0.0f;
    return static_cast<float>(q);
}

namespace {

constexpr double TINY = 1.0e-30;   // flows, depths and widths below this count as zero

struct Relation {
    double flow = 0.0, width = 0.0, perimeter = 0.0;
};

// Holds references to the input and the persistent state, so both must outlive it. Each solve
// needs a fresh instance, because converged_ is only ever lowered and the working members are not
// all reset.
class ReachSolver {
public:
    ReachSolver(const ReachInput& in, ReachSolverState& state) : in_(in), state_(state) {}
    ReachSolution solve();

private:
    // ------------------------------------------------ relations
    double depth_icalc1(double flow) const { return flow <= 0.0 ? 0.0 : std::pow(flow / f_, 0.6); }
    // Inverse of depth_icalc1 for depths of zero or more: with f_ = 2, depth 8 gives 2 * 32 = 64,
    // and (64 / 2)^0.6 is 8 again.
    double flow_icalc1(double depth) const { return f_ * std::pow(depth, 5.0 / 3.0); }
    Relation at_depth(double depth);
    // Depth, width and perimeter for a flow (a flow below TINY: depth 0, width and perimeter 1).
    Relation at_flow(double flow, double& depth);
    double depth_for(double flow) {
        double d = 0.0;
        if (flow > 0.0) at_flow(flow, d);
        return d;
    }
    // Net gain for ICALC 2 to 4, where both rates are per unit width. A channel without width
    // still collects a positive net rate, as if it were one unit wide, but loses nothing.
    double gain(double width) const {
        return width > TINY ? (pr_ - et_) * width : std::max(pr_ - et_, 0.0);
    }
    double representative_width() const;

    // ------------------------------------------------ leakage at a depth
    bool unsaturated() const { return uz_ != nullptr; }
    // Dereferences uz_, so callers must test unsaturated() first.
    double unsaturated_leakage(double depth, double width) const {
        return SFR2_REACH_LEAKAGE(depth, t_, k_, width, l_, *uz_);
    }
    // A head exactly at the streambed bottom takes the unsaturated rule here, while leakage_wetted
    // takes Darcy's law for it. Under Darcy's law the result is negative when the head stands
    // above the stream stage.
    double leakage_icalc1(double depth) const {
        if (unsaturated() && h_ <= zb_) return unsaturated_leakage(depth, b_);
        return c_ * (depth + zt_ - hr_);
    }
    double leakage_wetted(double depth, double perimeter) const {
        if (unsaturated() && h_ < zb_) return unsaturated_leakage(depth, perimeter);
        return k_ * perimeter * l_ / t_ * (depth + zt_ - hr_);
    }

    void start_icalc0();
    bool start_icalc1();
    bool start_wetted();
    void direct_path(bool no_leakage);
    void iterate();
    void limit_leakage();
    void warn_not_converged(float measure) const;

    const ReachInput& in_;
    ReachSolverState& state_;
    const ReachUnsaturatedZone* uz_ = nullptr;
    int icalc_ = 0;
    // For ICALC 2 to 4, et_ and pr_ start as rates per unit width, and only direct_path turns them
    // into flows. It may also cut ro_ and et_ when the channel runs dry.
    double l_ = 0, zt_ = 0, zb_ = 0, b_ = 0, k_ = 0, d0_ = 0, t_ = 0, ro_ = 0, et_ = 0, pr_ = 0, s_ = 0;
    // hr_ is the higher of h_ and zb_, the level the leakage is driven against. f_ is set for
    // ICALC 1 only.
    double eps_ = 0, dleak_ = 0, f_ = 0, h_ = 0, hr_ = 0, qin_ = 0;
    // State of the reach.
    double d_ = 0, w_ = 0, p_ = 0, c_ = 0, qm_ = 0, qa_ = 0, q_ = 0, hs_ = 0;
    bool converged_ = true;
};

Relation ReachSolver::at_depth(double depth) {
    Relation r;
    switch (icalc_) {
        case 2: {
            const SectionFlow x =
                SFR2_XSEC_FLOW(depth, in_.section, in_.manning, in_.roughness, in_.bank_roughness, in_.slope);
            r = {x.flow, x.width, x.perimeter};
            break;
        }
        case 3:
            r.flow = depth > 0.0 ? std::pow(depth / in_.cdpth, 1.0 / in_.fdpth) : 0.0;
            if (r.flow > TINY) {
                r.width = r.perimeter = in_.awdth * std::pow(r.flow, static_cast<double>(in_.bwdth));
            } else {
                // A dry channel has no width to gain or lose over, but a unit perimeter keeps its
                // conductance from vanishing, so the aquifer can still seep in.
                r.width = 0.0;
                r.perimeter = 1.0;
            }
            break;
        default: {
            const TableValue v = SFR2_TABLE_FLOW_FROM_DEPTH(depth, in_.table, in_.table_points);
            // The table has no perimeter of its own, so the width stands in for it.
            r = {v.value, v.width, v.width};
        }
    }
    return r;
}

Relation ReachSolver::at_flow(double flow, double& depth) {
    Relation r{flow, 1.0, 1.0};
    depth = 0.0;
    if (flow < TINY) return r;
    switch (icalc_) {
        case 2: {
            // The search leaves its count alone when its first two guesses
            // agree: the count of an earlier search must not be read as this one's.
            state_.secant_counter = 0;
            const SectionDepth x = SFR2_SECANT_DEPTH(flow, in_.section, in_.slope, in_.manning, in_.roughness,
                                                     in_.bank_roughness, in_.segment, in_.reach, in_.list_unit,
                                                     state_.secant_counter);
            if (state_.secant_counter > 100) converged_ = false;  // the search ended without closure
            depth = x.depth;
            r.width = x.width;
            r.perimeter = x.perimeter;
            break;
        }
        case 3:
            // Inverse of the power law in at_depth: with cdpth and fdpth both 0.5, flow 4 gives
            // depth 0.5 * 2 = 1, and at_depth(1) gives (1 / 0.5)^2 = 4.
            depth = in_.cdpth * std::pow(flow, static_cast<double>(in_.fdpth));
            r.width = r.perimeter = in_.awdth * std::pow(flow, static_cast<double>(in_.bwdth));
            break;
        default: {
            const TableValue v = SFR2_TABLE_DEPTH_WIDTH(flow, in_.table, in_.table_points);
            depth = v.value;
            r.width = r.perimeter = v.width;
        }
    }
    return r;
}

// Width of the channel where no relation is evaluated: between section
// points 3 and 6, 10 for power laws, the first plus half the last tabulated
// width.
double ReachSolver::representative_width() const {
    if (icalc_ == 2) return static_cast<double>(in_.section[5]) - in_.section[2];
    if (icalc_ == 3) return 10.0;
    const int n = in_.table_points;
    // Widths are the third block of n values: for n = 5 they sit at 10 to 14, and a first width of
    // 4 with a last of 20 gives 14.
    return in_.table[2 * n] + 0.5 * static_cast<double>(in_.table[3 * n - 1]);
}

void ReachSolver::start_icalc0() {
    qm_ = qin_ + (ro_ - et_ + pr_) / 2.0;
    if (qm_ < TINY) qm_ = 0.0;
    d_ = d0_;
}

// Returns whether the reach is iterated.
bool ReachSolver::start_icalc1() {
    // The available flow counts all lateral gains and losses, the midpoint flow half of them, as
    // if they were spread evenly along the reach.
    qa_ = qin_ + ro_ - et_ + pr_;
    if (qa_ < TINY) qa_ = 0.0;
    qm_ = qin_ + (ro_ - et_ + pr_) / 2.0;
    if (qm_ < TINY) qm_ = 0.0;
    d_ = depth_icalc1(qm_);
    if (d_ < TINY) d_ = 0.0;
    hs_ = zt_ + d_;
    return d_ > 0.0 && (h_ > zt_ || qa_ >= TINY);
}

// ICALC 2 to 4. Returns whether the reach is iterated; a dry channel on a
// streambed without conductivity goes to the direct path without leakage.
bool ReachSolver::start_wetted() {
    // Precipitation and evapotranspiration are left out until a width is known; they enter qa_
    // below, once the first estimate has given w_.
    qm_ = qin_ + ro_ / 2.0;
    qa_ = qin_ + ro_;
    if (qa_ < TINY) qa_ = 0.0;
    Relation r;
    if (qm_ < TINY) {
        qm_ = 0.0;
        d_ = w_ = 0.0;
        p_ = 1.0;
        if (k_ <= 1.0e-15) {
            direct_path(true);
            return false;
        }
        // With no flow from above, a head over the streambed still wets the channel. Its seepage
        // through a unit perimeter serves only to estimate the first depth, width and perimeter;
        // qm_ stays 0.
        const double seepage = zt_ < h_ ? k_ * l_ / t_ * std::fabs(zt_ - h_) : 0.0;
        r = at_flow(seepage, d_);
    } else {
        r = at_flow(qm_, d_);
    }
    w_ = r.width;
    p_ = r.perimeter;
    c_ = k_ * p_ * l_ / t_;
    qa_ += (pr_ - et_) * w_;
    if (h_ > zt_ || qa_ >= TINY) return true;
    direct_path(false);
    return false;
}

// Specified depth, dry channel, inactive cell.
void ReachSolver::direct_path(bool no_leakage) {
    if (icalc_ <= 1) {
        qa_ = ro_ + qin_ + pr_ - et_;
        qm_ = qin_ + (pr_ - et_ + ro_) / 2.0;
        if (icalc_ == 1) d_ = depth_icalc1(qm_);
        // No water is left over, so the losses are cut to what the reach receives.
        if (qa_ <= TINY) {
            if (ro_ >= TINY) {
                et_ = ro_ + qin_ + pr_ <= et_ ? ro_ + qin_ + pr_ : 0.0;
            } else {
                const double x = pr_ + qin_;
                if (x >= TINY) {
                    if (-ro_ < x - et_) {
                        if (x + ro_ <= et_) et_ = x + ro_;
                    } else {
                        // The withdrawal, a negative runoff, is cut to what evapotranspiration
                        // leaves: pr_ + qin_ = 5, et_ = 2 and ro_ = -4 give ro_ = -3.
                        ro_ = -(x - et_);
                    }
                } else {
                    ro_ = et_ = 0.0;
                }
            }
        }
        w_ = p_ = b_;
    } else {
        w_ = p_ = representative_width();
        qa_ = ro_ + qin_ + (pr_ - et_) * w_;
        qm_ = qa_ / 2.0;
        if (qa_ < TINY) {
            qa_ = qm_ = 0.0;
            // The rate that uses up the supply exactly: w_ = 10, pr_ = 0.1 and ro_ + qin_ = 2 give
            // 0.3, and 0.3 * 10 equals 1 + 2.
            et_ = pr_ + (ro_ + qin_) / w_;
        }
    }
    hs_ = zt_ + d_;
    if (no_leakage) {
        q_ = 0.0;
        return;
    }
    c_ = k_ * w_ * l_ / t_;
    // The balances below add these to runoff and inflow, so the rates become flows first. The
    // return without leakage above leaves them per unit width.
    if (icalc_ >= 2) {
        et_ *= w_;
        pr_ *= w_;
    }
    if (qa_ >= TINY) {
        hs_ = zt_ + (icalc_ >= 2 ? d0_ : d_);
        q_ = c_ * (hs_ - hr_);
        return;
    }
    hs_ = zt_;
    double et_used = et_;
    // The channel is dry but the aquifer reaches it, so q_ is zero or negative and its seepage
    // adds to what the losses may draw on.
    if (zt_ <= h_) {
        q_ = c_ * (zt_ - h_);
        if (ro_ >= TINY) {
            const double supply = pr_ + ro_ + qin_ - q_;
            if (supply < TINY) et_used = 0.0;
            else if (et_ >= supply) et_used = supply;
        } else {
            const double x = pr_ + qin_ - q_;
            if (x >= TINY) {
                if (-ro_ < x - et_) {
                    if (x + ro_ <= et_) et_used = x + ro_;
                } else {
                    ro_ = -(x - et_);
                }
            } else {
                ro_ = 0.0;
                et_used = 0.0;
            }
        }
    } else {
        q_ = 0.0;
    }
    et_ = et_used;
    // Seepage from the aquifer is not counted in qa_. It stays in q_, which limit_leakage lowers
    // only when it is at or above qa_.
    qa_ = pr_ + ro_ + qin_ - et_used;
}

// Must run before iterate stores the current measure, or both values printed would be the same.
void ReachSolver::warn_not_converged(float measure) const {
    fio::check_write(fio::write(in_.list_unit,
                                "(//,5X,'*** WARNING *** SFR FAILED TO ','CONVERGE FOR SEGMENT ',I6,' REACH NO. ',I6,"
                                "' KESTRAN ITERATION IS ',I6,' LAST ITERATION ',G20.10,' PREVIOUS ITERATION ',G20.10)",
                                in_.segment, in_.reach, in_.flow_iteration, measure, state_.previous_measure));
}

void ReachSolver::iterate() {
    // ICALC 2 to 4: the midpoint and the available flow without the gain of
    // precipitation less evapotranspiration, which the width at each depth
    // gives. The depth is the one whose flow is the midpoint flow plus half
    // that gain less half the leakage, and the leakage takes at most the
    // available flow plus that gain.
    const double qm_base = qm_;
    // Leaves out the gain, which depends on the width; gain() or ga is added wherever this is
    // compared with a leakage.
    const double qa_base = qin_ + ro_ < TINY ? 0.0 : qin_ + ro_;
    const double delta = zt_ - h_;
    double upper = 0.0;
    // First upper bound of the depth. A start depth of 2 with the head 0.5 above the streambed
    // gives 2.2 + 0.5 = 2.7; with the head below the streambed it gives 1.8.
    if (d_ <= TINY) upper = delta <= TINY ? 0.99 * (h_ - zt_) : 1.0;
    else upper = delta <= TINY ? 1.1 * d_ - delta : 0.9 * d_;
    const double s0 = h_ > zt_ ? c_ * delta : 0.0;
    const double low_flow = qm_ - s0 / 2.0;
    double dq = 0.0, dl = 0.0;
    if (icalc_ == 1) {
        dq = depth_icalc1(qm_ - std::min(leakage_icalc1(upper), qa_) / 2.0);
        // Takes off the second half of s0 too, unlike ICALC 2 to 4: with qm_ = 4 and s0 = -2 the
        // flow is 6 here and 5 there.
        dl = depth_icalc1(low_flow - s0 / 2.0);
    } else {
        // The flow at a depth bound: the midpoint flow with half the gain
        // there, or half of what there is when the leakage there takes all.
        auto bound_flow = [&](double bound) {
            const Relation r = at_depth(bound);
            const double g = gain(r.width);
            const double c = k_ * r.perimeter * l_ / t_;
            double leak = 0.0;
            if (h_ > zb_) leak = c * delta;
            else leak = unsaturated() ? unsaturated_leakage(bound, r.perimeter) : c * (bound + zt_ - zb_);
            // The leakage only decides which flow is returned; it is not subtracted from it.
            return leak >= g + qa_base ? (g + qa_base) / 2.0 : qm_base + g / 2.0;
        };
        dl = depth_for(low_flow);
        dq = depth_for(bound_flow(upper));
        // A gain that grows with the width: the depth of the flow at a bound
        // is taken as the bound again until it no longer rises, so that the
        // bound lies above the depth sought.
        for (int k = 0; k < 100 && pr_ - et_ >= TINY && dq - upper >= dleak_; ++k) {
            const double raised = depth_for(bound_flow(dq));
            if (raised - dq < dleak_) break;
            dq = raised;
        }
    }
    // The bisection works on the depth minus the depth its flow implies. At the lower bound, depth
    // 0, that is -dl.
    double f_lower = dl <= TINY ? 0.0 : -dl;
    double lower = 0.0;
    // Raises the bound to dq but does not pull it down to a smaller one: 1.8 with dq = 2.1 becomes
    // 2.1, with dq = 1.5 it stays 1.8.
    if (dq > TINY && upper - dq < TINY) upper = dq;
    d_ = upper / 2.0;

    // The huge previous step keeps the first Newton step from passing for one that grew.
    double previous_step = 1.0e6, phi = eps_, previous_leakage = 0.0;
    int oscillations = 0, sign_changes = 0;
    bool bracketing = true;
    const double small_depth = 1.0e-6 * dleak_;
    double wd = w_, pd = p_;   // width and perimeter at the current depth (ICALC 2 to 4)

    for (int iteration = 1; iteration <= 100; ++iteration) {
        const double d1 = d_, d2 = d_ + 2.0 * eps_;
        bool bisection = false;
        double a = 0.0, q1 = 0.0, r1 = 0.0, r2 = 0.0, measure = 0.0;
        enum class Next { Newton, Halve, Cut } next = Next::Newton;
        double ga = 0.0;
        if (icalc_ == 1) {
            q1 = leakage_icalc1(d1);
            const double q2 = leakage_icalc1(d2);
            // The leakage at this depth would take all the water, so the residuals mean nothing
            // and the depth becomes the new upper bound.
            if (q1 >= qa_) {
                next = Next::Halve;
            } else {
                // Residual of the flow balance: the midpoint flow less half the leakage, minus the
                // flow the depth carries. The second one, at d2, serves only for the slope.
                r1 = qm_ - q1 / 2.0 - flow_icalc1(d1);
                r2 = qm_ - q2 / 2.0 - flow_icalc1(d2);
            }
        } else {
            // Width and perimeter at x, extrapolated by phi along their slope.
            auto extrapolated = [&](double x, Relation& at) {
                at = at_depth(x);
                double xm = x * (1.0 - eps_), xp = x * (1.0 + eps_);
                // At x = 0 both offsets vanish, so xp moves to eps_ and the slope is taken
                // one-sided; otherwise xm would equal xp and there would be no slope.
                if (xm < TINY) xm = x;
                if (xp < TINY) xp = eps_;
                Relation e = at;
                if (xm != xp) {
                    const Relation m = at_depth(xm), pl = at_depth(xp);
                    e.width = at.width + phi * (m.width - pl.width) / (xm - xp);
                    e.perimeter = at.perimeter + phi * (m.perimeter - pl.perimeter) / (xm - xp);
                }
                return e;
            };
            Relation at1, at2;
            const Relation e1 = extrapolated(d1, at1), e2 = extrapolated(d2, at2);
            const double p1 = pr_ * e1.width, et1 = et_ * e1.width;
            const double p2 = pr_ * e2.width, et2 = et_ * e2.width;
            q1 = leakage_wetted(d1, e1.perimeter);
            const double q2 = leakage_wetted(d2, e2.perimeter);
            ga = at1.width > TINY ? p1 - et1 : std::max(pr_ - et_, 0.0);
            // The gain uses the extrapolated width while the flows in the residuals use the plain
            // one. A leakage above gain plus base flow cannot be supplied, so the depth is cut
            // back.
            if (q1 > ga + qa_base) {
                next = Next::Cut;
            } else {
                r1 = qm_base + (p1 - et1 - q1) / 2.0 - at1.flow;
                r2 = qm_base + (p2 - et2 - q2) / 2.0 - at2.flow;
                // At a depth this close to zero the bracket is dropped for the rest of the
                // iteration, and the Newton steps run without its safeguards.
                if (d_ <= small_depth) {
                    bracketing = false;
                    q1 = 0.0;
                    dq = d_;
                }
            }
        }

        if (next == Next::Newton) {
            double sigma = (r1 - r2) / (d1 - d2);
            // A nearly flat residual gives a step of zero instead of a huge one; unless a
            // bisection replaces it, that step closes the iteration.
            if (std::fabs(sigma) <= dleak_) sigma = 0.0;
            const double step = std::fabs(sigma) > TINY ? -r1 / sigma : 0.0;
            d_ = d1 + step;
            if (bracketing) {
                // Leaving the bracket is tolerated while the steps shrink and the depth stays
                // positive. previous_step keeps its sign, so after a negative one this step always
                // counts as larger.
                if ((d_ >= upper || d_ <= lower) && (std::fabs(step) > previous_step || d_ < TINY)) {
                    d_ = (lower + upper) / 2.0;
                    bisection = true;
                }
                if (step * previous_step < TINY || std::fabs(step) > previous_step) ++oscillations;
                if (previous_leakage * q1 < TINY) ++sign_changes;
                else sign_changes = 0;
                // Eight sign changes in a row or thirteen oscillations in all force a bisection.
                // The oscillation count is never reset, so past that point every bracketed Newton
                // pass bisects.
                if (sign_changes > 7 || oscillations > 12) {
                    d_ = (lower + upper) / 2.0;
                    bisection = true;
                }
            }
            if (icalc_ == 1) {
                q_ = leakage_icalc1(d_);
                if (q_ >= qa_) {
                    q_ = qa_;
                    // The bracket has closed while the leakage still takes everything, so the
                    // depth is the one that carries the midpoint flow less half the available
                    // flow.
                    if (std::fabs(lower - upper) <= small_depth) d_ = depth_icalc1(qm_ - qa_ / 2.0);
                }
                dq = depth_icalc1(qm_ - q_ / 2.0);
            } else {
                // Width, perimeter, gain and leakage at the depth, and the
                // midpoint flow with half that gain.
                auto evaluate = [&]() {
                    // Sets wd, pd, q_ and qm_ together for the present d_, so it has to run again
                    // whenever d_ is replaced.
                    const Relation r = at_depth(d_);
                    wd = r.width;
                    pd = r.perimeter;
                    const double g = gain(wd);
                    q_ = leakage_wetted(d_, pd);
                    qm_ = qm_base + g / 2.0;
                    return g;
                };
                double g = evaluate();
                // The Newton depth would leak more than there is. The middle of the bracket is
                // tried instead, and only if that still leaks too much is the leakage capped.
                if (q_ > g + qa_base) {
                    d_ = (lower + upper) / 2.0;
                    bisection = true;
                    g = evaluate();
                    if (q_ >= qa_base + g) q_ = qa_base + g;
                }
                const double flow = qm_ - q_ / 2.0;
                dq = flow < TINY ? 0.0 : depth_for(flow);
            }
            if (!bisection) {
                a = step;
                measure = std::fabs(step);
            }
        } else if (next == Next::Halve) {
            upper = d_;
            d_ = (d_ + lower) / 2.0;
            q_ = c_ * (d_ + zt_ - hr_);
            // Half the leakage exceeds the midpoint flow, so the leakage is set to all the
            // available flow.
            if (qm_ < q_ / 2.0) q_ = qa_;
            dq = depth_icalc1(qm_ - q_ / 2.0);
            a = d_ - dq;
            bisection = true;
        } else {
            d_ = (lower + upper) / 2.0;
            const Relation r = at_depth(d_);
            wd = r.width;
            pd = r.perimeter;
            q_ = leakage_wetted(d_, pd);
            // ga is still the gain at the depth before the cut, not at the new one.
            qm_ = qm_base + ga / 2.0;
            q_ = std::min(qa_base + ga, q_);
            const double flow = qm_ - q_ / 2.0;
            dq = flow < TINY ? 0.0 : depth_for(flow);
            if (d_ <= small_depth) {
                bracketing = false;
                dq = d_;
                q_ = 0.0;
                // With a = 0 the measure below is 0, which ends the iteration with a practically
                // dry channel and no leakage.
                a = 0.0;
            } else {
                a = d_ - dq;
            }
            bisection = true;
        }
        if (bisection) {
            // The other two branches have set a already, and the zero of a dry cut must survive.
            if (next == Next::Newton) a = d_ - dq;
            // Opposite signs mean the depth sought lies between lower and d_. With f_lower = -2,
            // d_ = 1 and dq = 0.4, a is 0.6 and upper becomes 1; with equal signs lower moves up
            // and takes over a.
            if (f_lower * a < 0.0) {
                upper = d_;
            } else {
                lower = d_;
                f_lower = a;
            }
            measure = std::min(std::fabs(a), std::fabs(upper - lower));
        }

        if (measure < dleak_) break;
        // The last depth is kept and used even without closure; only the warning and the flag
        // tell.
        if (iteration == 100) {
            warn_not_converged(static_cast<float>(measure));
            converged_ = false;
        }
        state_.previous_measure = static_cast<float>(measure);
        previous_leakage = bisection ? q_ : q1;
        previous_step = a;
        phi = a;
    }
    // The width is final only now, so the flows and the conductance are rebuilt from it to agree
    // with the depth returned.
    if (icalc_ >= 2) {
        w_ = wd;
        p_ = pd;
        qa_ = ro_ + qin_ + (pr_ - et_) * w_;
        qm_ = qin_ + (pr_ * w_ + ro_ - et_ * w_ - q_) / 2.0;
        c_ = k_ * p_ * l_ / t_;
    }
    hs_ = zt_ + d_;
}

// Leakage never exceeds the flow available in the reach.
void ReachSolver::limit_leakage() {
    if (qa_ <= TINY) {
        if (qa_ <= q_) q_ = qa_;
        return;
    }
    // The leakage is taken again at the final depth, since the iteration may have left one from
    // Darcy's law or a trial depth. The cap must follow: with qa_ = 3 a leakage of 5 becomes 3,
    // while -2 stays.
    if (unsaturated() && h_ < zb_) q_ = unsaturated_leakage(d_, icalc_ == 1 ? b_ : p_);
    if (qa_ <= q_) q_ = qa_;
}

ReachSolution ReachSolver::solve() {
    icalc_ = in_.icalc;
    // Dropping the zone for other types here makes unsaturated() false everywhere below.
    uz_ = (icalc_ == 1 || icalc_ == 2) ? in_.unsaturated : nullptr;
    l_ = in_.length;
    zt_ = in_.top;
    zb_ = in_.bottom;
    b_ = in_.width;
    k_ = in_.conductivity;
    d0_ = in_.depth < 1.0e-30f ? 0.0 : in_.depth;
    t_ = in_.thickness;
    ro_ = in_.runoff;
    et_ = in_.et;
    pr_ = in_.precipitation;
    s_ = in_.slope;
    dleak_ = in_.dleak;
    eps_ = 0.999f * in_.dleak;
    qin_ = in_.inflow;
    h_ = in_.head;
    if (icalc_ == 1)
        f_ = static_cast<double>(in_.manning) * b_ * std::sqrt(s_) / static_cast<double>(in_.roughness);
    c_ = k_ * b_ * l_ / t_;
    const bool inactive = in_.ibound < 1;
    // An inactive cell exchanges no water: the conductivity goes to zero and the head is set to
    // the stage at the specified depth. This has to precede hr_, which is derived from the head.
    if (inactive) {
        k_ = 0.0;
        c_ = icalc_ == 0 ? static_cast<double>(in_.stored_conductance) : 0.0;
        h_ = zt_ + d0_;
    }
    hr_ = h_ > zb_ ? h_ : zb_;
    w_ = p_ = b_;

    if (icalc_ == 0) {
        start_icalc0();
        direct_path(inactive);
    } else if (icalc_ == 1) {
        if (start_icalc1() && !inactive) iterate();
        else direct_path(inactive);
    } else if (start_wetted()) {
        iterate();
    }
    limit_leakage();

    ReachSolution r;
    r.depth = d_;
    r.width = w_;
    r.perimeter = p_;
    r.stage = hs_;
    r.conductance = c_;
    r.midpoint_flow = qm_;
    r.available_flow = qa_;
    r.leakage = q_;
    r.runoff = ro_;
    r.et = et_;
    r.precipitation = pr_;
    r.converged = converged_;
    if (uz_ != nullptr) {
        // Over an unsaturated zone the midpoint flow is the inflow plus half
        // of what the reach gains and loses, with the leakage as limited.
        r.midpoint_flow = (qin_ + qa_ - q_) / 2.0;
        // Both flags can be set at once, for a dry channel with the head below the streambed
        // bottom.
        r.clear_infiltration = qa_ <= TINY || h_ >= zb_;
        r.split_infiltration = h_ < zb_;
    }
    return r;
}

}  // namespace

ReachSolution solve_reach_depth(const ReachInput& in, ReachSolverState& state) {
    return ReachSolver(in, state).solve();
}

}  // namespace pelorin
