# Sourced by setup.sh and test.sh: reads the build options at the front of the
# arguments and sets build_dir, cxx, cmake_options and rest (the arguments left).
compiler=clang sanitize=OFF werror=OFF
rest=()
while [ $# -gt 0 ]; do
  case "$1" in
    --compiler) compiler="${2:?--compiler needs clang or gcc}"; shift 2 ;;
    --compiler=*) compiler="${1#*=}"; shift ;;
    --sanitize) sanitize=ON; shift ;;
    --werror) werror=ON; shift ;;
    *) rest+=("$1"); shift ;;
  esac
done
case "$compiler" in
  clang) cxx=clang++ build_dir=build ;;
  gcc) cxx=g++ build_dir=build-gcc ;;
  *) echo "unknown compiler '$compiler' (clang or gcc)" >&2; exit 2 ;;
esac
[ "$sanitize" = ON ] && build_dir="$build_dir-asan"
extras=ON
[ "$compiler" = clang ] && [ "$sanitize" = OFF ] || extras=OFF
cmake_options=(-DTAVENOR_SANITIZE="$sanitize" -DTAVENOR_WERROR="$werror"
               -DTAVENOR_BENCH="$extras" -DTAVENOR_FUZZ="$extras")
