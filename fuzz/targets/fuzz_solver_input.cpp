// The solver files of the cell system and of the global system in the strip
// of two transmissivities: the first line of the input names the solver
// (SIP, SOR, DE4, PG2, PG4, PG5 or LMG; anything else is SIP), the rest is
// its file, read by the solver's define and read steps; no step is solved.
#include <array>
#include <string>

#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<const char*, 7> TYPES = {"SIP", "SOR", "DE4", "PG2", "PG4", "PG5", "LMG"};
    const std::string_view text = pelorin::fuzz::as_text(data, size);
    const std::size_t end = text.find('\n');
    const std::string_view first = text.substr(0, end);
    std::string type = "SIP";
    for (const char* t : TYPES)
        if (first == t) type = t;
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const pelorin::fuzz::ModelCase c{
        "tests/models/m1h_two_transmissivities", "s.nam", "m1h.sip",
        {{"s.nam", "LIST 6 s.lst\nBAS 1 m1h.bas\nBCF 11 m1h.bcf\nOC 12 m1h.oc\n" + type + " 19 m1h.sip\n"}}};
    pelorin::fuzz::run_model_input(c, rest);
    return 0;
}
