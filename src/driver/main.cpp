// pelorin: three-dimensional groundwater flow, surface water and transport.
#include <cstdio>

#include "utilities/stop.hpp"

int main(int, char**) {
    using namespace pelorin;
    int status = EXIT_NORMAL;
    try {
        std::puts(" pelorin: no driver in this build yet");
    } catch (const RunStop& stop) {
        status = stop.status();
    }
    return status;
}
