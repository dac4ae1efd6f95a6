// Flow-package steps not built yet (see bcf4_stubs.hpp).
#include "aquifer/bcf4_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Each routine in this group leaves its package argument unused and passes its own name to
// stop_not_available, so the message tells which step was reached.
void BCF4_RESET_DRY_HEADS(SharedData& s, Bcf4Package&) { stop_not_available(s, "BCF4_RESET_DRY_HEADS"); }
void BCF4_FORMULATE(SharedData& s, Bcf4Package&) { stop_not_available(s, "BCF4_FORMULATE"); }
// Overloads the array-based routine of the same name; the argument list decides which one a call
// reaches, so a call with SharedData lands here.
void BCF4_UPDATE_SATURATION(SharedData& s, Bcf4Package&, CellElevations) {
    stop_not_available(s, "BCF4_UPDATE_SATURATION");
}
void BCF4_SATURATION_CONVERGENCE(SharedData& s, Bcf4Package&) {
    stop_not_available(s, "BCF4_SATURATION_CONVERGENCE");
}
void BCF4_BUDGET(SharedData& s, Bcf4Package&) { stop_not_available(s, "BCF4_BUDGET"); }
void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package&) { stop_not_available(s, "BCF4_BUDGET_FACE_FLOWS"); }
void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package&) {
    stop_not_available(s, "BCF4_BUDGET_CONSTANT_HEAD");
}

}  // namespace pelorin
