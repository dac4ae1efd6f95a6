/*
 * Ends the run for a package this build cannot simulate, giving the listing and stop_run the same
 * line of text.
 */
#include "utilities/not_built.hpp"

#include <string>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

void stop_not_available(const SharedData& s, std::string_view what) {
    const std::string line = " " + std::string(what) + " IS NOT AVAILABLE IN THIS BUILD";
    fio::check_write(fio::write_line(s.LIST_UNIT, line));
    stop_run(EXIT_INPUT_ERROR, line);
}

}  // namespace pelorin
