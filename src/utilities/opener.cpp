#include "utilities/opener.hpp"

namespace pelorin {

void UTIL_OPEN_FILE(SharedData& s, std::string_view prompt, std::string_view type, int status_code,
                    int form_code, int unit) {
}

void UTIL_OPEN_FILE_2(SharedData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit) {
}

void UTIL_OPEN_FILE_3(SharedData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit) {
}

void UTIL_GUARD_UNIT(SharedData& s, std::string_view file_name, int unit) {
}

int UTIL_FIND_FREE_UNIT(int first, int last) {
    return 0;
}

int UTIL_FIND_FREE_UNIT_ABOVE_10() {
    return 0;
}

void UTIL_RUN_STAMP(int code) {
}

std::string native_file_name(std::string_view name) {
    return {};
}

}  // namespace pelorin
