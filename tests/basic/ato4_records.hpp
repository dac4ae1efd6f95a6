#pragma once
// Records of the adaptive time-stepping file in its fixed columns, for the
// routine tests and the whole-run tests alike.
#include <cstdio>
#include <string>
#include <vector>

namespace pelorin::test {

// Record B: DELT, TMIN, TMAX, TSMULT, TSDIV (5F10.0), NPRTS, NPSTP (2I10).
inline std::string record_b(const char* delt, const char* tmin, const char* tmax, const char* tsmult,
                            const char* tsdiv, int nprts = 0, int npstp = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10s%10s%10s%10s%10s%10d%10d", delt, tmin, tmax, tsmult, tsdiv, nprts,
                  npstp);
    return buf;
}

// Record A: layer code, IHDDFL, IBUDFL, ICBCFL, three transport flags,
// MXITER (8I10) and HCLOSE (F10.0).
inline std::string record_a(int layer_code, int ihddfl, int ibudfl, int icbcfl, int mxiter = 0,
                            const char* hclose = "0.0") {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10s", layer_code, ihddfl, ibudfl, icbcfl, 0,
                  0, 0, mxiter, hclose);
    return buf;
}

// The numeric header: print codes, save units (6I10), TRESTART and
// RESTART_DELT (2F10.3), the restart units, the nodal-balance unit and
// IATOPCG (4I10).
struct AtoHeader {
    int ihedun = 0;
    const char* trestart = "0.0";
    const char* restart_delt = "0.0";
    int head_unit = 0, conc_unit = 0, balance_unit = 0, iatopcg = 0;
    std::string text() const {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10s%10s%10d%10d%10d%10d", 0, 0, ihedun, 0, 0, 0,
                      trestart, restart_delt, head_unit, conc_unit, balance_unit, iatopcg);
        return buf;
    }
};

inline std::string lines(const std::vector<std::string>& records) {
    std::string t;
    for (const auto& r : records) t += r + "\n";
    return t;
}

}  // namespace pelorin::test
