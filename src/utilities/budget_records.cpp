#include "utilities/budget_records.hpp"

namespace pelorin {

void UTIL_SAVE_LAYER_ARRAY(std::span<const float> values, std::string_view label, int kstp, int kper,
                           double pertim, double totim, int ncol, int nrow, int layer, int unit) {
}

void UTIL_SAVE_LAYER_ARRAY_FORMATTED(std::span<const float> values, std::string_view label, int kstp,
                                     int kper, double pertim, double totim, int ncol, int nrow,
                                     int layer, int unit, std::string_view format, int header_flag) {
}

void UBUDSV(SharedData& s, int kstp, int kper, std::string_view label, int unit,
            std::span<const float> buffer, int ncol, int nrow, int nlay, int list_unit, double pertim,
            double totim) {
}

void UBDSV1(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            int ncol, int nrow, int nlay, int list_unit, double delt, double pertim, double totim) {
}

void UBDSV2(int kstp, int kper, std::string_view label, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim) {
}

void UTIL_BUDGET_LIST_ENTRY(int unit, int ncol, int nrow, int column, int row, int layer, float value) {
}

void UBDSV3(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            std::span<const std::int32_t> layer_indicator, int option, int ncol, int nrow, int nlay,
            int list_unit, double delt, double pertim, double totim) {
}

void UBDSV4(int kstp, int kper, std::string_view label, int aux_count,
            std::span<const std::string> aux_names, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim) {
}

void UTIL_BUDGET_LIST_ENTRY_AUX(int unit, int ncol, int nrow, int column, int row, int layer,
                                float value, std::span<const float> list_row, int aux_count,
                                int first_aux) {
}

void UTIL_SAVE_1D_BUDGET(SharedData& s, int kstp, int kper, std::string_view label, int unit,
                         std::span<const float> values, int n, int list_unit, double pertim,
                         double totim) {
}

}  // namespace pelorin
