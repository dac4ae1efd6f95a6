#pragma once
// The global system in MatrixMarket form, so that tests and benchmarks hand
// every solver the identical matrix: the compressed rows (NR_IA, NR_JA,
// NR_A) as a coordinate file "real general", one entry per stored position
// in storage order (a pair stored twice appears twice; readers add them),
// and vectors (NR_RHS, HNEW) as array files. Values are written with 17
// significant digits, so that they read back bit for bit. Header-only: the
// benchmarks include it without the test library.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorin::test {

struct MatrixMarketMatrix {
    int rows = 0, columns = 0;
    std::vector<int> row, column;  // 1-based, one per entry
    std::vector<double> value;
};

namespace matrix_market_detail {

struct File {
    std::FILE* f;
    File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {
        if (!f) throw std::runtime_error("cannot open " + path);
    }
    ~File() { std::fclose(f); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

// The next line that is not a comment.
inline bool data_line(std::FILE* f, std::string& line) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) {
        if (buffer[0] == '%') continue;
        line = buffer;
        return true;
    }
    return false;
}

}  // namespace matrix_market_detail

// Rows 1..n of a compressed-row matrix (1-based row starts ia of n+1
// entries, columns ja, values a).
inline void write_matrix_market(const std::string& path, int n, const std::vector<std::int32_t>& ia,
                                const std::vector<std::int32_t>& ja, const std::vector<double>& a) {
    matrix_market_detail::File out(path, "w");
    const int nnz = ia[n] - ia[0];
    std::fprintf(out.f, "%%%%MatrixMarket matrix coordinate real general\n");
    std::fprintf(out.f, "%% global system: row k reads sum of a(k,j) h(j) = b(k)\n");
    std::fprintf(out.f, "%d %d %d\n", n, n, nnz);
    for (int k = 1; k <= n; ++k)
        for (int p = ia[k - 1]; p < ia[k]; ++p) std::fprintf(out.f, "%d %d %.17g\n", k, ja[p - 1], a[p - 1]);
    if (std::ferror(out.f)) throw std::runtime_error("cannot write " + path);
}

inline void write_matrix_market_vector(const std::string& path, const std::vector<double>& v) {
    matrix_market_detail::File out(path, "w");
    std::fprintf(out.f, "%%%%MatrixMarket matrix array real general\n");
    std::fprintf(out.f, "%zu 1\n", v.size());
    for (double x : v) std::fprintf(out.f, "%.17g\n", x);
    if (std::ferror(out.f)) throw std::runtime_error("cannot write " + path);
}

inline MatrixMarketMatrix read_matrix_market(const std::string& path) {
    matrix_market_detail::File in(path, "r");
    MatrixMarketMatrix m;
    std::string line;
    int nnz = 0;
    if (!matrix_market_detail::data_line(in.f, line) ||
        std::sscanf(line.c_str(), "%d %d %d", &m.rows, &m.columns, &nnz) != 3)
        throw std::runtime_error("no size line in " + path);
    m.row.resize(nnz);
    m.column.resize(nnz);
    m.value.resize(nnz);
    for (int e = 0; e < nnz; ++e)
        if (std::fscanf(in.f, "%d %d %lf", &m.row[e], &m.column[e], &m.value[e]) != 3)
            throw std::runtime_error("short entry list in " + path);
    return m;
}

inline std::vector<double> read_matrix_market_vector(const std::string& path) {
    matrix_market_detail::File in(path, "r");
    std::string line;
    int rows = 0, columns = 0;
    if (!matrix_market_detail::data_line(in.f, line) || std::sscanf(line.c_str(), "%d %d", &rows, &columns) != 2)
        throw std::runtime_error("no size line in " + path);
    std::vector<double> v(static_cast<std::size_t>(rows) * columns);
    for (double& x : v)
        if (std::fscanf(in.f, "%lf", &x) != 1) throw std::runtime_error("short vector in " + path);
    return v;
}

}  // namespace pelorin::test
