#pragma once
// What the smallest model writes (one layer, one row, three columns, fixed
// heads 10 and 0 at the ends, conductances 1, one steady step of length 1):
// expected values shared by the tests of the parts that write them.
#include <string>
#include <vector>

namespace pelorin::test {

// The volumetric budget table of the step, with storage 0 and the constant
// heads 5 in and 5 out, as the listing shows it (trailing blanks removed),
// with the three empty lines after it.
inline const std::vector<std::string>& minimal_run_budget_table() {
    static const std::vector<std::string> table = {
        "1",
        "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1",
        "  -----------------------------------------------------------------------------",
        "",
        "     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T",
        "     ------------------                 ------------------------",
        "",
        "           IN:                                      IN:",
        "           ---                                      ---",
        "             STORAGE =           0.0000               STORAGE =           0.0000",
        "       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           5.0000",
        "",
        "            TOTAL IN =           5.0000              TOTAL IN =           5.0000",
        "",
        "          OUT:                                     OUT:",
        "          ----                                     ----",
        "             STORAGE =           0.0000               STORAGE =           0.0000",
        "       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           5.0000",
        "",
        "           TOTAL OUT =           5.0000             TOTAL OUT =           5.0000",
        "",
        "            IN - OUT =           0.0000              IN - OUT =           0.0000",
        "",
        " PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00",
        "",
        "",
        "",
    };
    return table;
}

}  // namespace pelorin::test
