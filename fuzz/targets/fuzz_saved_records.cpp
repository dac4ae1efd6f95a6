// The readers of saved records of transport on saved flows: the bytes after
// the first stand for a saved file; the first byte picks its form (bit 0:
// with record markers) and the budget header form (bit 1: six items). Each
// reader reads the file from its start on a 3 x 2 x 2 grid (the channel
// reader 5 values, the overland record one layer, the junction reader two
// junctions of two links), then all of them read on in turn.
#include <functional>
#include <span>
#include <vector>

#include "harness.hpp"
#include "transport/tra1_saved_records.hpp"
#include "transport/tra1_saved_surface.hpp"
#include "utilities/fortran_io.hpp"

namespace {

constexpr int UNIT = 13;

void open_saved(bool framed) {
    pelorin::fio::open(UNIT, "saved.bin", framed ? pelorin::fio::Form::Framed : pelorin::fio::Form::Stream,
                       pelorin::fio::Status::Old);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    pelorin::fuzz::work_folder();
    const bool framed = (data[0] & 1) != 0;
    const int option = (data[0] & 2) != 0 ? 1 : 0;
    pelorin::fuzz::write_file("saved.bin", pelorin::fuzz::as_text(data + 1, size - 1));
    std::vector<float> buff(12);
    auto layer = [&] { pelorin::UTIL_READ_SAVED_ARRAY_TIMED(UNIT, 6, 3, 2, 2, 1, 1, "            HEAD", buff, 'Y', 2); };
    auto grid = [&] {
        pelorin::UTIL_READ_BUDGET_RECORD_GW(UNIT, 6, 3, 2, 2, 1, 1, "   CONSTANT HEAD", buff, 'Y', option);
    };
    auto list = [&] { pelorin::UTIL_READ_BUDGET_RECORD(UNIT, 6, 3, 2, 2, 1, 1, "          DRAINS", buff, 3, option); };
    auto channel = [&] {
        pelorin::CHF1_READ_SAVED_FLOWS(UNIT, 6, 5, 1, 1, "SOURCE-SINKS CHF", std::span<float>(buff).first(5), 2, option);
    };
    auto overland = [&] {
        pelorin::UTIL_READ_BUDGET_RECORD_GW(UNIT, 6, 3, 2, 1, 1, 1, "FLOW OLF TO G-W ", buff, 'Y', option);
    };
    std::vector<float> junctions(12);
    auto junction = [&] { pelorin::read_saved_junction_flows(UNIT, 6, option, 2, 3, 2, junctions); };
    for (const auto& reader : {std::function<void()>(layer), std::function<void()>(grid), std::function<void()>(list),
                               std::function<void()>(channel), std::function<void()>(overland),
                               std::function<void()>(junction)})
        pelorin::fuzz::run_reader([&] {
            open_saved(framed);
            reader();
        });
    pelorin::fuzz::run_reader([&] {
        open_saved(framed);
        layer();
        grid();
        list();
        channel();
        overland();
        junction();
    });
    return 0;
}
