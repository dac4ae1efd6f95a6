#!/usr/bin/env bash
# Installs, with apt-get, what building pelorin, running its tests, running
# the example, building the benchmarks and the fuzz targets need and this
# machine lacks.
# Quiet when nothing is missing. Run by a user who is not root while
# packages are missing, it prints the one command to run and exits with 1.
set -euo pipefail

# Debian package, and a file whose presence shows it is installed.
packages=(
  "g++:/usr/bin/g++"
  "cmake:/usr/bin/cmake"
  "ninja-build:/usr/bin/ninja"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "libgmock-dev:/usr/include/gmock/gmock.h"
  "libbenchmark-dev:/usr/include/benchmark/benchmark.h"
  "libeigen3-dev:/usr/include/eigen3/Eigen/Sparse"
  "libsundials-dev:/usr/include/cvode/cvode.h"
  "libboost-dev:/usr/include/boost/math/tools/toms748_solve.hpp"
  "liblapack-dev:/usr/lib/x86_64-linux-gnu/liblapack.so"
  "libhypre-dev:/usr/include/hypre/HYPRE.h"
  "libopenmpi-dev:/usr/lib/x86_64-linux-gnu/openmpi/include/mpi.h"
  "clang-14:/usr/bin/clang++-14"
  "libfuzzer-14-dev:/usr/lib/llvm-14/lib/libFuzzer.a"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
)

missing=()
for entry in "${packages[@]}"; do
  package=${entry%%:*}
  file=${entry#*:}
  [ -e "$file" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
