/*
 * Writes trace lines through a unit kept between calls, and starts the file anew when that unit is
 * no longer connected.
 */
#include "trace.hpp"

#include "utilities/fortran_io.hpp"

namespace pelorin::standin {

void trace(const std::string& line) {
    static int unit = 0;
    if (unit == 0 || !fio::is_connected(unit)) {
        unit = fio::new_internal_unit();
        fio::open(unit, "standin.trace", fio::Form::Formatted, fio::Status::Replace);
    }
    fio::write_line(unit, line);
    fio::flush(unit);
}

}  // namespace pelorin::standin
