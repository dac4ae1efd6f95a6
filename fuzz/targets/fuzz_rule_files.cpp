// The structure rule files: the input is the numeric rule file or, when its
// first line is "EZR", the keyword rule file (the rest of the input) that
// the translator turns into the numeric file first. Rules are read into a
// small channel model (12 cells, 6 overland nodes, 4 segments in 2 reaches,
// 3 structures), then a few steps of trigger history are noted and every
// structure is evaluated on them.
#include <memory>
#include <string>

#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"
#include "harness.hpp"
#include "utilities/fortran_io.hpp"

using namespace pelorin;

namespace {

void set_up(SharedData& s, ChannelPackage& p) {
    s.BASE_NAME = "rules";
    s.BASE_NAME_LENGTH = 5;
    s.START_MODE = 1;
    s.NCOL = 3, s.NROW = 2, s.NLAY = 2;
    s.SUBSURFACE_NODE_COUNT = 12;
    s.OLF_NODE_COUNT = 6;
    s.MXCHN = 4;
    s.MXCHN_DIM = 4;
    s.TOTAL_NODE_COUNT = 22;
    s.NREACH = 2;
    s.HNEW_AT = s.ws.reserve_x_double(s.TOTAL_NODE_COUNT);
    s.CHF_REACH_ENDS_AT = s.ws.reserve_x(2 * s.NREACH);
    s.CHF_ARRAYS_RESERVED = 1;
    s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
    const int ends[4] = {19, 20, 21, 22};
    for (std::size_t k = 1; k <= 4; ++k) s.REACH_ENDS()(k) = ends[k - 1];
    for (std::size_t k = 1; k <= static_cast<std::size_t>(s.TOTAL_NODE_COUNT); ++k)
        s.HNEW().set(k, 0.5 * static_cast<double>(k));
    p.ISTRUCTYP = {2, 1, 0, 3};
    p.NSTRUCT = 3;
    p.MXRULS = 8;
    p.NWORK = 2;
    p.CYTIME = 24.0;
    p.IRULPRT = 4;
    s.LURULE = 27;
    p.LUEASY = 28;
    p.rules.clock = [] { return RuleClock{2026, 1, 1, 0, 0}; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::work_folder();
    std::string_view rest;
    const std::string_view text = fuzz::as_text(data, size);
    const bool keyword = fuzz::first_line(text, rest) == "EZR";
    fuzz::write_file("rules.RUL", keyword ? std::string_view() : text);
    fuzz::write_file("rules.EZR", keyword ? rest : std::string_view());
    fuzz::run_reader([] {
        auto s = std::make_unique<SharedData>();
        auto p = std::make_unique<ChannelPackage>();
        set_up(*s, *p);
        fio::open(6, "rules.lst", fio::Form::Formatted, fio::Status::Replace);
        RUL1_ALLOCATE(*s, *p);
        RUL1_READ_STATIC(*s, *p);
        for (int k = 1; k <= 3; ++k) {
            RUL1_STORE_TRIGGER_HISTORY(p->rules, 10.0 * k, k, s->HNEW());
            for (int structure = 1; structure <= p->NSTRUCT; ++structure)
                strule1(*s, *p, structure, 10.0 * k, k, 1);
        }
    });
    return 0;
}
