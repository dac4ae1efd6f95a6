#include "utilities/stop.hpp"

namespace pelorin {

// Defined here so that the exception's type information lives in one place.
const char* RunStop::what() const noexcept { return note_.c_str(); }

}  // namespace pelorin
