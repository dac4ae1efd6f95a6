#include "utilities/helpers.hpp"

namespace pelorin {

void UTIL_PAUSE(int seconds) {
}

int pause_elapsed_seconds(int start_second, int now_second) {
    return 0;
}

void UTIL_PRINT_MAX_HEAD_CHANGES(std::span<const float> changes, std::span<const std::int32_t> locations,
                                 int count, int list_unit) {
}

void UTIL_NODE_TO_LRC(int& layer, int& row, int& column, int node, int cells_per_layer, int ncol) {
}

void UTIL_TABLE_INTERPOLATE(double x, double& y, std::span<const float> abscissae,
                            std::span<const float> ordinates, int n) {
}

void UTIL_BILINEAR_TABLE(int nx, int ny, double x, double y, std::span<const float> abscissae,
                         std::span<const float> ordinates, std::span<const float> table, double& result) {
}

void UTIL_TIME_TABLE_INTERPOLATE(int hold_flag, DoubleView times, std::span<const float> values,
                                 std::span<float> results, int nt, int nv, double totim,
                                 double tolerance, double delt, int mode, double& next_time) {
}

void UTIL_COPY_DOUBLE_COLUMNS(DoubleView source, DoubleView destination, int n, int m, int first,
                              int last) {
}

void UTIL_COPY_DOUBLE_COLUMNS_2(DoubleView source, DoubleView destination, int n, int m, int first,
                                int last) {
}

void UTIL_SIGN_TO_FLAG(std::span<const float> values, std::span<std::int32_t> flags, int n) {
}

void UTIL_COPY_REAL_TO_DOUBLE(std::span<const float> source, DoubleView destination, int n) {
}

void UTIL_COPY_DOUBLE(DoubleView source, DoubleView destination, int n) {
}

void UTIL_COPY_COLUMN_TO_VECTOR(DoubleView array, int n, int m, int k, DoubleView vector) {
}

void UTIL_COPY_VECTOR_TO_COLUMN(DoubleView array, int n, int m, int k, DoubleView vector) {
}

void UTIL_SET_FLAGS_ON(std::array<std::int32_t, 27>& flags) {
}

void UTIL_DEBUG_DUMP_ARRAYS(int unit, DoubleView x1, int n1, DoubleView x2, int n2, DoubleView x3,
                            int n3, int kstp, int species, double pertim, double totim) {
}

void SOLVER_PROGRESS_HOOK(int code1, int code2, std::string_view text, int length) {
}

}  // namespace pelorin
