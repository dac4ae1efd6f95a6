#pragma once
// The items of the solver files that have a physical domain. The closure
// criterion of an iterative solver is above 0 (a criterion of 0 or below is
// not met by an iteration that still changes the heads, and the step fails
// after every iteration has been spent); the direct solver's may be 0, as
// its second iteration of a linear system changes nothing. The
// overrelaxation factor of the slice solver lies in (0, 2], beyond which
// the iteration diverges. The conjugate-gradient solvers of the global
// system raise a closure below 1e-8 to 1e-8 themselves.
#include "utilities/input_checks.hpp"

namespace pelorin {

namespace solver_items {
inline constexpr InputItem HCLOSE{"HCLOSE", positive()};
inline constexpr InputItem DIRECT_HCLOSE{"HCLOSE", not_negative()};
inline constexpr InputItem ACCL{"ACCL", relaxation()};
// The seed of the strongly implicit procedure's iteration parameters
// 1 - WSEED^((i-1)/(n-1)): a seed of 0 or below has no such powers.
inline constexpr InputItem WSEED{"WSEED", porosity()};
}  // namespace solver_items

namespace sip1_items {
inline constexpr InputItem ALL[] = {solver_items::HCLOSE, solver_items::WSEED};
}
namespace sor1_items {
inline constexpr InputItem ALL[] = {solver_items::ACCL, solver_items::HCLOSE};
}
namespace de45_items {
inline constexpr InputItem ALL[] = {solver_items::DIRECT_HCLOSE};
}
namespace samg_items {
inline constexpr InputItem ALL[] = {solver_items::HCLOSE};
}

}  // namespace pelorin
