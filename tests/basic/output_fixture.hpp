#pragma once
// A small model for the output-control, step-output and budget tests: the
// grid and node counts, the basic arrays reserved in X as the basic model
// lays them out (HNEW, IBOUND, IOFLG, BUFF, STRT, SATURATION), on top of
// the utilities' fixture (fresh unit table, own folder, listing on unit 6).
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

struct ModelShape {
    int nlay = 1, nrow = 1, ncol = 3;
    int run_mode = 0;
    int olf_nodes = 0;   // overland nodes (NCOL x NROW when on)
    int channel_nodes = 0;
    int well_nodes = 0;  // multi-node-well nodes after the channel nodes
};

class OutputTest : public UtilitiesTest {
protected:
    void make_model(const ModelShape& m) {
        s_.NLAY = m.nlay;
        s_.NROW = m.nrow;
        s_.NCOL = m.ncol;
        s_.RUN_MODE = m.run_mode;
        s_.SUBSURFACE_NODE_COUNT = m.nlay * m.nrow * m.ncol;
        s_.OLF_NODE_COUNT = m.olf_nodes;
        s_.MXCHN = m.channel_nodes;
        s_.TOTAL_NODE_COUNT = s_.SUBSURFACE_NODE_COUNT + m.olf_nodes + m.channel_nodes + m.well_nodes;
        s_.IOFLG_COLUMNS = m.run_mode != 0 ? 6 : 4;
        const int n = s_.TOTAL_NODE_COUNT;
        Workspaces& ws = s_.ws;
        s_.HNEW_AT = ws.reserve_x_double(n);
        s_.IBOUND_AT = ws.reserve_x(n);
        s_.IOFLG_AT = ws.reserve_x((m.nlay + 3) * s_.IOFLG_COLUMNS);
        s_.BUFF_AT = ws.reserve_x(n);
        s_.STRT_AT = ws.reserve_x(s_.SUBSURFACE_NODE_COUNT);
        s_.SATURATION_AT = ws.reserve_x_double(s_.SUBSURFACE_NODE_COUNT);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        for (auto& b : s_.IBOUND()) b = 1;
        s_.KPER = s_.KSTP = s_.NSTP = 1;
        s_.CONVERGED_FLAG = 1;
        s_.LIST_UNIT = 6;
    }
    void set_heads(const std::vector<double>& h) {
        for (std::size_t i = 0; i < h.size(); ++i) s_.HNEW().set(i + 1, h[i]);
    }
    // Listing lines from `from` on, each without trailing blanks.
    std::vector<std::string> listing_from(std::size_t from = 0) {
        std::vector<std::string> out;
        const auto all = listing();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(rtrim(all[i]));
        return out;
    }
    void set_all_ioflg(int column, int value) {
        for (int row = 1; row <= s_.NLAY + 3; ++row) s_.ioflg(row, column) = value;
    }
};

// The bytes of a hexadecimal text ("01000000 0000803F ..."; blanks ignored).
inline std::vector<unsigned char> hex_bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<unsigned char> text_bytes(const std::string& t) { return {t.begin(), t.end()}; }

inline std::vector<unsigned char> concat(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace pelorin::test
