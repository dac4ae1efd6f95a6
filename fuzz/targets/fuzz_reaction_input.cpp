// Reaction input: the domain index, the option records and their checks,
// the reservation, then the parameters, tolerances, outer tolerances and
// immobile arrays of every reacting domain, on a 3-column, 2-row, 2-layer
// grid. The leading blanks of the input add one transported species each to
// six (up to 22), so the modules of several donors find their donors. The
// first byte after them picks dual domains and an outer-iteration limit of
// 1 or 3, so both forms of the domain index and of the tolerance records
// are reached.
#include <algorithm>

#include "basic/shared_data.hpp"
#include "chemistry/rct1.hpp"
#include "harness.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::work_folder();
    const std::string_view text = fuzz::as_text(data, size);
    fuzz::write_file("model.rct", text);
    fuzz::run_reader([&] {
        std::size_t blanks = 0;
        while (blanks < size && data[blanks] == ' ') ++blanks;
        const std::uint8_t first = blanks < size ? data[blanks] : 0;
        SharedData s;
        fuzz::small_transport_grid(s, 6 + static_cast<int>(std::min<std::size_t>(blanks, 16)), 32, 32, "model.rct");
        s.IDUAL = (first & 2) ? 1 : 0;
        TransportPackage tra1;
        tra1.MXOUTIT = (first & 1) ? 3 : 1;
        ReactionPackage r;
        RCT1_DEFINE(s, r, tra1);
        // The run's allocation step refuses a workspace it cannot hold.
        if (s.ws.OVERFLOWED != nullptr || s.ws.X_NEXT_FREE > (1 << 24)) return;
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
        if (r.IDOMN == 0 || r.IDOMN == 2) RCT1_READ_STATIC(s, r, tra1, 0);
        if (r.IDOMN == 1 || r.IDOMN == 2) RCT1_READ_STATIC(s, r, tra1, 1);
    });
    return 0;
}
