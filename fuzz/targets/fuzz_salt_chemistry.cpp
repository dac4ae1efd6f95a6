// Salt-chemistry input: the options, the tolerances, the flags and reals,
// the immobile-species and soil arrays, then two stress periods of period
// arrays, on a 3-column, 2-row, 2-layer grid with two transported species.
// The transport's outer-iteration limit starts at 1 or 3 by the input's
// first byte, so both forms of the file (with and without the tolerance
// record) are reached. Its second bit turns the reaction package's slot on,
// so that a raise of the outer iterations past the reactions' is refused.
#include "basic/shared_data.hpp"
#include "chemistry/slc.hpp"
#include "harness.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::work_folder();
    const std::string_view text = fuzz::as_text(data, size);
    fuzz::write_file("model.slc", text);
    fuzz::run_reader([&] {
        SharedData s;
        fuzz::small_transport_grid(s, 2, 33, 33, "model.slc");
        TransportPackage tra1;
        tra1.MXOUTIT = size > 0 && (data[0] & 1) ? 3 : 1;
        s.iunit(32) = size > 0 && (data[0] & 2) ? 32 : 0;
        SaltChemistryPackage p;
        SLC_ALLOCATE(s, p, tra1);
        SLC_READ_PERIOD(s, p);
        SLC_READ_PERIOD(s, p);
    });
    return 0;
}
