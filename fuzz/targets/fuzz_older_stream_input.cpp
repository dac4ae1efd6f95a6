// The older streamflow-routing package's input (dimension record, reaches,
// parameters, segment records and three periods of period input) on a
// one-layer row of four cells, one of them inactive and one of fixed head.
// The define and read steps are called directly on a grid set up in place,
// so that each input costs only its reading: no model start, flow step or
// routing runs.
#include "harness.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"

namespace pelorin::fuzz {
namespace older_stream_input {

constexpr int SFR_UNIT = 30;
constexpr int WORKSPACE_LIMIT = 4'000'000;   // elements per workspace this target allocates

void read_everything() {
    reset_parameter_store();
    if (!fio::open(6, "s.lst", fio::Form::Formatted, fio::Status::Replace)) return;
    if (!fio::open(SFR_UNIT, "s.sfr", fio::Form::Formatted, fio::Status::Old)) return;
    SharedData s;
    s.NLAY = 1;
    s.NROW = 1;
    s.NCOL = 4;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 4;
    s.IBOUND_AT = s.ws.reserve_x(4);
    s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
    const std::int32_t ibound[4] = {1, 0, -1, 1};
    for (int c = 1; c <= 4; ++c) s.IBOUND()(static_cast<std::size_t>(c)) = ibound[c - 1];
    s.iunit(38) = SFR_UNIT;
    s.SFR_VERSION_SWITCH = 0;
    Sfr1Package p;
    SFR1_ALLOCATE(s, p);
    if (s.iunit(38) == 0) return;
    if (s.ws.RX_NEXT_FREE > WORKSPACE_LIMIT || s.ws.IR_NEXT_FREE > WORKSPACE_LIMIT) return;
    s.ws.RX.assign(static_cast<std::size_t>(s.ws.RX_NEXT_FREE + 10), 0.0f);
    s.ws.IR.assign(static_cast<std::size_t>(s.ws.IR_NEXT_FREE + 10), 0);
    SFR1_READ_STATIC(s, p, 1);
    for (s.KPER = 1; s.KPER <= 3; ++s.KPER) SFR1_READ_PERIOD(s, p);
}

}  // namespace older_stream_input
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::work_folder();
    pelorin::fuzz::write_file("s.sfr", pelorin::fuzz::as_text(data, size));
    pelorin::fuzz::run_reader(pelorin::fuzz::older_stream_input::read_everything);
    return 0;
}
