#pragma once
// The one way a run ends early: the routine that finds the reason writes its
// message where the design says, then throws RunStop. main() catches it once,
// flushes and closes every unit, and exits with the carried status.
#include <exception>
#include <string>

namespace pelorin {

enum ExitStatus : int {
    EXIT_NORMAL = 0,        // normal end of the run
    EXIT_INPUT_ERROR = 1,   // bad input, a file that cannot be opened, read or written, allocation failure
    EXIT_NOT_CONVERGED = 2, // ended at a step that did not converge or below the minimum step length
};

class RunStop : public std::exception {
public:
    explicit RunStop(int status = EXIT_INPUT_ERROR, std::string note = {})
        : status_(status), note_(std::move(note)) {}
    int status() const noexcept { return status_; }
    // A short note for tests and debugging; the user-facing message has
    // already been written by the thrower.
    const char* what() const noexcept override;

private:
    int status_;
    std::string note_;
};

// Ends the run. The caller has written its message already.
[[noreturn]] inline void stop_run(int status = EXIT_INPUT_ERROR, std::string note = {}) {
    throw RunStop(status, std::move(note));
}

}  // namespace pelorin
