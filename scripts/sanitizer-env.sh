# Sourced: the runtime options of the sanitizer build. Every finding stops the
# program with a non-zero status; third-party findings are suppressed only
# through the commented files in tests/sanitize/.
_supp="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sanitize"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:print_suppressions=0"
export LSAN_OPTIONS="suppressions=$_supp/lsan.supp:print_suppressions=0:exitcode=87"
export UBSAN_OPTIONS="suppressions=$_supp/ubsan.supp:print_stacktrace=1:halt_on_error=1:exitcode=88"
unset _supp
