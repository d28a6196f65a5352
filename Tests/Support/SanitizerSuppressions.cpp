// Reports from inside system libraries that the sanitizers cannot follow, left out so
// that the reports that remain are ours. Linked into every test program.
//
// - fontconfig keeps internal links as offsets, which the leak checker cannot follow.
// - Pango matches fonts on threads of its own and hands the results over with glib's
//   futex-based locks, which the race detector cannot see; every use of Pango here is
//   serialised by the text system's mutex.
// - OpenCV's image codecs register GDAL on first use, and GDAL takes two of its own
//   mutexes in both orders while doing so, on one thread.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libglib-2.0.so\n"
           "deadlock:libgdal.so\n";
}
#endif
