// Run-time defaults for sanitizer builds, compiled into every program and test
// of such a build. Options given in ASAN_OPTIONS still override them.
//
// intercept_tls_get_addr=0: the runtime that ships with g++ 12 guesses the
// layout of dynamically allocated thread-local blocks from their address and,
// with glibc 2.25 or later, now and then guesses wrong. The OpenGL driver
// libraries use such blocks, and the wrong guess makes the leak checker's
// stop-the-world tracer crash at exit after every test has passed.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=1:intercept_tls_get_addr=0"; }
