// The zone-budget input (option record, the subsurface, overland and
// channel zone arrays and the composite zones) in the steady and the
// transient two-zone rows, in a row of three overland nodes and in two
// channel segments joined by an orifice (name files of their own); every
// time step of the models but the transient row then prints the zone and
// composite tables from accumulators that every flow term fills with one
// unit, so that each composite table is written.
#include <algorithm>
#include <vector>

#include "driver/packages.hpp"
#include "harness.hpp"
#include "model_input.hpp"
#include "observations/znb1.hpp"

namespace {

void zone_tables(pelorin::SharedData& s, pelorin::Packages& pk) {
    if (s.iunit(44) < 1) return;
    pelorin::ZNB1_RESET_ACCUMULATORS(s);
    for (std::vector<double>* a :
         {&s.ZONE_FLOWS, &s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_H1, &s.ZONE_PAIR_FLOWS_VERT})
        std::fill(a->begin(), a->end(), 1.0);
    pelorin::ZNB1_OUTPUT(s, pk.znb1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/znb_two_zones", "z.nam", "z.znb", {}, true, zone_tables},
        // Read only: its adaptive steps run to the step bound without solving.
        {"tests/models/znb_two_zones_transient", "t.nam", "t.znb"},
        {"tests/models/olf_barrier", "zone.nam", "zone.znb",
         {{"zone.nam", "LIST 6 b.lst\nBAS 1 b.bas\nBCF 11 b.bcf\nPG4 19 b.pg4\nOLF 25 b.olf\n"
                       "ZNB 14 zone.znb\nDATA 15 zone.zbo\n"}},
         true, zone_tables},
        {"tests/models/chf_orifice", "zone.nam", "zone.znb",
         {{"zone.nam", "LIST 6 o.lst\nBAS 1 o.bas\nBCF 11 o.bcf\nPG4 19 o.pg4\nCHF 26 o.chf\n"
                       "ZNB 14 zone.znb\nDATA 15 zone.zbo\n"}},
         true, zone_tables},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}
