# Sourced: the runtime options of the sanitizer build. Every finding stops the
# program with a non-zero status; third-party findings are suppressed only
# through the commented files in tests/sanitize/.
_supp="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sanitize"
# intercept_tls_get_addr=0: the leak checker's tracking of dynamic TLS blocks
# (those of the GL driver, loaded with dlopen) can record a block with a bogus
# address, and the leak check at exit then crashes in its tracer ("Tracer
# caught signal 11"). Without the tracking those blocks are not scanned as
# roots, which can only add leak reports, never hide one.
# quarantine_size_mb=32: freed blocks wait in a quarantine of 32 MiB (256 by
# default) before reuse; the reproducers and tests that judge resident memory
# would otherwise see a quarter of a gigabyte of freed blocks as kept.
export ASAN_OPTIONS="quarantine_size_mb=32:detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:print_suppressions=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$_supp/lsan.supp:print_suppressions=0:exitcode=87"
export UBSAN_OPTIONS="suppressions=$_supp/ubsan.supp:print_stacktrace=1:halt_on_error=1:exitcode=88"
unset _supp
